/*
 * Scores how well one candidate feature per marker fits, using harmonic means so that a single
 * poor score pulls the whole result down. Pair scores and weights combine into an entry's
 * composite, and composites combine into the placement's overall score, while a separate path
 * averages one attribute across the entries. Results are cached at both levels. A write to an
 * entry flags its own composite and, through its owner pointer, the placement's caches, and the
 * next getter recomputes them. The confidence accumulator at the end uses the same clamping but
 * keeps only running sums.
 */
#include "autogauge/CPlacement.h"

#include <algorithm>
#include <cmath>

#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"

namespace {

constexpr double kTiny = 1e-64;

// Harmonic mean helper: count / sum of reciprocals, 0 when either is negligible.
double HarmonicMean(double sum, double count) {
    // Clamped scores have reciprocals of at least 1, so in this file a negligible sum means that
    // no entry was counted.
    return sum > kTiny && count > kTiny ? count / sum : 0.0;
}

int32_t TierOf(const VekAGX* engine, int32_t i) {
    return engine ? engine->GetLayerTier(i) : 0;
}

}  // namespace

double AGClampScore(double v) {
    if (!(v >= kTiny))  // also NaN
        return kTiny;
    return v > 1.0 ? 1.0 : v;
}

// ---------------------------------------------------------------------------------------------

void CLayerScore::Assign(const CLayerScore& source) {
    if (&source == this)
        return;
    // The owner's caches are not flagged here, so a caller must either copy the placement's caches
    // as well or mark them stale.
    m_pFeature = source.m_pFeature;
    m_dComposite = source.m_dComposite;
    m_bCompositeStale = source.m_bCompositeStale;
    m_bHasPairs = source.m_bHasPairs;
    m_pairs = source.m_bHasPairs ? source.m_pairs : std::array<ScoreWeight, agattr::kCount>{};
}

double CLayerScore::GetComposite() {
    if (!m_bHasPairs)
        return 0.0;
    if (!m_bCompositeStale)
        return m_dComposite;
    double sumW = 0.0;
    double sumQ = 0.0;
    for (const ScoreWeight& pair : m_pairs) {
        if (!(pair.weight > 0.0))
            continue;
        // Scores 0.5 and 1.0 with weights 2 and 0.5 give (1 + 0.5) / (1/0.5 + 0.5/1) = 1.5 / 2.5 =
        // 0.6.
        const double w = std::min(pair.weight, 1.0);
        if (w < 1e-10)
            continue;
        sumW += w;
        sumQ += w / AGClampScore(pair.score);
    }
    m_dComposite = sumQ > kTiny && sumW > kTiny ? sumW / sumQ : 0.0;
    m_bCompositeStale = false;
    return m_dComposite;
}

void CLayerScore::SetPair(int attribute, double score, double weight) {
    // Once pairs are dropped, writes are ignored until Assign copies an entry that has them.
    if (!m_bHasPairs || attribute < 0 || attribute >= agattr::kCount)
        return;
    m_pairs[static_cast<size_t>(attribute)] = {score, weight};
    m_bCompositeStale = true;
    if (m_pOwner)
        m_pOwner->MarkStale(attribute);
}

void CLayerScore::SetFeature(const CWaveFeature* feature) {
    m_pFeature = feature;
    // Without pairs the entry scores 0 whatever its feature, so no cache needs flagging.
    if (m_bHasPairs) {
        m_pairs = {};
        m_bCompositeStale = true;
        if (m_pOwner)
            for (int a = 0; a < agattr::kCount; ++a)
                m_pOwner->MarkStale(a);
    }
}

void CLayerScore::DropPairs() {
    m_bHasPairs = false;
    m_pairs = {};
    m_dComposite = 0.0;
    m_bCompositeStale = false;
    if (m_pOwner)
        for (int a = 0; a < agattr::kCount; ++a)
            m_pOwner->MarkStale(a);
}

// ---------------------------------------------------------------------------------------------

CPlacement::CPlacement(int32_t layerCount)
    : m_layers(static_cast<size_t>(std::max(layerCount, 0))) {
    Adopt();
}

CPlacement::CPlacement(const CPlacement& source)
    : m_layers(source.m_layers),
      m_attributeScores(source.m_attributeScores),
      m_attributeStale(source.m_attributeStale),
      m_dOverall(source.m_dOverall),
      m_bOverallStale(source.m_bOverallStale) {
    // The copied entries still point to the source placement; without this, their writes would
    // flag the source's caches instead of this one's.
    Adopt();
}

CPlacement& CPlacement::operator=(const CPlacement& source) {
    if (&source == this)
        return *this;
    // Reuses the entries in place: the search copies the best placement into its scratch
    // placement at every step.
    m_layers.resize(source.m_layers.size());
    for (size_t i = 0; i < m_layers.size(); ++i)
        m_layers[i].Assign(source.m_layers[i]);
    m_attributeScores = source.m_attributeScores;
    m_attributeStale = source.m_attributeStale;
    m_dOverall = source.m_dOverall;
    m_bOverallStale = source.m_bOverallStale;
    // Entries added by the resize have no owner yet, and Assign does not give them one.
    Adopt();
    return *this;
}

