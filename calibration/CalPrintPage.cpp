/*
 * Turns calibration records into page content, that is, lists of positioned texts and lines, for
 * two kinds of page. For the listing, LayoutListing measures the columns and has PaginateListing
 * split the records into pages; BuildListingPage then replays one page of that table through a
 * ListingWriter, which carries the current y downwards. BuildGuidePage stands apart and fills a
 * framed page from ready-made strings. Pagination only counts lines, so the line constants must
 * agree with the steps AddListingHeader and AddRecord really take.
 */
#include "calibration/CalPrintPage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/Cp1252.h"
#include "core/VekStringTable.h"

namespace calprint {

namespace {

constexpr uint32_t kStrComments = 9018;
constexpr uint32_t kStrPrinted = 9019;
constexpr uint32_t kStrCalFile = 9027;
constexpr uint32_t kStrRecord = 9028;
constexpr uint32_t kStrFileRev = 9029;
constexpr uint32_t kStrGuideWave = 9030;
constexpr uint32_t kStrRecordId = 9013;
constexpr uint32_t kStrGroup = 9014;
constexpr uint32_t kStrRecordType = 9015;
constexpr uint32_t kStrSerial = 9016;
constexpr uint32_t kStrRecordOf = 9170;
// In column order, since ListingHeadings pairs each id with the column of the same index.
constexpr std::array<uint32_t, kListingColumns> kHeadingIds = {9100, 9148, 9102, 9103, 9104};

// The header lines of a record, the blank line after the group, the headings with the blank line
// under them, and the three lines after the last layer.
constexpr int kRecordExtraLines = 10;
// Lines a page keeps free of records (the listing header counts three), the lines the header
// takes above the first record (three texts and two blank lines), and the blank lines that end a
// record.
constexpr int kReservedLines = 3;
// Equals the steps of 1, 1 and 3 lines in AddListingHeader; change both together.
constexpr int kHeaderLines = 5;
// AddRecord's closing step of three lines leaves the last layer row and then these two blank ones.
constexpr int kRecordTrailingBlankLines = 2;

constexpr PageFont kBold = PageFont::kBold;
constexpr PageFont kRegular = PageFont::kRegular;

std::string Str(uint32_t id) {
    return VekLoadString(id);
}

// A record text (Windows-1252 bytes) as UTF-8.
std::string Text(const char* bytes) {
    // A null pointer from the data interface becomes an empty text.
    return bytes ? cp1252::DecodeToUtf8(bytes) : std::string();
}

std::string Printf(const char* format, double value) {
    char buffer[64];
    // The format must take exactly one double; a longer result is cut to the buffer.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Writes the listing's lines down a page: every line goes at the current y.
class ListingWriter {
public:
    // Page and layout are held by reference, so both must outlive the writer. Writing starts at
    // the top margin.
    ListingWriter(PageContent& page, const ListingLayout& layout)
        : m_page(page), m_layout(layout), m_y(layout.metrics.margin) {}

    void Left(int column, const std::string& text, PageFont font, uint32_t rgb = 0) {
        m_page.texts.push_back({X(m_layout.columns[static_cast<size_t>(column)].left), m_y, text,
                                font, TextAnchor::kTopLeft, rgb});
    }
    // A bold label in one column and its value in the next.
    void Labelled(int column, const std::string& label, const std::string& value) {
        // The label has to be the newest text on the page, because its position and width are read
        // back through texts.back() to place the value. The column must not be the last one, as
        // the value goes in column + 1.
        Left(column, label, kBold);
        const int valueColumn = X(m_layout.columns[static_cast<size_t>(column) + 1].left);
        m_page.texts.push_back(
            {ValueAfterLabel(valueColumn, m_page.texts.back(), m_layout.textWidth), m_y, value,
             kRegular, TextAnchor::kTopLeft});
    }
    void Centred(int column, const std::string& text, PageFont font, uint32_t rgb = 0) {
        m_page.texts.push_back({X(m_layout.columns[static_cast<size_t>(column)].Middle()), m_y,
                                text, font, TextAnchor::kTopCentre, rgb});
    }
    void Rule(int y) {
        m_page.lines.push_back({X(m_layout.columns[0].left), y,
                                X(m_layout.columns[kListingColumns - 1].right), y, kNavy});
    }
    void Down(int lines) { m_y += lines * m_layout.metrics.lineHeight; }
    int Y() const { return m_y; }
    // Column positions do not include the left offset; it is added here, once for every x.
    int X(int x) const { return m_layout.leftOffset + x; }

private:
    PageContent& m_page;
    const ListingLayout& m_layout;
    int m_y;
};

void AddListingHeader(ListingWriter& w, const ListingInput& in) {
    w.Labelled(0, Str(kStrCalFile), in.title);
    w.Down(1);
    w.Labelled(0, Str(kStrPrinted), in.printedTime);
    w.Down(1);
    w.Labelled(0, Str(kStrComments), in.comment);
    w.Down(3);
}

// Writes one record from the current y and leaves y where the next one starts. The steps add up to
// 7 lines before the layers, one per layer and 3 after, which is RecordLines; any change here
// needs the same change in kRecordExtraLines.
void AddRecord(ListingWriter& w, DataInterface& data, int record, int lineHeight) {
    const int layers = std::max<int>(0, data.GetLayerCount(record));
    // The third layer is read only when it exists; RecordHeading uses its name if the record has
    // no id.
    const std::string third = layers > 2 ? Text(data.GetLayerName(record, 2)) : std::string();
    w.Labelled(0, Str(kStrRecord),
               RecordHeading(record, data.GetRecordCount(), Text(data.GetRecordId(record)), layers,
                             third));
    w.Down(1);
    w.Labelled(0, Str(kStrFileRev), Printf("%3.2f", static_cast<double>(data.GetFileRev())));
    w.Labelled(3, Str(kStrRecordType), std::to_string(data.GetRecordType(record)));
    w.Down(1);
    w.Labelled(0, Str(kStrRecordId), Text(data.GetRecordId(record)));
    w.Labelled(3, Str(kStrSerial), Text(data.GetSerialNumber(record)));
    w.Down(1);
    w.Labelled(0, Str(kStrGroup), Text(data.GetGroup(record)));
    w.Down(2);
    const auto headings = ListingHeadings();
    w.Centred(0, headings[0], kBold, kNavy);
    for (int c = 1; c < kListingColumns; ++c)
        w.Left(c, headings[static_cast<size_t>(c)], kBold, kNavy);
    w.Down(2);
    // The headings stand two lines above the current y, so the rule falls one and a half lines
    // below their top, and the first layer row another one and a half lines below the rule.
    const int rule = w.Y() - lineHeight / 2;
    w.Rule(rule);
    // A second line one unit lower makes the rule thicker.
    w.Rule(rule + 1);
    for (int l = 0; l < layers; ++l) {
        // Stepping before each row leaves y on the last layer row, which the closing step of three
        // lines counts on.
        w.Down(1);
        // The outer layers (the coating's top and the substrate) carry no number.
        if (l > 0 && l < layers - 1)
            w.Centred(0, std::to_string(l), kRegular);
        w.Left(1, Text(data.GetLayerName(record, l)), kRegular);
        w.Left(2, Text(data.GetLayerCode(record, l)), kRegular);
        w.Left(3, Text(data.GetLayerVendor(record, l)), kRegular);
        const float velocity = data.GetLayerVelocity(record, l);
        // A velocity of zero leaves the cell blank; others are rounded and padded to six digits,
        // so 230 prints as 000230.
        if (velocity != 0.0f)
            w.Left(4, Printf("%06.0f", static_cast<double>(velocity)), kRegular);
    }
    w.Down(3);
}

}  // namespace

Layout LayoutFor(int selectedRecord, int selectedGuideWave, int recordCount) {
    // The record is checked first, so a guide wave selected without a valid record still gives the
    // whole listing.
    if (selectedRecord < 0 || selectedRecord >= recordCount)
        return Layout::kAllRecords;
    return selectedGuideWave >= 0 ? Layout::kGuideWave : Layout::kOneRecord;
}

int RecordLines(int layerCount) {
    // A record of 5 layers takes 15 lines; a negative count is taken as no layers.
    return std::max(0, layerCount) + kRecordExtraLines;
}

// Fills each page greedily and in order. With 60 lines per page, a small margin and three records
// of 10 layers, each needs 20 lines of the 57 free: two fit and leave 17, the third opens page 2,
// and the table is {-1, 1, 2}.
std::vector<int> PaginateListing(const std::vector<int>& layerCounts,
                                 const ListingMetrics& metrics) {
    // The sums are done in 64 bits, and a line height below 1 is raised to 1.
    const int64_t lineHeight = std::max(1, metrics.lineHeight);
    // The records' drawn lines end above the page-number line, which stands at lines per page.
    const int64_t numberTop = int64_t{metrics.linesPerPage} * lineHeight;
    const int64_t firstRecordTop = int64_t{metrics.margin} + kHeaderLines * lineHeight;
    // Starts with one open page whose last record is -1, which is also the result for an empty
    // file.
    std::vector<int> table{-1, -1};
    int64_t free = int64_t{metrics.linesPerPage} - kReservedLines;
    int64_t used = 0;
    // True only until the first record is placed: a later page is opened together with the record
    // that goes on it, so it is never empty.
    bool pageEmpty = true;
    for (size_t i = 0; i < layerCounts.size(); ++i) {
        const int need = RecordLines(layerCounts[i]);
        const int64_t inkBottom =
            firstRecordTop + (used + need - kRecordTrailingBlankLines) * lineHeight;
        // A record that does not fit goes to the next page, unless this page is still empty:
        // then it stays (it is taller than any page) and the next record starts a new page.
        // Fitting by the line count is not enough when the margin is more than the header's
        // share: the last rows would run onto the page number.
        if ((free < need || inkBottom > numberTop) && !pageEmpty) {
            table.push_back(-1);
            free = int64_t{metrics.linesPerPage} - need - kReservedLines;
            used = need;
        } else {
            // For an oversized first record this goes below zero, which forces the next record
            // onto a new page.
            free -= need;
            used += need;
        }
        // The open page's entry moves on with each record placed, so it ends as that page's last
        // index.
        table.back() = static_cast<int>(i);
        pageEmpty = false;
    }
    return table;
}

std::string RecordHeading(int index, int count, const std::string& id, int layerCount,
                          const std::string& thirdLayerName) {
    const std::string shown = id.empty() && layerCount > 2 ? thirdLayerName + "*" : id;
    // Records are indexed from 0 but shown from 1.
    return VekFormatString(kStrRecordOf, index + 1, count, shown);
}

std::array<std::string, kListingColumns> ListingHeadings() {
    std::array<std::string, kListingColumns> headings;
    for (size_t c = 0; c < headings.size(); ++c)
        headings[c] = Str(kHeadingIds[c]);
    return headings;
}

std::array<std::string, kListingColumns> ListingSamples() {
    return {"WWWWW", "WWWWWWWWWWW", "WWWWWWWWWWW", "WWWWWWW", "000000"};
}

ListingColumns LayoutListingColumns(int gap, const std::array<int, kListingColumns>& widths) {
    ListingColumns columns;
    int x = gap;
    // Each column starts one gap after the previous one ends: with a gap of 10 and widths 50 and
    // 80, the first spans 10 to 60 and the second 70 to 150. Negative widths count as zero.
    for (size_t c = 0; c < columns.size(); ++c) {
        columns[c].left = x;
        columns[c].right = x + std::max(0, widths[c]);
        x = columns[c].right + gap;
    }
    return columns;
}

ListingLayout LayoutListing(const PageMetrics& page, const std::vector<int>& layerCounts,
                            int onlyRecord) {
    ListingLayout layout;
    layout.metrics = ComputeListingMetrics(page.lineHeight, page.height);
    layout.pageWidth = page.width;
    // A tenth of the page width, so 100 on a page 1000 wide.
    layout.leftOffset = static_cast<int>(page.width * 0.1);
    layout.textWidth = page.textWidth;
    const auto headings = ListingHeadings();
    const auto samples = ListingSamples();
    std::array<int, kListingColumns> widths{};
    // Without a measuring function all widths stay zero and the columns stand only a gap apart.
    if (page.textWidth)
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] =
                std::max(page.textWidth(kBold, headings[c]), page.textWidth(kBold, samples[c]));
    layout.columns = LayoutListingColumns(static_cast<int>(page.width * 0.02), widths);
    layout.onlyRecord = onlyRecord;
    // A single record needs no table; PageCount and BuildListingPage test onlyRecord before they
    // look at it.
    if (onlyRecord < 0)
        layout.pageTable = PaginateListing(layerCounts, layout.metrics);
    return layout;
}

int ListingLayout::PageCount() const {
    if (onlyRecord >= 0)
        return 1;
    // Entry 0 is a sentinel and not a page. The minimum of 1 also covers a table that was never
    // filled.
    return std::max(1, static_cast<int>(pageTable.size()) - 1);
}

PageContent BuildListingPage(DataInterface& data, const ListingInput& in,
                             const ListingLayout& layout, int page) {
    PageContent content;
    ListingWriter w(content, layout);
    AddListingHeader(w, in);
    const int records = data.GetRecordCount();
    const int lineHeight = layout.metrics.lineHeight;
    if (layout.onlyRecord >= 0) {
        // An index past the records leaves a page with only the listing header.
        if (layout.onlyRecord < records)
            AddRecord(w, data, layout.onlyRecord, lineHeight);
        return content;
    }
    if (page >= 1 && page < static_cast<int>(layout.pageTable.size())) {
        // Capped at the records present now, in case there are fewer than when the layout was
        // made.
        const int last = std::min(layout.pageTable[static_cast<size_t>(page)], records - 1);
        // Starts after the previous page's last record; with the table {-1, 1, 2} page 1 draws
        // records 0 and 1, page 2 record 2. The -1 in entry 0 makes page 1 start at 0 without a
        // special case.
        for (int r = layout.pageTable[static_cast<size_t>(page - 1)] + 1; r <= last; ++r)
            AddRecord(w, data, r, lineHeight);
    }
    char number[48];
    std::snprintf(number, sizeof number, "%d of %d", page, layout.PageCount());
    // Centred between the left offset and the page's right edge, at 550 for offset 100 and width
    // 1000. The y is the limit that PaginateListing keeps the records' rows above.
    content.texts.push_back({layout.leftOffset + (layout.pageWidth - layout.leftOffset) / 2,
                             layout.metrics.linesPerPage * lineHeight, number, kRegular,
                             TextAnchor::kTopCentre});
    return content;
}

PageContent BuildGuidePage(const GuidePageInput& in, const PageMetrics& m) {
    const FramePageLayout l = LayoutFramePage(PrintPageKind::kCalGuideWave, m.width, m.height);
    const int g = l.margin;
    PageContent page;
    page.hasFrame = true;
    page.frame = l.frame;
    // These two lines divide the frame into the header, table and chart bands.
    page.lines.push_back({l.frame.left, l.table.top, l.frame.right, l.table.top});
    page.lines.push_back({l.frame.left, l.chart.top, l.frame.right, l.chart.top});

    // Header: eight columns, two lines apart.
    {
        const int s = 2 * m.lineHeight;
        const int c = l.header.Width() / 8;
        const int x0 = l.header.left + g;
        const int y0 = l.header.top + g;
        // Each bold label in column k, its value in the next; the labels are drawn first.
        struct Field {
            int k;
            int row;
            std::string label;
            std::string value;
        };
        const Field fields[] = {
            {0, 0, Str(kStrCalFile), in.title},
            {0, 1, Str(kStrPrinted), in.printedTime},
            {0, 2, Str(kStrComments), in.comment},
            {2, 0, Str(kStrRecordId), in.recordId},
            {4, 0, Str(kStrGroup), in.group},
            {6, 0, Str(kStrGuideWave), std::to_string(in.guideNumber)},
        };
        // The labels go in as one block from this index, so the label of field i is at firstLabel
        // + i while the values are appended behind them.
        const size_t firstLabel = page.texts.size();
        for (const Field& f : fields)
            page.texts.push_back({x0 + f.k * c, y0 + f.row * s, f.label, kBold});
        for (size_t i = 0; i < std::size(fields); ++i) {
            const Field& f = fields[i];
            // A copy, as appending to the vector can move its storage.
            const PageText label = page.texts[firstLabel + i];
            page.texts.push_back({ValueAfterLabel(x0 + (f.k + 1) * c, label, m.textWidth),
                                  y0 + f.row * s, f.value, kRegular});
        }
    }
    page.texts.push_back({l.frame.left, l.frame.bottom + g, in.printedBy, PageFont::kPrintedBy,
                          TextAnchor::kTopLeft});

    // The layer table: the list's first four columns, its layer rows and the empty row after
    // them, as far as the list has rows.
    {
        const int h = m.lineHeight;
        // The first column gets half of a seventh of the width, the next two a whole one: at width
        // 700 the columns start 0, 50, 150 and 250 from the first.
        const int c = l.table.Width() / 7;
        std::array<int, kTableColumns> x{};
        x[0] = l.table.left + g;
        x[1] = x[0] + c / 2;
        x[2] = x[1] + c;
        x[3] = x[2] + c;
        const int y0 = l.table.top + g;
        for (size_t k = 0; k < x.size(); ++k)
            page.texts.push_back({x[k], y0, in.columnTitles[k], kBold, TextAnchor::kTopLeft});
        // The cap keeps r inside the list: 3 layers print 5 rows, but only 4 if the list has 4.
        const int rows = std::min(std::max(0, in.layerCount) + 2, static_cast<int>(in.rows.size()));
        // The extra half line sets the first row one and a half lines below the titles.
        int y = y0 + h / 2;
        for (int r = 0; r < rows; ++r) {
            y += h;
            for (size_t k = 0; k < x.size(); ++k)
                page.texts.push_back(
                    {x[k], y, in.rows[static_cast<size_t>(r)][k], kRegular, TextAnchor::kTopLeft});
        }
    }

    AddWaveBand(page, l.chart, in.captions, m.textHeight);
    return page;
}

}  // namespace calprint
