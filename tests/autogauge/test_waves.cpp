// Waves and features: the spline, conditioning, the feature walk, feature detection and
// measuring, and the damping test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AGTestEngine.h"
#include "autogauge/CWaveQuality.h"
#include "autogauge/SplineSecondDerivatives.h"

using agtest::AddEcho;
using agtest::TestEngine;

namespace {

// Second derivatives of the spline through (i, y[i]) by solving the whole linear system with
// Gaussian elimination: natural ends (y2 = 0) or given end slopes.
std::vector<double> DenseSplineSecondDerivatives(const std::vector<double>& y, bool natural,
                                                 double s0 = 0, double sn = 0) {
    // Each row of `a` is one equation, with the right-hand side in the extra column n. With unit
    // spacing, interior row i reads y2[i-1] + 4*y2[i] + y2[i+1] = 6*(y[i+1] - 2*y[i] + y[i-1]).
    // The end rows are indexed from y[0], y[1], y[n-2] and y[n-1], so the clamped form needs at
    // least two points.
    const size_t n = y.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    for (size_t i = 1; i + 1 < n; ++i) {
        a[i][i - 1] = 1;
        a[i][i] = 4;
        a[i][i + 1] = 1;
        a[i][n] = 6 * (y[i + 1] - 2 * y[i] + y[i - 1]);
    }
    // The right-hand sides of the two end rows are still 0 from the initialisation, so a lone 1 on
    // the diagonal is enough to state y2 = 0 there.
    if (natural) {
        a[0][0] = 1;
        a[n - 1][n - 1] = 1;
    } else {
        // A given end slope fixes 2*y2[0] + y2[1] through the gap between the first chord's slope
        // and s0. The last row mirrors this with the signs swapped, so both gaps are measured
        // inward.
        a[0][0] = 2;
        a[0][1] = 1;
        a[0][n] = 6 * ((y[1] - y[0]) - s0);
        a[n - 1][n - 2] = 1;
        a[n - 1][n - 1] = 2;
        a[n - 1][n] = 6 * (sn - (y[n - 1] - y[n - 2]));
    }
    // Gauss-Jordan elimination: column c is cleared above and below the pivot, so the matrix ends
    // up diagonal and no back substitution is needed.
    for (size_t c = 0; c < n; ++c) {
        // Taking the largest remaining entry as pivot keeps the divisor away from zero and limits
        // rounding growth. Only rows from c down qualify, because the rows above already hold the
        // pivots of earlier columns.
        size_t pivot = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c]))
                pivot = r;
        std::swap(a[c], a[pivot]);
        for (size_t r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            // Starting at k = c is enough, since the pivot row is already zero to the left of its
            // pivot. Running to k == n carries the right-hand side along.
            for (size_t k = c; k <= n; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> x(n);
    // Only the diagonal is left, so every unknown is its right-hand side divided by its own pivot.
    for (size_t i = 0; i < n; ++i)
        x[i] = a[i][n] / a[i][i];
    return x;
}

// The first echo stays at sample 100 with amplitude 1800. Tests that look for the second one at
// index 200 rely on the default position.
std::vector<double> TwoEchoWave(double second = 200, double amplitude2 = 1000) {
    std::vector<double> w(300, 0.0);
    AddEcho(w, 100, 1800, 20, 8);
    AddEcho(w, second, amplitude2, 20, 8);
    return w;
}

}  // namespace

TEST(Spline, SecondDerivativesMatchTheFullLinearSystem) {
    // The fixed seed gives the same series on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1000, 1000);
    std::vector<double> y(17);
    for (double& v : y)
        v = dist(rng);
    std::vector<double> y2(y.size());

    // An end slope of 1e30 asks for a natural end, which is why this result is held against the
    // dense solution with y2 = 0 at both ends. The tolerance of 1e-6 is 1e-9 scaled by the data's
    // magnitude of 1000.
    SplineSecondDerivatives(y.data(), static_cast<int32_t>(y.size()), 1e30, 1e30, y2.data());
    const auto natural = DenseSplineSecondDerivatives(y, true);
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y2[i], natural[i], 1e-9 * 1000) << i;

    // Finite slopes select the clamped ends. The two slopes differ in sign and size, so swapping
    // the ends or dropping a sign would show.
    SplineSecondDerivatives(y.data(), static_cast<int32_t>(y.size()), 12.5, -40.0, y2.data());
    const auto clamped = DenseSplineSecondDerivatives(y, false, 12.5, -40.0);
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y2[i], clamped[i], 1e-9 * 1000) << i;
}

