/*
 * Finds which data features may stand for each guide echo, scores them by shape and steps through
 * the combinations that keep the echoes in order. The candidate lists are built once from the data
 * wave's features, then narrowed: the first and the last echo are settled on one candidate, and
 * the lists between are trimmed to fit. The iterator works on a copy of the candidates' positions,
 * so it has to be reset after the lists last change. From then on Advance moves to the next
 * combination and ApplyToPlacement hands the current one to a placement.
 */
#include "autogauge/COffsetLookupTable.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "autogauge/CGuideWave.h"
#include "autogauge/CPlacement.h"
#include "autogauge/CWave.h"
#include "core/VekCLocale.h"

namespace {

constexpr int32_t kExtrema = CWaveFeature::MIN | CWaveFeature::MAX;
// Lies below -18, the lowest score EndEchoScore returns, so the first candidate that is not a kink
// always becomes a winner.
constexpr double kNoScore = -99.9;

using Candidate = CLookupTable::Candidate;

// A count beyond the list's size empties the list.
void DropLeading(std::vector<Candidate>& list, size_t count) {
    list.erase(list.begin(),
               list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
}

}  // namespace

int32_t CLookupTable::Candidate::Position() const {
    return feature ? feature->index : -1;
}

// ---------------------------------------------------------------------------------------------

void OffsetIterator::Advance() {
    // Counts like an odometer with the last digit fastest; a digit whose range is 0 or 1 stays at
    // 0 and passes the carry on. For positions {10, 20} and {15, 25} the combinations are 10-15,
    // 10-25 and 20-25; the next step wraps the first digit to 0, which IsExhausted takes as the
    // end.
    int32_t i = m_n - 1;
    for (; i >= 0; --i) {
        Digit& d = m_digits[static_cast<size_t>(i)];
        if (d.range > 1)
            d.digit = (d.digit + 1) % d.range;
        if (d.digit != 0 || i == 0)
            break;
    }
    // The digits after i have wrapped to 0 by now, so each later range is worked out from a first
    // choice. When only the last digit moved, no range depends on it and nothing needs an update.
    if (i >= 0 && i < m_n - 1) {
        UpdateRanges(i);
        for (int32_t j = i + 1; j < m_n; ++j)
            m_digits[static_cast<size_t>(j)].digit = 0;
    }
    m_bStarted = true;
}

// Recomputes, from left to right, where each later list may start, given the position chosen in
// the list before it. The order matters because each start rests on the previous list's new start.
// The first list has no predecessor and keeps its start.
void OffsetIterator::UpdateRanges(int32_t i) {
    for (int32_t j = std::max(i + 1, 1); j < m_n; ++j) {
        const Digit& before = m_digits[static_cast<size_t>(j) - 1];
        const std::vector<int32_t>& previous = m_positions[static_cast<size_t>(j) - 1];
        const int32_t chosenAt = before.start + before.digit;
        const std::vector<int32_t>& list = m_positions[static_cast<size_t>(j)];
        Digit& d = m_digits[static_cast<size_t>(j)];
        if (chosenAt < 0 || chosenAt >= static_cast<int32_t>(previous.size())) {
            // Nothing chosen before: nothing can follow it.
            d.start = static_cast<int32_t>(list.size());
        } else {
            const int32_t chosen = previous[static_cast<size_t>(chosenAt)];
            // The binary search needs ascending positions. It finds the first one strictly after
            // the chosen one, so two echoes cannot share a sample: with 20 chosen, {15, 20, 25}
            // starts at entry 2 and has a range of 1.
            d.start = static_cast<int32_t>(std::upper_bound(list.begin(), list.end(), chosen) -
                                           list.begin());
        }
        d.range = static_cast<int32_t>(list.size()) - d.start;
    }
}

// The first combination has all digits at 0 as well; m_bStarted tells it from the wrapped state
// after the last one. With no lists at all, a single Advance is enough to reach the end.
bool OffsetIterator::IsExhausted() const {
    if (!m_bStarted)
        return false;
    for (const Digit& d : m_digits)
        if (d.digit != 0)
            return false;
    return true;
}

// Advance also stops at combinations in which a list has nothing left after the position chosen
// before it. There start equals the list's size, and this test turns them down.
bool OffsetIterator::IsAdmissible() const {
    if (m_n < 1)
        return false;
    for (int32_t i = 0; i < m_n; ++i) {
        const Digit& d = m_digits[static_cast<size_t>(i)];
        const int32_t at = d.start + d.digit;
        if (at < 0 || at >= static_cast<int32_t>(m_positions[static_cast<size_t>(i)].size()))
            return false;
    }
    return true;
}

// With m_n at 0 no combination is admissible, and ApplyToPlacement finds no slot to read until the
// iterator is reset.
void OffsetIterator::Discard() {
    m_positions.clear();
    m_n = 0;
    for (Digit& d : m_digits)
        d = {};
}

// ---------------------------------------------------------------------------------------------

COffsetLookupTable::COffsetLookupTable(CGuideWave* guide, CDataWave* data, VekAGX* engine)
    : CLookupTable(guide ? guide->GetMarkerCount() : 0),
      m_pGuide(guide),
      m_pData(data),
      m_pEngine(engine) {
    // Copied once here, so later look-ups do not go back to the engine; without an engine the
    // defaults stay.
    if (m_pEngine)
        m_params = m_pEngine->LookupTableParameters();
}

// Counts points out of 6: up to four from the feature's own tests and at most one from each
// neighbour. Aligned, with a good width and PATTERN_B but a poor size, and 5.0 clear of the
// feature before, it gets 3 + 1 = 4 points, or 0.667. The floor of one point keeps the score at
// 1/6 or more.
double COffsetLookupTable::PlainShapeScore(size_t k) const {
    const std::vector<CWaveFeature>& features = m_pData->GetFeatures();
    const CWaveFeature& f = features[k];
    int points = int{f.align} + int{f.widthOk} + int{f.sizeOk} +
                 ((f.pattern & CWaveFeature::PATTERN_B) ? 1 : 0);
    if (k > 0) {
        const CWaveFeature& p = features[k - 1];
        const double d = f.left - p.right;
        // A neighbour this close counts by its pattern: A before or C after speaks for the
        // feature, the reverse against it. The wide-gap point below excludes this case, so one
        // side never gives two points.
        if (d < 0.99) {
            if (p.pattern & CWaveFeature::PATTERN_A)
                ++points;
            else if (p.pattern & CWaveFeature::PATTERN_C)
                --points;
        }
        if (d > 4.5 && (f.pattern & CWaveFeature::PATTERN_B))
            ++points;
    }
    if (k + 1 < features.size()) {
        const CWaveFeature& n = features[k + 1];
        const double e = n.left - f.right;
        if (e < 0.99) {
            if (n.pattern & CWaveFeature::PATTERN_C)
                ++points;
            else if (n.pattern & CWaveFeature::PATTERN_A)
                --points;
        }
        if (e > 2.5 && (f.pattern & CWaveFeature::PATTERN_B))
            ++points;
    }
    return std::max(points, 1) / 6.0;
}

// Weighted mean of how closely the feature resembles the guide's echo. The last echo gets 1.0 for
// each candidate, so shape does not tell its candidates apart.
double COffsetLookupTable::GuidedShapeScore(int32_t m, const CWaveFeature& f) const {
    if (m == GetMarkerCount() - 1)
        return 1.0;
    const CWaveFeature& g = m_pGuide->GetEcho(m).centre;
    // An alignment difference of 6 gives 0.37, and widths of 8 and 10 give 0.8. The size ratio is
    // capped at 1, so a feature larger than the guide's echo loses nothing; a guide size near 0
    // scores 0 instead of being divided by.
    const double s1 = std::exp(-std::abs(f.alignTest - g.alignTest) / 6.0);
    const double wMax = std::max(f.width, g.width);
    const double s2 = wMax != 0.0 ? std::min(f.width, g.width) / wMax : 0.0;
    const double s3 =
        std::abs(g.sizeTest) < 1e-20 ? 0.0 : std::min(1.0, std::abs(f.sizeTest / g.sizeTest));
    double sum = s1 + s2 + s3;
    double weight = 3.0;
    const double segSigma = m_params.shapeSegTestSigma;
    const double segWeight = m_params.shapeSegTestWeightFactor;
    const double zeroCrossSigma = m_params.shapeZeroCrossSigma;
    if (segSigma != 0.0) {
        // Both values are capped at 2, so anything stronger counts as equal. The difference is
        // relative to the guide: with a sigma of 0.2, a guide at 1.0 and a feature at 1.2 give
        // exp(-0.5), about 0.61.
        const double gs = std::min(2.0, std::abs(g.segTest));
        const double fs = std::min(2.0, std::abs(f.segTest));
        const double z = (fs - gs) / gs;
        sum += segWeight * std::exp(-0.5 * z * z / (segSigma * segSigma));
        weight += segWeight;
    }
    sum += f.IsKink() ? 0.0 : 1.0;
    weight += 1.0;
    if (zeroCrossSigma > 0.0) {
        // The wave must change sign on at least one side of the feature to earn this part.
        // Otherwise it adds nothing, yet its weight still counts below and lowers the mean. For a
        // sample of 10 with -2 and -4 beside it, q is -0.3.
        const bool opposite = (f.sample > 0 && (f.valueLeft < 0 || f.valueRight < 0)) ||
                              (f.sample < 0 && (f.valueLeft > 0 || f.valueRight > 0));
        if (opposite) {
            const double q = 0.5 * (f.valueLeft + f.valueRight) / f.sample;
            sum += std::min(1.0, std::exp(-0.5 * q * q / (zeroCrossSigma * zeroCrossSigma)));
        }
        weight += 1.0;
    }
    // The weight can only come to 0 through a negative segment weight factor, such as -4 without
    // the zero-crossing part.
    return sum / (weight == 0.0 ? 1.0 : weight);
}

// Averages a position term, 0 at the expected place and falling with the square of the distance,
// and an amplitude term that grows from -18 as v moves away from the best value so far. One
// position tolerance off and three amplitude tolerances from b give (-1 - 9) / 2 = -5. A tolerance
// of 0 or less fixes its term at -18, and a candidate weaker than b gets -18 outright. The score
// depends on b, so the order in which candidates are tried matters.
double COffsetLookupTable::EndEchoScore(double p, double b, double e, double ta, double tp,
                                        double shape, double v) {
    if (shape < 0.0 || std::abs(b) > std::abs(v))
        return -18.0;
    double t1 = -18.0;
    if (tp > 0.0) {
        const double z = (p - e) / tp;
        t1 = -(z * z);
    }
    double t2 = -18.0;
    if (ta > 0.0) {
        const double z = (v - b) / ta;
        t2 = z * z - 18.0;
    }
    const double s = 0.5 * (t1 + t2);
    // Written so that a NaN also comes out as -18.
    return s > -18.0 ? s : -18.0;
}

// Lists keep the order of the data wave's features, which the position trimming and the iterator's
// binary search rely on. An echo with no extremum type gets an empty list and later no digit.
void COffsetLookupTable::BuildTable() {
    m_bStale = false;
    for (auto& list : m_lists)
        list.clear();
    if (!m_pGuide || !m_pData)
        return;
    const bool guided = m_params.guideBasedShapeScoring;
    const std::vector<CWaveFeature>& features = m_pData->GetFeatures();
    for (int32_t m = 0; m < GetMarkerCount(); ++m) {
        const int32_t echoType = m_pGuide->GetEcho(m).centre.type;
        if (!(echoType & kExtrema))
            continue;
        std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        for (size_t k = 0; k < features.size(); ++k) {
            const CWaveFeature& f = features[k];
            if (!(f.type & echoType))
                continue;
            Candidate c;
            // Points into the data wave's own feature list, so that list must not be rebuilt while
            // the candidates are in use.
            c.feature = &f;
            c.m_vAttr[0] = guided ? GuidedShapeScore(m, f) : PlainShapeScore(k);
            list.push_back(c);
        }
    }
    if (m_pEngine && m_pEngine->GetDiagFiles())
        WriteTable();
}

// Trims the lists so that neighbouring echoes can follow one another. The forward pass drops
// candidates at or before the first one of the nearest filled list on the left, the backward pass
// those at or past the last one on the right. {10, 40}, {5, 20, 50}, {30, 45} become {10}, {20},
// {30, 45}. Empty lists are passed over, except that an empty last list is an error.
AGResult COffsetLookupTable::TabulateCorrelogramPeaks() {
    EnsureBuilt();
    const int32_t M = GetMarkerCount();
    if (M < 1)
        return agresult::kFinished;
    size_t previous = 0;
    for (int32_t m = 1; m < M; ++m) {
        std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        if (m < M - 1) {
            size_t k = 0;
            while (k < list.size() && list[k].m_vAttr[0] < 0.0)
                ++k;
            DropLeading(list, k);
        }
        const std::vector<Candidate>& before = m_lists[previous];
        if (!before.empty()) {
            const int32_t after = before.front().Position();
            size_t k = 0;
            while (k < list.size() && list[k].Position() <= after)
                ++k;
            DropLeading(list, k);
        }
        if (!list.empty())
            previous = static_cast<size_t>(m);
    }
    size_t next = static_cast<size_t>(M - 1);
    for (int32_t m = M - 2; m >= 0; --m) {
        const std::vector<Candidate>& after = m_lists[next];
        // next only moves to filled lists, so this can only be true for the last echo's list.
        if (after.empty())
            return agresult::kInvalidCorrelogram;
        const int32_t limit = after.back().Position();
        std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        while (!list.empty() && list.back().Position() >= limit)
            list.pop_back();
        if (!list.empty())
            next = static_cast<size_t>(m);
    }
    return agresult::kFinished;
}

// Settles the first echo, then the last one relative to it, then thins the lists between, trimming
// again after each change. It fails when either end echo has no candidate that is not a kink.
AGResult COffsetLookupTable::FilterCorrelogram() {
    EnsureBuilt();
    const int32_t M = GetMarkerCount();
    if (M < 1 || !m_pGuide || !m_pData || !m_pEngine)
        return agresult::kInvalidCorrelogram;

    const int32_t skip = m_params.skipFirstFeatures;
    const double g0 = m_pGuide->GetEcho(0).centre.index;
    const double span = m_pGuide->GetEcho(M - 1).centre.index - g0;
    const double range = m_pData->GetRange();
    // Tolerances are shares of the data's range and of the distance between the guide's outer
    // echoes, so they scale with the signal and the guide.
    double ampTolerance = range * m_pEngine->GetMarkerFactorA(0);
    double posTolerance = span * m_pEngine->GetMarkerFactorB(0);

    // First echo.
    std::vector<Candidate>& first = m_lists[0];
    // A copy of the full list, since the list itself is cut to its winner while the skip below
    // still counts through the entries after it.
    const std::vector<Candidate> firstBefore = first;
    int32_t winner = -1;
    int32_t replaced = -1;
    double bestScore = kNoScore;
    double bestValue = 0.0;
    for (size_t k = 0; k < first.size(); ++k) {
        const Candidate& c = first[k];
        if (c.feature->IsKink())
            continue;
        const double v = m_pData->GetSample(c.Position());
        const double s =
            EndEchoScore(c.Position(), bestValue, g0, ampTolerance, posTolerance, c.m_vAttr[0], v);
        // On equal scores the later candidate wins. Only the winner just displaced is remembered,
        // and it comes back below if its shape score is strictly higher.
        if (s >= bestScore) {
            replaced = winner;
            winner = static_cast<int32_t>(k);
            bestScore = s;
            bestValue = v;
        }
    }
    if (winner < 0)
        return agresult::kInvalidCorrelogram;
    if (replaced >= 0 && first[static_cast<size_t>(replaced)].m_vAttr[0] >
                             first[static_cast<size_t>(winner)].m_vAttr[0])
        winner = replaced;
    // With winner 2 and a skip of 3, entry 5 of the full list sets the earliest position for the
    // inner echoes; in a list of 4 entries the winner's own position is used. The first echo stays
    // on the winner either way.
    const int64_t skipAt = int64_t{winner} + skip;
    const int32_t firstPosition = skipAt >= 0 && skipAt < static_cast<int64_t>(firstBefore.size())
                                      ? firstBefore[static_cast<size_t>(skipAt)].Position()
                                      : firstBefore[static_cast<size_t>(winner)].Position();
    first = {firstBefore[static_cast<size_t>(winner)]};
    const int32_t firstWinnerPosition = first.front().Position();

    // Removes candidates of later echoes that do not lie after the chosen first one. If that
    // empties the last list, the search below finds no winner and returns the error.
    TabulateCorrelogramPeaks();

    // Substrate echo.
    {
        // The guide's spacing is carried over to the data: markers at 100 and 400 with the first
        // echo found at 120 put the substrate at 420.
        const double expected = firstWinnerPosition + span;
        posTolerance = span * m_pEngine->GetMarkerFactorB(M - 1);
        if (m_params.haveSubstratePosFactor)
            posTolerance /= m_params.substratePosFactor;
        ampTolerance = range * m_pEngine->GetMarkerFactorA(0);
        if (m_params.haveSubstrateAmpFactor)
            ampTolerance /= m_params.substrateAmpFactor;
        const double limitNs = m_params.maxSubstrateEchoDistance;
        const double intervalNs = m_pData->GetInterval();
        std::vector<Candidate>& last = m_lists[static_cast<size_t>(M - 1)];
        int32_t lastWinner = -1;
        bestScore = kNoScore;
        bestValue = 0.0;
        // Goes from the back, so on equal scores the earlier candidate wins, the reverse of the
        // first echo's search.
        for (int32_t k = static_cast<int32_t>(last.size()) - 1; k >= 0; --k) {
            const Candidate& c = last[static_cast<size_t>(k)];
            if (c.feature->IsKink())
                continue;
            if (limitNs > 0.0 && (c.Position() - firstWinnerPosition) * intervalNs > limitNs)
                continue;
            const double v = m_pData->GetSample(c.Position());
            const double s = EndEchoScore(c.Position(), bestValue, expected, ampTolerance,
                                          posTolerance, c.m_vAttr[0], v);
            if (s >= bestScore) {
                lastWinner = k;
                bestScore = s;
                bestValue = v;
            }
        }
        if (lastWinner < 0)
            return agresult::kInvalidCorrelogram;
        // The braces copy the winner before the list that holds it is overwritten.
        last = {last[static_cast<size_t>(lastWinner)]};
        TabulateCorrelogramPeaks();
    }

    // The marker before the substrate keeps its last few candidates.
    if (m_params.restrictSecondToLast && M >= 2 && m_lists[static_cast<size_t>(M - 2)].size() > 1) {
        std::vector<Candidate>& list = m_lists[static_cast<size_t>(M - 2)];
        // With a limit of 2 and 5 candidates, the first 3 go and the 2 nearest the substrate stay.
        // A limit of 0 or less empties the list, and the echo then takes no part in the
        // combinations.
        const int32_t k = m_params.featuresToRestrictTo;
        if (k <= 0)
            list.clear();
        else if (static_cast<size_t>(k) > list.size())
            DropLeading(list, 1);
        else
            DropLeading(list, list.size() - static_cast<size_t>(k));
        TabulateCorrelogramPeaks();
    }

    if (skip != 0) {
        for (int32_t m = 1; m <= M - 2; ++m) {
            std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
            // A list with a single candidate is spared, so the skip does not take away an echo's
            // only choice.
            if (list.size() <= 1)
                continue;
            size_t k = 0;
            while (k < list.size() && list[k].Position() < firstPosition)
                ++k;
            DropLeading(list, k);
        }
        TabulateCorrelogramPeaks();
    }

    if (m_pEngine->GetDiagFiles())
        WriteRanks();
    return agresult::kFinished;
}

// Starts at the first combination of the lists as they are now. Filled lists get consecutive
// digits and empty ones slot -1: with only the middle of three lists empty, the slots are 0, -1,
// 1. A later change to the lists calls for another reset, as digits index both the copied
// positions and the lists.
void COffsetLookupTable::ResetIterator() {
    EnsureBuilt();
    m_positions.clear();
    m_n = 0;
    for (Digit& d : m_digits)
        d = {};
    for (int32_t m = 0; m < GetMarkerCount(); ++m) {
        const std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        if (list.empty() || m_n >= VekAGX::kMaxMarkers) {
            m_slot[m] = -1;
            continue;
        }
        m_slot[m] = m_n;
        std::vector<int32_t> positions;
        positions.reserve(list.size());
        for (const Candidate& c : list)
            positions.push_back(c.Position());
        m_positions.push_back(std::move(positions));
        m_digits[static_cast<size_t>(m_n)] = {0, static_cast<int32_t>(list.size()), 0};
        ++m_n;
    }
    // Moves the later lists' starts past the first choices, so that the first combination is
    // already in order.
    UpdateRanges(0);
    m_bStarted = false;
}

// Gives each layer the feature its digit selects, with the shape score and the engine's shape
// weight. A layer without a digit, or whose digit points past its list, is left as it was.
void COffsetLookupTable::ApplyToPlacement(CPlacement& placement) const {
    const int32_t layers = std::min(placement.GetLayerCount(), GetMarkerCount());
    const double shapeWeight = m_pEngine ? m_pEngine->GetShapeWeight() : 1.0;
    for (int32_t m = 0; m < layers; ++m) {
        const int32_t slot = m_slot[m];
        if (slot < 0 || slot >= m_n)
            continue;
        const Digit& d = m_digits[static_cast<size_t>(slot)];
        const std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        const int32_t at = d.start + d.digit;
        if (at < 0 || at >= static_cast<int32_t>(list.size()))
            continue;
        CLayerScore& layer = placement.GetLayer(m);
        layer.SetFeature(list[static_cast<size_t>(at)].feature);
        layer.SetPair(agattr::kShape, list[static_cast<size_t>(at)].m_vAttr[0], shapeWeight);
    }
    const int32_t n = placement.GetLayerCount();
    if (m_params.detectOverlap && n >= 2) {
        const CWaveFeature* last = placement.GetLayer(n - 1).GetFeature();
        const CWaveFeature* before = placement.GetLayer(n - 2).GetFeature();
        // When the last two features are less than 2 apart, such as 118.5 to 120, both shape
        // scores set above are replaced by 0 with a weight of 1, whatever the engine's weight.
        if (last && before && last->left - before->right < 2.0) {
            placement.GetLayer(n - 1).SetPair(agattr::kShape, 0.0, 1.0);
            placement.GetLayer(n - 2).SetPair(agattr::kShape, 0.0, 1.0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Diagnostics files.

std::string COffsetLookupTable::DiagPath(const char* name) const {
    return m_pEngine ? m_pEngine->DiagFilePath(name) : std::string();
}

// Needs an engine for the panel name; BuildTable checks for one before calling. It shows the lists
// before any filtering, and each build overwrites the file. If the file cannot be opened, the run
// goes on without it.
void COffsetLookupTable::WriteTable() const {
    std::ofstream out(DiagPath("OffsetLookupTable.dat"), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    for (int32_t m = 0; m < GetMarkerCount(); ++m) {
        out << "Echo: " << (m + 1) << ", Panel: " << m_pEngine->GetPanel() << "\n\n";
        out << "Feature types: NONE = 0x0, ZERO = 0x1, MIN = 0x2, MAX = 0x4, ANY = 0x7, KINK = "
               "0x8\n";
        out << "Pattern types:                A = 0x1,   B = 0x2,   C = 0x4,   D = 0x8\n\n";
        out << "Feature   Offset   m_vAttr[SHAPE] Feature Pattern segTest   align  Align  width  "
               "eWidth  width  size   size\n";
        out << "  # maj#  (Index)     (Score)     (type)   (seg)            (bool)  Test  (bool)  "
               "Test   Test   (bool) Test\n";
        for (const Candidate& c : m_lists[static_cast<size_t>(m)]) {
            const CWaveFeature& f = *c.feature;
            out << VekFormat(
                       "%3d %3d   %03d         %06.3f       %02x       %02x   %+08.2f     %1d   "
                       "%+06.2f",
                       f.number, f.major, f.index, c.m_vAttr[0], static_cast<unsigned>(f.type),
                       static_cast<unsigned>(f.pattern), f.segTest, int{f.align}, f.alignTest)
                << VekFormat("    %1d    %06.2f %06.2f    %1d   %+07.2f\n", int{f.widthOk},
                             f.eWidth, f.width, int{f.sizeOk}, f.sizeTest);
        }
        out << "\n";
    }
}

// Called at the end of FilterCorrelogram, so it shows only the candidates that survived.
void COffsetLookupTable::WriteRanks() const {
    std::ofstream out(DiagPath("Rank.dat"), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    const int32_t M = GetMarkerCount();
    for (int32_t m = 0; m < M; ++m) {
        out << "Echo: " << (m + 1) << ", Panel: " << m_pEngine->GetPanel() << "\n\n";
        out << "Feature#  Maj#    Offset     Value Rank        Area Rank   Magnitude Rank\n";
        const std::vector<Candidate>& list = m_lists[static_cast<size_t>(m)];
        const bool inner = m > 0 && m < M - 1;
        for (size_t k = 0; k < list.size(); ++k) {
            const CWaveFeature& f = *list[k].feature;
            // The first and last echoes keep one candidate, ranked 0.
            int valueRank = 0, areaRank = 0, magnitudeRank = 0;
            if (inner) {
                for (size_t o = 0; o < list.size(); ++o) {
                    if (o == k)
                        continue;
                    const CWaveFeature& g = *list[o].feature;
                    // Each comparison adds 1 for a strictly larger rival, so equals share a rank:
                    // values 9, 7, 7 and 3 print as 1, 2, 2 and 4 once 1 is added below.
                    valueRank += std::abs(g.value) > std::abs(f.value);
                    areaRank += std::abs(g.area) > std::abs(f.area);
                    magnitudeRank += g.magnitude > f.magnitude;
                }
            }
            out << VekFormat(
                "   %3d     %3d    %03d     %+8.2f   %2d   %+9.2f   %2d    %8.2f   %2d\n", f.number,
                f.major, f.index, f.value, valueRank + 1, f.area, areaRank + 1, f.magnitude,
                magnitudeRank + 1);
        }
        out << "\n";
    }
}
