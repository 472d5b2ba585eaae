#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/Data.h"
#include "core/VekStream.h"

namespace {

template <class T>
Data<T> Make(std::vector<double> values, double interval = 0.5e-9) {
    Data<T> d(static_cast<int32_t>(values.size()));
    d.interval = interval;
    for (size_t i = 0; i < values.size(); ++i)
        d.samples[i] = static_cast<T>(values[i]);
    return d;
}

std::string Bytes(int32_t count, double interval = 1e-9) {
    std::string s(reinterpret_cast<const char*>(&interval), 8);
    s.append(reinterpret_cast<const char*>(&count), 4);
    return s;
}

TEST(Data, ReadCountLimits) {
    struct Case {
        int32_t count;
        int result;
        int32_t countAfter;
    };
    const Case cases[] = {{65535, 1, 65535}, {65536, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
    for (const auto& c : cases) {
        std::string bytes = Bytes(c.count);
        if (c.count > 0 && c.count <= 65535)
            bytes.append(static_cast<size_t>(c.count) * 2, '\x01');
        VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
        Data<short> d;
        EXPECT_EQ(d.Read(is), c.result) << c.count;
        EXPECT_EQ(d.count, c.countAfter) << c.count;
    }
}

TEST(Data, PartialStreamsThroughStandardStream) {
    // Ends inside the interval: the interval read still "succeeds", the count fails.
    std::istringstream cut(std::string("\x01\x02\x03", 3));
    VekCIStream is(cut);
    Data<short> d;
    EXPECT_EQ(d.Read(is), 0);
    EXPECT_EQ(d.count, 0);

    // Two samples announced, one and a half delivered: the half sample counts as read.
    std::string bytes = Bytes(2) + std::string("\x05\x00\x07", 3);
    std::istringstream half(bytes);
    VekCIStream hs(half);
    Data<short> h;
    EXPECT_EQ(h.Read(hs), 1);
    EXPECT_EQ(h.samples[0], 5);
    EXPECT_EQ(h.samples[1], 7);

    // One whole sample missing: the read fails but keeps what came.
    std::string shortBytes = Bytes(3) + std::string("\x05\x00\x07\x00", 4);
    VekIMemStream ms(shortBytes.data(), static_cast<int32_t>(shortBytes.size()));
    Data<short> s;
    EXPECT_EQ(s.Read(ms), 0);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.samples[1], 7);
    EXPECT_EQ(s.samples[2], 0);
}

TEST(Data, WriteReadRoundTrip) {
    Data<short> d = Make<short>({1, -2, 32767, -32768, 0});
    VekOMemStream os;
    EXPECT_EQ(d.Write(os), 1);
    EXPECT_EQ(os.GetLength(), 8 + 4 + 5 * 2);
    VekIMemStream is(os.GetData(), os.GetLength());
    Data<short> back;
    EXPECT_EQ(back.Read(is), 1);
    ASSERT_EQ(back.count, 5);
    EXPECT_EQ(back.interval, 0.5e-9);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.samples[i], d.samples[i]);

    Data<double> dd = Make<double>({1.25, -3.5});
    VekOMemStream os2;
    dd.Write(os2);
    EXPECT_EQ(os2.GetLength(), 8 + 4 + 2 * 8);
}

TEST(Data, SmoothingWeightsAndEnds) {
    Data<double> one = Make<double>({42});
    one.Smooth();
    EXPECT_EQ(one.samples[0], 42);

    Data<double> d = Make<double>({0, 0, 0, 10, 0, 0, 0});
    d.Smooth();
    EXPECT_NEAR(d.samples[3], 10 * 0.761 / 4.095, 1e-12);
    // At index 0 only the taps i..i+3 take part: weights .761 .7 .535 .432.
    EXPECT_NEAR(d.samples[0], 10 * 0.432 / (0.761 + 0.7 + 0.535 + 0.432), 1e-12);

    // Data<short> truncates toward zero.
    Data<short> s = Make<short>({0, 0, 0, 10, 0, 0, 0});
    s.Smooth();
    EXPECT_EQ(s.samples[3], 1);  // 1.858 -> 1
    Data<short> neg = Make<short>({0, 0, 0, -10, 0, 0, 0});
    neg.Smooth();
    EXPECT_EQ(neg.samples[3], -1);
}

TEST(Data, MedianTable) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    const std::vector<Case> cases = {
        {{3, 1, 2}, 2}, {{1, 2, 3, 4}, 2.5}, {{2, 1, 1, 1}, 2}, {{}, 0},
        {{7}, 7},       {{5, 5, 5, 5}, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Make<double>(c.values).Median(), c.median);
        EXPECT_EQ(Make<short>(c.values).Median(), c.median);
    }
}