TEST(Spline, StraightLinesAndShortSeriesHaveNoCurvature) {
    for (const std::vector<double>& y :
         {std::vector<double>{1, 3, 5}, std::vector<double>{4, 7}, std::vector<double>{9}}) {
        // The fill of 99 shows that every element gets written, including for one and two points,
        // where there is no interior equation to solve.
        std::vector<double> y2(y.size(), 99.0);
        SplineSecondDerivatives(y.data(), static_cast<int32_t>(y.size()), 1e30, 1e30, y2.data());
        for (double v : y2)
            EXPECT_EQ(v, 0.0);
    }
    // Between the samples of a line the spline is the line.
    const double line[] = {2, 5, 8, 11, 14};
    const double zero[5] = {};
    // Position 2.25 lies a quarter of the way from 8 to 11, giving 8 + 0.25 * 3 = 8.75. The next
    // two checks pin the ends: the last sample's own position returns that sample, and NaN returns
    // the first one.
    EXPECT_DOUBLE_EQ(SplineValue(line, zero, -1.0, 5, 2.25), 8.75);
    EXPECT_DOUBLE_EQ(SplineValue(line, zero, -1.0, 5, 4.0), 14.0);
    EXPECT_DOUBLE_EQ(SplineValue(line, zero, -1.0, 5, NAN), 2.0);
}

TEST(Wave, ConditioningRemovesTheMeanAndKeepsRangeAndDeviation) {
    // The mean of 1, 2, 3, 6 is 3, leaving -2, -1, 0, 3. Their squares sum to 14, and 14 / 4 =
    // 3.5, so the deviation divides by the count and not by the count less one. Reading outside
    // 0..3 yields 0.
    CWave w(nullptr, 4);
    const double v[] = {1, 2, 3, 6};
    w.SetSamples(4, v);
    EXPECT_DOUBLE_EQ(w.GetRange(), 5.0);
    EXPECT_DOUBLE_EQ(w.GetDeviation(), std::sqrt(3.5));
    EXPECT_DOUBLE_EQ(w.GetSample(0), -2.0);
    EXPECT_DOUBLE_EQ(w.GetSample(3), 3.0);
    EXPECT_EQ(w.GetSample(4), 0.0);
    EXPECT_EQ(w.GetSample(-1), 0.0);

    // Seven equal samples: the variance rounds to a hair below zero; that is no spread.
    const std::vector<double> flat(7, 0.3);
    // The square root of a negative variance would be NaN, and NaN compares unequal to 0, so the
    // next check fails unless the rounding error is caught first.
    w.SetSamples(7, flat.data());
    EXPECT_EQ(w.GetDeviation(), 0.0);
    EXPECT_EQ(w.GetRange(), 0.0);

    // New samples drop the cached curvature.
    const double bent[] = {0, 1, 0, 1, 0};
    w.SetSamples(5, bent);
    // Reading the curvature between the two loads is what fills the cache; without this read the
    // last check could not reveal a stale one. The value is copied out because the next load
    // replaces the samples.
    const double c2 = w.GetCurvature()[2];
    const double straight[] = {0, 1, 2, 3, 4};
    w.SetSamples(5, straight);
    EXPECT_NE(c2, 0.0);
    EXPECT_EQ(w.GetCurvature()[2], 0.0);
}

