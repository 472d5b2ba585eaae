// Known answers of the offset look-up table: which candidates the Autogauge INI parameters and the
// first- and last-echo rules leave for each marker, worked out by hand on small synthetic records,
// and the SHAPE scores against their formulas. Everything goes in through the engine's own entry
// points: an INI file loaded with LoadParameters, Initialise and PrepareTier, then the table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "AGRunEngine.h"
#include "AGTestEngine.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CPlacement.h"
#include "tools/SampleGen.h"

using agtest::Guide;
using agtest::RunEngine;

namespace {

using Lobe = std::pair<int, double>;  // position, signed amplitude

// Sharp lobes of alternating sign: the lobe's amplitude at its position, half of it on either
// side, zero between lobes four apart. Each lobe is one extremum of the wave, and nothing else
// is, so the data wave's extrema are the lobes.
std::vector<double> Wave(const std::vector<Lobe>& lobes, int count) {
    std::vector<double> x(static_cast<size_t>(count), 0.0);
    for (const auto& [at, amplitude] : lobes) {
        x[static_cast<size_t>(at)] += amplitude;
        x[static_cast<size_t>(at - 1)] += 0.5 * amplitude;
        x[static_cast<size_t>(at + 1)] += 0.5 * amplitude;
    }
    return x;
}

// Record B: 66 samples, maxima 300, 1000, 400, 1300, 300 at 6, 14, 22, 30, 38 and minima at 2,
// 10, ..., 42 (amplitudes sum to 0, so conditioning leaves the samples as they are). Its range
// is 1300 + 900 = 2200, so the amplitude tolerance range x 0.05 is 110.
std::vector<double> RecordB(int count = 66) {
    return Wave({{2, -200},
                 {6, 300},
                 {10, -400},
                 {14, 1000},
                 {18, -500},
                 {22, 400},
                 {26, -600},
                 {30, 1300},
                 {34, -700},
                 {38, 300},
                 {42, -900}},
                count);
}

// Group parameters for every calibration record, plain parameters.
std::string Group(const std::string& lines) {
    return "[* Group Config]\n" + lines;
}
std::string Plain(const std::string& lines) {
    return "[Autogauge]\n" + lines;
}

struct Prepared {
    AGResult result = -1;
    std::vector<std::vector<int32_t>> lists;  // candidate positions per marker after filtering
};

// Prepares the first guide wave for a record as a run does, and reads the filtered lists.
Prepared Prepare(RunEngine& engine, const std::vector<double>& data, const Guide& guide,
                 const std::string& ini) {
    Prepared p;
    const int32_t markers = static_cast<int32_t>(guide.markers.size());
    if (!ini.empty() && !agtest::LoadIniText(engine, ini))
        return p;
    engine.guides = {guide};
    engine.LoadData(data, markers);
    if (engine.Initialise(markers, nullptr, nullptr) != 0)
        return p;
    p.result = engine.PrepareTier();
    const COffsetLookupTable* table = engine.GetOffsetLookupTable();
    if (!table)
        return p;
    for (int32_t m = 0; m < table->GetMarkerCount(); ++m) {
        std::vector<int32_t> positions;
        for (const CLookupTable::Candidate& c : table->GetList(m))
            positions.push_back(c.Position());
        p.lists.push_back(positions);
    }
    return p;
}

Guide SameAs(const std::vector<double>& samples, std::vector<int32_t> markers) {
    Guide g;
    g.samples = samples;
    g.markers = std::move(markers);
    return g;
}

// The SHAPE scores a fresh table over the prepared guide and data gives before any pruning.
std::vector<std::vector<std::pair<int32_t, double>>> BuiltScores(RunEngine& engine) {
    COffsetLookupTable table(engine.GetGuideWave(), engine.GetDataWave(), &engine);
    table.BuildTable();
    std::vector<std::vector<std::pair<int32_t, double>>> scores;
    for (int32_t m = 0; m < table.GetMarkerCount(); ++m) {
        scores.emplace_back();
        for (const CLookupTable::Candidate& c : table.GetList(m))
            scores.back().emplace_back(c.Position(), c.m_vAttr[0]);
    }
    return scores;
}

double ScoreAt(const std::vector<std::pair<int32_t, double>>& list, int32_t position) {
    for (const auto& [at, score] : list)
        if (at == position)
            return score;
    return NAN;
}

}  // namespace

