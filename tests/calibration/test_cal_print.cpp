// The calibration file's printed pages: the listing's pagination and its texts, the guide-wave
// page's layer table, and the data view's Print and Print Preview commands with their comment,
// printed offscreen into PDF files and read back with poppler (page counts, orientation, texts,
// the guide wave drawn in the chart).
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "CalUiTestSupport.h"
#include "calibration/CCaXDoc.h"
#include "calibration/CalPrintPage.h"
#include "calibration/ui/CCaXDataView.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

namespace {

constexpr int kFilePrint = CCaXDataView::kFilePrint;
constexpr int kFilePrintPreview = CCaXDataView::kFilePrintPreview;

// --- pagination and the page texts
// ----------------------------------------------------------------

// Pages of 10-pixel lines; the listing header takes five lines from the top margin, the page
// number stands at lines per page, a record takes its layers + 10 lines, the last two blank.
ListingMetrics Lines(int linesPerPage, int margin = 15) {
    ListingMetrics m;
    m.lineHeight = 10;
    m.margin = margin;
    m.linesPerPage = linesPerPage;
    return m;
}

TEST(CalListingPagination, RecordsGoToPagesByTheirLines) {
    struct Case {
        const char* name;
        std::vector<int> layers;
        ListingMetrics metrics;
        std::vector<int> table;  // entry p: last record on page p
    };
    const Case cases[] = {
        // 57 lines under the header, 15 per record: three to a page, the fourth starts page 2.
        {"three of five layers per page", {5, 5, 5, 5}, Lines(60), {-1, 2, 3}},
        {"seven records", {5, 5, 5, 5, 5, 5, 5}, Lines(60), {-1, 2, 5, 6}},
        // Four records of four layers fill 56 of the 57 lines; with a margin of half a line
        // their last row ends 59.5 lines down, above the page number at 60.
        {"four of four layers fit under a small margin", {4, 4, 4, 4, 4}, Lines(60, 5), {-1, 3, 4}},
        // With a margin of one and a half lines it would end at 60.5, on the page number.
        {"four of four layers would reach the page number", {4, 4, 4, 4, 4}, Lines(60), {-1, 2, 4}},
        {"a page filled exactly", {1, 1, 1, 1, 1, 1}, Lines(60), {-1, 4, 5}},
        // 3 x 19 = 57 lines: they fit by the count, and without a margin their last row ends
        // just above the page number; with the usual margin it would run onto it.
        {"three records of 19 lines without a margin", {9, 9, 9, 9}, Lines(60, 0), {-1, 2, 3}},
        {"three records of 19 lines do not fit", {9, 9, 9, 9}, Lines(60), {-1, 1, 3}},
        // Taller than any page: alone on its page, and no page is left without a record.
        {"first record taller than a page", {55, 5, 5}, Lines(60), {-1, 0, 2}},
        {"middle record taller than a page", {5, 55, 5}, Lines(60), {-1, 0, 1, 2}},
        {"two tall records", {55, 55}, Lines(60), {-1, 0, 1}},
        {"no records", {}, Lines(60), {-1, -1}},
        {"one-line pages", {0, 0}, Lines(1), {-1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calprint::PaginateListing(c.layers, c.metrics), c.table) << c.name;
}

TEST(CalListingPagination, NoPageRunsPastItsLinesOrOntoItsNumber) {
    // Header (five lines from the margin) and records together end above the page number,
    // whatever the mix and the margin, unless a record is taller than a page on its own.
    const std::vector<int> mixes[] = {{9, 9, 9, 9, 9}, {3, 3, 5, 6, 3, 8, 1, 0, 12}, {2, 7, 13, 4}};
    for (const int margin : {0, 5, 15, 25}) {
        const ListingMetrics metrics = Lines(60, margin);
        for (const std::vector<int>& layers : mixes) {
            const std::vector<int> table = calprint::PaginateListing(layers, metrics);
            for (size_t p = 1; p < table.size(); ++p) {
                int used = 0;
                for (int r = table[p - 1] + 1; r <= table[p]; ++r)
                    used += layers[static_cast<size_t>(r)] + 10;
                EXPECT_LE(used, 57) << "page " << p;
                EXPECT_LE(margin + (5 + used - 2) * 10, 600) << "page " << p;
            }
        }
    }
}

TEST(CalListingPagination, AListingOfFourHundredRecordsRunsPastNinetyNinePages) {
    const std::vector<int> table = calprint::PaginateListing(std::vector<int>(400, 5), Lines(60));
    ASSERT_EQ(table.size(), 135u);  // 134 pages: 133 of three records and one of one
    for (size_t p = 1; p < table.size(); ++p)
        EXPECT_GT(table[p], table[p - 1]) << "page " << p << " is empty";
    EXPECT_EQ(table.back(), 399);
}

TEST(CalListingText, RecordHeadingsAndColumns) {
    struct Case {
        int index;
        const char* id;
        int layers;
        const char* third;
        const char* heading;
    };
    const Case cases[] = {
        {0, "", 4, "Clear", "1 of 4, Clear*"},
        {0, "R1", 4, "Clear", "1 of 4, R1"},
        {3, "", 2, "", "4 of 4, "},
        {1, "", 3, "", "2 of 4, *"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calprint::RecordHeading(c.index, 4, c.id, c.layers, c.third), c.heading);

    const calprint::ListingColumns columns =
        calprint::LayoutListingColumns(10, {50, 120, 120, 70, 60});
    const int lefts[] = {10, 70, 200, 330, 410};
    for (size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(columns[c].left, lefts[c]) << c;
    EXPECT_EQ(columns[4].right, 470);
}

TEST(CalListingText, TheSelectionChoosesTheLayout) {
    using calprint::Layout;
    EXPECT_EQ(calprint::LayoutFor(-1, -1, 3), Layout::kAllRecords);
    EXPECT_EQ(calprint::LayoutFor(1, -1, 3), Layout::kOneRecord);
    EXPECT_EQ(calprint::LayoutFor(1, 0, 3), Layout::kGuideWave);
    // A selection past the file's records lists them all.
    EXPECT_EQ(calprint::LayoutFor(3, 0, 3), Layout::kAllRecords);
}

TEST(CalGuidePage, TheLayerTableStopsAtTheListsRows) {
    calprint::GuidePageInput input;
    input.columnTitles = {"Layer", "Name", "Code", "Vendor"};
    for (int r = 0; r < 7; ++r)
        input.rows.push_back({std::to_string(r), "N" + std::to_string(r), "", ""});
    const PageMetrics metrics{10000, 7500, 100, 90, {}};
    const FramePageLayout l = LayoutFramePage(PrintPageKind::kCalGuideWave, 10000, 7500);
    // Rows of the table band below its headings: the layers and the empty row after them, never
    // more than the list has.
    auto bodyRows = [&](int layers) {
        input.layerCount = layers;
        const PageContent page = calprint::BuildGuidePage(input, metrics);
        std::set<int> rows;
        for (const PageText& t : page.texts)
            if (t.y > l.table.top + l.margin && t.y < l.table.bottom)
                rows.insert(t.y);
        return rows.size();
    };
    EXPECT_EQ(bodyRows(3), 5u);
    EXPECT_EQ(bodyRows(5), 7u);
    EXPECT_EQ(bodyRows(9), 7u);
    EXPECT_EQ(bodyRows(0), 2u);
}

// --- printing from the data view
// ------------------------------------------------------------------

int PdfPages(const QString& pdf) {
    const std::string info = pdftools::RunTool("pdfinfo", {pdf});
    std::smatch m;
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// Width and height of the first page in points.
std::pair<double, double> PdfPageSize(const QString& pdf) {
    const std::string info = pdftools::RunTool("pdfinfo", {pdf});
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")))
        return {0, 0};
    return {std::stod(m[1]), std::stod(m[2])};
}

std::string PdfText(const QString& pdf, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return pdftools::RunTool("pdftotext", args << pdf << "-");
}

// The line of the text that holds `what`, trimmed at its start.
std::string LineWith(const std::string& text, const std::string& what) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            return line.substr(std::min(line.size(), line.find_first_not_of(' ')));
    return {};
}

// Answers the comment prompts the commands show, in turn: a text to accept, or nullopt to
// cancel. A prompt with no answer left is cancelled and counted as unexpected.
class PromptAnswers : public QObject {
public:
    PromptAnswers() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* prompt = qobject_cast<CStringItemDlg*>(QApplication::activeModalWidget());
            if (!prompt || prompt->isHidden())
                return;
            ++shown;
            EXPECT_EQ(prompt->windowTitle(), "Comment");
            if (m_answers.empty()) {
                ++unexpected;
                prompt->reject();
                return;
            }
            const std::optional<QString> answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            if (!answer) {
                prompt->reject();
                return;
            }
            prompt->Edit()->setText(*answer);
            prompt->accept();
        });
        m_timer.start();
    }
    void Queue(std::optional<QString> answer) { m_answers.push_back(std::move(answer)); }

    int shown = 0;
    int unexpected = 0;

private:
    QTimer m_timer;
    std::vector<std::optional<QString>> m_answers;
};

const char* const kLayerNames[] = {"Clear", "Color", "Primer", "Ecoat", "Steel"};
const float kVelocities[] = {5000.0f, 0.0f, 2300.0f, 4100.0f, 5900.0f};

class CalPrintTest : public CalWidgetTest {
protected:
    void SetUp() override {
        CalWidgetTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        PagePrinter::SetInterceptor([this](const PrintJob& job, bool preview) {
            m_jobs.push_back(job);
            m_previews.push_back(preview);
            m_printingSeen.push_back(view && view->IsPrinting());
            if (m_onIntercept)
                m_onIntercept(preview);
            return true;
        });
    }
    void TearDown() override {
        PagePrinter::SetInterceptor({});
        view.reset();
        CalWidgetTest::TearDown();
    }

    // Records of the given layer counts; record r is "R<r+1>" with the layers of kLayerNames
    // (more than five repeat the middle name) and their velocities.
    void BuildRecords(const std::vector<int>& layerCounts) {
        doc.OnNewDocument();
        doc.GetFile()->SetRecordCount(static_cast<int16_t>(layerCounts.size()));
        for (size_t r = 0; r < layerCounts.size(); ++r) {
            const int rec = static_cast<int>(r);
            const int n = layerCounts[r];
            doc.SetRecordId(rec, ("R" + std::to_string(r + 1)).c_str());
            doc.SetGroup(rec, "G1");
            doc.SetSerialNumber(rec, "SN-77");
            doc.SetLayerCount(rec, static_cast<int16_t>(n));
            for (int l = 0; l < n; ++l) {
                const int k = n <= 5 ? l : (l == 0 ? 0 : l == n - 1 ? 4 : 2);
                doc.SetLayerName(rec, l, kLayerNames[k]);
                doc.SetLayerCode(rec, l, ("C" + std::to_string(k)).c_str());
                doc.SetLayerVendor(rec, l, "Acme");
                doc.SetLayerVelocity(rec, l, kVelocities[k]);
            }
        }
        doc.SetModifiedFlag(false);
        MakeView();
    }
    void BuildSample() {
        samplegen::Options options;
        options.layerCounts = {3, 4, 5};
        RefPtr<VekCa2> cal = samplegen::MakeCalibration(options);
        const std::string path = m_dir.filePath("sample.ca2").toStdString();
        std::string problem;
        ASSERT_TRUE(samplegen::SaveFile(*cal, path, &problem)) << problem;
        ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(path)));
        doc.SetTitle(QStringLiteral("sample.ca2"));
        MakeView();
    }
    void MakeView() {
        view = std::make_unique<CCaXDataView>(doc);
        ASSERT_TRUE(view->Create());
        view->OnInitialUpdate();
        view->resize(std::max(view->WantedWidth(), 700), std::max(view->WantedHeight(), 500));
        view->show();
    }
    void Select(int record, int guide) {
        doc.SetTreeSelection(record, guide);
        view->OnUpdate(std::max(record, 0), std::max(guide, 0));
    }
    bool Enabled(int command) {
        bool enabled = false;
        EXPECT_TRUE(view->OnUpdateCommand(command, enabled));
        return enabled;
    }
    // Print with a comment: the job handed to the printer.
    PrintJob PrintWithComment(const QString& comment) {
        m_prompts.Queue(comment);
        EXPECT_TRUE(Enabled(kFilePrint));
        EXPECT_TRUE(view->OnCommand(kFilePrint));
        EXPECT_FALSE(m_jobs.empty());
        return m_jobs.empty() ? PrintJob{} : m_jobs.back();
    }

