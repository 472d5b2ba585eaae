/*
 * Turns one job record into the texts, lines and wave band of a printed page. ReadJobPageInput
 * reads and formats the record and loads the titles; BuildJobPage then divides the page into
 * header, layer table and chart bands, and the Add functions append their items to one
 * PageContent. The reading step leaves the waveform window fields at their defaults, so a caller
 * that wants the shown window sets them before building. Record texts stay in Windows-1252 until
 * they are placed, when Record decodes them.
 */
#include "jobs/JobPrintPage.h"

#include "core/Cp1252.h"
#include "core/VekStringTable.h"

namespace {

constexpr uint32_t kStrJob = 9000;
constexpr uint32_t kStrOperator = 9001;
constexpr uint32_t kStrRecord = 9002;
constexpr uint32_t kStrLocName = 9004;
constexpr uint32_t kStrDate = 9005;
constexpr uint32_t kStrRevision = 9006;
constexpr uint32_t kStrRobot = 9007;
constexpr uint32_t kStrTime = 9008;
constexpr uint32_t kStrTemperature = 9010;
constexpr uint32_t kStrLpf = 9031;
constexpr uint32_t kStrLocPlacement = 9032;
constexpr uint32_t kStrPrinted = 9019;
// String ids by table column. An id of 0 marks the thickness and confidence columns, whose titles
// ReadJobPageInput takes from the formatted record instead.
constexpr std::array<uint32_t, LogRecordText::kColumns> kColumnTitleIds = {9100, 9148, 9102, 9103,
                                                                           9104, 9106, 0,    0};
// The columns of the layer table that hold record texts (name, code, vendor).
bool IsRecordTextColumn(int column) {
    return column >= 1 && column <= 3;
}

std::string Str(uint32_t id) {
    return VekLoadString(id);
}

// For texts stored in the record as Windows-1252 bytes only. Applied to a text that is already
// UTF-8, it would garble the characters outside ASCII.
std::string Record(const std::string& bytes) {
    return cp1252::DecodeToUtf8(bytes);
}

// Drops the fraction, so positions stay whole units: 1.5 line heights of 15 give 22, not 23.
int Trunc(double v) {
    return static_cast<int>(v);
}

struct Cell {
    int column;
    std::string text;
    PageFont font;
};

// A header row of bold labels, each followed by its regular value.
void AddRow(PageContent& page, int x0, int cw, int y, const TextWidthFn& width,
            std::initializer_list<Cell> cells) {
    // Stays true only from a bold cell to the next one, so a regular value is placed relative to
    // its own label.
    bool afterLabel = false;
    for (const Cell& c : cells) {
        int x = x0 + c.column * cw;
        if (afterLabel && c.font == PageFont::kRegular)
            x = ValueAfterLabel(x, page.texts.back(), width);
        // Must come after the position is worked out: until this push, the last text on the page
        // is still the label that ValueAfterLabel measures.
        page.texts.push_back({x, y, c.text, c.font, TextAnchor::kTopLeft});
        afterLabel = c.font == PageFont::kBold;
    }
}

constexpr PageFont kBold = PageFont::kBold;
constexpr PageFont kRegular = PageFont::kRegular;

void AddWaveHeader(PageContent& page, const PageRect& band, int margin, int lineHeight,
                   const TextWidthFn& width, const JobPageInput& in) {
    const LogRecordText& t = in.text;
    // Six columns, three label and value pairs. A band 1200 wide gives columns of 200, and the
    // margin shifts them all without narrowing them.
    const int cw = band.Width() / 6;
    const int x0 = band.left + margin;
    const int y0 = band.top + margin;
    AddRow(page, x0, cw, y0, width,
           {{0, Str(kStrJob), kBold},
            {1, Record(t.job), kRegular},
            {2, Str(kStrOperator), kBold},
            {3, Record(t.operatorName), kRegular},
            {4, Str(kStrRevision), kBold},
            {5, t.revision, kRegular}});
    AddRow(page, x0, cw, y0 + lineHeight, width,
           {{0, Str(kStrDate), kBold},
            {1, Record(t.date), kRegular},
            {2, Str(kStrTime), kBold},
            {3, Record(t.time), kRegular}});
    // Without a robot record the placement pair is left out, and the record number keeps columns 4
    // and 5 so that it stays under the revision.
    if (in.robotRecord)
        AddRow(page, x0, cw, y0 + 2 * lineHeight, width,
               {{0, Str(kStrLocName), kBold},
                {1, Record(t.panel), kRegular},
                {2, Str(kStrLocPlacement), kBold},
                {3, t.location, kRegular},
                {4, Str(kStrRecord), kBold},
                {5, t.record, kRegular}});
    else
        AddRow(page, x0, cw, y0 + 2 * lineHeight, width,
               {{0, Str(kStrLocName), kBold},
                {1, Record(t.panel), kRegular},
                {4, Str(kStrRecord), kBold},
                {5, t.record, kRegular}});
    // The layout does not depend on this row: the bands come from LayoutFramePage, so an ordinary
    // record just leaves the space empty.
    if (in.robotRecord)
        AddRow(page, x0, cw, y0 + 3 * lineHeight, width,
               {{0, Str(kStrRobot), kBold},
                {1, t.robot, kRegular},
                {2, Str(kStrLpf), kBold},
                {3, t.lpf, kRegular},
                {4, Str(kStrTemperature), kBold},
                {5, t.temperature, kRegular}});
}

void AddGuideHeader(PageContent& page, const PageRect& band, int margin, int lineHeight,
                    const TextWidthFn& width, const JobPageInput& in, const std::string& comment) {
    const LogRecordText& t = in.text;
    // Nine columns for four pairs on one row; column 2 stays free, which gives the job text twice
    // the room.
    const int cw = band.Width() / 9;
    const int x0 = band.left + margin;
    const int y0 = band.top + margin;
    AddRow(page, x0, cw, y0, width,
           {{0, Str(kStrJob), kBold},
            {1, Record(t.job), kRegular},
            {3, Str(kStrOperator), kBold},
            {4, Record(t.operatorName), kRegular},
            {5, Str(kStrRecord), kBold},
            {6, t.record, kRegular},
            {7, Str(kStrRevision), kBold},
            {8, t.revision, kRegular}});
    // The comment is printed as passed in, without the Windows-1252 decoding that the record's
    // texts get.
    AddRow(page, x0, cw, y0 + Trunc(1.5 * lineHeight), width,
           {{0, "Comment:", kBold}, {1, comment, kRegular}});
}

void AddLayerTable(PageContent& page, const PageRect& band, int margin, int lineHeight,
                   const JobPageInput& in, bool guide) {
    // The guide page prints only the first four columns, so it divides the band by 5 and gets
    // wider ones.
    const int cw = band.Width() / (guide ? 5 : 7);
    std::array<int, LogRecordText::kColumns> x{};
    x[0] = band.left + margin;
    // Each start builds on the one before, so changing one width moves every column to its right.
    // With a column unit of 100 the offsets are 0, 50, 150, 250, 350, 420, 490 and 610.
    x[1] = x[0] + Trunc(0.5 * cw);
    x[2] = x[1] + cw;
    x[3] = x[2] + cw;
    x[4] = x[3] + cw;
    x[5] = x[4] + Trunc(0.7 * cw);
    x[6] = x[5] + Trunc(0.7 * cw);
    x[7] = x[6] + Trunc(1.2 * cw);
    const int columns = guide ? 4 : LogRecordText::kColumns;
    int y = band.top + margin;
    for (int c = 0; c < columns; ++c)
        page.texts.push_back({x[static_cast<size_t>(c)], y, in.columnTitles[static_cast<size_t>(c)],
                              kBold, TextAnchor::kTopLeft});
    // The extra half line sets the titles apart: with a line height of 20 the first row starts 30
    // below them.
    y += lineHeight / 2;
    // The layer rows and the summary rows after them, as far as the table has rows.
    const int rows = std::min(in.layerCount + 2, static_cast<int>(in.text.rows.size()));
    // Four layers give at most six rows. The bound by the table's own size keeps the index valid
    // when fewer rows were formatted.
    for (int r = 0; r < rows; ++r) {
        y += lineHeight;
        const auto& cells = in.text.rows[static_cast<size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            // Only the name, code and vendor cells are decoded; the other cells go to the page as
            // formatted.
            const std::string& cell = cells[static_cast<size_t>(c)];
            page.texts.push_back({x[static_cast<size_t>(c)], y,
                                  IsRecordTextColumn(c) ? Record(cell) : cell, kRegular,
                                  TextAnchor::kTopLeft});
        }
    }
}

}  // namespace