TEST(OffsetLookupTable, RecordBHasTheFeaturesItsRowsAreWorkedOn) {
    // The premises of the rows below, from the feature rules: the lobes are the extrema, and the
    // spline's ripple before the first lobe makes one kink with the MAX bit at 3.
    RunEngine engine;
    const std::vector<double> data = RecordB();
    ASSERT_EQ(Prepare(engine, data, SameAs(data, {14, 38}), "").result, 0);
    EXPECT_DOUBLE_EQ(engine.GetDataWave()->GetRange(), 2200.0);
    std::vector<std::pair<int32_t, int32_t>> features;
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures()) {
        features.emplace_back(f.index, f.type);
        if (!f.IsKink()) {
            EXPECT_DOUBLE_EQ(f.sample, data[static_cast<size_t>(f.index)]) << f.index;
        }
    }
    const int32_t kMin = CWaveFeature::MIN, kMax = CWaveFeature::MAX;
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, CWaveFeature::KINK | kMax},
                                                               {6, kMax},
                                                               {10, kMin},
                                                               {14, kMax},
                                                               {18, kMin},
                                                               {22, kMax},
                                                               {26, kMin},
                                                               {30, kMax},
                                                               {34, kMin},
                                                               {38, kMax},
                                                               {42, kMin}};
    EXPECT_EQ(features, expected);
    // The first two maxima's SHAPE scores (the replaced-winner rule compares them).
    const auto scores = BuiltScores(engine);
    EXPECT_LE(ScoreAt(scores[0], 6), ScoreAt(scores[0], 14));
}

