#pragma once
// The arithmetic of every printed page of the program, free of any device: the page kinds and the
// request that names one, the framed pages (a page frame split into a header band, a table band
// and a chart band, with the printed-by line under the frame), the listing metrics of the paged
// reports, and the positioned texts a page painter draws. The painter (platform/print/ui) draws a
// PageContent into a printer or preview; the callers build the content from their own data.
//
// Every position is in device pixels of the printed area (left, top = 0, 0).

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The pages the program prints.
enum class PrintPageKind {
    kJobWave,       // a job record: header, layer table, waveform (landscape)
    kJobGuideWave,  // the same record as a guide wave, with a comment (landscape)
    kCalGuideWave,  // a calibration guide wave: header, layer table, waveform (landscape)
    kCalListing,    // the calibration records listed (portrait)
    kVelocityReport,
};

// What one print or preview produces. The request travels with the job, so a page kind chosen
// for one print can never leak into the next.
struct PrintRequest {
    PrintPageKind kind = PrintPageKind::kJobWave;
    std::string comment;  // UTF-8; printed on the guide-wave pages
};

enum class PageOrientation { kAsChosen, kPortrait, kLandscape };
// The orientation a page kind is printed in; the printer's own is put back afterwards.
PageOrientation OrientationOf(PrintPageKind kind);

struct PageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PageRect&) const = default;
};

// A page frame with its three bands, one above the other.
struct FramePageLayout {
    PageRect frame;
    int margin = 0;  // the gap inside the bands and under the frame
    PageRect header;
    PageRect table;
    PageRect chart;  // the band that holds the waveform picture and its captions
};

// The frame and bands of a framed page (the three guide-wave and wave kinds) on a printed area of
// width x height pixels; an empty layout for the other kinds.
FramePageLayout LayoutFramePage(PrintPageKind kind, int width, int height);

// The waveform picture inside its band: three quarters of the band's width and nine tenths of
// its height, centred.
PageRect WaveImageRect(const PageRect& band);

// Metrics of the listing pages (calibration listing, velocity report): the line height from the
// font's height with its external leading, the top and bottom margin and the lines on a page.
struct ListingMetrics {
    int lineHeight = 1;
    int margin = 0;
    int linesPerPage = 1;
};
ListingMetrics ComputeListingMetrics(int fontLineHeight, int pageHeight);

// "%A, %B %d, %Y  %I:%M:%S %p" in English whatever the user's locale; without the comma after
// the weekday when commaAfterWeekday is false.
std::string FormatPrintedTime(const std::tm& time, bool commaAfterWeekday = true);
// The line under the frame: label, the time, the program's name and version.
std::string PrintedByLine(const std::string& label, const std::tm& time,
                          const std::string& productName, const std::string& productVersion);
// The printed-by line with the program's own name and version, at this moment.
std::string PrintedByLineNow(const std::string& label);
// The local time now.
std::tm LocalTimeNow();

// --- positioned texts --------------------------------------------------------------------------

// Where a text stands relative to its point.
enum class TextAnchor {
    kTopLeft,      // starts at x, its top at y
    kTopRight,     // ends at x
    kTopCentre,    // centred on x
    kMiddleRight,  // ends at x, centred on y
    kBottomRight,  // ends at x, its bottom at y
};

enum class PageFont { kRegular, kBold, kPrintedBy };

struct PageText {
    int x = 0;
    int y = 0;
    std::string text;  // UTF-8
    PageFont font = PageFont::kRegular;
    TextAnchor anchor = TextAnchor::kTopLeft;
    uint32_t rgb = 0;  // 0xRRGGBB
};

struct PageLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    uint32_t rgb = 0;  // 0xRRGGBB
};

// The width of a text in one of the page's fonts, in pixels of the device drawn on.
using TextWidthFn = std::function<int(PageFont font, const std::string& text)>;

// What a painter needs to know of its fonts on the device before the content is laid out.
struct PageMetrics {
    int width = 0;
    int height = 0;
    int lineHeight = 1;     // the regular font's height with its external leading
    int textHeight = 1;     // the regular font's height
    TextWidthFn textWidth;  // empty: the widths are not known and every text keeps its column
};

// Where a value that follows its label on one line starts: at its column, unless the label (a
// top-left text) reaches past that in the font the system gives; then a space after the label.
// The columns were made for the page font's metrics, but another font may be wider.
int ValueAfterLabel(int column, const PageText& label, const TextWidthFn& width);

struct PageContent {
    bool hasFrame = false;
    PageRect frame;
    std::vector<PageLine> lines;
    std::vector<PageText> texts;
    bool hasChart = false;
    PageRect chart;  // where the chart is drawn
};

// The captions around a waveform picture.
struct WaveCaptions {
    std::string start;     // window start, " ns"
    std::string end;       // window end, " ns"
    std::string timeBase;  // " ns/div"
    std::string gain;
    std::string top;  // the amplitude labels
    std::string bottom;
};
// The captions for a window start, time base (ns per division) and division count; gainSuffix
// follows the gain ("dB" on the job pages, " dB" on the calibration page).
WaveCaptions FormatWaveCaptions(int windowStart, int timeBase, int divisions, int gain,
                                const std::string& gainSuffix, const std::string& top,
                                const std::string& bottom);
// The picture rectangle and its captions in a waveform band: the times under the picture, the
// gain and the amplitude labels at its left.
void AddWaveBand(PageContent& page, const PageRect& band, const WaveCaptions& captions,
                 int textHeight);