TEST(Wave, FindFeatureWalks) {
    struct Case {
        const char* what;
        std::vector<double> series;
        int32_t start;
        int32_t direction;
        // Passed in as a mask of wanted types; the call overwrites it with the type found, or 0
        // when the walk reaches the edge.
        int32_t kinds;
        bool smallFeatures;
        int result;
        int32_t kind;
        // On kEdge the expected index is the start itself, unchanged, even where the start lies
        // outside the series (40 and -9).
        int32_t index;
    };
    const int32_t ext = CWaveFeature::MIN | CWaveFeature::MAX;
    // A plateau on samples 3 to 6 has its middle at 4.5 and is reported at 4; one on samples 3 to
    // 5 is reported at 4 exactly. A sign change between samples 2 and 3 is reported at 2, the
    // sample before it in the walk.
    const Case cases[] = {
        {"plateau: one maximum at its middle, rounded toward zero",
         {0, 1, 2, 3, 3, 3, 3, 2, 1, 0},
         0,
         +1,
         ext,
         false,
         CWave::kFound,
         CWaveFeature::MAX,
         4},
        {"odd plateau",
         {0, 1, 2, 3, 3, 3, 2, 1, 0},
         0,
         +1,
         ext,
         false,
         CWave::kFound,
         CWaveFeature::MAX,
         4},
        {"minimum plateau",
         {5, 4, 3, 3, 4, 5},
         0,
         +1,
         ext,
         false,
         CWave::kFound,
         CWaveFeature::MIN,
         2},
        {"falling slope before a minimum is not seen without small features",
         {5, 4, 3, 2, 1, 2, 3, 4, 5},
         3,
         +1,
         ext,
         false,
         CWave::kEdge,
         0,
         3},
        {"with small features the slope at the start counts",
         {5, 4, 3, 2, 1, 2, 3, 4, 5},
         3,
         +1,
         ext,
         true,
         CWave::kFound,
         CWaveFeature::MIN,
         4},
        {"zero crossing",
         {3, 2, 1, -1, -2, -3},
         0,
         +1,
         CWaveFeature::ZERO,
         false,
         CWave::kFound,
         CWaveFeature::ZERO,
         2},
        {"exact zero",
         {2, 1, 0, -1, -2},
         0,
         +1,
         CWaveFeature::ZERO | ext,
         false,
         CWave::kFound,
         CWaveFeature::ZERO,
         2},
        {"backward", {0, 1, 2, 3, 2, 1, 0}, 6, -1, ext, false, CWave::kFound, CWaveFeature::MAX, 3},
        {"any direction other than -1 is forward",
         {0, 1, 2, 3, 2, 1, 0},
         0,
         5,
         ext,
         false,
         CWave::kFound,
         CWaveFeature::MAX,
         3},
        {"monotonic: edge", {0, 1, 2, 3, 4, 5}, 0, +1, ext, false, CWave::kEdge, 0, 0},
        {"start beyond the end", {0, 1, 0, 1, 0}, 40, +1, ext, true, CWave::kEdge, 0, 40},
        {"start on the last sample with small features",
         {0, 1, 0, 1, 0},
         4,
         +1,
         ext,
         true,
         CWave::kEdge,
         0,
         4},
        {"start before the beginning", {0, 1, 0, 1, 0}, -9, -1, ext, true, CWave::kEdge, 0, -9},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        engine.SetParam("*:DetectSmallFeatures", c.smallFeatures ? "Yes" : "no");
        // FindFeature receives a bare pointer, so the length given here is the wave's only
        // knowledge of where the series ends. The parameter is set before construction, and the
        // assertion below stops the whole test if the switch did not arrive.
        CGuideWave wave(&engine, static_cast<int32_t>(c.series.size()), 0);
        ASSERT_EQ(wave.GetDetectSmallFeatures(), c.smallFeatures) << c.what;
        int32_t kinds = c.kinds;
        // No case expects -77, so a walk that ends at the edge without writing the index is
        // noticed too.
        int32_t index = -77;
        EXPECT_EQ(wave.FindFeature(c.series.data(), c.start, c.direction, kinds, index), c.result)
            << c.what;
        EXPECT_EQ(kinds, c.kind) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST(DataWave, EchoesGiveAlternatingExtremaFromTheFirstEchoOn) {
    TestEngine engine;
    engine.LoadData(TwoEchoWave());
    const auto& features = engine.GetDataWave()->GetFeatures();
    ASSERT_GE(features.size(), 15u);
    // The first echo's leading lobe is the first extremum above 5 % of the range.
    const double threshold = 0.05 * engine.GetDataWave()->GetRange();
    // Samples have the mean removed, so the size of a feature is its distance from the wave's
    // mean, not from the raw zero.
    EXPECT_GE(std::abs(features[0].sample), threshold);
    for (int32_t i = 1; i < features[0].index; ++i) {
        const double s = engine.GetDataWave()->GetSample(i);
        // Both comparisons agree at a peak (true, true) and at a trough (false, false). A flat
        // stretch also gives false twice and is treated as an extremum, which does no harm here
        // because its value lies near the mean.
        const bool extremum = (s > engine.GetDataWave()->GetSample(i - 1)) ==
                              (s > engine.GetDataWave()->GetSample(i + 1));
        if (extremum) {
            EXPECT_LT(std::abs(s), threshold) << i;
        }
    }
    bool sawFirst = false;
    bool sawSecond = false;
    for (size_t i = 0; i < features.size(); ++i) {
        const CWaveFeature& f = features[i];
        // Numbers start at 1. `major` runs in step with `number` only because this wave has no
        // kinks; a kink has a major of 0.
        EXPECT_EQ(f.number, static_cast<int32_t>(i + 1));
        EXPECT_EQ(f.major, static_cast<int32_t>(i + 1));
        EXPECT_FALSE(f.IsKink());
        if (i > 0) {
            EXPECT_GT(f.index, features[i - 1].index);
            EXPECT_NE(f.type, features[i - 1].type) << "extrema alternate";
        }
        if (f.index == 100) {
            sawFirst = true;
            EXPECT_EQ(f.type, CWaveFeature::MAX);
        }
        if (f.index == 200) {
            sawSecond = true;
            EXPECT_EQ(f.type, CWaveFeature::MAX);
        }
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawSecond);
}

// Clipping at 1500 imitates a saturated echo. Rounding makes the samples whole numbers, so the
// exact comparison with 1500.0 below is valid and also takes in samples from 1499.5 up.
TEST(DataWave, FlatTopIsOneMaximumAtItsMiddle) {
    TestEngine engine;
    std::vector<double> w(200, 0.0);
    AddEcho(w, 100, 2000, 20, 8);
    for (double& v : w)
        v = std::round(std::min(v, 1500.0));
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < 200; ++i)
        if (w[i] == 1500.0) {
            if (first < 0)
                first = i;
            last = i;
        }
    ASSERT_GT(last - first, 2) << "premise: the top is clipped flat";
    engine.LoadData(w);
    int maxima = 0;
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures()) {
        // The margin of three samples catches a second maximum reported at a shoulder of the
        // plateau, which the count of one would then reject.
        if (f.index >= first - 3 && f.index <= last + 3 && f.type == CWaveFeature::MAX) {
            ++maxima;
            // Integer division rounds an even-length plateau's middle down, as in the walk's own
            // plateau cases.
            EXPECT_EQ(f.index, (first + last) / 2);
        }
    }
    EXPECT_EQ(maxima, 1);
}

