#include "autogauge/CDoubleCC.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"

namespace {

// Integer part of a product of half periods; beyond the 32-bit range it is limited to it.
int64_t IntegerPart(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483648LL;
    return static_cast<int64_t>(v);
}

// The feature that stands before features[from] for the test: the one before it (itself when it
// is the first), passing over kinks and a feature on the very sample before it.
size_t Predecessor(const std::vector<CWaveFeature>& features, size_t from) {
    size_t p = from == 0 ? 0 : from - 1;
    while (p > 0 && (features[p].IsKink() || features[p].index == features[from].index - 1))
        --p;
    return p;
}

}  // namespace

int CDoubleCC::Detect() {
    if (!m_pEngine || !m_pEngine->GetDataWave())
        return kNone;
    VekAGX& engine = *m_pEngine;
    CDataWave& wave = *engine.GetDataWave();

    const AGFinalParameters params = engine.FinalParameters();
    const double minimumFrequency = params.minimumCCFrequency;
    const bool amplitudeDetection = params.amplitudeDetection;
    const double percentThreshold = params.percentCCEchoThreshold;
    // This test's own default; the engine's scoring reads the same key with another.
    const double halfPeriodsAfter = params.ccHalfPeriodsAfterMarker1;
    const double halfPeriodsBefore = params.ccHalfPeriodsBeforeMarker2;
    const double decayRate = params.ccThresholdDecayRate;

    const int64_t m1 = engine.GetFinalCaliper(0);
    const int64_t m2 = engine.GetFinalCaliper(1);
    const std::vector<CWaveFeature>& features = wave.GetFeatures();

    // 1. Half period from the first feature after the first caliper.
    auto between = std::find_if(features.begin(), features.end(), [&](const CWaveFeature& f) {
        return m1 < f.index && f.index < m2;
    });
    if (between == features.end())
        return kNoFeature;
    const float h = static_cast<float>(between->index - m1);
    m_fHalfPeriod = h;

    // 2. Frequency of the echo.
    const double frequency = 1.0 / (wave.GetInterval() * 1e-9 * (2.0f * h));
    if (minimumFrequency > frequency) {
        engine.Report(1, 2, "%d", static_cast<int>(IntegerPart(frequency / 1e6)));
        return kFrequencyTooLow;
    }

    // 3. Switched off.
    if (percentThreshold == 200.0)
        return kNone;

    // 4. Window between the calipers.
    const int64_t afterFirst = IntegerPart(h * halfPeriodsAfter);
    const int64_t lo = m1 + afterFirst;
    const int64_t hi = std::max<int64_t>(0, m2 - IntegerPart(h * halfPeriodsBefore));

    // 5. and 6.
    double ref = -1.0;
    int64_t refIndex = -1;
    auto strength = [&](const CWaveFeature& f) {
        return amplitudeDetection ? wave.GetSample(f.index) : f.value;
    };
    for (size_t i = 0; i < features.size(); ++i) {
        const CWaveFeature& f = features[i];
        if (f.index > hi)
            return kNone;
        const size_t p = Predecessor(features, i);
        const size_t q = Predecessor(features, p);
        if (f.index == m1) {
            refIndex = m1;
            ref = strength(f);
        }
        if (!(lo < f.index && f.index < hi && ref >= 0.0 && features[p].index != refIndex))
            continue;
        const double a = strength(f) / ref * 100.0;
        const double b = strength(features[p]) / ref * 100.0;
        const double c = strength(features[q]) / ref * 100.0;
        // The threshold falls from 100 percent at the window's start by the decay rate per half
        // period, down to the lowest percentage.
        const double threshold =
            std::max(percentThreshold, 100.0 - (f.index - (refIndex + afterFirst)) * decayRate / h);
        if (std::abs(a) > threshold &&
            (a * b > 0.0 || (std::abs(a) >= std::abs(b) && std::abs(a) >= std::abs(c)))) {
            engine.Report(1, 1, "%s", engine.GetPanel());
            return kSecondEcho;
        }
    }
    return kNone;
}
