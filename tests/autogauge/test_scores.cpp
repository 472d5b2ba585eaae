// The engine's arithmetic against hand-computed values: composites and harmonic means, the
// confidence accumulator, the SPACE, ESIZE/ESRAT and ZEROX scores, the odometer's order and the
// adjacent-caliper adjustment.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AGRunEngine.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CPlacement.h"

namespace {

// An engine whose run state is set by hand: markers, guide echoes and a placement's features.
class ScoreEngine : public agtest::RunEngine {
public:
    // Sets up a run for the given number of markers without loading data or calling Initialise.
    // The guide wave and the best placement are sized to the same count, so a test that places
    // features needs one per marker.
    explicit ScoreEngine(int32_t markers) {
        m_nMarkers = markers;
        AllocateLayerArrays(markers);
        m_pGuideWave = std::make_unique<CGuideWave>(this, 0, markers);
        m_pBest = std::make_unique<CPlacement>(markers);
    }
    // Parameters set with SetParam have to be in place before this call when a test wants the
    // scoring methods to use them, as the SPACE rows do.
    void Configure() { ReadScoreParameters(); }
    CWaveFeature& GuideEcho(int32_t k) { return m_pGuideWave->GetEcho(k).centre; }
    // Entry i describes the gap from marker i to marker i + 1, so the last marker needs none.
    void SetSpacing(int32_t i, double mean, double sigma) {
        m_dSpacingMean[i] = mean;
        m_dSpacingSigma[i] = sigma;
    }
    CPlacement& Best() { return *m_pBest; }
};

// The one size goes into both value and area, so a score sees the same size whichever of the two
// it reads. The number is the feature's place in the wave's feature list: consecutive numbers mean
// neighbouring features.
CWaveFeature Feature(int32_t index, int32_t number, int32_t type, double value,
                     double sample = 0.0) {
    CWaveFeature f;
    f.index = index;
    f.number = number;
    f.type = type;
    f.value = value;
    f.area = value;
    f.sample = sample;
    return f;
}

// Hands each layer the address of a vector element. The vector therefore needs at least as many
// elements as the placement has layers, and must neither grow nor go away while the placement is
// in use.
void Place(CPlacement& p, const std::vector<CWaveFeature>& features) {
    for (int32_t i = 0; i < p.GetLayerCount(); ++i)
        p.GetLayer(i).SetFeature(&features[static_cast<size_t>(i)]);
}

// Feeds the odometer plain position lists in place of a look-up table by filling the inherited
// lists and digits directly. Each digit starts at 0 over its whole list; UpdateRanges(0) follows
// once all digits are in place.
class ProbeIterator : public OffsetIterator {
public:
    explicit ProbeIterator(std::vector<std::vector<int32_t>> positions) {
        m_positions = std::move(positions);
        m_n = static_cast<int32_t>(m_positions.size());
        for (int32_t i = 0; i < m_n; ++i)
            m_digits[i] = {0, static_cast<int32_t>(m_positions[static_cast<size_t>(i)].size()), 0};
        UpdateRanges(0);
    }
    // A digit counts from the start of its marker's current range, not from the start of the list,
    // so both are added. In the list 20, 40 a start of 1 with digit 0 picks 40.
    std::vector<int32_t> Current() const {
        std::vector<int32_t> chosen;
        for (int32_t i = 0; i < m_n; ++i)
            chosen.push_back(m_positions[static_cast<size_t>(i)][static_cast<size_t>(
                m_digits[i].start + m_digits[i].digit)]);
        return chosen;
    }
};

}  // namespace

