// The printed pages' arithmetic: page frames and bands of the framed page kinds with their
// truncations, the waveform picture in its band, the listing metrics, the printed-by line in
// English whatever the locale, and the waveform captions.
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

#include "platform/print/PrintPage.h"

namespace {

std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    std::mktime(&t);  // fills in the weekday
    return t;
}

}  // namespace

TEST(PrintPageLayout, FramesAndBandsByKindAndPageSize) {
    struct Case {
        const char* what;
        PrintPageKind kind;
        int width, height;
        PageRect frame;
        int margin;
        int headerBottom, tableBottom;
    } const cases[] = {
        // top 0.075 H; the table band from 0.36 x 0.375 of the frame, the chart band from 0.36.
        {"wave page",
         PrintPageKind::kJobWave,
         10000,
         7500,
         {500, 562, 9500, 6750},
         100,
         1397,
         2789},
        // top 0.1 H; 0.315 x 0.275 and 0.315.
        {"guide-wave page",
         PrintPageKind::kJobGuideWave,
         10000,
         7500,
         {500, 750, 9500, 6750},
         100,
         1269,
         2640},
        // top 0.05 H; 0.135 and 0.36.
        {"calibration guide page",
         PrintPageKind::kCalGuideWave,
         10000,
         7500,
         {500, 375, 9500, 6750},
         100,
         1235,
         2670},
        // Odd sizes: every fraction is cut, never rounded (49.95 -> 49, 949.05 -> 949).
        {"wave page, odd size", PrintPageKind::kJobWave, 999, 733, {49, 54, 949, 659}, 9, 135, 271},
        {"guide page, letter landscape at 600 dpi",
         PrintPageKind::kJobGuideWave,
         6300,
         4800,
         {315, 480, 5985, 4320},
         63,
         812,
         1689},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FramePageLayout l = LayoutFramePage(c.kind, c.width, c.height);
        EXPECT_EQ(l.frame, c.frame);
        EXPECT_EQ(l.margin, c.margin);
        EXPECT_EQ(l.header, (PageRect{c.frame.left, c.frame.top, c.frame.right, c.headerBottom}));
        EXPECT_EQ(l.table, (PageRect{c.frame.left, c.headerBottom, c.frame.right, c.tableBottom}));
        EXPECT_EQ(l.chart, (PageRect{c.frame.left, c.tableBottom, c.frame.right, c.frame.bottom}));
    }
    // The listing kinds have no frame.
    EXPECT_EQ(LayoutFramePage(PrintPageKind::kCalListing, 1000, 1000).frame, PageRect{});
    EXPECT_EQ(LayoutFramePage(PrintPageKind::kVelocityReport, 1000, 1000).frame, PageRect{});
}

TEST(PrintPageLayout, OrientationByKind) {
    EXPECT_EQ(OrientationOf(PrintPageKind::kJobWave), PageOrientation::kLandscape);
    EXPECT_EQ(OrientationOf(PrintPageKind::kJobGuideWave), PageOrientation::kLandscape);
    EXPECT_EQ(OrientationOf(PrintPageKind::kCalGuideWave), PageOrientation::kLandscape);
    EXPECT_EQ(OrientationOf(PrintPageKind::kCalListing), PageOrientation::kPortrait);
    EXPECT_EQ(OrientationOf(PrintPageKind::kVelocityReport), PageOrientation::kAsChosen);
}

