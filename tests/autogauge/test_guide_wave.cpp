// Guide waves: resampling onto the data wave's grid, moving markers onto their echoes, the echo
// half-widths and numbers, and guides that cannot be used.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AGTestEngine.h"

using agtest::AddEcho;
using agtest::TestEngine;

namespace {

// Starts from silence and adds one echo per centre. Amplitudes are taken by the same index, so
// that list must be at least as long as the centres.
std::vector<double> Echoes(size_t n, double period, double sigma, std::vector<double> centres,
                           std::vector<double> amplitudes) {
    std::vector<double> w(n, 0.0);
    for (size_t k = 0; k < centres.size(); ++k)
        AddEcho(w, centres[k], amplitudes[k], period, sigma);
    return w;
}

// A guide wave of the engine loaded with samples and marker positions, as the driver loads one.
CGuideWave& LoadGuide(TestEngine& engine, const std::vector<double>& samples, double intervalNs,
                      std::vector<int32_t> markers, double startNs = 0.0) {
    // The guide belongs to the engine's setup, so the engine has to stay in scope while the
    // reference is used.
    CGuideWave& guide = engine.MakeGuide(static_cast<int32_t>(samples.size()),
                                         static_cast<int32_t>(markers.size()));
    guide.LoadSamples(static_cast<int32_t>(markers.size()), static_cast<int32_t>(samples.size()),
                      samples.data(), startNs, intervalNs);
    // Written after LoadSamples, which sets the number of markers. An empty list is allowed and
    // leaves a guide without markers.
    for (size_t k = 0; k < markers.size(); ++k)
        guide.GetEcho(static_cast<int32_t>(k)).centre.index = markers[k];
    return guide;
}

}  // namespace

// The ratio of the intervals is 0.5 / 0.25 = 2, so 600 samples become 300 and marker 400 becomes
// 200. Markers 100 and 101 both land on 50, as 50.5 loses its fraction. Equal start times leave no
// offset to subtract.
TEST(GuideWave, HalfIntervalGuideIsResampledToHalfItsCount) {
    TestEngine engine;
    engine.LoadData(Echoes(300, 20, 8, {100, 200}, {1800, 1000}), 0.5, 7.0);
    const std::vector<double> fine = Echoes(600, 40, 16, {200, 400}, {900, 500});
    CGuideWave& guide = LoadGuide(engine, fine, 0.25, {100, 101, 400}, 7.0);
    // The range and the samples are saved now because ConformTo replaces the guide's contents.
    const double oldRange = guide.GetRange();
    std::vector<double> before(guide.GetSamples(), guide.GetSamples() + 600);

    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    EXPECT_EQ(guide.GetCount(), 300);
    EXPECT_EQ(guide.GetEcho(0).centre.index, 50);
    EXPECT_EQ(guide.GetEcho(1).centre.index, 50) << "truncated toward zero";
    EXPECT_EQ(guide.GetEcho(2).centre.index, 200);
    EXPECT_DOUBLE_EQ(guide.GetInterval(), 0.5);
    EXPECT_DOUBLE_EQ(guide.GetStartTime(), 7.0);
    // Every other sample, scaled by the ratio of the ranges (the mean removed again).
    const double amp = engine.GetDataWave()->GetRange() / oldRange;
    // Comparing differences of neighbours cancels whatever constant was taken off as the mean, so
    // the test needs only the scale. Sample i comes from sample 2i of the fine guide.
    for (int i = 1; i < 300; ++i)
        EXPECT_NEAR(guide.GetSample(i) - guide.GetSample(i - 1),
                    amp * (before[2 * i] - before[2 * i - 2]), 1e-9);
}

