// Scoring a placement (SPACE, ESIZE, ESRAT, ZEROX) and the plausibility checks that the final
// stage of a run applies to the confidences.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "autogauge/CGuideWave.h"
#include "autogauge/CPlacement.h"
#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"
#include "core/VekCLocale.h"

// The parts write their pairs into the layers of p one after another. If one throws, the later
// ones stay unscored, and EvaluateCurrent catches the exception.
void VekAGX::ScorePlacement(CPlacement& p) {
    ScoreSpace(p, m_dSpacingMean, m_dSpacingSigma);
    ScoreSize(p);
    ScoreZeroX(p);
}

// Scores each gap against its expected length with a bell curve. The result for the gap between
// markers i - 1 and i is stored at layer i - 1, so the last layer gets no SPACE pair here.
void VekAGX::ScoreSpace(CPlacement& p, const double* means, const double* sigmas) {
    const int32_t n = std::min(m_nMarkers, p.GetLayerCount());
    for (int32_t i = 1; i < n; ++i) {
        const int32_t prev = i - 1;
        const CWaveFeature* fi = p.GetLayer(i).GetFeature();
        const CWaveFeature* fp = p.GetLayer(prev).GetFeature();
        if (!fi || !fp)
            continue;
        const double d = fi->index - fp->index;
        // The mean is cut to whole samples, as the distances are: 40.7 counts as 40.
        const double mean = std::trunc(means[prev]);
        const double z = (d - mean) / sigmas[prev];
        // With a mean of 40, a sigma of 20 and a tolerance of 1, a distance of 60 gives z = 1 and
        // t = -0.5. The exponential is 0.607, and the score after scaling is 0.576.
        const double t = -(z * z * 0.5) / m_score.spaceTolerance[prev];
        // A t that is not below 0 gives 1.0. That covers an exact match and also NaN.
        double s = t < 0.0 ? std::exp(t) : 1.0;
        // The score lies between 0.05 and 0.95 at this point; the reductions below may still take
        // it under 0.05.
        s = std::max(0.05, 0.95 * s);
        // Numbers less than 2 apart mean that no numbered feature lies between the two echoes.
        if (fi->number - fp->number < 2)
            s *= m_score.spaceCloseFeatureDegradeFactor;
        if (m_score.echoSPACECompareFeatures && m_pGuideWave) {
            // Counts how many more or fewer features lie between the echoes than in the guide.
            // Half of that difference, at most 9, is squared and taken off as a percentage: a
            // difference of 1 costs nothing, 4 costs 4 percent, and 18 or more costs 81 percent.
            const int32_t x =
                (fi->number - fp->number) - (m_pGuideWave->GetEcho(i).centre.number -
                                             m_pGuideWave->GetEcho(prev).centre.number);
            const int32_t m = std::min(9, std::abs(x) / 2);
            s -= m * m * 0.01 * s;
        }
        p.GetLayer(prev).SetPair(agattr::kSpace, s, m_score.echoSPACEWeight);
    }
    p.GetAttributeScore(agattr::kSpace, this);
}

