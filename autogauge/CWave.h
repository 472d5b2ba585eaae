#pragma once
// Waveforms as the Autogauge engine sees them: conditioned samples (mean removed) with their
// curvature, and the features found on them (zero crossings, extrema and kinks).

#include <cstdint>
#include <vector>

class VekAGX;

class CWaveFeature {
public:
    // Feature types (bit set). A kink also carries the MIN or MAX bit of its curvature extremum.
    static constexpr int32_t ZERO = 0x1;
    static constexpr int32_t MIN = 0x2;
    static constexpr int32_t MAX = 0x4;
    static constexpr int32_t KINK = 0x8;
    // Shape classes (bit set); D is defined and never set.
    static constexpr int32_t PATTERN_A = 0x1;
    static constexpr int32_t PATTERN_B = 0x2;
    static constexpr int32_t PATTERN_C = 0x4;
    static constexpr int32_t PATTERN_D = 0x8;
    static constexpr int32_t kRankSlots = 7;

    CWaveFeature() = default;
    CWaveFeature(const CWaveFeature&) = default;
    CWaveFeature& operator=(const CWaveFeature&) = default;
    virtual ~CWaveFeature() = default;
    virtual void Assign(const CWaveFeature& other) { *this = other; }

    bool IsKink() const { return (type & KINK) != 0; }

    int32_t number = 0;
    int32_t major = 0;
    int32_t type = 0;
    int32_t index = 0;
    double sample = 0.0;
    double left = 0.0;
    double right = 0.0;
    double valueLeft = 0.0;
    double valueRight = 0.0;
    double value = 0.0;
    double area = 0.0;
    double magnitude = 0.0;
    int32_t pattern = 0;
    bool align = false;
    bool symmetric = false;
    bool isolated = false;
    bool widthOk = false;
    bool sizeOk = false;
    double period = 0.0;
    int32_t valueRank[kRankSlots] = {};
    int32_t areaRank[kRankSlots] = {};
    int32_t magnitudeRank[kRankSlots] = {};
    double alignTest = 0.0;
    double segTest = 0.0;
    double width = 0.0;
    double eWidth = 0.0;
    double sizeTest = 0.0;
};

class CWave {
public:
    // Results of FindFeature.
    static constexpr int kFound = 0;
    static constexpr int kEdge = 16;

    // A wave of n samples (zero) whose engine supplies its parameters; n below 1 makes an empty
    // wave. The engine may be null: every parameter then keeps its default.
    CWave(VekAGX* engine, int32_t n);
    virtual ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // The sample at i; 0 outside the wave.
    virtual double GetSample(int32_t i) const;

    // Replaces the samples by copies of the first count values and conditions them: range and
    // deviation are taken, then the mean is removed. A count below 1 empties the wave.
    void SetSamples(int32_t count, const double* values);

    // Curvature (the negated second derivatives of the natural spline through the samples),
    // computed on first use and kept until the samples change; null for an empty wave.
    const double* GetCurvature();

    // Walks series (this wave's samples or curvature, count entries) from start in direction
    // (-1, or +1 for any other value) to the first feature of the kinds asked for (ZERO, MIN,
    // MAX). Returns kFound with kinds = the kind found and index = its place, or kEdge with
    // kinds = 0 and index = start when the walk leaves the inner samples.
    int FindFeature(const double* series, int32_t start, int32_t direction, int32_t& kinds,
                    int32_t& index) const;

    // Measures a feature at its index: bounds from the curvature's zero crossings within the
    // half-widths, spline values at the bounds, shape class and size figures. Returns false, and
    // leaves the feature as it was, when its index lies outside the wave.
    bool MeasureFeature(CWaveFeature& f, int32_t n, double rightHalfWidth, double leftHalfWidth);

    int32_t GetCount() const { return m_nCount; }
    const double* GetSamples() const { return m_samples.empty() ? nullptr : m_samples.data(); }
    double GetRange() const { return m_dRange; }
    double GetDeviation() const { return m_dDeviation; }
    double GetStartTime() const { return m_dStartTime; }
    double GetInterval() const { return m_dInterval; }
    double GetCurvatureDeviation() const { return m_dCurvatureDeviation; }
    bool GetDetectSmallFeatures() const { return m_bDetectSmallFeatures; }
    bool GetSynthesiseBounds() const { return m_bSynthBounds; }
    VekAGX* GetEngine() const { return m_pEngine; }

protected:
    // Reads "DetectSmallFeatures" and "AnalyzeFeatureSynthBounds " for the engine's record.
    void ReadFlags();
    // Drops the samples and the curvature (count 0).
    void DropSamples();

    VekAGX* m_pEngine;
    int32_t m_nCount = 0;
    std::vector<double> m_curvature;
    bool m_bHaveCurvature = false;
    std::vector<double> m_samples;
    double m_dRange = 0.0;
    double m_dDeviation = 0.0;
    double m_dStartTime = 0.0;
    double m_dInterval = 0.0;
    double m_dCurvatureDeviation = 0.0;
    bool m_bDetectSmallFeatures = false;
    bool m_bSynthBounds = false;
};

// The waveform of the record being gauged, with the list of its features.
class CDataWave : public CWave {
public:
    explicit CDataWave(VekAGX* engine);

    // Takes count samples beginning at samples[first] (zeros when samples is null), with the
    // start time and sample interval in ns. A count of 0 only clears the features (true); a
    // negative count or first clears them and returns false.
    bool LoadSamples(int32_t first, int32_t count, const double* samples, double startTimeNs,
                     double intervalNs);
    void ClearFeatures();
    // Rebuilds the feature list: extrema from the first echo on, the kinks between them, each
    // measured with the working guide wave's half-widths, and their period estimates.
    void DetectFeatures();
    // The feature list, rebuilt first when the samples changed since it was made.
    const std::vector<CWaveFeature>& GetFeatures();
    bool IsStale() const { return m_bStale; }

private:
    std::vector<CWaveFeature> m_features;
    bool m_bStale = true;
};