TEST(GuideWave, StartOffsetAndFractionalRatioInterpolate) {
    TestEngine engine;
    std::vector<double> data(100);
    // A sawtooth from 0 to 60. Its shape does not matter; it gives the data a range other than
    // zero to scale the guide to.
    for (int i = 0; i < 100; ++i)
        data[i] = (i % 7) * 10.0;
    engine.LoadData(data, 0.75, 5.0);
    std::vector<double> ramp(200);
    for (int i = 0; i < 200; ++i)
        ramp[i] = i;
    // The data starts 5 ns later: 10 guide samples of 0.5 ns.
    CGuideWave& guide = LoadGuide(engine, ramp, 0.5, {40}, 0.0);
    // Has to be worked out before ConformTo, while the guide still has its own range.
    const double amp = engine.GetDataWave()->GetRange() / guide.GetRange();
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    EXPECT_EQ(guide.GetCount(), 133);              // 200 / 1.5
    EXPECT_EQ(guide.GetEcho(0).centre.index, 20);  // (40 - 10) / 1.5
    // The ramp stays a ramp of 1.5 guide samples per data sample, until it runs past the
    // guide's end and the samples become 0.
    for (int i = 1; i < 126; ++i)
        EXPECT_NEAR(guide.GetSample(i) - guide.GetSample(i - 1), amp * 1.5, 1e-9) << i;
    // Sample i reads guide position 10 + 1.5i. At 125 that is 197.5, still between two samples;
    // 126 reaches the last one, 199. Samples 131 and 132 read 206.5 and 208, both past the end, so
    // they hold the same value and the loop above stops at 125.
    EXPECT_NEAR(guide.GetSample(132), guide.GetSample(131), 1e-9);
}

// A constant guide has range 0, and scaling by the ratio of the ranges would divide by it.
// Removing the mean of 512 must leave exact zeros, which an infinite or undefined factor would
// turn into NaN.
TEST(GuideWave, ZeroRangeGuideKeepsItsAmplitude) {
    TestEngine engine;
    engine.LoadData(Echoes(300, 20, 8, {100, 200}, {1800, 1000}));
    CGuideWave& guide = LoadGuide(engine, std::vector<double>(300, 512.0), 0.5, {100});
    ASSERT_EQ(guide.GetRange(), 0.0);
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(guide.GetSample(i), 0.0) << i;
    // Finding no extremum is not an error: the call still returns 0, and the echo's type of 0
    // tells that nothing was found.
    EXPECT_EQ(guide.LocateEchoes(), 0);
    EXPECT_EQ(guide.GetEcho(0).centre.type, 0) << "no extremum to stand on";
}

// A marker goes to the nearest extremum of either kind. From 104 the peak is 4 samples away and
// the lobe 5, so it moves to 100; from 106 the lobe at 109 is 3 away and the peak 6, so it ends on
// the minimum.
TEST(GuideWave, MarkersMoveOntoTheirEchoes) {
    // Echo peaks (maxima) at 100 and 200; the opposite lobes (minima) 9 samples either side.
    struct Case {
        // Shifts both markers alike. The expected index is the first echo's; the second has the
        // same shape 100 samples later, so it must land 100 further on.
        int32_t offset;
        int32_t index0;
        int32_t type;
    } cases[] = {
        {0, 100, CWaveFeature::MAX}, {2, 100, CWaveFeature::MAX},  {-2, 100, CWaveFeature::MAX},
        {4, 100, CWaveFeature::MAX}, {-4, 100, CWaveFeature::MAX}, {6, 109, CWaveFeature::MIN},
        {-6, 91, CWaveFeature::MIN},
    };
    const std::vector<double> w = Echoes(300, 20, 8, {100, 200}, {1800, 1000});
    for (const Case& c : cases) {
        TestEngine engine;
        engine.LoadData(w);
        CGuideWave& guide = LoadGuide(engine, w, 0.5, {100 + c.offset, 200 + c.offset});
        ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
        EXPECT_EQ(guide.LocateEchoes(), 0);
        EXPECT_EQ(guide.GetEcho(0).centre.index, c.index0) << c.offset;
        EXPECT_EQ(guide.GetEcho(0).centre.type, c.type) << c.offset;
        EXPECT_EQ(guide.GetEcho(1).centre.index, c.index0 + 100) << c.offset;
        EXPECT_EQ(guide.GetEcho(1).centre.type, c.type) << c.offset;
    }
}