void VekAGX::ScoreSize(CPlacement& p) {
    const int32_t n = std::min(m_nMarkers, p.GetLayerCount());
    if (n < 1 || !m_pGuideWave)
        return;
    // The stored reference may lie beyond this placement's layers, so it is limited to the last
    // one present.
    const int32_t r = std::clamp(m_nSizeReferenceEcho, 0, n - 1);
    const CWaveFeature& guideRefEcho = m_pGuideWave->GetEcho(r).centre;
    const double guideRef = m_score.peakIntensity ? guideRefEcho.value : guideRefEcho.area;
    const CWaveFeature* refFeature = p.GetLayer(r).GetFeature();
    if (!refFeature)
        return;
    const double dRef = m_score.peakIntensity ? refFeature->value : refFeature->area;
    const double slope = (m_score.zeroXHighScore - m_score.zeroXLowScore) /
                         (m_score.zeroXHighThreshold - m_score.zeroXLowThreshold);
    // The last marker is left out and the first joins only on request, so those layers may get
    // neither ESIZE nor ESRAT here.
    for (int32_t i = m_score.echoSizeFirstMarker ? 0 : 1; i <= n - 2; ++i) {
        CLayerScore& layer = p.GetLayer(i);
        const CWaveFeature* f = layer.GetFeature();
        if (!f)
            continue;
        const CWaveFeature& g = m_pGuideWave->GetEcho(i).centre;
        // A point of inflection where the guide has a true extremum scores 0 outright, with a
        // weight of 1 in place of the configured one.
        if (m_score.ignorePointsOfInflection && f->IsKink() && !g.IsKink()) {
            layer.SetPair(agattr::kSize, 0.0, 1.0);
            continue;
        }
        // Each echo is taken relative to its own wave's reference, so a different overall gain
        // does not matter. An echo at 0.3 of the reference where the guide has 0.2 gives a ratio
        // of 1.5.
        const double ratio = (f->value / dRef) / (g.value / guideRef);
        double score = 0.0;
        // Echoes that are too large and too small have separate tolerances. A ratio of 2 with a
        // sigma of 0.5 scores exp(-0.48 / 0.5), about 0.38. A sigma of 0 leaves the score at 0,
        // even for a perfect ratio.
        if (ratio > 1.0) {
            const double sigma = m_score.sizeSigmaHigh[i];
            if (sigma != 0.0) {
                const double l = std::log(ratio);
                score = std::exp(-(l * l) / sigma);
            }
        } else {
            const double sigma = m_score.sizeSigmaLow[i];
            // A ratio of 0 or below, as from an echo of opposite sign, has no logarithm and keeps
            // the score of 0.
            if (ratio > 0.0 && sigma != 0.0) {
                const double l = std::log(ratio);
                score = std::exp(-(l * l) / sigma);
            }
        }
        double weight = m_score.echoSIZEWeight;
        // Without a positive configured weight the ratio itself is the weight, so larger echoes
        // count for more. A negative ratio is replaced by 1.
        if (!(weight > 0.0))
            weight = ratio < 0.0 ? 1.0 : ratio;
        layer.SetPair(agattr::kSize, score, weight);
        // With a slope of 0.5, a ratio of 1.5 gives 0.70, and ratios up to 1 give 0.45. std::clamp
        // lets NaN through, hence the test in the next line.
        const double v = std::clamp(slope * (ratio - 1.0) + 0.45, 0.45, 0.9);
        layer.SetPair(agattr::kSizeRatio, std::isnan(v) ? 0.45 : v, m_score.echoESRATWeight);
    }
}

void VekAGX::ScoreZeroX(CPlacement& p) {
    const int32_t n = std::min(m_nMarkers, p.GetLayerCount());
    // Only the inner markers, 1 to n - 2, are scored, so fewer than three leave nothing to do.
    if (n < 3)
        return;
    const CWaveFeature* first = p.GetLayer(0).GetFeature();
    if (!first)
        return;
    const double ref = first->sample;
    const double slope = (m_score.zeroXHighScore - m_score.zeroXLowScore) /
                         (m_score.zeroXHighThreshold - m_score.zeroXLowThreshold);
    for (int32_t i = 1; i <= n - 2; ++i) {
        CLayerScore& layer = p.GetLayer(i);
        const CWaveFeature* f = layer.GetFeature();
        if (!f)
            continue;
        const double a = f->sample;
        // The sample is measured against the first echo's sample: with 50 against 100 and a slope
        // of 0.5, x is 0.25.
        const double x = std::abs(a) / ref * slope;
        // A minimum below zero or a maximum above it gains x; on the wrong side of zero, or
        // exactly on it, the feature loses 2x. With a low score of 0.5 and x = 0.25 that is 0.75
        // against 0. A kink is tested first, so it gets the no-cross score whatever other bits are
        // set.
        double score = m_score.zeroXNoCrossScore;
        if (f->type & CWaveFeature::KINK)
            score = m_score.zeroXNoCrossScore;
        else if (f->type & CWaveFeature::MIN)
            score = a >= 0.0 ? m_score.zeroXLowScore - 2.0 * x : m_score.zeroXLowScore + x;
        else if (f->type & CWaveFeature::MAX)
            score = a <= 0.0 ? m_score.zeroXLowScore - 2.0 * x : m_score.zeroXLowScore + x;
        // The no-cross score is also the floor for extrema, and the high score is the ceiling.
        const double result = score < m_score.zeroXNoCrossScore
                                  ? m_score.zeroXNoCrossScore
                                  : std::min(score, m_score.zeroXHighScore);
        layer.SetPair(agattr::kZeroX, result, m_score.echoZEROXWeight);
    }
}

// ---------------------------------------------------------------------------------------------
// Confidence adjustments of the final stage.

