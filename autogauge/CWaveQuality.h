#pragma once
// The damping test of a gauged record: do the echoes after the first decay, or does the wave
// ring?

#include <cstdint>

class VekAGX;

class CWaveQuality {
public:
    static constexpr int kDamped = 0;
    static constexpr int kUndamped = 16;
    static constexpr int kTooFewFeatures = 17;

    explicit CWaveQuality(VekAGX* engine) : m_pEngine(engine) {}
    virtual ~CWaveQuality() = default;

    // kUndamped when the features after the engine's first final caliper lose at most
    // "UndampedThreshold" dB on average against it, kTooFewFeatures when fewer than
    // "UndampedFeatures" follow it, else kDamped.
    int TestDamping();

private:
    VekAGX* m_pEngine;
};