TEST(OffsetLookupTable, ParametersAndEchoRulesLeaveTheCandidatesWorkedOutByHand) {
    // Scores: end-echo score s = max(-18, 0.5 (-((p - e) / tp)^2 + ((v - b) / ta)^2 - 18)), -18
    // for a candidate weaker than the best value b so far. Record B, ta = 110. First echo at the
    // guide's 14 with span 24: tp = 2.4; 6 scores 0.5 (-(8/2.4)^2 + (300/110)^2 - 18) = -10.8,
    // 14 scores 0.5 (0 + (700/110)^2 - 18) = 11.2 and wins (6, which it replaced, has no higher
    // SHAPE), every later maximum is weaker than 1000 or far: -18. The substrate is expected at
    // 14 + 24 = 38 with tp = 24 x 0.25 = 6 (divided by SubstratePosFactor) and ta = 110 (divided
    // by SubstrateAmpFactor), walked from the last candidate after 14: 38, 30, 22.
    const std::vector<double> data = RecordB();
    const std::string pos10 = "SubstratePosFactor=10\n";
    struct Row {
        const char* what;
        std::vector<int32_t> markers;
        std::string ini;
        AGResult result;
        std::vector<std::vector<int32_t>> lists;
    } const rows[] = {
        // 38: 0.5 (0 + (300/110)^2 - 18) = -5.3; 30: 0.5 (-(8/6)^2 + (1000/110)^2 - 18) = 31.4
        // wins; 22 is weaker than 1300.
        {"defaults", {14, 38}, "", 0, {{14}, {30}}},
        // tp = 0.6: 30 scores 0.5 (-(8/0.6)^2 + 64.6) = -56.6, floored to -18, below 38's -5.3.
        {"SubstratePosFactor", {14, 38}, Group(pos10), 0, {{14}, {38}}},
        // ta = 55 as well: 38 scores 0.5 ((300/55)^2 - 18) = 5.9, 30 0.5 (-177.8 + (1000/55)^2
        // - 18) = 67.4.
        {"SubstrateAmpFactor", {14, 38}, Group(pos10 + "SubstrateAmpFactor=2\n"), 0, {{14}, {30}}},
        // 38 lies (38 - 14) x 0.5 ns = 12 ns from the first echo: passed over. 30 scores
        // 0.5 (-177.8 + (1300/110)^2 - 18) = -28, floored to -18; 22, weaker, -18 as well: among
        // equal scores the one nearest the start of the list wins.
        {"MaxSubstrateEchoDistance and the last-echo tie",
         {14, 38},
         Group(pos10 + "MaxSubstrateEchoDistance=10\n"),
         0,
         {{14}, {22}}},
        {"MaxSubstrateEchoDistance 0 sets no limit",
         {14, 38},
         Group(pos10 + "MaxSubstrateEchoDistance=0\n"),
         0,
         {{14}, {38}}},
        // The nearest candidate, 22, is 4 ns away: no last echo.
        {"no last echo within MaxSubstrateEchoDistance",
         {14, 38},
         Group("MaxSubstrateEchoDistance=3\n"),
         agresult::kInvalidCorrelogram,
         {{14}, {22, 30, 38}}},
        // Three markers, the middle one on the minimum at 26 (SubstratePosFactor keeps the
        // substrate on 38): the minima after 14 and before 38 are 18, 26, 34; the marker before
        // the substrate keeps its last FeaturesToRestrictTo (2) of them.
        {"restriction by default", {14, 26, 38}, Group(pos10), 0, {{14}, {26, 34}, {38}}},
        {"FeaturesToRestrictTo 1",
         {14, 26, 38},
         Group(pos10 + "FeaturesToRestrictTo=1\n"),
         0,
         {{14}, {34}, {38}}},
        {"FeaturesToRestrictTo 3",
         {14, 26, 38},
         Group(pos10 + "FeaturesToRestrictTo=3\n"),
         0,
         {{14}, {18, 26, 34}, {38}}},
        // More than the list holds: all but the first.
        {"FeaturesToRestrictTo 5",
         {14, 26, 38},
         Group(pos10 + "FeaturesToRestrictTo=5\n"),
         0,
         {{14}, {26, 34}, {38}}},
        {"FeaturesToRestrictTo 0 empties the list",
         {14, 26, 38},
         Group(pos10 + "FeaturesToRestrictTo=0\n"),
         0,
         {{14}, {}, {38}}},
        {"NCaliper-1_Restrict off",
         {14, 26, 38},
         Group(pos10 + "NCaliper-1_Restrict=no\nFeaturesToRestrictTo=1\n"),
         0,
         {{14}, {18, 26, 34}, {38}}},
        // Marker 0's list before the first echo was chosen: 3 (the kink), 6, 14, 22, 30, 38.
        // Two places after the winner 14 stands 30: the middle marker drops 26, before it.
        {"SkipFirstFeatures 2",
         {14, 26, 38},
         Group(pos10 + "SkipFirstFeatures=2\n"),
         0,
         {{14}, {34}, {38}}},
        // One place after 14 stands 22: nothing of 26, 34 lies before it.
        {"SkipFirstFeatures 1",
         {14, 26, 38},
         Group(pos10 + "SkipFirstFeatures=1\n"),
         0,
         {{14}, {26, 34}, {38}}},
        // Counts are decimal: "0x2" reads as 0 (no skip, as by default) and "0x3" as 0 (the
        // list emptied); read as hexadecimal they would give the rows for 2 and 3 above.
        {"SkipFirstFeatures 0x2 reads as 0",
         {14, 26, 38},
         Group(pos10 + "SkipFirstFeatures=0x2\n"),
         0,
         {{14}, {26, 34}, {38}}},
        {"FeaturesToRestrictTo 0x3 reads as 0",
         {14, 26, 38},
         Group(pos10 + "FeaturesToRestrictTo=0x3\n"),
         0,
         {{14}, {}, {38}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunEngine engine;
        const Prepared p = Prepare(engine, data, SameAs(data, row.markers), row.ini);
        EXPECT_EQ(p.result, row.result);
        EXPECT_EQ(p.lists, row.lists);
    }
}

TEST(OffsetLookupTable, OneCandidateLeftPerMarkerIsWhereTheRunPutsTheCalipers) {
    // Rows of the table above with a single candidate per marker: a whole run has one
    // combination to score, and its calipers are those candidates.
    const std::vector<double> data = RecordB();
    const struct {
        std::vector<int32_t> markers;
        std::string ini;
        std::vector<int32_t> calipers;
    } runs[] = {
        {{14, 38}, "", {14, 30}},
        {{14, 38}, Group("SubstratePosFactor=10\n"), {14, 38}},
        {{14, 26, 38}, Group("SubstratePosFactor=10\nFeaturesToRestrictTo=1\n"), {14, 34, 38}},
    };
    for (const auto& r : runs) {
        RunEngine engine;
        ASSERT_TRUE(agtest::LoadIniText(engine, r.ini.empty() ? Plain("DiagFiles=0\n") : r.ini));
        engine.guides = {SameAs(data, r.markers)};
        const int32_t markers = static_cast<int32_t>(r.markers.size());
        engine.LoadData(data, markers);
        ASSERT_EQ(engine.Run(), agresult::kFinished);
        std::vector<int32_t> calipers;
        for (int32_t k = 0; k < markers; ++k)
            calipers.push_back(engine.GetCaliper(k));
        EXPECT_EQ(calipers, r.calipers);
    }
}

TEST(OffsetLookupTable, FirstEchoTiesAndTheReplacedCandidateWithTheHigherShape) {
    // A guide whose echoes stand at 50 and 58, where record B (padded to 80 samples) has none:
    // tp = 8 x 0.1 = 0.8, so every maximum of the data scores the floor -18. Each scores at least
    // the best so far and wins in turn: the last, 38, is the winner and 30 the one it replaced.
    {
        RunEngine engine;
        const std::vector<double> data = RecordB(80);
        Guide guide;
        guide.samples = Wave({{46, -500}, {50, 1000}, {54, -800}, {58, 700}, {62, -400}}, 80);
        guide.markers = {50, 58};
        const Prepared p = Prepare(engine, data, guide, "");
        // Equal SHAPE (premise): the later one keeps the win. Nothing lies after 38 for the
        // last echo.
        const auto scores = BuiltScores(engine);
        ASSERT_DOUBLE_EQ(ScoreAt(scores[0], 30), ScoreAt(scores[0], 38));
        EXPECT_EQ(p.result, agresult::kInvalidCorrelogram);
        ASSERT_FALSE(p.lists.empty());
        EXPECT_EQ(p.lists[0], (std::vector<int32_t>{38}));
    }
    // Guide markers 6 and 30 on record B itself: 6 scores 0.5 ((300/110)^2 - 18) = -5.3, then
    // 14 0.5 (-(8/2.4)^2 + (700/110)^2 - 18) = 5.7 replaces it; later maxima are weaker or far
    // (30: 0.5 (-(24/2.4)^2 + (300/110)^2 - 18) < -18). With plain SHAPE scores 14 stays. With
    // guide-based ones 6 is the guide's own echo and scores 1.0, more than 14: the replaced 6
    // takes the first echo back. The substrate is then expected at 6 + 24 = 30 and found there
    // (30: 0.5 ((1000/110)^2 - 18) = 32.3 against 38's -6.2), for the plain run at 14 + 24 = 38,
    // where 30 (31.4) beats 38 (-5.3) as in the defaults row.
    const std::vector<double> data = RecordB();
    const struct {
        const char* word;
        bool guided;
    } words[] = {{"", false},   {"1", true},  {"Yes", true},  {"in", true},
                 {"no", false}, {"0", false}, {"sure", false}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.word);
        RunEngine engine;
        const std::string ini =
            *w.word ? Plain("GuideBasedSHAPEScoring=" + std::string(w.word) + "\n") : std::string();
        const Prepared p = Prepare(engine, data, SameAs(data, {6, 30}), ini);
        const auto scores = BuiltScores(engine);
        if (w.guided) {
            EXPECT_DOUBLE_EQ(ScoreAt(scores[0], 6), 1.0);
            EXPECT_LT(ScoreAt(scores[0], 14), 1.0);
            for (const auto& [at, score] : scores[1])
                EXPECT_DOUBLE_EQ(score, 1.0) << "last marker, candidate " << at;
        } else {
            EXPECT_LE(ScoreAt(scores[0], 6), ScoreAt(scores[0], 14));
        }
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.lists, (std::vector<std::vector<int32_t>>{{w.guided ? 6 : 14}, {30}}));
    }
}