    // A portrait page on which the listing's arithmetic gives `lines` lines.
    static bool SetPageOfLines(QPrinter& printer, int lines) {
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        for (int height = 200; height < 3000; ++height) {
            printer.setPageSize(
                QPageSize(QSizeF(612, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
            printer.setPageOrientation(QPageLayout::Portrait);
            const PrintFonts fonts = MakePrintFonts(printer, 90);
            const PageMetrics m = MeasurePage(printer, fonts);
            if (ComputeListingMetrics(m.lineHeight, m.height).linesPerPage == lines)
                return true;
        }
        return false;
    }
    // The job into a PDF; a listing on 60-line pages, a guide-wave page on Letter.
    QString ToPdf(const PrintJob& job, const QString& name, int lines = 60) {
        const QString path = m_dir.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (job.request.kind == PrintPageKind::kCalListing) {
            EXPECT_TRUE(SetPageOfLines(printer, lines));
        } else {
            printer.setPageSize(QPageSize(QPageSize::Letter));
            printer.setPageOrientation(QPageLayout::Portrait);
        }
        const QPageLayout::Orientation before = printer.pageLayout().orientation();
        EXPECT_TRUE(PagePrinter::PrintPages(printer, job));
        // The printer's own orientation comes back after the pages.
        EXPECT_EQ(printer.pageLayout().orientation(), before);
        return path;
    }

    ReadOnlyOption option{0};
    CCaXDoc doc;
    std::unique_ptr<CCaXDataView> view;
    PromptAnswers m_prompts;
    trovtest::QtTempFolder m_dir;
    std::vector<PrintJob> m_jobs;
    std::vector<bool> m_previews;
    std::vector<bool> m_printingSeen;
    std::function<void(bool preview)> m_onIntercept;
};

TEST_F(CalPrintTest, TheListingPutsThreeFiveLayerRecordsOnASixtyLinePage) {
    BuildRecords(std::vector<int>(7, 5));
    Select(-1, -1);
    const PrintJob job = PrintWithComment("Weekly check");
    EXPECT_EQ(job.request.kind, PrintPageKind::kCalListing);
    EXPECT_EQ(job.request.comment, "Weekly check");
    const QString pdf = ToPdf(job, "listing.pdf");

    ASSERT_EQ(PdfPages(pdf), 3);
    const auto [width, height] = PdfPageSize(pdf);
    EXPECT_LT(width, height);
    const int perPage[] = {3, 3, 1};
    for (int p = 1; p <= 3; ++p) {
        const std::string text = PdfText(pdf, p);
        EXPECT_EQ(pdftools::CountOf(text, "Record:"), static_cast<size_t>(perPage[p - 1])) << p;
        EXPECT_NE(text.find(std::to_string(p) + " of 3\n"), std::string::npos) << text;
        // Every page starts with the listing's header.
        EXPECT_NE(text.find("Cal File:"), std::string::npos) << p;
        EXPECT_NE(LineWith(text, "Comments:").find("Weekly check"), std::string::npos) << p;
    }
    const std::string first = PdfText(pdf, 1);
    EXPECT_NE(LineWith(first, "Cal File:").find("untitled.ca2"), std::string::npos) << first;
    EXPECT_NE(LineWith(first, "Record:").find("1 of 7, R1"), std::string::npos) << first;
    EXPECT_NE(LineWith(first, "File Rev:").find("1.02"), std::string::npos) << first;
    EXPECT_NE(LineWith(first, "Serial #:").find("SN-77"), std::string::npos) << first;
    EXPECT_NE(LineWith(first, "Group:").find("G1"), std::string::npos) << first;
    EXPECT_NE(first.find("Layer"), std::string::npos);
    EXPECT_NE(first.find("Velocity"), std::string::npos);

    // The layer rows: velocities as six digits, none for 0; no number on the first and last.
    const std::regex number("^\\d+ ");
    const std::regex sixDigits("\\b\\d{6}\\b");
    struct Row {
        const char* name;
        const char* layerCell;  // "" for none
        const char* velocity;   // "" for none
    };
    const Row rows[] = {{"Clear", "", "005000"},
                        {"Color", "1", ""},
                        {"Primer", "2", "002300"},
                        {"Ecoat", "3", "004100"},
                        {"Steel", "", "005900"}};
    for (const Row& r : rows) {
        const std::string line = LineWith(first, std::string(r.name) + " ");
        ASSERT_FALSE(line.empty()) << r.name << "\n" << first;
        std::smatch m;
        if (*r.layerCell)
            EXPECT_EQ(line.rfind(std::string(r.layerCell) + " ", 0), 0u) << line;
        else
            EXPECT_FALSE(std::regex_search(line, m, number)) << line;
        if (*r.velocity)
            EXPECT_NE(line.find(r.velocity), std::string::npos) << line;
        else
            EXPECT_FALSE(std::regex_search(line, m, sixDigits)) << line;
    }
}

// The listing laid out in the page font and in the fonts a system without it may give (DejaVu
// Sans; DejaVu Sans Mono, whose labels outgrow the columns' samples by far): no text on a line
// runs into another, "Comments:" and every other label included; in the page font every text
// keeps the column the layout was made with.
TEST_F(CalPrintTest, NoLabelRunsIntoItsValueWhateverTheFont) {
    BuildRecords({5, 3});
    struct Case {
        QString family;
        QString given;  // the family the system must give for the case to mean anything
        QPageSize::PageSizeId paper;
        bool keepsColumns;
    };
    const Case cases[] = {
        {kPageFontFamily, QStringLiteral("Liberation Sans"), QPageSize::Letter, true},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"), QPageSize::Letter, false},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"), QPageSize::A4, false},
        {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans Mono"), QPageSize::Letter,
         false},
    };
    calprint::ListingInput input;
    input.title = "untitled.ca2";
    input.comment = "Weekly check";
    input.printedTime = "Thursday, December 17, 2026  07:00:48 PM";
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath("fonts.pdf"));
        printer.setPageSize(QPageSize(c.paper));
        printer.setPageOrientation(QPageLayout::Portrait);
        const std::string name =
            c.family.toStdString() + " on " + QPageSize::name(c.paper).toStdString();
        const PrintFonts fonts = MakePrintFonts(printer, 90, c.family);
        ASSERT_EQ(QFontInfo(fonts.bold).family(), c.given) << name;
        calprint::ListingLayout layout =
            calprint::LayoutListing(MeasurePage(printer, fonts), {5, 3}, -1);
        const PageContent page = calprint::BuildListingPage(doc, input, layout, 1);
        ASSERT_GT(page.texts.size(), 20u) << name;