// Guide numbers start at 1 on the first echo, while the data features count from the start of the
// wave, so only the steps between echoes can be compared. If the echoes had major numbers 5 and 12
// in the data, the second guide echo would have to be number 8.
TEST(GuideWave, EchoNumbersCountExtremaLikeTheDataFeatures) {
    const std::vector<double> w = Echoes(400, 20, 8, {100, 200, 260}, {1800, 700, 1200});
    TestEngine engine;
    engine.LoadData(w);
    CGuideWave& guide = LoadGuide(engine, w, 0.5, {100, 200, 260});
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    guide.LocateEchoes();
    EXPECT_EQ(guide.GetEcho(0).centre.number, 1);
    // Stays 0 for an echo without a matching feature, which the assertion below catches for the
    // first echo, the base of the other differences.
    int32_t majorAt[3] = {};
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
        for (int k = 0; k < 3; ++k)
            if (f.index == guide.GetEcho(k).centre.index && !f.IsKink())
                majorAt[k] = f.major;
    ASSERT_GT(majorAt[0], 0);
    for (int k = 1; k < 3; ++k)
        EXPECT_EQ(guide.GetEcho(k).centre.number - 1, majorAt[k] - majorAt[0]) << k;
}

TEST(GuideWave, DistanceToTurn) {
    // Samples are given mean-free (conditioning removes the mean): wave() appends a sample that
    // balances the sum beyond the walk.
    auto wave = [](std::vector<double> v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        // For {1, 2, 3, 2, 1} this appends 0 and -9, which brings the sum to zero.
        v.push_back(0.0);
        v.push_back(-sum);
        return v;
    };
    // Distances count samples from the start. In the first row, starting at index 1, the second
    // change of sign falls between indices 13 and 14, and the last sample before it gives 12.
    // Without such crossings the extrema decide: a maximum of 9 above the starting value 5 sends
    // the answer back to the minimum at 3, while one that does not exceed the start gives 6. At
    // the edge of the wave the extremum already passed counts, or 0 if there was none.
    struct Case {
        const char* what;
        std::vector<double> samples;
        int32_t start;
        int32_t direction;
        int32_t distance;
    } cases[] = {
        {"zero at 4, minimum at 8, zero at 12",
         wave({6, 5, 4, 3, 2, 1, -1, -2, -3, -4, -3, -2, -1.5, -1, 1, 2, 3, 4, 5}), 1, +1, 12},
        {"minimum at 3, larger maximum at 6", wave({5, 4, 3, 2, 4, 6, 9, 7, 6, 5, 4}), 0, +1, 3},
        {"minimum at 3, smaller maximum at 6", wave({-1, -2, -3, -4, -3, -2, -1, -2, -3, -4, -5}),
         0, +1, 6},
        {"backward", wave({-5, -4, -3, -2, -1, -2, -3, -4, -3, -2, -1}), 10, -1, 6},
        {"edge after an extremum", {-19.7, 1, 2, 3, 4, 3, 2.5, 2.2, 2.0}, 1, +1, 3},
        {"edge without an extremum", {-28, 1, 2, 3, 4, 5, 6, 7}, 1, +1, 0},
        {"start outside the wave", wave({1, 2, 3, 2, 1}), 1000, -1, 0},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        CGuideWave& guide = LoadGuide(engine, c.samples, 0.5, {});
        // The first check shows that loading did not rescale the samples, the second that it did
        // not shift them. The signs and crossings in the table hold only if both are true.
        ASSERT_NEAR(guide.GetSample(2) - guide.GetSample(1), c.samples[2] - c.samples[1], 1e-9);
        ASSERT_NEAR(guide.GetSample(0), c.samples[0], 1e-9) << "premise: mean-free samples";
        EXPECT_EQ(guide.DistanceToTurn(c.start, c.direction), c.distance) << c.what;
    }
}

