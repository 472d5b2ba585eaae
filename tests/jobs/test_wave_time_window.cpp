// The waveform control's time window and the sample <-> chart point conversions.
#include <gtest/gtest.h>

#include "jobs/WaveTimeWindow.h"

namespace {

// The defaults hang together: a time base of 20 is one scroll step, and ten of them make the 200
// ns width, so the end is 2900 + 200 = 3100.
TEST(WaveTimeWindow, DefaultsShowTwoHundredNanosecondsFrom2900) {
    WaveTimeWindow w;
    w.Apply();
    EXPECT_EQ(w.windowStart, 2900);
    EXPECT_EQ(w.End(), 3100);
    EXPECT_EQ(w.Step(), 20);
}

// The last start that fits is 30000 minus the width. At time base 1600 the width is 16000, so a
// start of 20000 goes back to 14000; at 20 the limit is 29800.
TEST(WaveTimeWindow, WindowPastTheEndIsPulledBack) {
    struct Case {
        int start, timeBase, wantStart, wantEnd;
    } cases[] = {
        {20000, 1600, 14000, 30000},  // 16000 ns wide
        {29000, 20, 29000, 29200},    // inside: unchanged
        {29900, 20, 29800, 30000},
        {0, 1600, 0, 16000},
    };
    for (const Case& c : cases) {
        WaveTimeWindow w;
        w.windowStart = c.start;
        w.timeBase = c.timeBase;
        w.Apply();
        EXPECT_EQ(w.windowStart, c.wantStart) << c.start << " at " << c.timeBase;
        EXPECT_EQ(w.End(), c.wantEnd) << c.start << " at " << c.timeBase;
    }
}

// A line moves by one time base (20) and a page by the whole width (200). Results stay between 0
// and 29801, which is 30000 - 200 + 1.
TEST(WaveTimeWindow, ScrollRequests) {
    using S = WaveTimeWindow::Scroll;
    struct Case {
        S code;
        int start, track, want;
    } cases[] = {
        {S::LineLeft, 2900, 0, 2880},
        {S::LineLeft, 10, 0, 0},  // not below the range's start
        {S::LineRight, 2900, 0, 2920},
        {S::LineRight, 29800, 0, 29801},  // at most the last start + 1 ...
        {S::PageLeft, 2900, 0, 2700},
        {S::PageRight, 2900, 0, 3100},
        {S::ThumbTrack, 2900, 2913, 2900},  // rounded down to the time base
        {S::ThumbTrack, 2900, 4039, 4020},
        {S::ThumbPosition, 2900, 5000, 2900},  // the track position is not used
        {S::Left, 2900, 0, 0},
        {S::Right, 2900, 0, 29801},
    };
    for (const Case& c : cases) {
        WaveTimeWindow w;
        w.windowStart = c.start;
        // No case wants -1, so a call that returns true without writing the start fails the
        // comparison.
        int start = -1;
        ASSERT_TRUE(w.ScrollTo(c.code, c.track, &start));
        EXPECT_EQ(start, c.want) << static_cast<int>(c.code) << " from " << c.start;
    }
    WaveTimeWindow w;
    int start = 1234;
    // An unhandled request returns false and leaves the caller's value as it was.
    EXPECT_FALSE(w.ScrollTo(S::Other, 0, &start));
    EXPECT_EQ(start, 1234);
}

TEST(WaveTimeWindow, LineRightAtTheEndLeavesTheWindowAtTheEnd) {
    WaveTimeWindow w;
    w.windowStart = 30000 - w.Width();
    int start = 0;
    ASSERT_TRUE(w.ScrollTo(WaveTimeWindow::Scroll::LineRight, 0, &start));
    // The caller stores the start itself. Here it is 29801, one past the last that fits, so Apply
    // has to follow.
    w.windowStart = start;
    w.Apply();  // ... which the window pulls back
    EXPECT_EQ(w.windowStart, 30000 - 200);
    EXPECT_EQ(w.End(), 30000);
}

TEST(WaveTimeWindow, TimeBaseFromOutsideIsKeptInTheSpinRange) {
    const std::pair<int, int> cases[] = {{0, 5},     {-20, 5},     {4, 5},       {5, 5},
                                         {250, 250}, {1600, 1600}, {1601, 1600}, {65535, 1600}};
    for (auto [given, want] : cases)
        EXPECT_EQ(WaveTimeWindow::ClampTimeBase(given), want) << given;
}

TEST(WaveConversion, PointsCarryTimeInNanosecondsAndAmplitudeInFullScale) {
    Data<double> wave(20);
    wave.interval = 0.5e-9;
    wave.samples[10] = 1024;
    wave.samples[11] = -2048;
    std::vector<double> x, y;
    WaveToPoints(wave, 2713, &x, &y);
    // Stops the test on a wrong size, before the indexing below could read past the end.
    ASSERT_EQ(x.size(), 20u);
    EXPECT_DOUBLE_EQ(x[0], 2713.0);
    // Sample 10 lies 10 * 0.5 ns after the start: 2713 + 5 = 2718. Amplitudes are counts / 2048,
    // so 1024 becomes 0.5.
    EXPECT_DOUBLE_EQ(x[10], 2718.0);
    EXPECT_DOUBLE_EQ(y[10], 0.5);
    EXPECT_DOUBLE_EQ(y[11], -1.0);
}

// The negative cases tell truncation from flooring, which would turn -1023.6 into -1024. An
// amplitude of 20.0 is 40960 counts, beyond a short, so it has to be limited before the
// conversion.
TEST(WaveConversion, AmplitudeBackToSamplesIsTruncatedTowardZero) {
    // A guide wave taken from a filtered chart has fractional counts; each keeps its whole part.
    struct Case {
        double y;
        short want;
    } cases[] = {
        {0.5, 1024},
        {1023.6 / 2048, 1023},
        {-1023.6 / 2048, -1023},
        {1023.4 / 2048, 1023},
        {-1023.4 / 2048, -1023},
        {0.9 / 2048, 0},
        {-0.9 / 2048, 0},
        {-1.0 / 2048, -1},
        {32767.9 / 2048, 32767},
        {-32768.9 / 2048, -32768},
        {20.0, 32767},  // outside the 16-bit range: kept at its edge
        {-20.0, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmplitudeToSample(c.y), c.want) << c.y;
}

TEST(WaveConversion, EverySampleSurvivesTheRoundTrip) {
    // 4096 samples in steps of 16 run from -32768 to 32752. Dividing by 2048, a power of two, is
    // exact in a double, so truncation loses nothing on the way back.
    Data<double> wave(65536 / 16);
    for (int i = 0; i < wave.count; ++i)
        wave.samples[i] = (i * 16) - 32768;
    std::vector<double> x, y;
    WaveToPoints(wave, 0, &x, &y);
    for (int i = 0; i < wave.count; ++i)
        ASSERT_EQ(AmplitudeToSample(y[static_cast<size_t>(i)]), wave.samples[i]) << i;
}

}  // namespace
