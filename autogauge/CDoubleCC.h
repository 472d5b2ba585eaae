#pragma once
// The double-echo test: is there a second reflection inside the first layer, between the
// engine's first two final calipers?

#include <cstdint>

class VekAGX;

class CDoubleCC {
public:
    static constexpr int kNone = 0;
    static constexpr int kSecondEcho = 1;
    static constexpr int kNoFeature = 2;
    static constexpr int kFrequencyTooLow = 3;

    explicit CDoubleCC(VekAGX* engine) : m_pEngine(engine) {}
    virtual ~CDoubleCC() = default;

    // kSecondEcho when a feature between the first two calipers is strong enough to be a second
    // echo of the first; kNoFeature when no feature lies between them; kFrequencyTooLow when
    // the echo's frequency is below "MinimumCCFrequency"; kNone otherwise. The two findings are
    // reported through the engine.
    int Detect();

    float GetHalfPeriod() const { return m_fHalfPeriod; }

private:
    VekAGX* m_pEngine;
    float m_fHalfPeriod = 0.0f;
};