        struct Box {
            const PageText* text;
            int left;
            int right;
        };
        std::map<int, std::vector<Box>> lines;
        for (const PageText& t : page.texts) {
            if (t.text.empty())
                continue;
            const QFont& font = t.font == PageFont::kBold ? fonts.bold : fonts.regular;
            const int w =
                QFontMetrics(font, &printer).horizontalAdvance(QString::fromStdString(t.text));
            const int left = t.anchor == TextAnchor::kTopCentre ? t.x - w / 2 : t.x;
            lines[t.y].push_back({&t, left, left + w});
        }
        int labels = 0;
        for (const auto& [y, boxes] : lines)
            for (size_t a = 0; a < boxes.size(); ++a)
                for (size_t b = a + 1; b < boxes.size(); ++b) {
                    const Box& p = boxes[a];
                    const Box& q = boxes[b];
                    labels += p.text->font == PageFont::kBold && q.text->font == PageFont::kRegular;
                    EXPECT_TRUE(p.right <= q.left || q.right <= p.left)
                        << name << ": \"" << p.text->text << "\" " << p.left << ".." << p.right
                        << " and \"" << q.text->text << "\" " << q.left << ".." << q.right;
                }
        EXPECT_GE(labels, 9) << name;  // the header's three and each record's six

        calprint::ListingLayout columns = layout;
        columns.textWidth = nullptr;
        const PageContent fixed = calprint::BuildListingPage(doc, input, columns, 1);
        ASSERT_EQ(fixed.texts.size(), page.texts.size());
        size_t moved = 0;
        for (size_t i = 0; i < page.texts.size(); ++i)
            moved += page.texts[i].x != fixed.texts[i].x;
        if (c.keepsColumns) {
            EXPECT_EQ(moved, 0u) << name;
        }
    }
}