// The composite is the sum of the weights over the sum of weight / score. For the weighted row
// that is (0.5 + 1) / (0.5 / 0.5 + 1 / 1) = 0.75. Clamping a score of 0 to 1e-64 avoids a division
// by zero and lets one such pair pull the composite to practically 0.
TEST(Scores, CompositeIsTheWeightedHarmonicMeanOfThePairs) {
    struct Case {
        const char* what;
        std::vector<ScoreWeight> pairs;
        double composite;
    } cases[] = {
        {"no pair counts", {}, 0.0},
        {"weights of 0 and below do not count", {{0.5, 1.0}, {0.1, 0.0}, {0.1, -1.0}}, 0.5},
        {"a weight above 1 counts as 1", {{0.5, 1.0}, {0.25, 7.0}}, 2.0 / (2.0 + 4.0)},
        {"weighted", {{0.5, 0.5}, {1.0, 1.0}}, 1.5 / (1.0 + 1.0)},
        {"a score of 0 is clamped", {{0.0, 1.0}, {1.0, 1.0}}, 2.0 / (1e64 + 1.0)},
        {"a score above 1 counts as 1", {{3.0, 1.0}}, 1.0},
        {"a tiny weight does not count", {{0.5, 1e-11}}, 0.0},
    };
    for (const Case& c : cases) {
        CPlacement p(1);
        // Pairs fill the attribute slots from 0 upwards. With an empty list nothing is written, so
        // that row checks a layer as constructed.
        for (size_t a = 0; a < c.pairs.size(); ++a)
            p.GetLayer(0).SetPair(static_cast<int>(a), c.pairs[a].score, c.pairs[a].weight);
        EXPECT_NEAR(p.GetLayer(0).GetComposite(), c.composite, 1e-12) << c.what;
    }
}