TEST(DataWave, WaveBelowTheFirstEchoThresholdHasNoFeatures) {
    // A step with a small wiggle in the middle: the range is the step, the only extrema are the
    // wiggle's, all below 5 % of it.
    std::vector<double> w(100);
    // The range is 1000, so the 5 % threshold is 50 while the wiggle reaches at most 5 about a
    // mean close to 0. With a factor of 0.001 the threshold falls to 1 and the wiggle passes.
    for (int i = 0; i < 100; ++i)
        w[i] = i < 40 ? -500 : (i >= 60 ? 500 : 5 * std::sin(i * 1.3));
    TestEngine engine;
    engine.LoadData(w);
    EXPECT_TRUE(engine.GetDataWave()->GetFeatures().empty());

    // A lower threshold factor lets the wiggle through.
    engine.SetParam("FirstEchoThresholdFactor", "0.001");
    // Loading again marks the features stale, so the next GetFeatures detects them afresh with the
    // new factor.
    engine.LoadData(w);
    EXPECT_FALSE(engine.GetDataWave()->GetFeatures().empty());
}

TEST(DataWave, KinksAndPeriods) {
    // A short fast echo on the flank of a large slow one makes shoulders: kinks.
    std::vector<double> w(300, 0.0);
    AddEcho(w, 100, 1800, 20, 8);
    AddEcho(w, 112, 500, 6, 2);
    TestEngine engine;
    CGuideWave& guide = engine.MakeGuide(300, 2);
    guide.LoadSamples(2, 300, w.data(), 0, 0.5);
    // The guide's echo centres are set by hand to the samples where AddEcho placed the echoes.
    // This has to come before ConformTo and LocateEchoes, which work from the guide.
    guide.GetEcho(0).centre.index = 100;
    guide.GetEcho(1).centre.index = 112;
    engine.LoadData(w, 0.5);
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    guide.LocateEchoes();

    const auto& f = engine.GetDataWave()->GetFeatures();
    ASSERT_GE(f.size(), 9u);
    const int32_t K = CWaveFeature::KINK;
    const int32_t types[] = {CWaveFeature::MIN,     CWaveFeature::MAX, K | CWaveFeature::MIN,
                             K | CWaveFeature::MAX, CWaveFeature::MIN, CWaveFeature::MAX,
                             K | CWaveFeature::MAX, CWaveFeature::MAX, CWaveFeature::MIN};
    // The ninth index is listed although its period is not checked: the eighth feature's period is
    // measured to it.
    const int32_t indexes[] = {91, 100, 106, 108, 109, 112, 116, 117, 127};
    for (size_t i = 0; i < 9; ++i) {
        ASSERT_EQ(f[i].type, types[i]) << "premise: feature " << i;
        ASSERT_EQ(f[i].index, indexes[i]) << "premise: feature " << i;
        EXPECT_EQ(f[i].major == 0, f[i].IsKink()) << i;
    }
    // Period = twice the distance to the next extremum in ns; the feature before a kink keeps
    // the estimate of the pair before it; kinks and the feature after a kink set none.
    const double periods[] = {9, 9, 0, 0, 3, 3, 0, 10};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(f[i].period, periods[i]) << i;
    // The last feature has no successor to measure to, so its period stays 0.
    EXPECT_EQ(f.back().period, 0.0);
}