TEST(OffsetLookupTable, DetectOverlapZeroesTheShapeOfTwoEchoesThatTouch) {
    // Record E: the last two lobes, a maximum at 22 and a minimum at 25, stand three samples
    // apart, so the minimum's left bound lies less than 2 samples after the maximum's right
    // bound (premise). Guide-based SHAPE makes 22, the guide's own echo, keep the first echo
    // (SHAPE 1.0); the substrate, a minimum after 22 near 22 + 3, is 25.
    const std::vector<double> data = Wave(
        {{2, -300}, {6, 400}, {10, -500}, {14, 1000}, {18, -600}, {22, 1200}, {25, -1200}}, 45);
    for (const bool detect : {false, true}) {
        SCOPED_TRACE(detect ? "EnableDetectOverlap on" : "off");
        RunEngine engine;
        std::string ini = Plain("GuideBasedSHAPEScoring=1\n");
        if (detect)
            ini += Group("EnableDetectOverlap=1\n");
        const Prepared p = Prepare(engine, data, SameAs(data, {22, 25}), ini);
        ASSERT_EQ(p.result, 0);
        ASSERT_EQ(p.lists, (std::vector<std::vector<int32_t>>{{22}, {25}}));
        CPlacement placement(2);
        engine.GetOffsetLookupTable()->ApplyToPlacement(placement);
        const CWaveFeature* before = placement.GetLayer(0).GetFeature();
        const CWaveFeature* last = placement.GetLayer(1).GetFeature();
        ASSERT_TRUE(before && last);
        ASSERT_LT(last->left - before->right, 2.0);
        for (int32_t layer = 0; layer < 2; ++layer) {
            const ScoreWeight& shape = placement.GetLayer(layer).GetPair(agattr::kShape);
            EXPECT_DOUBLE_EQ(shape.score, detect ? 0.0 : 1.0) << "layer " << layer;
            EXPECT_DOUBLE_EQ(shape.weight, detect ? 1.0 : engine.GetShapeWeight())
                << "layer " << layer;
        }
    }
    // Record B's echoes 14 and 30 stand far apart: the switch changes nothing.
    RunEngine engine;
    const std::vector<double> b = RecordB();
    ASSERT_EQ(Prepare(engine, b, SameAs(b, {14, 38}), Group("EnableDetectOverlap=1\n")).result, 0);
    CPlacement placement(2);
    engine.GetOffsetLookupTable()->ApplyToPlacement(placement);
    EXPECT_GT(placement.GetLayer(0).GetPair(agattr::kShape).score, 0.0);
    EXPECT_GT(placement.GetLayer(1).GetPair(agattr::kShape).score, 0.0);
}