void CPlacement::Adopt() {
    for (CLayerScore& layer : m_layers)
        layer.m_pOwner = this;
}

int32_t CPlacement::GetPosition(int32_t i) const {
    if (i < 0 || i >= GetLayerCount())
        return -1;
    const CWaveFeature* f = m_layers[static_cast<size_t>(i)].m_pFeature;
    return f ? f->index : -1;
}

void CPlacement::MarkStale(int attribute) {
    if (attribute >= 0 && attribute < agattr::kCount)
        m_attributeStale[static_cast<size_t>(attribute)] = true;
    // Set even for an attribute out of range, since the overall score depends on every pair.
    m_bOverallStale = true;
}

double CPlacement::GetAttributeScore(int attribute, const VekAGX* engine) {
    if (attribute < 0 || attribute >= agattr::kCount)
        return 0.0;
    const size_t a = static_cast<size_t>(attribute);
    if (!m_attributeStale[a])
        return m_attributeScores[a];
    const int32_t tier = engine ? engine->GetCurrentTier() : 0;
    double sum = 0.0;
    double count = 0.0;
    for (int32_t i = 0; i < GetLayerCount(); ++i) {
        // Entries of later tiers are left out; earlier tiers and the current one count.
        if (engine && TierOf(engine, i) > tier)
            continue;
        const CLayerScore& layer = m_layers[static_cast<size_t>(i)];
        // Weights play no part here. An entry without pairs counts as 1e-64 rather than being
        // skipped, so scores of 0.5 and none give about 2e-64.
        const double s = layer.m_bHasPairs ? layer.m_pairs[a].score : 0.0;
        sum += 1.0 / AGClampScore(s);
        count += 1.0;
    }
    m_attributeScores[a] = HarmonicMean(sum, count);
    m_attributeStale[a] = false;
    return m_attributeScores[a];
}

double CPlacement::GetOverallScore(bool currentTierOnly, const VekAGX* engine) {
    if (!m_bOverallStale)
        return m_dOverall;
    const int32_t tier = engine ? engine->GetCurrentTier() : 0;
    double sum = 0.0;
    double count = 0.0;
    for (int32_t i = 0; i < GetLayerCount(); ++i) {
        if (engine) {
            const int32_t t = TierOf(engine, i);
            // With the current tier at 1, tiers 0 and 1 count, or tier 1 alone when
            // currentTierOnly is set.
            if (!(t == tier || (!currentTierOnly && t < tier)))
                continue;
        }
        sum += 1.0 / AGClampScore(m_layers[static_cast<size_t>(i)].GetComposite());
        count += 1.0;
    }
    m_dOverall = HarmonicMean(sum, count);
    m_bOverallStale = false;
    return m_dOverall;
}

void CPlacement::CopyLayersFrom(const CPlacement& source, const VekAGX* engine) {
    const int32_t tier = engine ? engine->GetCurrentTier() : 0;
    const int32_t n = std::min(GetLayerCount(), source.GetLayerCount());
    bool copied = false;
    for (int32_t i = 0; i < n; ++i) {
        if (TierOf(engine, i) != tier)
            continue;
        m_layers[static_cast<size_t>(i)].Assign(source.m_layers[static_cast<size_t>(i)]);
        copied = true;
    }
    // Assign bypasses MarkStale, so the placement's caches are flagged here. The composites need
    // no flag because each was copied along with its own stale state.
    if (copied) {
        m_attributeStale.fill(true);
        m_bOverallStale = true;
    }
}

bool CPlacement::HasSamePositions(const CPlacement& other, const VekAGX* engine) const {
    const int32_t tier = engine ? engine->GetCurrentTier() : 0;
    const int32_t n = std::min(GetLayerCount(), other.GetLayerCount());
    for (int32_t i = 0; i < n; ++i) {
        if (TierOf(engine, i) != tier)
            continue;
        // Compares sample indices, not feature pointers, and two markers without a feature match
        // at -1. If no shared marker is in the current tier, the result is true.
        if (GetPosition(i) != other.GetPosition(i))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void Confidence::Add(double v) {
    m_dCount += 1.0;
    const double c = AGClampScore(v);
    // The sum holds plain values in mode 0 and reciprocals otherwise, so the mode must stay the
    // same from the first Add to GetValue unless Empty comes between. Adding 0.5 and 1.0 gives 1.5
    // / 2 = 0.75 in mode 0 and 2 / 3 = 0.667 in mode 1.
    m_dSum += m_nMode == 0 ? c : 1.0 / c;
}

double Confidence::GetValue() const {
    // Nothing added yet gives 0 instead of a division by zero.
    if (m_dSum <= kTiny || m_dCount <= kTiny)
        return 0.0;
    return m_nMode == 0 ? m_dSum / m_dCount : m_dCount / m_dSum;
}