TEST(Data, RobustMeanAndOffset) {
    EXPECT_EQ(Make<double>({5, 5, 5, 5}).RobustMean(), 5);
    EXPECT_EQ(Make<double>({0, 0, 0, 0, 100}).RobustMean(), 0);
    EXPECT_EQ(Make<double>({}).RobustMean(), 0);

    Data<short> s = Make<short>({2047, 2048, 2049, 2050, 2051});
    s.RemoveOffset();  // median 2049
    EXPECT_EQ(s.samples[0], -2);
    EXPECT_EQ(s.samples[4], 2);
}

TEST(Data, DetachEmptiesTheArray) {
    Data<short> d = Make<short>({1, 2});
    short* p = d.Detach();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[1], 2);
    delete[] p;
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.interval, 0);
    EXPECT_EQ(d.Detach(), nullptr);
}

// Reference values: scipy.signal.butter(2, 2 * 175e6 * 0.5e-9) gives b = [0.05380208,
// 0.10760416, 0.05380208], a = [1, -1.24521891, 0.46042723]; those coefficients run forward and
// backward with the first two (last two) outputs copied from the inputs, on an impulse of 1000 at
// index 10 of 32 samples, give these outputs at indexes 6..14 (computed once in Python/numpy).
TEST(Data, LowPassMatchesIndependentDesign) {
    std::vector<double> x(32, 0.0);
    x[10] = 1000.0;
    Data<double> d = Make<double>(x, 0.5e-9);
    d.LowPassFilter(175.0);
    const double expected[] = {42.75426074,  82.14500347,  129.30219459, 171.28555767, 188.69536709,
                               171.28575819, 129.30260017, 82.14560277,  42.75498635};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(d.samples[6 + i], expected[i], 0.01) << i;

    // DC passes with unit gain.
    Data<double> dc = Make<double>(std::vector<double>(64, 100.0));
    dc.LowPassFilter(175.0);
    EXPECT_NEAR(dc.samples[32], 100.0, 1e-6);
}

TEST(Data, LowPassLeavesSamplesWhereTheDesignHasNoMeaning) {
    struct Case {
        double interval;
        double cutoff;
        size_t n;
    };
    const Case cases[] = {
        {0.0, 175.0, 16},      // no interval
        {-1e-9, 175.0, 16},    // negative interval
        {0.5e-9, 1000.0, 16},  // exactly half the sampling rate
        {0.5e-9, 5000.0, 16},  // above it
        {0.5e-9, 175.0, 2},    // too few samples
    };
    for (const auto& c : cases) {
        std::vector<double> x(c.n);
        for (size_t i = 0; i < c.n; ++i)
            x[i] = 2048 + 100 * std::sin(i);
        Data<short> s = Make<short>(x, c.interval);
        const std::vector<short> before(s.samples, s.samples + s.count);
        s.LowPassFilter(c.cutoff);
        EXPECT_EQ(std::vector<short>(s.samples, s.samples + s.count), before)
            << c.interval << " " << c.cutoff;
    }
}

TEST(Data, ShortLowPassTruncatesEachTerm) {
    // A constant wave: each term truncated makes the 16-bit result drift below the input, as
    // the gauge's own arithmetic does; the double form keeps the level.
    Data<short> s = Make<short>(std::vector<double>(32, 1000.0));
    s.LowPassFilter(175.0);
    Data<double> d = Make<double>(std::vector<double>(32, 1000.0));
    d.LowPassFilter(175.0);
    EXPECT_NEAR(d.samples[16], 1000.0, 1e-6);
    EXPECT_LE(s.samples[16], 1000);
    EXPECT_GE(s.samples[16], 990);
    // By hand, with b0 = 0.0538024, b1 = 0.1076049, c1 = 1.2452204, c2 = -0.4604302:
    // forward y[2] = trunc(53.80) + trunc(107.60 + 1245.22) + trunc(53.80 - 460.43)
    //              = 53 + 1352 - 406 = 999;
    // backward z[0] = 53 + 1352 + trunc(999 * (0.0538024 - 0.4604302)) = 53 + 1352 - 406 = 999.
    Data<short> three = Make<short>({1000, 1000, 1000});
    three.LowPassFilter(175.0);
    EXPECT_EQ(three.samples[0], 999);
    EXPECT_EQ(three.samples[1], 1000);
    EXPECT_EQ(three.samples[2], 999);
}

}  // namespace
