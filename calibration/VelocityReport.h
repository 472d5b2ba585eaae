#pragma once
// The layout of the velocity report, the same on the screen and on paper: the column captions and
// positions, the header, each layer's heading, sample blocks and statistics as positioned texts,
// and the division into pages of whole layers. Positions are device pixels of the device the
// report is drawn on; text widths come from the caller, who knows the fonts.
//
// Every layer takes 6 lines of heading, trials + 2 lines per sample that took part and 6 lines
// of statistics, the last two of them blank; the header takes 4 (3.5 drawn, rounded up).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calibration/VelocityComputation.h"
#include "platform/print/PrintPage.h"

namespace velreport {

inline constexpr int kHeadingLines = 6;
inline constexpr int kStatisticsLines = 6;
// Blank lines at the end of a layer, after its last statistic.
inline constexpr int kTrailingBlankLines = 2;
// The gap between columns and the first line's top on the screen.
inline constexpr int kScreenGap = 25;
inline constexpr int kScreenFirstLine = 12;
inline constexpr uint32_t kCaptionRgb = 0x000080;  // navy
// Shown for a statistic of a layer that no sample took part in.
inline constexpr const char* kNoValue = "\u2014";

// String-table ids.
inline constexpr uint32_t kIdComments = 9018;
inline constexpr uint32_t kIdPrinted = 9019;
inline constexpr uint32_t kIdFileJob = 9020;
inline constexpr uint32_t kIdLayerNumber = 9021;
inline constexpr uint32_t kIdThicknessRange = 9022;
inline constexpr uint32_t kIdMedianVelocity = 9023;
inline constexpr uint32_t kIdAverageVelocity = 9024;
inline constexpr uint32_t kIdPercentStdDev = 9025;
inline constexpr uint32_t kIdFirstCaption = 9130;  // 9130 to 9147, three per column
inline constexpr uint32_t kIdMicronsCaption = 9151;
inline constexpr uint32_t kIdAverageSuffix = 9153;

// The lines one layer takes with the given number of samples and trials.
int LinesPerLayer(int samples, int trials);

// The layers [first, end) printed on one page.
struct PageLayers {
    int first = 0;
    int end = 0;
    bool operator==(const PageLayers&) const = default;
};
// The height the header takes above the first layer: three lines and a half (truncated).
int HeaderHeight(int lineHeight);
// Whole layers to a page, in order, each page under its own header. A page takes as many layers
// as its lines per page hold (the header not counted), unless the last of them would then run
// past the page's bottom margin below the header: such a page takes one layer fewer. At least
// one layer goes on every page, even when it does not fit. No layers give one page (the header).
std::vector<PageLayers> PaginateLayers(const std::vector<int>& linesOfLayer,
                                       const ListingMetrics& metrics, int pageHeight);

// Three caption lines for each of the six columns: sample, trial, record, given thickness,
// time, velocity. The thickness column names microns instead of mils when microns is set.
using Captions = std::array<std::array<std::string, 3>, 6>;
Captions LoadCaptions(bool microns);

// The width of a text in one of the report's fonts, in pixels of the device drawn on.
using TextWidthFn = ::TextWidthFn;

struct Columns {
    std::array<int, 6> left{};
    std::array<int, 6> right{};
    int Centre(int column) const { return (left[column] + right[column]) / 2; }
};
// Each column as wide as its widest caption in the bold font, one gap before each.
Columns LayoutColumns(const Captions& captions, int gap, const TextWidthFn& width);

// What one drawing of the report reads, taken from the form at that moment.
struct ReportInput {
    std::string fileName;     // UTF-8
    std::string printedTime;  // UTF-8
    std::string comments;     // UTF-8
    int trials = 0;
    std::vector<CalSample> samples;
    std::vector<CalLayerResult> results;
    // False once the form's job or log has closed: layers then show their headings only.
    bool sourceOpen = true;
    // Asked for trial times a result does not carry (provider layer numbering).
    LayerTimeFn layerTime;
};

// The form's thicknesses are shown in microns when its first sample is in microns.
bool UsesMicrons(const std::vector<CalSample>& samples);

class ReportWriter {
public:
    ReportWriter(const ReportInput& input, int lineHeight, int gap, TextWidthFn width);

    int LayerCount() const { return static_cast<int>(m_input.results.size()); }
    int LinesOfLayer(int layer) const;
    std::vector<int> LinesOfLayers() const;
    const Columns& GetColumns() const { return m_columns; }
    // The report's width from column 0's left edge to column 5's right edge.
    int TableLeft() const { return m_columns.left[0]; }
    int TableRight() const { return m_columns.right[5]; }

    // Each adds its texts and lines starting at line top y and returns the y after it.
    int AddHeader(PageContent& page, int y) const;
    int AddLayer(PageContent& page, int y, int layer) const;

private:
    void Text(PageContent& page, int x, int y, std::string text, PageFont font, TextAnchor anchor,
              uint32_t rgb = 0) const;
    // A bold label at column 0's left and its regular value from column 1, after the label.
    void Labelled(PageContent& page, int y, std::string label, std::string value) const;
    int AddHeading(PageContent& page, int y, int layer) const;
    int AddSamples(PageContent& page, int y, int layer) const;
    int AddStatistics(PageContent& page, int y, int layer) const;
    float TrialTime(const CalLayerResult& result, size_t i, int trial, int layer) const;

    const ReportInput& m_input;
    int m_lineHeight;
    TextWidthFn m_width;
    Captions m_captions;
    Columns m_columns;
};

}  // namespace velreport
