/*
 * Works out where things go on a printed page and what its standard captions say, as integers and
 * strings with no drawing. A framed page is cut into header, table and chart bands by fixed shares
 * of the frame height. AddWaveBand takes such a band, has WaveImageRect centre the picture in it,
 * and appends the captions to a PageContent for a painter to draw. Paged listings get their line
 * count from the font and page heights instead. Apart from the clock and version lookups, results
 * depend on the arguments alone.
 */
#include "platform/print/PrintPage.h"

#include <algorithm>
#include <cstdio>

#include "core/CModuleVersion.h"

namespace {

// Drops the fraction towards zero, so 7.9 gives 7. The value must fit an int, because the
// conversion is undefined beyond that range.
int Trunc(double v) {
    return static_cast<int>(v);
}

// y = top + fraction x (bottom - top), in single precision as the page arithmetic always was.
int SplitAt(int top, int bottom, float fraction) {
    return static_cast<int>(static_cast<float>(top) + fraction * static_cast<float>(bottom - top));
}

// Indexed by tm_wday, which counts from Sunday as 0, so the order must stay as it is.
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
// Indexed by tm_mon, where January is 0.
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

}  // namespace

PageOrientation OrientationOf(PrintPageKind kind) {
    switch (kind) {
        case PrintPageKind::kJobWave:
        case PrintPageKind::kJobGuideWave:
        case PrintPageKind::kCalGuideWave:
            return PageOrientation::kLandscape;
        case PrintPageKind::kCalListing:
            return PageOrientation::kPortrait;
        case PrintPageKind::kVelocityReport:
            break;
    }
    // Reached by the velocity report and by a value outside the enumeration.
    return PageOrientation::kAsChosen;
}

FramePageLayout LayoutFramePage(PrintPageKind kind, int width, int height) {
    FramePageLayout l;
    double top = 0;
    float headerShare = 0;  // of the frame height, above the table band
    float tableShare = 0;   // of the frame height, down to the chart band
    switch (kind) {
        case PrintPageKind::kJobWave:
        case PrintPageKind::kJobGuideWave: {
            const bool guide = kind == PrintPageKind::kJobGuideWave;
            top = guide ? 0.1 : 0.075;
            const float split = guide ? 0.685f : 0.64f;
            const float header = guide ? 0.275f : 0.375f;
            // The split is the chart's share of the frame, and the header takes its part of what
            // remains. On a job page 1 - 0.64 leaves 0.36 for header and table together, and 0.375
            // of that gives the header 0.135.
            tableShare = 1.0f - split;
            headerShare = (1.0f - split) * header;
            break;
        }
        case PrintPageKind::kCalGuideWave:
            top = 0.05;
            headerShare = 0.135f;
            tableShare = 0.36f;
            break;
        default:
            // Unframed kinds leave with every rectangle and the margin at zero.
            return l;
    }
    l.frame = {Trunc(0.05 * width), Trunc(top * height), Trunc(0.95 * width), Trunc(0.9 * height)};
    l.margin = Trunc(0.01 * width);
    // Both shares count from the top of the frame, so the table share includes the header. On a
    // calibration page 1000 pixels high the frame runs from 50 to 900: the header ends at 50 +
    // 0.135 x 850 = 164 and the table at 356.
    const int headerBottom = SplitAt(l.frame.top, l.frame.bottom, headerShare);
    const int tableBottom = SplitAt(l.frame.top, l.frame.bottom, tableShare);
    l.header = {l.frame.left, l.frame.top, l.frame.right, headerBottom};
    // Neighbouring bands reuse the same edge value, so rounding can't open a gap or an overlap
    // between them.
    l.table = {l.frame.left, headerBottom, l.frame.right, tableBottom};
    l.chart = {l.frame.left, tableBottom, l.frame.right, l.frame.bottom};
    return l;
}

PageRect WaveImageRect(const PageRect& band) {
    const int w = Trunc(0.75 * band.Width());
    const int h = Trunc(0.9 * band.Height());
    // Half of the space left over goes on each side: a band 1000 wide and 400 high gets a 750 x
    // 360 picture, inset by 125 and 20.
    const int x = band.left + (band.Width() - w) / 2;
    const int y = band.top + (band.Height() - h) / 2;
    return {x, y, x + w, y + h};
}