namespace {

// The SHAPE formulas, read from their description: the plain score from the feature's own
// flags and its neighbours in the data wave's list, the guided one against the guide's echo.
double PlainShape(const std::vector<CWaveFeature>& list, size_t k) {
    const CWaveFeature& f = list[k];
    const bool b = f.pattern & CWaveFeature::PATTERN_B;
    int points = f.align + f.widthOk + f.sizeOk + b;
    if (k > 0) {
        const CWaveFeature& p = list[k - 1];
        const double d = f.left - p.right;
        if (d < 0.99)
            points += (p.pattern & CWaveFeature::PATTERN_A)   ? 1
                      : (p.pattern & CWaveFeature::PATTERN_C) ? -1
                                                              : 0;
        if (d > 4.5 && b)
            points += 1;
    }
    if (k + 1 < list.size()) {
        const CWaveFeature& n = list[k + 1];
        const double e = n.left - f.right;
        if (e < 0.99)
            points += (n.pattern & CWaveFeature::PATTERN_C)   ? 1
                      : (n.pattern & CWaveFeature::PATTERN_A) ? -1
                                                              : 0;
        if (e > 2.5 && b)
            points += 1;
    }
    return (points > 1 ? points : 1) / 6.0;
}

double GuidedShape(const CWaveFeature& f, const CWaveFeature& g, bool last, double segSigma,
                   double segWeight, double zeroSigma) {
    if (last)
        return 1.0;
    double sum =
        std::exp(-std::fabs(f.alignTest - g.alignTest) / 6) +
        std::min(f.width, g.width) / std::max(f.width, g.width) +
        (std::fabs(g.sizeTest) < 1e-20 ? 0.0 : std::min(1.0, std::fabs(f.sizeTest / g.sizeTest)));
    double weight = 3;
    if (segSigma != 0) {
        const double gs = std::min(2.0, std::fabs(g.segTest));
        const double fs = std::min(2.0, std::fabs(f.segTest));
        sum += segWeight * std::exp(-0.5 * std::pow((fs - gs) / gs, 2) / (segSigma * segSigma));
        weight += segWeight;
    }
    sum += f.IsKink() ? 0 : 1;
    weight += 1;
    if (zeroSigma > 0) {
        // The feature's value has the sign opposite to a side's: the wave crosses zero there.
        if (f.sample * f.valueLeft < 0 || f.sample * f.valueRight < 0)
            sum += std::min(
                1.0, std::exp(-0.5 * std::pow(0.5 * (f.valueLeft + f.valueRight) / f.sample, 2) /
                              (zeroSigma * zeroSigma)));
        weight += 1;
    }
    return sum / weight;
}

}  // namespace