TEST(DataWave, MeasuredEchoMatchesAnIndependentCurvature) {
    TestEngine engine;
    const std::vector<double> w = TwoEchoWave();
    CGuideWave& guide = engine.MakeGuide(300, 2);
    guide.LoadSamples(2, 300, w.data(), 0, 0.5);
    guide.GetEcho(0).centre.index = 100;
    guide.GetEcho(1).centre.index = 200;
    engine.LoadData(w);
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    guide.LocateEchoes();
    ASSERT_GT(guide.GetRightHalfWidth(), 4.0) << "premise: the bounds lie within the half-widths";

    const CDataWave& data = *engine.GetDataWave();
    // These samples already have the mean removed, which leaves second derivatives unchanged. The
    // curvature is negated afterwards so that it is positive at a maximum and the walks below can
    // run while it is above zero.
    std::vector<double> y(data.GetSamples(), data.GetSamples() + 300);
    std::vector<double> curvature = DenseSplineSecondDerivatives(y, true);
    for (double& c : curvature)
        c = -c;
    const CWaveFeature* echo = nullptr;
    // The pointer refers into the data wave's own feature list, so the wave must not be reloaded
    // while `echo` is in use.
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
        if (f.index == 200)
            echo = &f;
    ASSERT_NE(echo, nullptr);
    // The bounds are the curvature's zero crossings, interpolated, either side of the peak.
    int32_t j = 201;
    while (curvature[j] > 0)
        ++j;
    // The zero lies on the straight line between samples j - 1 and j. With curvatures 3 and -1 the
    // quotient is -1 / -4 = 0.25, placing the bound at j - 0.25. The left bound mirrors this with
    // j + 1 as its inner neighbour.
    EXPECT_NEAR(echo->right, j - curvature[j] / (curvature[j] - curvature[j - 1]), 1e-6);
    j = 199;
    while (curvature[j] > 0)
        --j;
    EXPECT_NEAR(echo->left, j + curvature[j] / (curvature[j] - curvature[j + 1]), 1e-6);
    EXPECT_TRUE(echo->align);
    EXPECT_TRUE(echo->isolated);
    EXPECT_TRUE(echo->symmetric);
    EXPECT_NEAR(echo->value, (echo->right - echo->left) * curvature[200], 1e-6);
    EXPECT_DOUBLE_EQ(echo->area, echo->width * echo->sample);
    // The echo is symmetric about its peak, so the two edge values nearly agree; a tolerance of 1
    // is small against the amplitude of 1000.
    EXPECT_NEAR(echo->valueLeft, echo->valueRight, 1.0);
    EXPECT_DOUBLE_EQ(echo->magnitude,
                     std::abs(echo->sample - (echo->valueLeft + echo->valueRight) / 2));
}