TEST_F(CalPrintTest, FourHundredRecordsPrintPastNinetyNinePages) {
    BuildRecords(std::vector<int>(400, 5));
    Select(-1, -1);
    const QString pdf = ToPdf(PrintWithComment("Long"), "long.pdf");
    ASSERT_EQ(PdfPages(pdf), 134);
    const std::string last = PdfText(pdf, 134);
    EXPECT_NE(last.find("134 of 134"), std::string::npos) << last;
    EXPECT_NE(last.find("400 of 400, R400"), std::string::npos) << last;
    const std::string hundredth = PdfText(pdf, 100);
    EXPECT_NE(hundredth.find("100 of 134"), std::string::npos) << hundredth;
    EXPECT_NE(hundredth.find("298 of 400, R298"), std::string::npos) << hundredth;
}

TEST_F(CalPrintTest, ARecordTallerThanAPageHasAPageOfItsOwn) {
    BuildRecords({55, 5, 5});
    Select(-1, -1);
    const QString pdf = ToPdf(PrintWithComment("Tall"), "tall.pdf");
    ASSERT_EQ(PdfPages(pdf), 2);
    const std::string first = PdfText(pdf, 1);
    EXPECT_EQ(pdftools::CountOf(first, "Record:"), 1u) << first;
    EXPECT_NE(first.find("1 of 3, R1"), std::string::npos) << first;
    const std::string second = PdfText(pdf, 2);
    EXPECT_EQ(pdftools::CountOf(second, "Record:"), 2u) << second;
    EXPECT_NE(second.find("2 of 3, R2"), std::string::npos) << second;
    EXPECT_NE(second.find("3 of 3, R3"), std::string::npos) << second;
    EXPECT_NE(second.find("2 of 2\n"), std::string::npos) << second;
}

