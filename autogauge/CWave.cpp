#include "autogauge/CWave.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "autogauge/CGuideWave.h"
#include "autogauge/SplineSecondDerivatives.h"
#include "autogauge/VekAGX.h"

namespace {

// Population standard deviation from a sum and a sum of squares over n values. Rounding can
// make the variance of a constant series come out a hair below 0; that is a deviation of 0,
// not "not a number".
double PopulationDeviation(double sum, double sumSquares, int32_t n) {
    const double mean = sum / n;
    const double variance = sumSquares / n - mean * mean;
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CWave

CWave::CWave(VekAGX* engine, int32_t n) : m_pEngine(engine) {
    if (n >= 1) {
        ReadFlags();
        m_nCount = n;
        m_samples.assign(static_cast<size_t>(n), 0.0);
    }
}

CWave::~CWave() = default;

void CWave::ReadFlags() {
    const AGWaveParameters params = m_pEngine ? m_pEngine->WaveParameters() : AGWaveParameters{};
    m_bDetectSmallFeatures = params.detectSmallFeatures;
    m_bSynthBounds = params.synthesiseBounds;
}

double CWave::GetSample(int32_t i) const {
    if (i < 0 || i >= m_nCount || static_cast<size_t>(i) >= m_samples.size())
        return 0.0;
    return m_samples[static_cast<size_t>(i)];
}

void CWave::DropSamples() {
    m_samples.clear();
    m_curvature.clear();
    m_bHaveCurvature = false;
    m_nCount = 0;
}

void CWave::SetSamples(int32_t count, const double* values) {
    DropSamples();
    if (count < 1) {
        m_dRange = 0.0;
        m_dDeviation = 0.0;
        return;
    }
    m_nCount = count;
    if (values)
        m_samples.assign(values, values + count);
    else
        m_samples.assign(static_cast<size_t>(count), 0.0);
    double sum = 0.0;
    double sumSquares = 0.0;
    double lo = m_samples[0];
    double hi = m_samples[0];
    for (const double v : m_samples) {
        sum += v;
        sumSquares += v * v;
        if (v < lo)
            lo = v;
        if (v > hi)
            hi = v;
    }
    const double mean = sum / count;
    m_dDeviation = PopulationDeviation(sum, sumSquares, count);
    m_dRange = hi - lo;
    for (double& v : m_samples)
        v -= mean;
}

const double* CWave::GetCurvature() {
    if (m_nCount < 1 || m_samples.size() < static_cast<size_t>(m_nCount))
        return nullptr;
    if (!m_bHaveCurvature) {
        m_curvature.assign(static_cast<size_t>(m_nCount), 0.0);
        SplineSecondDerivatives(m_samples.data(), m_nCount, 1e30, 1e30, m_curvature.data());
        double sum = 0.0;
        double sumSquares = 0.0;
        for (double& v : m_curvature) {
            v = -v;
            sum += v;
            sumSquares += v * v;
        }
        m_dCurvatureDeviation = PopulationDeviation(sum, sumSquares, m_nCount);
        m_bHaveCurvature = true;
    }
    return m_curvature.data();
}

int CWave::FindFeature(const double* series, int32_t start, int32_t direction, int32_t& kinds,
                       int32_t& index) const {
    const int32_t wanted = kinds;
    const int64_t n = m_nCount;
    const int64_t d = direction == -1 ? -1 : 1;
    const int64_t s = start;
    if (!series) {
        kinds = 0;
        index = start;
        return kEdge;
    }

    enum { kNone = 0, kRising = 1, kFalling = 2 };
    int slope = kNone;
    int32_t plateau = 0;
    int64_t plateauStart = 0;

    // With small features on, the slope at the start counts, so an extremum one step away can
    // be reported. All three samples must lie in the wave.
    if (m_bDetectSmallFeatures && s - d >= 1 && s - d <= n - 1 && s >= 0 && s <= n - 1 &&
        s + d >= 0 && s + d <= n - 1) {
        const double before = series[s - d];
        const double here = series[s];
        const double after = series[s + d];
        if (before > here && here > after)
            slope = kFalling;
        else if (before < here && here < after)
            slope = kRising;
    }

    auto report = [&](int32_t kind, int64_t at) {
        kinds = kind;
        index = static_cast<int32_t>(at);
        return kFound;
    };

    for (int64_t i = s + d; i >= 1 && i <= n - 2; i += d) {
        const double c = series[i];
        const double x = series[i + d];
        if ((c == 0.0 || c * x < 0.0) && (wanted & CWaveFeature::ZERO))
            return report(CWaveFeature::ZERO, i);
        switch (slope) {
            case kRising:
                if (x < c) {
                    slope = kFalling;
                    if (wanted & CWaveFeature::MAX)
                        return report(CWaveFeature::MAX, i);
                } else if (x == c) {
                    slope = kNone;
                    plateau = CWaveFeature::MAX;
                    plateauStart = i;
                }
                break;
            case kFalling:
                if (x > c) {
                    slope = kRising;
                    if (wanted & CWaveFeature::MIN)
                        return report(CWaveFeature::MIN, i);
                } else if (x == c) {
                    slope = kNone;
                    plateau = CWaveFeature::MIN;
                    plateauStart = i;
                }
                break;
            default:
                if (x > c) {
                    if (plateau == CWaveFeature::MIN && (wanted & CWaveFeature::MIN))
                        return report(CWaveFeature::MIN, (plateauStart + i) / 2);
                    slope = kRising;
                    plateau = 0;
                } else if (x < c) {
                    if (plateau == CWaveFeature::MAX && (wanted & CWaveFeature::MAX))
                        return report(CWaveFeature::MAX, (plateauStart + i) / 2);
                    slope = kFalling;
                    plateau = 0;
                }
                break;
        }
    }
    kinds = 0;
    index = start;
    return kEdge;
}

bool CWave::MeasureFeature(CWaveFeature& f, int32_t n, double rightHalfWidth,
                           double leftHalfWidth) {
    // The count given may be an older one (a guide wave measured after it was resampled); the
    // curvature holds this wave's own count.
    n = std::min(n, m_nCount);
    const int32_t k0 = f.index;
    const double* c = GetCurvature();
    if (!c || n < 1 || k0 < 0 || k0 >= n)
        return false;

    const bool isMax = (f.type & CWaveFeature::MAX) != 0;
    const bool isMin = (f.type & CWaveFeature::MIN) != 0;
    auto stronger = [&](double v, double than) {
        return (isMax && v > than) || (isMin && v < than);
    };

    // 1. The curvature peak near the index.
    int32_t best = k0;
    double cb = c[k0];
    for (int32_t j = k0 - 3; j <= k0 + 3; ++j) {
        if (j < 0 || j > n - 1)
            continue;
        if (stronger(c[j], cb)) {
            best = j;
            cb = c[j];
        } else if (j > k0) {
            break;
        }
    }
    f.align = std::abs(best - k0) < 3;
    f.alignTest = best - k0;
    f.isolated = true;

    // 2. Right bound: the curvature's zero crossing within the right half-width. The walk is
    // limited to the wave, however wide the half-width.
    for (int32_t j = best + 1; j <= n - 1 && j < best + rightHalfWidth; ++j) {
        if (j < 1)
            continue;
        if (stronger(c[j], cb))
            f.isolated = false;
        if (c[j] * c[j - 1] <= 0.0) {
            const double step = c[j] - c[j - 1];
            // Two zero samples in a row: the crossing is at j.
            f.right = step != 0.0 ? j - c[j] / step : j;
            f.right = std::clamp(f.right, 0.0, static_cast<double>(n - 1));
            break;
        }
    }
    // 3. Left bound likewise.
    for (int32_t j = best - 1; j >= 0 && j > best - leftHalfWidth; --j) {
        if (stronger(c[j], cb))
            f.isolated = false;
        if (c[j] * c[j + 1] <= 0.0) {
            const double step = c[j] - c[j + 1];
            f.left = step != 0.0 ? j + c[j] / step : j;
            f.left = std::clamp(f.left, 0.0, static_cast<double>(n - 1));
            break;
        }
    }

    // 4. Bounds found on one side only are completed from the expected width.
    const double w = 0.4 * (leftHalfWidth + rightHalfWidth);
    if (f.left > 0.5 || f.right > 0.5) {
        if (f.right < 0.6 && f.left > 0.5)
            f.right = f.left + w;
        if (f.left < 0.6 && f.right > 0.5)
            f.left = f.right - w;
        if (f.left < 0.0)
            f.left = 0.0;
        if (f.right > n - 1)
            f.right = n - 1;
    } else if (m_bSynthBounds) {
        f.left = k0 - w / 2;
        f.right = k0 + w / 2;
    } else {
        f.isolated = false;
    }

    // 5. Sample and spline values at the bounds.
    f.sample = m_samples[static_cast<size_t>(k0)];
    f.valueRight = SplineValue(m_samples.data(), c, -1.0, n, f.right);
    f.valueLeft = SplineValue(m_samples.data(), c, -1.0, n, f.left);

    // 6. Shape class from the ratio of the two sides.
    if (f.sample == f.valueRight) {
        f.pattern = CWaveFeature::PATTERN_C;
    } else {
        f.segTest = (f.sample - f.valueLeft) / (f.sample - f.valueRight);
        const double a = std::abs(f.segTest);
        if (a <= 0.35)
            f.pattern = CWaveFeature::PATTERN_A;
        else if (a <= 0.667)
            f.pattern = CWaveFeature::PATTERN_A | CWaveFeature::PATTERN_B;
        else if (a <= 1.2)
            f.pattern = CWaveFeature::PATTERN_B;
        else if (a <= 1.75)
            f.pattern = CWaveFeature::PATTERN_B | CWaveFeature::PATTERN_C;
        else
            f.pattern = CWaveFeature::PATTERN_C;
    }

    // 7. to 9. Width, symmetry and size.
    f.eWidth = w;
    f.width = f.right - f.left;
    f.widthOk = 0.7 * w < f.width && f.width < 1.3 * w;
    const double symmetry = (f.right - best) / (best - f.left);
    f.symmetric = 0.75 < symmetry && symmetry < 1.3;
    const double a = GetSample(k0);
    const double m = (f.valueRight + f.valueLeft) / 2;
    f.sizeTest = (a - m) / cb;
    f.sizeOk = 8 < f.sizeTest && f.sizeTest < 15;
    f.area = f.width * a;
    f.value = f.width * cb;
    f.magnitude = std::abs(f.sample - m);
    return true;
}

// ---------------------------------------------------------------------------------------------
// CDataWave

CDataWave::CDataWave(VekAGX* engine) : CWave(engine, 0) {}

bool CDataWave::LoadSamples(int32_t first, int32_t count, const double* samples, double startTimeNs,
                            double intervalNs) {
    ClearFeatures();
    if (count < 1)
        return count == 0;
    if (first < 0)
        return false;
    // The engine's record is known by now, so the switches are read for it here (a data wave is
    // made before any record is loaded).
    ReadFlags();
    m_dStartTime = startTimeNs;
    m_dInterval = intervalNs;
    SetSamples(count, samples ? samples + first : nullptr);
    m_bStale = true;
    return true;
}

void CDataWave::ClearFeatures() {
    m_features.clear();
}

const std::vector<CWaveFeature>& CDataWave::GetFeatures() {
    if (m_bStale)
        DetectFeatures();
    return m_features;
}

void CDataWave::DetectFeatures() {
    m_features.clear();
    m_bStale = false;
    const double* x = GetSamples();
    const double* c = GetCurvature();
    if (!x || !c)
        return;

    const double factor = m_pEngine ? m_pEngine->WaveParameters().firstEchoThresholdFactor : 0.05;
    const double threshold = factor * m_dRange;

    int32_t number = 0;
    int32_t major = 0;
    int32_t p = 0;
    bool beforeFirstEcho = true;
    for (;;) {
        int32_t kind = CWaveFeature::MIN | CWaveFeature::MAX;
        int32_t e = 0;
        if (FindFeature(x, p + 1, +1, kind, e) != kFound)
            break;
        if (beforeFirstEcho && std::abs(GetSample(e)) < threshold) {
            p = e;
            continue;
        }
        beforeFirstEcho = false;

        // Kinks: the curvature extrema between the curvature's zero crossings that bracket the
        // stretch from the previous extremum to this one.
        int32_t zeroKinds = CWaveFeature::ZERO;
        int32_t lo = 0;
        if (FindFeature(c, p, +1, zeroKinds, lo) != kFound)
            zeroKinds = 0;  // no crossing ahead: the backward search below finds nothing
        else
            zeroKinds = CWaveFeature::ZERO;
        int32_t hi = 0;
        int lastCurvatureSearch = FindFeature(c, e, -1, zeroKinds, hi);
        if (lastCurvatureSearch == kFound) {
            int32_t q = lo + 1;
            while (hi > q) {
                int32_t kinkKind = CWaveFeature::MIN | CWaveFeature::MAX;
                int32_t t = 0;
                lastCurvatureSearch = FindFeature(c, q - 1, +1, kinkKind, t);
                if (lastCurvatureSearch != kFound || t > hi)
                    break;
                CWaveFeature kink;
                kink.number = ++number;
                kink.major = 0;
                kink.type = kinkKind | CWaveFeature::KINK;
                kink.index = t;
                m_features.push_back(kink);
                q = t + 1;
            }
        }

        CWaveFeature extremum;
        extremum.number = ++number;
        extremum.major = ++major;
        extremum.type = kind;
        extremum.index = e;
        m_features.push_back(extremum);

        p = e;
        if (lastCurvatureSearch != kFound)
            break;
    }

    // Measured with the half-widths of the guide wave being searched (none before a guide wave
    // has been prepared).
    double rightHalfWidth = 0.0;
    double leftHalfWidth = 0.0;
    if (m_pEngine && m_pEngine->GetGuideWave()) {
        rightHalfWidth = m_pEngine->GetGuideWave()->GetRightHalfWidth();
        leftHalfWidth = m_pEngine->GetGuideWave()->GetLeftHalfWidth();
    }
    for (CWaveFeature& f : m_features)
        MeasureFeature(f, m_nCount, rightHalfWidth, leftHalfWidth);

    // Periods: twice the distance to the next extremum in ns, by the job record's interval; a
    // kink breaks the chain.
    const double intervalSeconds = m_pEngine ? m_pEngine->GetRecordInterval() : m_dInterval * 1e-9;
    CWaveFeature* previous = nullptr;
    double estimate = 0.0;
    for (CWaveFeature& f : m_features) {
        if (previous) {
            if (!f.IsKink())
                estimate = 2.0 * (f.index - previous->index) * intervalSeconds * 1e9;
            previous->period = estimate;
        }
        previous = f.IsKink() ? nullptr : &f;
    }
}