// The reads between the writes matter: each one fills the cache, so the next expectation fails if
// a write does not mark it stale. The first value is 2 / (1 / 0.5 + 1 / 1) = 2/3.
TEST(Scores, PlacementScoresAreCachedUntilAPairIsWritten) {
    CPlacement p(2);
    EXPECT_EQ(p.GetOverallScore(true, nullptr), 0.0) << "a new placement";
    p.GetLayer(0).SetPair(agattr::kShape, 0.5, 1.0);
    p.GetLayer(1).SetPair(agattr::kShape, 1.0, 1.0);
    EXPECT_NEAR(p.GetOverallScore(true, nullptr), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(p.GetAttributeScore(agattr::kShape, nullptr), 2.0 / 3.0, 1e-12);
    // The last marker's SPACE pair stays (0, 0): the SPACE attribute is practically 0.
    p.GetLayer(0).SetPair(agattr::kSpace, 0.9, 1.0);
    // Unlike a layer's composite, the attribute score does not skip a pair of weight 0; if it did,
    // the result here would be 0.9.
    EXPECT_LT(p.GetAttributeScore(agattr::kSpace, nullptr), 1e-60);
    p.GetLayer(1).SetPair(agattr::kShape, 0.5, 1.0);
    EXPECT_NEAR(p.GetAttributeScore(agattr::kShape, nullptr), 0.5, 1e-12)
        << "recomputed after a write";
    // The comparison is exact: this is a plain 0, not the tiny value a clamped score leaves, as
    // for SPACE above.
    EXPECT_EQ(p.GetAttributeScore(7, nullptr), 0.0);

    // A copy takes the scores; copying layers in marks them stale again.
    CPlacement q(p);
    EXPECT_EQ(q.GetOverallScore(true, nullptr), p.GetOverallScore(true, nullptr));
    CPlacement fresh(2);
    fresh.CopyLayersFrom(p, nullptr);
    EXPECT_EQ(fresh.GetOverallScore(true, nullptr), p.GetOverallScore(true, nullptr));
    // No layer of either placement has been given a feature, so this also covers comparing layers
    // without one.
    EXPECT_TRUE(fresh.HasSamePositions(p, nullptr));
}

// The default mode is the harmonic mean, where one low contribution dominates: 0.9 and 0.05 give 2
// / (1.11 + 20) = 0.095, while their arithmetic mean would be 0.475.
TEST(Scores, ConfidenceMeans) {
    Confidence harmonic;
    EXPECT_EQ(harmonic.GetValue(), 0.0);
    harmonic.Add(0.9);
    harmonic.Add(0.05);
    EXPECT_NEAR(harmonic.GetValue(), 2.0 / (1.0 / 0.9 + 20.0), 1e-12);
    EXPECT_NEAR(harmonic.GetValue(), 0.0947, 1e-4);
    // Comparisons with not-a-number are false, so a simple range check could let it through and
    // turn the whole sum into not-a-number.
    harmonic.Add(std::nan(""));
    EXPECT_LT(harmonic.GetValue(), 1e-60) << "not a number counts as the smallest value";
    harmonic.Empty();
    EXPECT_EQ(harmonic.GetValue(), 0.0);

    Confidence arithmetic;
    // The mode is chosen before the first Add, because the sum holds reciprocals in one mode and
    // plain values in the other. The 2.0 added below counts as 1, which gives (0.9 + 1) / 2 =
    // 0.95.
    arithmetic.SetMode(0);
    arithmetic.Add(0.9);
    arithmetic.Add(2.0);
    EXPECT_NEAR(arithmetic.GetValue(), 0.95, 1e-12);
}

// The score is 0.95 exp(-0.5 z^2), with z the distance from the mean in sigmas, and does not fall
// below 0.05. Position 140 is 40 from the first marker, so z = (40 - 30) / 10 = 1 and the score is
// 0.576. At 300, z = 17 and the floor applies. Feature numbers 1 and 2 are neighbours, so the last
// row is multiplied by the degrade factor 0.5 and gives 0.288.
TEST(Scores, Space) {
    struct Case {
        const char* what;
        int32_t second;
        int32_t secondNumber;
        const char* degrade;
        double expected;
    } cases[] = {
        {"on the mean", 130, 5, nullptr, 0.95},
        {"one sigma off", 140, 5, nullptr, 0.95 * std::exp(-0.5)},
        {"far off", 300, 9, nullptr, 0.05},
        {"neighbouring features", 140, 2, "0.5", 0.5 * 0.95 * std::exp(-0.5)},
    };
    for (const Case& c : cases) {
        ScoreEngine engine(2);
        if (c.degrade)
            engine.SetParam("*:SpaceCloseFeatureDegradeFactor", c.degrade);
        engine.Configure();
        // The fraction is there to expose the truncation: with a mean of 30.7 the first row would
        // score about 0.9477 instead of 0.95, far outside the tolerance.
        engine.SetSpacing(0, 30.7, 10.0);  // the mean is truncated to 30
        const std::vector<CWaveFeature> features = {
            Feature(100, 1, CWaveFeature::MAX, 1.0),
            Feature(c.second, c.secondNumber, CWaveFeature::MAX, 1.0)};
        CPlacement p(2);
        Place(p, features);
        engine.ScorePlacement(p);
        EXPECT_NEAR(p.GetLayer(0).GetPair(agattr::kSpace).score, c.expected, 1e-9) << c.what;
        EXPECT_EQ(p.GetLayer(0).GetPair(agattr::kSpace).weight, 1.0) << c.what;
        EXPECT_EQ(p.GetLayer(1).GetPair(agattr::kSpace).weight, 0.0) << c.what;
    }
}

// With r the inner value over the guide's 100, the size score is exp(-(ln r)^2 / 0.35) and its
// weight is r. The logarithm makes twice and half as large score alike, 0.253, but with weights 2
// and 0.5. A weight above 1 is stored as it is; only the composite counts it as 1. An opposite
// sign or a kink against an extremum scores 0 at weight 1, so it still pulls the composite down.
TEST(Scores, SizeAndSizeRatio) {
    struct Case {
        const char* what;
        double innerValue;
        int32_t innerType;
        double score;
        double weight;
        double ratioScore;
    } cases[] = {
        {"as the guide", 100.0, CWaveFeature::MAX, 1.0, 1.0, 0.45},
        {"a fifth larger", 122.5, CWaveFeature::MAX, std::exp(-std::pow(std::log(1.225), 2) / 0.35),
         1.225, 0.9},
        {"twice as large", 200.0, CWaveFeature::MAX, std::exp(-std::pow(std::log(2.0), 2) / 0.35),
         2.0, 0.9},
        {"half as large", 50.0, CWaveFeature::MAX, std::exp(-std::pow(std::log(0.5), 2) / 0.35),
         0.5, 0.45},
        {"opposite sign", -100.0, CWaveFeature::MAX, 0.0, 1.0, 0.45},
        {"a kink where the guide has an extremum", 100.0, CWaveFeature::MAX | CWaveFeature::KINK,
         0.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        ScoreEngine engine(3);
        engine.Configure();
        engine.GuideEcho(0).value = 400.0;
        engine.GuideEcho(1).value = 100.0;
        // The type has to be a plain extremum, since the kink row relies on the guide and the
        // placed feature differing in kind.
        engine.GuideEcho(1).type = CWaveFeature::MAX;
        engine.GuideEcho(2).value = 200.0;
        const std::vector<CWaveFeature> features = {Feature(100, 1, CWaveFeature::MAX, 800.0),
                                                    Feature(130, 4, c.innerType, c.innerValue),
                                                    Feature(160, 8, CWaveFeature::MAX, 200.0)};
        CPlacement p(3);
        Place(p, features);
        engine.ScoreSize(p);
        const CLayerScore& inner = p.GetLayer(1);
        EXPECT_NEAR(inner.GetPair(agattr::kSize).score, c.score, 1e-9) << c.what;
        EXPECT_NEAR(inner.GetPair(agattr::kSize).weight, c.weight, 1e-9) << c.what;
        EXPECT_NEAR(inner.GetPair(agattr::kSizeRatio).score, c.ratioScore, 1e-9) << c.what;
        EXPECT_EQ(p.GetLayer(0).GetPair(agattr::kSize).weight, 0.0)
            << c.what << ": first marker left out";
        EXPECT_EQ(p.GetLayer(2).GetPair(agattr::kSize).weight, 0.0)
            << c.what << ": last marker left out";
    }
}

// The sign is judged against the type, so a maximum at 100 and a minimum at -100 score the same.
// On the wrong side of zero the score drops below 0.45: a minimum at 20 loses 0.08, and a maximum
// at -100 ends at 0.333, the value a kink gets whatever its sample. The outer samples stay fixed,
// so only the middle feature varies.
TEST(Scores, ZeroCrossing) {
    struct Case {
        const char* what;
        int32_t type;
        double sample;
        double expected;
    } cases[] = {
        {"maximum above zero", CWaveFeature::MAX, 100.0, 0.65},
        {"minimum below zero", CWaveFeature::MIN, -100.0, 0.65},
        {"maximum below zero", CWaveFeature::MAX, -100.0, 0.333},
        {"minimum above zero, slightly", CWaveFeature::MIN, 20.0, 0.45 - 0.08},
        {"capped", CWaveFeature::MAX, 500.0, 0.75},
        {"kink", CWaveFeature::MAX | CWaveFeature::KINK, 100.0, 0.333},
    };
    for (const Case& c : cases) {
        ScoreEngine engine(3);
        engine.Configure();
        const std::vector<CWaveFeature> features = {Feature(100, 1, CWaveFeature::MAX, 1.0, 1000.0),
                                                    Feature(130, 4, c.type, 1.0, c.sample),
                                                    Feature(160, 8, CWaveFeature::MAX, 1.0, 800.0)};
        CPlacement p(3);
        Place(p, features);
        engine.ScoreZeroX(p);
        EXPECT_NEAR(p.GetLayer(1).GetPair(agattr::kZeroX).score, c.expected, 1e-9) << c.what;
        // The weight is the same for every row, so a kink or a wrong sign lowers the score and not
        // its influence.
        EXPECT_NEAR(p.GetLayer(1).GetPair(agattr::kZeroX).weight, 0.33, 1e-12) << c.what;
        EXPECT_EQ(p.GetLayer(0).GetPair(agattr::kZeroX).weight, 0.0) << c.what;
    }
}

// The digits begin at all zeros and Advance runs before each read, so the starting combination is
// met only when the odometer wraps round to it. The last marker moves fastest. In the second row,
// choosing 30 for the first marker leaves only 40 for the second, so 30 with 20 never appears.
TEST(Scores, OdometerVisitsEveryOrderedCombinationAndTheAllZeroOneLast) {
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> positions;
        std::vector<std::vector<int32_t>> visits;
    } cases[] = {
        {"no ordering restriction", {{10, 20}, {30, 40}}, {{10, 40}, {20, 30}, {20, 40}, {10, 30}}},
        {"later markers follow the earlier choice",
         {{10, 30}, {20, 40}},
         {{10, 40}, {30, 40}, {10, 20}}},
        {"one candidate each", {{10}, {20}, {30}}, {{10, 20, 30}}},
    };
    for (const Case& c : cases) {
        ProbeIterator it(c.positions);
        std::vector<std::vector<int32_t>> visits;
        // The guard ends the loop after 100 steps, so an iterator that never reports exhaustion
        // fails the test instead of hanging it. Exhaustion is tested before Advance, which lets
        // the final wrapped combination still be recorded.
        for (int guard = 0; guard < 100 && !it.IsExhausted(); ++guard) {
            it.Advance();
            if (it.IsAdmissible())
                visits.push_back(it.Current());
        }
        EXPECT_TRUE(it.IsExhausted()) << c.what;
        EXPECT_EQ(visits, c.visits) << c.what;
    }
}

// A contribution of 0.05 adds 1 / 0.05 = 20 to a harmonic sum, which is what the sums are compared
// with. In the second row features 5 and 6 touch, and marker 3 is lowered along with markers 1 and
// 2 although its feature 13 stands apart. In the mask row features 6 and 7 touch as well, but
// markers 2 and 3 are not tested and keep a sum of 0.
TEST(Scores, AdjacentCalipersLowerTheirConfidences) {
    struct Case {
        const char* what;
        const char* mask;
        std::vector<int32_t> numbers;
        std::vector<int> contributions;  // 0.05 contributions per marker
    } cases[] = {
        {"apart", nullptr, {1, 5, 9, 13}, {0, 0, 0, 0}},
        {"neighbours 1 and 2", nullptr, {1, 5, 6, 13}, {0, 1, 1, 1}},
        {"neighbours at the end", nullptr, {1, 5, 9, 10}, {0, 0, 1, 1}},
        {"mask tests marker 1 only", "2", {1, 2, 6, 7}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        ScoreEngine engine(4);
        if (c.mask)
            engine.SetParam("*:SuspectAdjacentCalipers", c.mask);
        std::vector<CWaveFeature> features;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            features.push_back(
                Feature(static_cast<int32_t>(100 + 30 * i), c.numbers[i], CWaveFeature::MAX, 1.0));
        // The check takes no placement argument and works on the engine's best one, so the
        // features have to go there.
        Place(engine.Best(), features);
        engine.CheckForAdjacentCalipers();
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(engine.GetConfidence(i)->GetSum(),
                        20.0 * c.contributions[static_cast<size_t>(i)], 1e-9)
                << c.what << ", marker " << i;
    }
}

// The best placement is as constructed, with no features or scores. The positions still come back
// usable, as the increasing fallback 1, 2, 3, and the array starts at zero so that these values
// must have been written by the call.
TEST(Scores, NoBestPlacementGivesNoModel) {
    ScoreEngine engine(3);
    int32_t positions[VekAGX::kMaxMarkers] = {};
    EXPECT_EQ(engine.FinishResults(&engine.Best(), positions), agresult::kNoModelSelected);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 2);
    EXPECT_EQ(positions[2], 3);
    EXPECT_EQ(engine.GetBestGuideWave(), -1);
}