TEST_F(CalPrintTest, ARecordNodePrintsThatRecordAloneWithoutAPageNumber) {
    BuildRecords({5, 4, 3});
    doc.SetRecordId(1, "");
    Select(1, -1);
    const PrintJob job = PrintWithComment("One");
    EXPECT_EQ(job.request.kind, PrintPageKind::kCalListing);
    const QString pdf = ToPdf(job, "one.pdf");
    ASSERT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    EXPECT_EQ(pdftools::CountOf(text, "Record:"), 1u) << text;
    // No id and more than two layers: the third layer's name stands in.
    EXPECT_NE(LineWith(text, "Record:").find("2 of 3, Primer*"), std::string::npos) << text;
    EXPECT_EQ(text.find("1 of 1"), std::string::npos) << text;
}

TEST_F(CalPrintTest, AGuideWaveNodePrintsOneLandscapePageWithTheChart) {
    BuildSample();
    Select(1, 0);
    const PrintJob job = PrintWithComment("Reference panel");
    EXPECT_EQ(job.request.kind, PrintPageKind::kCalGuideWave);
    const QString pdf = ToPdf(job, "guide.pdf");
    ASSERT_EQ(PdfPages(pdf), 1);
    const auto [width, height] = PdfPageSize(pdf);
    EXPECT_GT(width, height);

    const std::string text = PdfText(pdf);
    const CWaveCtrl& wave = view->WaveCtrl();
    EXPECT_EQ(wave.m_nTimeBase, 25);
    const std::string header = LineWith(text, "Cal File:");
    for (const char* value :
         {"sample.ca2", "Record ID:", "SAMPLE4", "Group:", "SAMPLE", "Guide Wave:"})
        EXPECT_NE(header.find(value), std::string::npos) << value << "\n" << text;
    EXPECT_NE(LineWith(text, "Comments:").find("Reference panel"), std::string::npos) << text;
    const std::string table = LineWith(text, "Layer");
    for (const char* heading : {"Name", "Code", "Vendor"})
        EXPECT_NE(table.find(heading), std::string::npos) << table;
    EXPECT_EQ(table.find("Velocity"), std::string::npos) << table;
    for (int l = 0; l < 4; ++l)
        EXPECT_NE(text.find(doc.GetLayerName(1, l)), std::string::npos) << l << "\n" << text;
    for (const std::string& caption :
         {std::to_string(wave.m_nWindowStart) + " ns", std::string("25 ns/div"),
          std::string("0 dB"), std::string("Printed: ")})
        EXPECT_NE(text.find(caption), std::string::npos) << caption << "\n" << text;
    EXPECT_NE(text.find(", Ver: "), std::string::npos) << text;

    // The page as an image: the guide wave's trace runs across the chart picture.
    const QString image = m_dir.filePath("guide");
    pdftools::RunTool("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, image});
    QImage page(image + ".png");
    ASSERT_FALSE(page.isNull());
    const FramePageLayout l =
        LayoutFramePage(PrintPageKind::kCalGuideWave, page.width(), page.height());
    const PageRect picture = WaveImageRect(l.chart);
    const pdftools::TraceCover cover = pdftools::TraceAcross(page, picture);
    EXPECT_GT(cover.traced, cover.columns * 9 / 10) << cover.traced << " of " << cover.columns;
}

TEST_F(CalPrintTest, TheCommentPromptAndThePreview) {
    BuildRecords({5, 5});
    Select(-1, -1);

    // Cancel in the prompt prints and previews nothing.
    m_prompts.Queue(std::nullopt);
    EXPECT_TRUE(view->OnCommand(kFilePrint));
    m_prompts.Queue(std::nullopt);
    EXPECT_TRUE(view->OnCommand(kFilePrintPreview));
    EXPECT_TRUE(m_jobs.empty());
    EXPECT_EQ(m_prompts.shown, 2);

    // The preview asks for its comment; a print chosen while it is open prints the same pages
    // with that comment and asks nothing.
    m_onIntercept = [this](bool preview) {
        if (!preview)
            return;
        EXPECT_TRUE(view->IsPreviewOpen());
        EXPECT_TRUE(view->OnCommand(kFilePrint));
    };
    m_prompts.Queue(QStringLiteral("From the preview"));
    EXPECT_TRUE(view->OnCommand(kFilePrintPreview));
    m_onIntercept = nullptr;
    ASSERT_EQ(m_jobs.size(), 2u);
    EXPECT_TRUE(m_previews[0]);
    EXPECT_FALSE(m_previews[1]);
    EXPECT_EQ(m_jobs[1].request.comment, "From the preview");
    EXPECT_EQ(m_prompts.shown, 3);
    EXPECT_FALSE(view->IsPreviewOpen());

    // The printing flag stands while the print runs, and no second print starts meanwhile.
    EXPECT_FALSE(m_printingSeen[0]);
    EXPECT_TRUE(m_printingSeen[1]);
    EXPECT_FALSE(view->IsPrinting());
    m_onIntercept = [this](bool) { EXPECT_FALSE(Enabled(kFilePrint)); };
    // After the preview, Print asks again.
    PrintWithComment("Later");
    m_onIntercept = nullptr;
    EXPECT_EQ(m_jobs.back().request.comment, "Later");
    EXPECT_EQ(m_prompts.shown, 4);
    EXPECT_EQ(m_prompts.unexpected, 0);
    EXPECT_TRUE(Enabled(kFilePrintPreview));
}

}  // namespace