TEST(DataWave, BoundsWithoutZeroCrossingsAndSynthesisedBounds) {
    const std::vector<double> w = TwoEchoWave();
    // Half-widths of 1 leave no room to find a crossing.
    struct Case {
        // Null leaves the parameter unset and so tests the default. The other rows show that a
        // trailing blank in the key is tolerated, that "on" and "1" both switch the option on, and
        // that an unknown word leaves it off.
        const char* key;
        const char* value;
        bool synthesised;
    } cases[] = {
        {nullptr, nullptr, false},
        {"*:AnalyzeFeatureSynthBounds ", "on", true},
        {"*:AnalyzeFeatureSynthBounds", "1", true},
        {"*:AnalyzeFeatureSynthBounds", "maybe", false},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        if (c.key)
            engine.SetParam(c.key, c.value);
        CGuideWave wave(&engine, 300, 0);
        wave.SetSamples(300, w.data());
        ASSERT_EQ(wave.GetSynthesiseBounds(), c.synthesised) << (c.key ? c.key : "none");
        CWaveFeature f;
        f.index = 100;
        f.type = CWaveFeature::MAX;
        ASSERT_TRUE(wave.MeasureFeature(f, 300, 1.0, 1.0));
        if (c.synthesised) {
            EXPECT_DOUBLE_EQ(f.left, 100 - 0.4);
            EXPECT_DOUBLE_EQ(f.right, 100 + 0.4);
            EXPECT_TRUE(f.isolated);
        } else {
            // A bound of 0 means that none was found, not a bound at sample 0; `isolated` is false
            // along with it.
            EXPECT_EQ(f.left, 0.0);
            EXPECT_EQ(f.right, 0.0);
            EXPECT_FALSE(f.isolated);
        }
    }
}

TEST(DataWave, MeasuringOutsideTheWaveChangesNothing) {
    const std::vector<double> w = TwoEchoWave();
    CGuideWave wave(nullptr, 300, 0);
    wave.SetSamples(300, w.data());
    // One step outside either end, far outside, and the most negative integer, from which
    // subtracting anything would overflow.
    for (int32_t index : {-1, 300, 100000, INT32_MIN}) {
        CWaveFeature f;
        f.index = index;
        f.type = CWaveFeature::MAX;
        EXPECT_FALSE(wave.MeasureFeature(f, 300, 1e300, 1e300));
        EXPECT_EQ(f.width, 0.0);
    }
    // Enormous half-widths are walked only across the wave; the count given may not exceed it.
    CWaveFeature f;
    f.index = 299;
    f.type = CWaveFeature::MIN;
    // Neither 1e300 nor infinity fits an integer, and converting such a value is undefined
    // behaviour in C++, so the half-widths have to be limited before they become sample counts.
    // The NaN case below needs the same care, as NaN passes no ordinary comparison.
    EXPECT_TRUE(wave.MeasureFeature(f, 100000, 1e300, INFINITY));
    f.index = 0;
    EXPECT_TRUE(wave.MeasureFeature(f, 300, NAN, NAN));

    // A flat stretch has no curvature at all: the bound lies on the first zero, not at 0/0.
    CGuideWave flat(nullptr, 20, 0);
    // The temporary vector is destroyed at the end of this statement, so its pointer must not be
    // read after SetSamples returns.
    flat.SetSamples(20, std::vector<double>(20, 0.0).data());
    CWaveFeature g;
    g.index = 10;
    g.type = CWaveFeature::MAX;
    ASSERT_TRUE(flat.MeasureFeature(g, 20, 3.0, 3.0));
    EXPECT_EQ(g.right, 11.0);
    EXPECT_EQ(g.left, 9.0);
    EXPECT_FALSE(std::isnan(g.value));
}