void VekAGX::AdjustConfForCloseScores() {
    const AGFinalParameters params = FinalParameters();
    // A second guide index of -1 means that no runner-up was found, so there is nothing to
    // compare.
    if (!params.adjustConfForCloseScores || m_nSecondGuideWave == -1 || !m_pBest || !m_pSecond)
        return;
    const int32_t method = params.closeScoreRatioMethod;
    const double maxDowngrade = params.closeScoreMaxDowngrade;
    const double bestScore = m_pBest->GetOverallScore(true, this);
    const double secondScore = m_pSecond->GetOverallScore(true, this);
    double ratio = 0.0;
    const int32_t n = std::min({m_nMarkers, m_pBest->GetLayerCount(), m_pSecond->GetLayerCount()});
    for (int32_t i = 0; i < n; ++i) {
        // A marker that both placements put at the same spot is not in doubt, so its confidence is
        // left alone.
        if (m_pBest->GetPosition(i) == m_pSecond->GetPosition(i))
            continue;
        const double cb = m_pBest->GetLayer(i).GetComposite();
        const double cs = m_pSecond->GetLayer(i).GetComposite();
        // Method 1 compares the two composites of this layer and passes over layers where the
        // second is better. Any other method uses the ratio of the overall scores, the same for
        // each layer.
        if (method == 1) {
            if (cs > cb || cb < 0.0001)
                continue;
            ratio = cs / cb;
        } else if (bestScore > 0.0001) {
            ratio = secondScore / bestScore;
        }
        // A maximum downgrade of 0 switches the adjustment off and would otherwise be a divisor
        // below.
        if (maxDowngrade == 0.0 || ratio <= 1e-10)
            continue;
        // The closer the ratio is to 1, the smaller the added value. A ratio of 0.9, a downgrade
        // of 0.5 and a composite of 0.8 give exp(-0.54) * 0.8 / 1.4, about 0.33.
        AddConfidence(i, std::exp(-ratio * ratio / (3.0 * maxDowngrade)) * cb / 1.4);
    }
}

void VekAGX::CheckForAdjacentCalipers() {
    const AGFinalParameters params = FinalParameters();
    if (!params.checkForAdjacentCalipers || !m_pBest)
        return;
    const int32_t mask = params.suspectAdjacentCalipers;
    const int32_t n = std::min(m_nMarkers, m_pBest->GetLayerCount());
    // A layer without a feature counts as number 0, which can make it look adjacent to its
    // neighbour.
    auto number = [&](int32_t i) {
        const CWaveFeature* f = m_pBest->GetLayer(i).GetFeature();
        return f ? f->number : 0;
    };
    // With no mask, each neighbouring pair is tested, and both its markers and the one after them
    // get 0.05. In a row of adjacent echoes a marker can therefore receive the value more than
    // once.
    if (mask == 0) {
        for (int32_t i = 1; i < n; ++i) {
            if (number(i) - number(i - 1) > 1)
                continue;
            AddConfidence(i - 1, 0.05);
            AddConfidence(i, 0.05);
            if (i + 1 < n)
                AddConfidence(i + 1, 0.05);
        }
    } else {
        // Bit i stands for marker index i, so a mask of 6 picks markers 1 and 2. The first and
        // last markers are not tested because both neighbours are needed, and the limit of 32
        // keeps the shift within the int.
        for (int32_t i = 1; i < n - 1 && i < 32; ++i) {
            if (!(mask & (1 << i)))
                continue;
            if (number(i) - number(i - 1) <= 1 || number(i + 1) - number(i) <= 1)
                AddConfidence(i, 0.05);
        }
    }
}

void VekAGX::CheckMarker2Fault() {
    if (!m_score.marker2Fault || !(m_score.halfPeriodsAfterMarker1 > 1e-10) || m_nMarkers < 2 ||
        !m_pBest)
        return;
    const CWaveFeature* first = m_pBest->GetLayer(0).GetFeature();
    if (!first)
        return;
    // The gap is turned into nanoseconds, so the feature's period must be in the same unit. With a
    // period of 200 and 3 half periods the limit is 300: a second marker 250 after the first gives
    // every marker but the first an extra 0.05.
    const double dt =
        (m_pBest->GetPosition(1) - m_pBest->GetPosition(0)) * GetRecordInterval() * 1e9;
    if (0.5 * first->period * m_score.halfPeriodsAfterMarker1 >= dt)
        for (int32_t i = 1; i < m_nMarkers; ++i)
            AddConfidence(i, 0.05);
}