// Each half-width is the distance to the turn divided by this parameter. A distance of 10 gives 5
// by default, 2.5 with "4" and 20 with "0.5". Zero, negative and non-numeric values fall back to
// 2, so the width never becomes infinite or negative.
TEST(GuideWave, EchoWidthDivisor) {
    const std::vector<double> w = Echoes(300, 20, 8, {100, 200}, {1800, 1000});
    struct Case {
        const char* divisor;
        double expected;
    } cases[] = {{nullptr, 2.0}, {"4", 4.0}, {"0.5", 0.5}, {"0", 2.0}, {"-3", 2.0}, {"abc", 2.0}};
    for (const Case& c : cases) {
        TestEngine engine;
        if (c.divisor)
            engine.SetParam("*:EchoWidthDivisor", c.divisor);
        engine.LoadData(w);
        CGuideWave& guide = LoadGuide(engine, w, 0.5, {100, 200});
        ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
        guide.LocateEchoes();
        // Measured from the echo at 200, the last marker, on the guide as it stands after
        // resampling.
        EXPECT_DOUBLE_EQ(guide.GetLeftHalfWidth(), guide.DistanceToTurn(200, -1) / c.expected)
            << (c.divisor ? c.divisor : "absent");
        EXPECT_DOUBLE_EQ(guide.GetRightHalfWidth(), guide.DistanceToTurn(200, +1) / c.expected);
    }
}

// Marker 299 is the last valid index of 300 samples and 300 the first refused. NaN needs its own
// row because every ordered comparison with it is false, so a plain test for zero or less lets it
// through. The coarse guide would stretch to about 6e11 samples, beyond int32_t, and two samples
// at a ratio of 5 shrink to a count of 0.
TEST(GuideWave, GuidesThatCannotBeBroughtOntoTheDataAreRefused) {
    const std::vector<double> w = Echoes(300, 20, 8, {100, 200}, {1800, 1000});
    struct Case {
        const char* what;
        double interval;
        std::vector<int32_t> markers;
        size_t samples;
        AGResult result;
    } cases[] = {
        {"usable", 0.5, {100, 200}, 300, 0},
        {"interval 0", 0.0, {100, 200}, 300, agresult::kInvalidGuideWave},
        {"negative interval", -0.5, {100, 200}, 300, agresult::kInvalidGuideWave},
        {"interval not a number", NAN, {100, 200}, 300, agresult::kInvalidGuideWave},
        {"guide far coarser than the data: too long",
         1e9,
         {100, 200},
         300,
         agresult::kInvalidGuideWave},
        {"marker beyond the end", 0.5, {100, 300}, 300, agresult::kInvalidGuideWave},
        {"unplaced marker", 0.5, {-1, 200}, 300, agresult::kInvalidGuideWave},
        {"marker far outside", 0.5, {100, INT32_MAX}, 300, agresult::kInvalidGuideWave},
        {"nothing left after resampling", 0.1, {0}, 2, agresult::kInvalidGuideWave},
        {"markers on the first and last samples", 0.5, {0, 299}, 300, 0},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        engine.LoadData(w);
        std::vector<double> samples(w.begin(), w.begin() + static_cast<long>(c.samples));
        CGuideWave& guide = LoadGuide(engine, samples, c.interval, c.markers);
        EXPECT_EQ(guide.ConformTo(*engine.GetDataWave()), c.result) << c.what;
        // Whatever the verdict, locating echoes and detecting features stay inside the waves.
        EXPECT_EQ(guide.LocateEchoes(), 0) << c.what;
        // Run after refused guides too, since detection must cope with whatever state the refusal
        // left behind.
        engine.GetDataWave()->DetectFeatures();
    }
}

// Asking for 12 markers gives the maximum and no error. A negative count becomes 0, and with no
// samples the null pointer is accepted; locating echoes on the empty guide still returns 0.
TEST(GuideWave, MarkerCountIsLimitedToSeven) {
    TestEngine engine;
    CGuideWave& guide = engine.MakeGuide(10, 12);
    EXPECT_EQ(guide.GetMarkerCount(), VekAGX::kMaxMarkers);
    guide.LoadSamples(-3, 0, nullptr, 0, 0.5);
    EXPECT_EQ(guide.GetMarkerCount(), 0);
    EXPECT_EQ(guide.GetCount(), 0);
    EXPECT_EQ(guide.LocateEchoes(), 0);
}