// A font line of 40 on a page of 2000 gives a line height of 40 (40.6 cut), a margin of 50 at each
// end and 1900 / 40 = 47 lines. The minimum line height of 1 also keeps the division from dividing
// by zero.
ListingMetrics ComputeListingMetrics(int fontLineHeight, int pageHeight) {
    ListingMetrics m;
    m.lineHeight = std::max(1, Trunc(fontLineHeight * 1.015));
    m.margin = std::max(0, Trunc(pageHeight * 0.025));
    // A page always holds at least one line, however large the font.
    m.linesPerPage = std::max(1, (pageHeight - 2 * m.margin) / m.lineHeight);
    return m;
}

std::string FormatPrintedTime(const std::tm& t, bool commaAfterWeekday) {
    // Clamped because both values index the name tables; a bad tm prints a wrong name rather than
    // reading past an array.
    const int wday = std::clamp(t.tm_wday, 0, 6);
    const int mon = std::clamp(t.tm_mon, 0, 11);
    // Hours 0 and 12 both print as 12, and 13 prints as 1; AM or PM is chosen from the 24-hour
    // value.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buffer[96];
    // The names come from the tables because strftime would follow the current locale.
    std::snprintf(buffer, sizeof buffer, "%s%s %s %02d, %d  %02d:%02d:%02d %s", kWeekdays[wday],
                  commaAfterWeekday ? "," : "", kMonths[mon], t.tm_mday, t.tm_year + 1900, hour12,
                  t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
    return buffer;
}

std::string PrintedByLine(const std::string& label, const std::tm& time,
                          const std::string& productName, const std::string& productVersion) {
    return label + " " + FormatPrintedTime(time) + ", " + productName + ", Ver: " + productVersion;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's own struct, not the static one that localtime shares between
    // calls.
    localtime_r(&now, &local);
    return local;
}

std::string PrintedByLineNow(const std::string& label) {
    CModuleVersion version;
    version.GetFileVersionInfo("");
    return PrintedByLine(label, LocalTimeNow(), version.GetValue("ProductName"),
                         version.GetValue("ProductVersion"));
}

int ValueAfterLabel(int column, const PageText& label, const TextWidthFn& width) {
    if (!width || label.text.empty())
        return column;
    // With the column at 100 and a label at 20, a label 90 wide and a space of 5 move the value to
    // 115; a label 60 wide leaves it at 100.
    return std::max(column, label.x + width(label.font, label.text) + width(label.font, " "));
}

WaveCaptions FormatWaveCaptions(int windowStart, int timeBase, int divisions, int gain,
                                const std::string& gainSuffix, const std::string& top,
                                const std::string& bottom) {
    WaveCaptions c;
    // Computed in 64 bits, since divisions times time base could overflow an int. A start of 100
    // with 10 divisions of 50 ends at 600.
    const long long end = static_cast<long long>(windowStart) +
                          static_cast<long long>(divisions) * static_cast<long long>(timeBase);
    c.start = std::to_string(windowStart) + " ns";
    c.end = std::to_string(end) + " ns";
    c.timeBase = std::to_string(timeBase) + " ns/div";
    c.gain = std::to_string(gain) + gainSuffix;
    c.top = top;
    c.bottom = bottom;
    return c;
}

// Sets the page's single chart rectangle but appends the texts, so a second call on the same page
// replaces the rectangle and keeps the earlier captions.
void AddWaveBand(PageContent& page, const PageRect& band, const WaveCaptions& captions,
                 int textHeight) {
    const PageRect image = WaveImageRect(band);
    page.hasChart = true;
    page.chart = image;
    // The gap follows the text size: a height of 50 puts the times 7 pixels below the picture and
    // the side labels 14 pixels to its left.
    const int off = Trunc(0.15 * textHeight);
    const int below = image.bottom + off;
    const int left = image.left - 2 * off;
    page.texts.push_back(
        {image.left, below, captions.start, PageFont::kRegular, TextAnchor::kTopLeft});
    page.texts.push_back(
        {image.right, below, captions.end, PageFont::kRegular, TextAnchor::kTopRight});
    page.texts.push_back({image.left + image.Width() / 2, below, captions.timeBase,
                          PageFont::kRegular, TextAnchor::kTopCentre});
    page.texts.push_back({left, image.top + image.Height() / 2, captions.gain, PageFont::kRegular,
                          TextAnchor::kMiddleRight});
    // The top label hangs down from the picture's upper edge and the bottom one stands on its
    // lower edge, so both stay within the picture's height.
    page.texts.push_back(
        {left, image.top, captions.top, PageFont::kRegular, TextAnchor::kTopRight});
    page.texts.push_back(
        {left, image.bottom, captions.bottom, PageFont::kRegular, TextAnchor::kBottomRight});
}
