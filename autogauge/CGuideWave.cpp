#include "autogauge/CGuideWave.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Data.h"

namespace {

// Positions from a calibration file can be anything; sums and distances of them are taken in 64
// bits and brought back into the 32-bit range.
int32_t Saturate(int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Distance(int64_t a, int64_t b) {
    return Saturate(a > b ? a - b : b - a);
}

}  // namespace

CGuideWave::CGuideWave(VekAGX* engine, int32_t sampleCount, int32_t markerCount)
    : CWave(engine, sampleCount) {
    SetMarkerCount(markerCount);
}

void CGuideWave::SetMarkerCount(int32_t markerCount) {
    m_nMarkers = markerCount < 0 ? 0 : std::min(markerCount, VekAGX::kMaxMarkers);
}

void CGuideWave::LoadSamples(int32_t markerCount, int32_t count, const double* samples,
                             double startTimeNs, double intervalNs) {
    SetMarkerCount(markerCount);
    DropSamples();
    if (count > 0) {
        m_dStartTime = startTimeNs;
        m_dInterval = intervalNs;
        SetSamples(count, samples);
    }
}

AGResult CGuideWave::ConformTo(const CWave& data) {
    const int32_t n = m_nCount;
    // A guide without a positive interval has no time grid to resample from.
    if (!(m_dInterval > 0.0) || !std::isfinite(m_dInterval))
        return agresult::kInvalidGuideWave;

    const double amp = m_dRange == 0.0 ? 1.0 : data.GetRange() / m_dRange;
    double r = data.GetInterval() / m_dInterval;
    if (!(r > 0.0))
        r = 1.0;
    const double o = (data.GetStartTime() - m_dStartTime) / m_dInterval;
    const double length = n / r;
    // No wave holds more samples than a record can; a longer result means a guide whose
    // interval does not belong with the data's.
    if (!(length < Data<double>::kMaxCount + 1.0))
        return agresult::kInvalidGuideWave;
    const int32_t m = static_cast<int32_t>(length);

    std::vector<double> y(static_cast<size_t>(m > 0 ? m : 0), 0.0);
    for (int32_t i = 0; i < m; ++i) {
        const double p = i * r + o;
        const double lo = std::floor(p);
        const double hi = std::ceil(p);
        if (!(lo >= 0.0 && hi < n))
            continue;
        const int32_t l = static_cast<int32_t>(lo);
        const int32_t h = static_cast<int32_t>(hi);
        const double xl = m_samples[static_cast<size_t>(l)];
        if (l < h)
            y[static_cast<size_t>(i)] =
                amp * (xl + (p - l) * (m_samples[static_cast<size_t>(h)] - xl));
        else
            y[static_cast<size_t>(i)] = amp * xl;
    }

    DropSamples();
    if (m > 0) {
        m_dStartTime = data.GetStartTime();
        m_dInterval = data.GetInterval();
        SetSamples(m, y.data());
    }

    AGResult result = agresult::kFinished;
    for (int32_t k = 0; k < m_nMarkers; ++k) {
        CWaveFeature& centre = m_echoes[k].centre;
        const double q = (centre.index - o) / r;
        // Truncation toward zero must land on a sample of the resampled wave.
        if (q > -1.0 && q < m)
            centre.index = static_cast<int32_t>(q);
        else
            result = agresult::kInvalidGuideWave;
    }
    return result;
}

AGResult CGuideWave::LocateEchoes() {
    const double* x = GetSamples();
    const double* c = GetCurvature();
    const int32_t extrema = CWaveFeature::MIN | CWaveFeature::MAX;
    int backward = kFound;  // result of the latest backward search of this pass

    for (int32_t k = m_nMarkers - 1; k >= 0; --k) {
        CWaveFeature& centre = m_echoes[k].centre;
        const int32_t at = centre.index;

        // 1. and 2. The extremum ahead, or the one behind when that is strictly nearer.
        int32_t kind = extrema;
        int32_t i = 0;
        FindFeature(x, Saturate(int64_t{at} - 2), +1, kind, i);
        if (i != at) {
            int32_t kindBehind = extrema;
            int32_t behind = 0;
            backward = FindFeature(x, Saturate(int64_t{at} + 2), -1, kindBehind, behind);
            const int64_t behindGap = int64_t{at} - behind;
            if (backward == kFound && 0 < behindGap && behindGap < int64_t{i} - at) {
                i = behind;
                kind = kindBehind;
            }
        }

        // 3. The curvature must agree: an extremum of the curvature 3 or 4 samples away keeps
        // the marker where it was.
        int32_t curvatureKind = extrema;
        int32_t i3 = 0;
        const int curvatureSearch =
            FindFeature(c, Saturate(int64_t{at} - 2), +1, curvatureKind, i3);
        if (curvatureSearch != kFound && backward != kFound) {
            centre.type = 0;
        } else {
            centre.type = kind;
            const int32_t apart = Distance(i3, i);
            if (apart != 3 && apart != 4)
                centre.index = i;
        }

        // 4. The echo width comes from the last echo's lobe.
        if (k == m_nMarkers - 1) {
            const int32_t left = DistanceToTurn(centre.index, -1);
            const int32_t right = DistanceToTurn(centre.index, +1);
            const double divisor = m_pEngine ? m_pEngine->WaveParameters().echoWidthDivisor : 2.0;
            m_dLeftHalfWidth = left / divisor;
            m_dRightHalfWidth = right / divisor;
        }

        // 5.
        MeasureFeature(centre, m_nCount, m_dRightHalfWidth, m_dLeftHalfWidth);
    }

    // Number the echoes by the extrema between them, so they compare with the data features'
    // running numbers among extrema.
    if (m_nMarkers > 0)
        m_echoes[0].centre.number = 1;
    int32_t counter = 1;
    bool edge = false;
    for (int32_t k = 1; k < m_nMarkers && !edge; ++k) {
        const int32_t previous = m_echoes[k - 1].centre.index;
        int32_t pos = m_echoes[k].centre.index;
        for (;;) {
            int32_t kind = extrema;
            int32_t j = 0;
            if (FindFeature(x, pos, -1, kind, j) != kFound) {
                edge = true;
                break;
            }
            ++counter;
            pos = j;
            if (j <= previous)
                break;
        }
        m_echoes[k].centre.number = counter;
    }
    return agresult::kFinished;
}

int32_t CGuideWave::DistanceToTurn(int32_t index, int32_t direction) const {
    const double* x = GetSamples();
    const int32_t d = direction == -1 ? -1 : 1;
    bool havePeak = false;
    int32_t peak = 0;
    int32_t pos = index;
    for (;;) {
        int32_t kind = CWaveFeature::ZERO | CWaveFeature::MIN | CWaveFeature::MAX;
        int32_t f = 0;
        if (FindFeature(x, pos, d, kind, f) != kFound)
            return havePeak ? Distance(peak, index) : 0;
        if (!havePeak) {
            if (kind != CWaveFeature::ZERO) {
                havePeak = true;
                peak = f;
            }
            pos = f;
            continue;
        }
        if (kind == CWaveFeature::ZERO)
            return Distance(f, index);
        return std::abs(GetSample(f)) > std::abs(GetSample(peak)) ? Distance(peak, index)
                                                                  : Distance(f, index);
    }
}