JobPageInput ReadJobPageInput(CLogCtrlDataProvider& provider, int record, int family,
                              const LogRecordSettings& settings, int visibleRows) {
    JobPageInput in;
    const LogRecordInput data = ReadLogRecord(provider, record, family, settings);
    in.text = FormatLogRecord(data, visibleRows);
    in.robotRecord = IsRobotRevision(data.revision);
    // Counts the layers read, not the rows formatted, so AddLayerTable can stop after the summary
    // rows and skip any filler rows behind them.
    in.layerCount = static_cast<int>(data.layers.size());
    for (size_t c = 0; c < kColumnTitleIds.size(); ++c)
        if (kColumnTitleIds[c] != 0)
            in.columnTitles[c] = Str(kColumnTitleIds[c]);
    // Needs FormatLogRecord to have run, since these two titles are part of its result.
    in.columnTitles[6] = in.text.thicknessTitle;
    in.columnTitles[7] = in.text.confidenceTitle;
    in.printedBy = PrintedByLineNow(Str(kStrPrinted));
    return in;
}

PageContent BuildJobPage(const PrintRequest& request, const JobPageInput& in,
                         const PageMetrics& m) {
    // Any kind other than the guide wave is treated as the wave page, here and in the layout call,
    // so header, table and bands agree.
    const bool guide = request.kind == PrintPageKind::kJobGuideWave;
    const FramePageLayout l = LayoutFramePage(
        guide ? PrintPageKind::kJobGuideWave : PrintPageKind::kJobWave, m.width, m.height);
    PageContent page;
    page.hasFrame = true;
    page.frame = l.frame;
    // Two rules across the frame, at the top of the table and of the chart, separate the three
    // bands.
    page.lines.push_back({l.frame.left, l.table.top, l.frame.right, l.table.top});
    page.lines.push_back({l.frame.left, l.chart.top, l.frame.right, l.chart.top});
    if (guide)
        AddGuideHeader(page, l.header, l.margin, m.lineHeight, m.textWidth, in, request.comment);
    else
        AddWaveHeader(page, l.header, l.margin, m.lineHeight, m.textWidth, in);
    // Lies one margin below the frame, outside all three bands.
    page.texts.push_back({l.frame.left, l.frame.bottom + l.margin, in.printedBy,
                          PageFont::kPrintedBy, TextAnchor::kTopLeft});
    AddLayerTable(page, l.table, l.margin, m.lineHeight, in, guide);
    AddWaveBand(page, l.chart,
                FormatWaveCaptions(in.windowStart, in.timeBase, in.divisions, in.gain, "dB",
                                   in.topLabel, in.bottomLabel),
                m.textHeight);
    return page;
}