void VekAGX::CheckLayerTooThin() {
    const int32_t n = m_nMarkers;
    const double intervalNs = GetRecordInterval() * 1e9;
    // One sample interval stands in for the time scale when no feature lies at the first caliper.
    double tao = intervalNs;
    const std::vector<CWaveFeature>& features = m_pDataWave->GetFeatures();
    const int32_t at = m_pBest ? m_pBest->GetPosition(0) : -1;
    const auto found = std::find_if(features.begin(), features.end(),
                                    [at](const CWaveFeature& f) { return f.index == at; });
    if (found != features.end()) {
        // The nearest extrema on either side of the first echo; a side without one counts from
        // the echo itself.
        int32_t back = found->index;
        // The step back is taken inside the loop, after the test against begin, so the iterator
        // cannot run off the front.
        for (auto it = found; it != features.begin();) {
            --it;
            if (it->index != at && !it->IsKink()) {
                back = it->index;
                break;
            }
        }
        int32_t forward = found->index;
        for (auto it = found + 1; it != features.end(); ++it) {
            if (it->index != at && !it->IsKink()) {
                forward = it->index;
                break;
            }
        }
        // The time scale is the span between those two extrema. If they lie 10 samples before and
        // 12 after the echo at 2 ns a sample, it is 44 ns.
        tao = (forward - back) * intervalNs;
    }

    // The flags are cleared before the switch is tested, so turning the check off leaves none from
    // an earlier run.
    for (int32_t k = 0; k < n; ++k)
        m_pLayerTooThin[static_cast<size_t>(k)] = 0;
    if (!m_score.layerTooThin || !m_pBest)
        return;
    const bool write = m_bDiagFiles && m_scores.is_open();
    if (write)
        m_scores << "\nLayer Too Thin:\n\n";
    for (int32_t i = 1; i < n; ++i) {
        const CWaveFeature* fi = m_pBest->GetLayer(i).GetFeature();
        const CWaveFeature* fp = m_pBest->GetLayer(i - 1).GetFeature();
        if (!fi || !fp)
            continue;
        const double delta = (fi->index - fp->index) * intervalNs;
        // Two maxima or two minima use the M factor; any other pair, including one with a plain
        // kink, uses the N factor.
        const bool sameKind = ((fi->type & CWaveFeature::MAX) && (fp->type & CWaveFeature::MAX)) ||
                              ((fi->type & CWaveFeature::MIN) && (fp->type & CWaveFeature::MIN));
        const double limit =
            tao * (sameKind ? m_score.layerTooThinMFactor : m_score.layerTooThinNFactor);
        // With a scale of 44 ns and a factor of 0.5 the limit is 22 ns: a layer of 20 ns is thin,
        // one of exactly 22 ns is not. The flag is stored at i - 1, the marker where the layer
        // begins, while the log counts layers from 1.
        const bool thin = delta < limit;
        m_pLayerTooThin[static_cast<size_t>(i) - 1] = thin ? 1 : 0;
        if (write)
            m_scores << VekFormat(
                "Layer %d: fTao=%g, fTaoLimit=%g, fDeltaTime=%g, Layer too thin=%d\n", i, tao,
                limit, delta, thin ? 1 : 0);
    }
}

void VekAGX::AdjustConfForTOFRatio() {
    const AGFinalParameters params = FinalParameters();
    if (!params.adjustConfForTOFRatio || m_nMarkers < 3 || !m_pBest)
        return;
    const double threshold = params.layerTOFRatio1to2;
    const double downgrade = params.layerTOFRatioDowngrade1to2;
    const double t1 = m_pBest->GetPosition(1) - m_pBest->GetPosition(0);
    const double t2 = m_pBest->GetPosition(2) - m_pBest->GetPosition(1);
    // A second layer of zero length gives a ratio of 0 instead of a division by zero.
    const double ratio = t2 != 0.0 ? t1 / t2 : 0.0;
    if (!(threshold > 1e-10) || !(downgrade > 1e-10))
        return;
    // Only a first layer that is too short against the second, with a ratio below the threshold,
    // changes anything.
    const double x = ratio / threshold;
    if (!(x < 1.0))
        return;
    // With a threshold of 0.8 and a ratio of 0.4, x is 0.5; a downgrade of 5 then gives exp(-0.25
    // / 0.5), about 0.61. Markers 0 and 1 each get that share of their present confidence as a
    // further value.
    const double f = std::exp(-(x - 1.0) * (x - 1.0) / (downgrade / 10.0));
    const double c0 = ConfidenceValue(0);
    AddConfidence(0, f * c0);
    const double c1 = ConfidenceValue(1);
    AddConfidence(1, f * c1);
}
