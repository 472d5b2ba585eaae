#pragma once
// The engine's arithmetic records: a placement (one candidate feature per marker with its five
// score/weight pairs) and the per-marker confidence accumulator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CWaveFeature;
class CPlacement;
class VekAGX;

// Attributes of a layer entry, in pair order.
namespace agattr {
constexpr int kShape = 0;
constexpr int kSize = 1;
constexpr int kSpace = 2;
constexpr int kZeroX = 3;
constexpr int kSizeRatio = 4;
constexpr int kCount = 5;
}  // namespace agattr

// Every mean of the engine is harmonic over values clamped to 1e-64 .. 1; a value that is not a
// number counts as the smallest.
double AGClampScore(double v);

struct ScoreWeight {
    double score = 0.0;
    double weight = 0.0;
};

// One marker of a placement.
class CLayerScore {
public:
    // Takes the source's feature, pairs, composite and its stale flag; the owner stays.
    void Assign(const CLayerScore& source);
    // Weighted harmonic mean of the pairs (weights above 1 count as 1, weights not above 0 do
    // not count); 0 when nothing counts or the entry has no pairs.
    double GetComposite();

    const CWaveFeature* GetFeature() const { return m_pFeature; }
    bool HasPairs() const { return m_bHasPairs; }
    const ScoreWeight& GetPair(int attribute) const {
        return m_pairs[static_cast<std::size_t>(attribute)];
    }

    // Writes a pair (only when the entry has pairs) and marks the caches stale.
    void SetPair(int attribute, double score, double weight);
    // Refers to a feature and clears every pair (the composite is recomputed on next use).
    void SetFeature(const CWaveFeature* feature);
    // Drops the pairs (an entry without pairs scores 0 everywhere).
    void DropPairs();

private:
    friend class CPlacement;
    CPlacement* m_pOwner = nullptr;
    const CWaveFeature* m_pFeature = nullptr;
    std::array<ScoreWeight, agattr::kCount> m_pairs{};
    bool m_bHasPairs = true;
    double m_dComposite = 0.0;
    bool m_bCompositeStale = false;
};

class CPlacement {
public:
    explicit CPlacement(int32_t layerCount);
    CPlacement(const CPlacement& source);
    CPlacement& operator=(const CPlacement& source);

    int32_t GetLayerCount() const { return static_cast<int32_t>(m_layers.size()); }
    CLayerScore& GetLayer(int32_t i) { return m_layers[static_cast<std::size_t>(i)]; }
    const CLayerScore& GetLayer(int32_t i) const { return m_layers[static_cast<std::size_t>(i)]; }
    // Position (sample index) of marker i's feature; -1 when it has none.
    int32_t GetPosition(int32_t i) const;

    // Harmonic mean over the layer entries of the engine's tiers (all without an engine) of
    // attribute a's score; cached until a pair is written.
    double GetAttributeScore(int attribute, const VekAGX* engine);
    // Harmonic mean of the composites of the admitted entries; cached until a pair is written.
    double GetOverallScore(bool currentTierOnly, const VekAGX* engine);
    // Assigns every entry of the current tier from the source's; marks the caches stale when
    // any was copied.
    void CopyLayersFrom(const CPlacement& source, const VekAGX* engine);
    // False as soon as a marker of the current tier sits at different positions.
    bool HasSamePositions(const CPlacement& other, const VekAGX* engine) const;

    void MarkStale(int attribute);

private:
    void Adopt();

    std::vector<CLayerScore> m_layers;
    std::array<double, agattr::kCount> m_attributeScores{};
    std::array<bool, agattr::kCount> m_attributeStale{};
    double m_dOverall = 0.0;
    bool m_bOverallStale = false;
};

// The confidence of one marker: the mean (harmonic in mode 1, arithmetic in mode 0) of the
// contributions a run makes for it.
class Confidence {
public:
    Confidence() = default;
    virtual ~Confidence() = default;
    Confidence(const Confidence&) = default;
    Confidence& operator=(const Confidence&) = default;

    void Add(double v);
    double GetValue() const;
    void Empty() {
        m_dSum = 0.0;
        m_dCount = 0.0;
    }
    int32_t GetMode() const { return m_nMode; }
    void SetMode(int32_t mode) { m_nMode = mode; }
    double GetSum() const { return m_dSum; }
    double GetCount() const { return m_dCount; }

private:
    int32_t m_nMode = 1;
    double m_dSum = 0.0;
    double m_dCount = 0.0;
};
