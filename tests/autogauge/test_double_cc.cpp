// The double-echo test between the first two final calipers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AGTestEngine.h"
#include "autogauge/CDoubleCC.h"

using agtest::AddEcho;
using agtest::TestEngine;

namespace {

// A first echo (maximum at 100, period 20 samples at 0.5 ns: 100 MHz) and, optionally, a second
// echo of the same shape.
std::vector<double> Wave(double secondAt = 0, double secondAmplitude = 0, double bump = 0) {
    std::vector<double> w(300, 0.0);
    AddEcho(w, 100, 1000, 20, 5);
    if (secondAmplitude != 0)
        AddEcho(w, secondAt, secondAmplitude, 20, 5);
    if (bump != 0)
        AddEcho(w, 111, bump, 1e9, 6);  // a broad positive swell under the first layer
    return w;
}

const CWaveFeature* FeatureAt(TestEngine& engine, int32_t index) {
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
        if (f.index == index)
            return &f;
    return nullptr;
}

// Measures the data features with the half-widths of a guide made from the same wave, as a run
// does (the feature values depend on them).
void PrepareGuide(TestEngine& engine, const std::vector<double>& w) {
    CGuideWave& guide = engine.MakeGuide(static_cast<int32_t>(w.size()), 2);
    guide.LoadSamples(2, static_cast<int32_t>(w.size()), w.data(), 0.0, 0.5);
    guide.GetEcho(0).centre.index = 100;
    guide.GetEcho(1).centre.index = 200;
    ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
    guide.LocateEchoes();
}

}  // namespace

TEST(DoubleCC, NoFeatureBetweenTheCalipers) {
    TestEngine engine;
    engine.LoadData(Wave());
    engine.SetFinalCalipers(100, 101);
    CDoubleCC test(&engine);
    EXPECT_EQ(test.Detect(), CDoubleCC::kNoFeature);
    EXPECT_TRUE(engine.reports.empty());
    // Calipers out of order or beyond the wave find nothing either.
    engine.SetFinalCalipers(250, 20);
    EXPECT_EQ(test.Detect(), CDoubleCC::kNoFeature);
}

TEST(DoubleCC, LowEchoFrequencyIsReported) {
    // Samples of 10 ns and a half period of 5 samples: 10 MHz, below the 75 MHz minimum.
    std::vector<double> w(200);
    for (int i = 0; i < 200; ++i)
        w[i] = 1000 * std::cos(M_PI * (i - 50) / 5.0) * std::exp(-(i - 50) * (i - 50) / 800.0);
    TestEngine engine;
    engine.LoadData(w, 10.0);
    ASSERT_NE(FeatureAt(engine, 50), nullptr);
    ASSERT_NE(FeatureAt(engine, 55), nullptr) << "premise: half period 5";
    engine.SetFinalCalipers(50, 100);
    CDoubleCC test(&engine);
    EXPECT_EQ(test.Detect(), CDoubleCC::kFrequencyTooLow);
    EXPECT_FLOAT_EQ(test.GetHalfPeriod(), 5.0f);
    ASSERT_EQ(engine.reports.size(), 1u);
    EXPECT_EQ(engine.reports[0].level, 1);
    EXPECT_EQ(engine.reports[0].code, 2);
    EXPECT_EQ(engine.reports[0].text, "10") << "the frequency in whole MHz";

    // A lower minimum lets the test go on.
    engine.reports.clear();
    engine.SetParam("MinimumCCFrequency", "5e6");
    EXPECT_EQ(test.Detect(), CDoubleCC::kNone);
    EXPECT_TRUE(engine.reports.empty());
}

