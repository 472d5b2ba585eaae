/*
 * Averages, in decibels, how far the features after the first final caliper fall below the
 * amplitude at that caliper, and compares the average with a threshold. The loop needs the
 * features in index order, because the reference amplitude must be known before later ones are
 * measured against it.
 */
#include "autogauge/CWaveQuality.h"

#include <cmath>
#include <string>

#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"

int CWaveQuality::TestDamping() {
    if (!m_pEngine || !m_pEngine->GetDataWave())
        return kTooFewFeatures;
    const AGFinalParameters params = m_pEngine->FinalParameters();
    const double threshold = params.undampedThreshold;
    const int32_t count = params.undampedFeatures;
    const int32_t reference = m_pEngine->GetFinalCaliper(0);

    CDataWave& wave = *m_pEngine->GetDataWave();
    double referenceAmplitude = 0.0;
    double sum = 0.0;
    int32_t used = 0;
    for (const CWaveFeature& f : wave.GetFeatures()) {
        if (used >= count)
            break;
        if (f.index == reference) {
            referenceAmplitude = std::abs(wave.GetSample(f.index));
            continue;
        }
        if (f.index < reference || f.IsKink())
            continue;
        const double a = std::abs(wave.GetSample(f.index));
        // An echo at half the reference amplitude adds about 6.02 dB.
        if (referenceAmplitude > 0.0 && a > 0.0)
            sum += 20.0 * std::log10(referenceAmplitude / a);
        ++used;
    }
    if (used < count)
        return kTooFewFeatures;
    return sum / count <= threshold ? kUndamped : kDamped;
}