TEST(OffsetLookupTable, ShapeScoresFollowTheirFormulasForEveryCandidate) {
    // A generated five-layer record with noise: its features come in every shape class, close
    // together and apart, so each term of the formulas is met by some candidate (checked).
    std::vector<samplegen::Echo> echoes(4);
    const int32_t centres[] = {120, 160, 200, 231};
    const int32_t amplitudes[] = {1800, -700, 700, 1200};
    for (size_t k = 0; k < 4; ++k) {
        echoes[k].centre = centres[k];
        echoes[k].amplitude = amplitudes[k];
    }
    const RefPtr<Data<short>> wave = samplegen::MakeWave(400, echoes, 7);
    const std::vector<double> data(wave->samples, wave->samples + wave->count);
    std::vector<int32_t> markers;
    for (const samplegen::Echo& e : echoes)
        markers.push_back(e.peak);

    struct Variant {
        const char* what;
        std::string ini;
        bool guided;
        double segSigma, segWeight, zeroSigma;
    } const variants[] = {
        {"plain", "", false, 0, 0, 0},
        {"guided, defaults", Plain("GuideBasedSHAPEScoring=1\n"), true, 0.2, 1.0, 0.0},
        {"guided, no segment term",
         Plain("GuideBasedSHAPEScoring=1\n") + Group("ShapeScoreSegTestSigma=0\n"), true, 0.0, 1.0,
         0.0},
        {"guided, weighted segment and zero-crossing terms",
         Plain("GuideBasedSHAPEScoring=1\n") +
             Group("ShapeScoreSegTestSigma=0.5\nShapeScoreSegTestWeightFactor=3\n"
                   "ShapeScoreZeroCrossSigma=0.25\n"),
         true, 0.5, 3.0, 0.25},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        RunEngine engine;
        Prepare(engine, data, SameAs(data, markers), v.ini);
        const std::vector<CWaveFeature>& features = engine.GetDataWave()->GetFeatures();
        const auto scores = BuiltScores(engine);
        ASSERT_EQ(scores.size(), markers.size());
        int checked = 0, kinks = 0, crossings = 0, close = 0, apart = 0;
        for (size_t m = 0; m < scores.size(); ++m) {
            const CWaveFeature& g = engine.GetGuideWave()->GetEcho(static_cast<int32_t>(m)).centre;
            const bool last = m + 1 == scores.size();
            for (const auto& [at, score] : scores[m]) {
                size_t k = 0;
                while (k < features.size() && features[k].index != at)
                    ++k;
                ASSERT_LT(k, features.size());
                const CWaveFeature& f = features[k];
                const double expected =
                    v.guided ? GuidedShape(f, g, last, v.segSigma, v.segWeight, v.zeroSigma)
                             : PlainShape(features, k);
                EXPECT_NEAR(score, expected, 1e-12) << "marker " << m << ", feature " << at;
                ++checked;
                kinks += f.IsKink() && !last;
                crossings += (f.sample * f.valueLeft < 0 || f.sample * f.valueRight < 0) && !last;
                if (k > 0) {
                    const double d = f.left - features[k - 1].right;
                    close += d < 0.99;
                    apart += d > 4.5;
                }
            }
        }
        EXPECT_GT(checked, 20);
        EXPECT_GT(kinks, 0);
        EXPECT_GT(close, 0);
        EXPECT_GT(apart, 0);
        if (v.zeroSigma > 0) {
            EXPECT_GT(crossings, 0);
        }
    }
}