TEST(DoubleCC, SecondEchoInsideTheFirstLayer) {
    struct Case {
        const char* what;
        double amplitude;
        const char* key;
        const char* value;
        int result;
    } cases[] = {
        {"half as strong, 25 half periods along: above 35 %", 500, nullptr, nullptr,
         CDoubleCC::kSecondEcho},
        {"below 35 %", 300, nullptr, nullptr, CDoubleCC::kNone},
        {"a threshold of 200 switches the test off", 500, "PercentCCEchoThreshold", "200",
         CDoubleCC::kNone},
        {"a lower threshold catches the weaker echo", 300, "PercentCCEchoThreshold", "20",
         CDoubleCC::kSecondEcho},
        {"measured by value instead of amplitude", 500, "AmplitudeDetection", "No",
         CDoubleCC::kSecondEcho},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        engine.SetPanelName("Door-LH-07");
        if (c.key)
            engine.SetParam(c.key, c.value);
        const std::vector<double> w = Wave(150, c.amplitude);
        engine.LoadData(w);
        PrepareGuide(engine, w);
        ASSERT_NE(FeatureAt(engine, 100), nullptr) << "premise: the reference echo";
        ASSERT_NE(FeatureAt(engine, 108), nullptr) << "premise: half period 8";
        ASSERT_NE(FeatureAt(engine, 150), nullptr) << "premise: the second echo";
        engine.SetFinalCalipers(100, 200);
        CDoubleCC test(&engine);
        EXPECT_EQ(test.Detect(), c.result) << c.what;
        if (c.result == CDoubleCC::kSecondEcho) {
            ASSERT_EQ(engine.reports.size(), 1u) << c.what;
            EXPECT_EQ(engine.reports[0].code, 1);
            EXPECT_EQ(engine.reports[0].text, "Door-LH-07");
        } else {
            EXPECT_TRUE(engine.reports.empty()) << c.what;
        }
    }
}

TEST(DoubleCC, ThresholdOneHalfPeriodIntoTheWindowIs75Percent) {
    // A swell lifts the minimum after the first echo above zero, so a maximum one half period
    // into the window has the sign of its predecessor and only the threshold decides.
    auto percent = [](TestEngine& engine) {
        return engine.GetDataWave()->GetSample(117) / engine.GetDataWave()->GetSample(100) * 100;
    };
    auto load = [](TestEngine& engine, double amplitude) {
        engine.LoadData(Wave(118, amplitude, 700));
        engine.SetFinalCalipers(100, 200);
    };
    // The percentage is close to linear in the second echo's amplitude: aim at 74 and 76.
    TestEngine probe;
    load(probe, 600);
    const double p600 = percent(probe);
    load(probe, 500);
    const double p500 = percent(probe);
    for (const double target : {76.0, 74.0}) {
        TestEngine engine;
        load(engine, 500 + (target - p500) * 100 / (p600 - p500));
        const CWaveFeature* first = FeatureAt(engine, 100);
        const CWaveFeature* lobe = FeatureAt(engine, 107);
        const CWaveFeature* candidate = FeatureAt(engine, 117);
        ASSERT_TRUE(first && lobe && candidate) << "premise: features at 100, 107 and 117";
        for (int32_t n = lobe->number + 1; n < candidate->number; ++n)
            ASSERT_TRUE(engine.GetDataWave()->GetFeatures()[n - 1].IsKink())
                << "premise: only kinks between the candidate and its predecessor";
        ASSERT_GT(lobe->sample, 0.0) << "premise: the predecessor has the candidate's sign";
        // h = 7, the window starts at 100 + 10: the candidate lies one half period into it.
        ASSERT_NEAR(percent(engine), target, 0.5) << "premise";
        CDoubleCC test(&engine);
        EXPECT_EQ(test.Detect(), target > 75 ? CDoubleCC::kSecondEcho : CDoubleCC::kNone) << target;
        EXPECT_FLOAT_EQ(test.GetHalfPeriod(), 7.0f);
    }
}

TEST(DoubleCC, TheReferenceEchoIsNeverItsOwnSecondEcho) {
    TestEngine engine;
    // The window starts at the reference and the threshold is 10 % throughout: the first
    // echo's own opposite lobe is far above it, but its predecessor is the reference.
    engine.SetParam("HalfPeriodsAfterMarker1", "0");
    engine.SetParam("PercentCCEchoThreshold", "10");
    engine.SetParam("CCThresholdDecayRate", "1000");
    engine.LoadData(Wave());
    ASSERT_NE(FeatureAt(engine, 108), nullptr);
    ASSERT_GT(std::abs(FeatureAt(engine, 108)->sample / FeatureAt(engine, 100)->sample), 0.1);
    engine.SetFinalCalipers(100, 200);
    CDoubleCC test(&engine);
    EXPECT_EQ(test.Detect(), CDoubleCC::kNone);

    // Without a feature exactly at the first caliper there is no reference at all.
    engine.LoadData(Wave(150, 900));
    engine.SetFinalCalipers(101, 200);
    EXPECT_EQ(test.Detect(), CDoubleCC::kNone);
}