TEST(PrintPageLayout, WavePictureFillsThreeQuartersByNineTenthsCentred) {
    struct Case {
        PageRect band;
        PageRect image;
    } const cases[] = {
        {{500, 2789, 9500, 6750}, {1625, 2987, 8375, 6551}},
        // 0.75 x 101 = 75.75 -> 75, 0.9 x 51 = 45.9 -> 45; halves of the rest cut: 13, 3.
        {{0, 0, 101, 51}, {13, 3, 88, 48}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveImageRect(c.band), c.image);
}

TEST(PrintPageLayout, ListingMetrics) {
    struct Case {
        int fontLine, pageHeight;
        ListingMetrics expected;
    } const cases[] = {
        // 100 x 1.015 = 101.5 -> 101; margin 6600 x 0.025 = 165; (6600 - 330) / 101 = 62.
        {100, 6600, {101, 165, 62}},
        {66, 3300, {66, 82, 47}},
        // A font taller than the page still gives one line per page; 5000 x 1.015 is a hair
        // under 5075 in binary and is cut to 5074.
        {5000, 1000, {5074, 25, 1}},
    };
    for (const Case& c : cases) {
        const ListingMetrics m = ComputeListingMetrics(c.fontLine, c.pageHeight);
        EXPECT_EQ(m.lineHeight, c.expected.lineHeight);
        EXPECT_EQ(m.margin, c.expected.margin);
        EXPECT_EQ(m.linesPerPage, c.expected.linesPerPage);
    }
}

TEST(PrintedBy, EnglishTimeWithTheProgramNameAndVersion) {
    EXPECT_EQ(PrintedByLine("Printed:", Time(2026, 12, 16, 15, 4, 5), "TROV Manager", "2.1.0"),
              "Printed: Wednesday, December 16, 2026  03:04:05 PM, TROV Manager, Ver: 2.1.0");
    struct Case {
        std::tm time;
        bool comma;
        const char* text;
    } const cases[] = {
        {Time(2026, 1, 4, 0, 0, 9), true, "Sunday, January 04, 2026  12:00:09 AM"},
        {Time(2026, 7, 31, 12, 30, 0), true, "Friday, July 31, 2026  12:30:00 PM"},
        {Time(2025, 3, 1, 11, 59, 59), false, "Saturday March 01, 2025  11:59:59 AM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPrintedTime(c.time, c.comma), c.text);
}

TEST(PrintedBy, AgreesWithTheCLibraryInTheCLocaleWhateverTheUsersLocale) {
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    // A user's locale would name days and months in its own language: the page does not.
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    const std::tm t = Time(2026, 10, 27, 21, 7, 45);
    const std::string ours = FormatPrintedTime(t);
    std::setlocale(LC_TIME, "C");
    char oracle[128];
    std::strftime(oracle, sizeof oracle, "%A, %B %d, %Y  %I:%M:%S %p", &t);
    std::setlocale(LC_TIME, saved.c_str());
    EXPECT_EQ(ours, oracle);
}

TEST(WaveCaptions, StartEndTimeBaseAndGain) {
    const WaveCaptions c = FormatWaveCaptions(2900, 20, 10, 23, "dB", "500 mV", "-500 mV");
    EXPECT_EQ(c.start, "2900 ns");
    EXPECT_EQ(c.end, "3100 ns");
    EXPECT_EQ(c.timeBase, "20 ns/div");
    EXPECT_EQ(c.gain, "23dB");
    EXPECT_EQ(FormatWaveCaptions(0, 50, 10, -3, " dB", "", "").gain, "-3 dB");

    // The captions sit around the picture: times under it, gain and amplitudes left of it.
    PageContent page;
    AddWaveBand(page, {0, 0, 1000, 500}, c, 40);
    ASSERT_TRUE(page.hasChart);
    EXPECT_EQ(page.chart, (PageRect{125, 25, 875, 475}));
    ASSERT_EQ(page.texts.size(), 6u);
    const int off = 6;  // 0.15 x 40
    struct Expected {
        int x, y;
        const char* text;
        TextAnchor anchor;
    } const expected[] = {
        {125, 475 + off, "2900 ns", TextAnchor::kTopLeft},
        {875, 475 + off, "3100 ns", TextAnchor::kTopRight},
        {500, 475 + off, "20 ns/div", TextAnchor::kTopCentre},
        {125 - 2 * off, 250, "23dB", TextAnchor::kMiddleRight},
        {125 - 2 * off, 25, "500 mV", TextAnchor::kTopRight},
        {125 - 2 * off, 475, "-500 mV", TextAnchor::kBottomRight},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(page.texts[i].x, expected[i].x);
        EXPECT_EQ(page.texts[i].y, expected[i].y);
        EXPECT_EQ(page.texts[i].text, expected[i].text);
        EXPECT_EQ(page.texts[i].anchor, expected[i].anchor);
    }
}