TEST(DataWave, LoadingCountsAndStaleness) {
    TestEngine engine;
    CDataWave& data = *engine.GetDataWave();
    EXPECT_TRUE(data.IsStale());
    EXPECT_TRUE(data.GetFeatures().empty()) << "an empty wave has no features";
    const std::vector<double> w = TwoEchoWave();
    // The load starts at source sample 10, so sample 90 of the wave is w[100]. The check compares
    // a difference of neighbours because removing the mean shifts both by the same amount, which
    // then cancels.
    EXPECT_TRUE(data.LoadSamples(10, 200, w.data(), 3.0, 0.5));
    EXPECT_EQ(data.GetCount(), 200);
    EXPECT_DOUBLE_EQ(data.GetSample(90) - data.GetSample(89), w[100] - w[99]);
    EXPECT_TRUE(data.IsStale());
    // Detection is deferred: loading only marks the wave stale, and the first GetFeatures call
    // does the work and clears the mark.
    EXPECT_FALSE(data.GetFeatures().empty());
    EXPECT_FALSE(data.IsStale());
    // A count of 0 is a valid, empty record, whereas a negative count or start is refused.
    EXPECT_TRUE(data.LoadSamples(0, 0, w.data(), 0, 0.5));
    EXPECT_TRUE(data.GetFeatures().empty());
    EXPECT_FALSE(data.LoadSamples(0, -4, w.data(), 0, 0.5));
    EXPECT_FALSE(data.LoadSamples(-1, 10, w.data(), 0, 0.5));

    // The data wave reads its switches for the record being loaded.
    EXPECT_FALSE(data.GetDetectSmallFeatures());
    engine.SetParam("*:DetectSmallFeatures", "on");
    EXPECT_TRUE(data.LoadSamples(0, 100, w.data(), 0, 0.5));
    EXPECT_TRUE(data.GetDetectSmallFeatures());
}

TEST(Damping, DecayingRingingAndTooFewFeatures) {
    // A carrier of 20 samples whose amplitude falls by `ratio` every half period (10 samples).
    auto ringdown = [](double ratio) {
        std::vector<double> w(200);
        for (int i = 0; i < 200; ++i)
            w[i] = 1000 * std::pow(ratio, (i - 20) / 10.0) * std::cos(2 * M_PI * i / 20);
        return w;
    };
    struct Case {
        const char* what;
        double ratio;
        // Added to the caliper position only. A shift of 1 puts the reference one sample beside
        // the maximum, where no feature lies.
        int32_t referenceShift;
        const char* features;
        const char* threshold;
        int result;
    } cases[] = {
        {"halving every half period is 6 dB of decay", 0.5, 0, nullptr, nullptr,
         CWaveQuality::kDamped},
        {"a constant carrier rings", 1.0, 0, nullptr, nullptr, CWaveQuality::kUndamped},
        {"a threshold above the average loss (about 12 dB) calls it ringing", 0.5, 0, nullptr, "13",
         CWaveQuality::kUndamped},
        {"too few features after the reference", 0.9, 0, "500", nullptr,
         CWaveQuality::kTooFewFeatures},
        {"no feature at the reference averages 0", 0.5, 1, nullptr, nullptr,
         CWaveQuality::kUndamped},
        {"hexadecimal feature count", 0.5, 0, "0x4", nullptr, CWaveQuality::kDamped},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        // An extremum every 10 samples gives about 20 features in 200 samples, so asking for 500
        // cannot be met. Parameters are set before the load and before the quality object is
        // built.
        if (c.features)
            engine.SetParam("UndampedFeatures", c.features);
        if (c.threshold)
            engine.SetParam("UndampedThreshold", c.threshold);
        engine.LoadData(ringdown(c.ratio));
        // The decay pulls each peak slightly early: for a ratio of 0.5 the maximum nominally at 20
        // falls at about 19.3 and is found at sample 19. That is why the reference is looked up
        // among the features and accepted from 15 to 20.
        int32_t reference = -1;
        for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
            if (reference < 0 && f.index >= 15 && f.type == CWaveFeature::MAX)
                reference = f.index;
        ASSERT_GE(reference, 15) << "premise: " << c.what;
        ASSERT_LE(reference, 20) << "premise: " << c.what;
        engine.SetFinalCalipers(reference + c.referenceShift, 0);
        // The test depends on both the loaded wave and the final calipers, so it is built once
        // these are in place.
        CWaveQuality quality(&engine);
        EXPECT_EQ(quality.TestDamping(), c.result) << c.what;
    }
}
