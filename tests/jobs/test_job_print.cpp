// The printed job page and the job window's print commands: the page's header and layer-table
// texts from the record table's formatter, its layout for the wave and guide-wave pages, a page
// printed offscreen into a PDF file and read back with poppler (texts, one landscape page, the
// trace drawn in the chart), and the print request that carries its page kind.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>

#include "JobDocFixture.h"
#include "JobsTestSupport.h"
#include "jobs/JobPrintPage.h"
#include "jobs/ui/CLogCtrl.h"
#include "jobs/ui/CWVXFrame.h"
#include "jobs/ui/CWVXWaveView.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/support/PdfTools.h"

namespace {

// These numbers are what the frame's OnUpdateCommand and OnCommand receive, so a command that is
// renumbered in the program has to be renumbered here as well.
constexpr int kFilePrint = 57607;
constexpr int kFilePrintPreview = 57609;
constexpr int kPrintGuideWave = 32801;
constexpr int kExportMeasurementData = 32780;

// The first two values are the page size and must equal the 10000 by 7500 handed to
// LayoutFramePage, or the expected bands no longer lie where the texts are. The expected rows
// count on a line height of 100.
const PageMetrics kMetrics{10000, 7500, 100, 90, {}};

// The texts of a page that stand in a band, by row (y) and then x.
std::vector<const PageText*> TextsIn(const PageContent& page, const PageRect& band) {
    // The pointers refer into page.texts, so the page has to outlive the result and must not gain
    // texts meanwhile.
    std::vector<const PageText*> texts;
    // Top and left belong to the band, bottom and right do not, so a text on the edge between two
    // stacked bands is counted in the lower one alone.
    for (const PageText& t : page.texts)
        if (t.y >= band.top && t.y < band.bottom && t.x >= band.left && t.x < band.right)
            texts.push_back(&t);
    std::sort(texts.begin(), texts.end(), [](const PageText* a, const PageText* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    return texts;
}

std::vector<std::string> Strings(const std::vector<const PageText*>& texts) {
    std::vector<std::string> out;
    // Values that are empty or a single blank still take a place on the page but are dropped here.
    // Positions in this list can therefore differ from positions in the TextsIn result it was made
    // from.
    for (const PageText* t : texts)
        if (!t->text.empty() && t->text != " ")
            out.push_back(t->text);
    return out;
}

std::set<int> Rows(const std::vector<const PageText*>& texts) {
    // Texts sharing a y collapse into one entry, so the size of the set is the number of printed
    // rows.
    std::set<int> rows;
    for (const PageText* t : texts)
        rows.insert(t->y);
    return rows;
}

// Runs the job window's commands inside a real MDI area, while an interceptor keeps each print job
// instead of letting it go to a printer. A test looks at the recorded requests, or draws the last
// job into a PDF with PrintLastJobToPdf.
class JobPrintTest : public JobDocTest {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }

    void SetUp() override {
        JobDocTest::SetUp();
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Settings kept under the user's configuration directory are redirected into the test's
        // own directory, so a run neither depends on them nor changes them. TearDown puts the
        // saved value back.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        // The options object is a singleton that outlives the fixture, yet it now points at a
        // member of it. TearDown has to clear the pointer before the fixture is destroyed.
        CWaveCtrlOptions::GetInstance()->m_pAutoBaseline = &m_autoBaseline;
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1400, 900);
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        // Both job templates get the same frame class, and FrameOf relies on that when it casts
        // the frame it finds to CWVXFrame.
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3})
            m_host->RegisterFrameFactory(id, &CWVXFrame::Make);
        m_area->show();
        // The callback captures this fixture, so it must be removed before the fixture goes away.
        // The order of m_requests is the order in which commands printed or previewed, and
        // m_lastJob is overwritten each time, by previews too.
        PagePrinter::SetInterceptor([this](const PrintJob& job, bool preview) {
            m_requests.push_back({job.request, preview});
            m_lastJob = job;
            return true;
        });
    }

    // The order matters: documents are closed and pending events delivered while the host and the
    // area still exist, and the host goes before the area because it was built on a reference to
    // it.
    void TearDown() override {
        PagePrinter::SetInterceptor({});
        m_manager.CloseAllDocuments(false);
        QApplication::processEvents();
        m_host.reset();
        m_area.reset();
        CWaveCtrlOptions::GetInstance()->m_pAutoBaseline = nullptr;
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        JobDocTest::TearDown();
    }

    QString WriteGenerated(const QString& name, int records, std::vector<int32_t> layers,
                           float revision = 0.0f) {
        // Builds a gauged job of the given size, stamps every record with the same job number and
        // operator so that a test can look for them on the page, and writes it to a file.
        samplegen::Options options;
        options.records = records;
        options.layerCounts = std::move(layers);
        options.gauged = true;
        const samplegen::Job job = samplegen::MakeJob(options);
        for (int r = 0; r < records; ++r) {
            job.file->GetRecord(r)->SetJob("J-4711");
            job.file->GetRecord(r)->SetOperator("Ann");
            // A revision of zero or less, the default, keeps whatever revision the generator gave
            // the record.
            if (revision > 0.0f)
                job.file->GetRecord(r)->SetRevision(revision);
        }
        return WriteJob(*job.file, name);
    }

    CWVXFrame* FrameOf(CDocument* doc) const {
        // Gives null both when the document has no frame and when the frame is of another class,
        // so callers assert on the result before using it.
        return qobject_cast<CWVXFrame*>(m_host->FindFrame(doc));
    }

    // Prints the last job the commands handed over into a PDF file.
    QString PrintLastJobToPdf(const QString& name) {
        // Draws whatever the interceptor stored last, so a print or preview command must have run
        // before this is called.
        const QString path = m_dir.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        // The printer starts out in portrait on purpose: a landscape page in the file then proves
        // that PrintPages turned the page itself.
        printer.setPageOrientation(QPageLayout::Portrait);
        EXPECT_TRUE(PagePrinter::PrintPages(printer, m_lastJob));
        // The printer's own orientation comes back after the page.
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        return path;
    }

    // Answers the next modal dialog (the comment prompt) with a text, or cancels it.
    static void AnswerPrompt(const QString& text, bool accept) {
        // Has to be called before the command that opens the prompt. The command blocks in the
        // dialog's own event loop, and the queued timer fires inside that loop, where the dialog
        // is the active modal widget.
        QTimer::singleShot(0, [text, accept] {
            auto* prompt = qobject_cast<CStringItemDlg*>(QApplication::activeModalWidget());
            // A failing ASSERT here leaves the lambda only; the test that queued it carries on.
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->windowTitle(), "Comment");
            // The text is entered even when the prompt is then cancelled, which lets a test show
            // that a rejected comment goes nowhere.
            prompt->Edit()->setText(text);
            if (accept)
                prompt->accept();
            else
                prompt->reject();
        });
    }

    struct Request {
        PrintRequest request;
        bool preview;
    };
    std::vector<Request> m_requests;
    PrintJob m_lastJob;
    int32_t m_autoBaseline = 0;
    QByteArray m_savedConfig;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
};

TEST_F(JobPrintTest, WavePageHeaderAndLayerTableComeFromTheRecordTable) {
    CWVXDoc* doc = Open(WriteSimpleJob("table.wv3"));
    ASSERT_NE(doc, nullptr);
    // Record indexes start at 0 while the page counts from 1, so index 0 of this three-record job
    // is printed as "1 / 3".
    const JobPageInput input = ReadJobPageInput(*doc, 0, CWVXDoc::kTemplateWv3, {}, 5);
    const PageContent page = BuildJobPage({PrintPageKind::kJobWave, {}}, input, kMetrics);
    // The layout is computed separately from the page with the same kind and size, so the bands
    // below are the ones BuildJobPage should have used.
    const FramePageLayout l = LayoutFramePage(PrintPageKind::kJobWave, 10000, 7500);

    // Frame and the two band lines.
    EXPECT_TRUE(page.hasFrame);
    EXPECT_EQ(page.frame, l.frame);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].y1, l.table.top);
    EXPECT_EQ(page.lines[1].y1, l.chart.top);

    // Header: three rows (not a robot record), labels in six columns of a sixth of the width.
    const auto header = TextsIn(page, l.header);
    EXPECT_EQ(Rows(header).size(), 3u);
    // "Job #:" and "Operator:" follow each other directly because this job has blank values for
    // both, and Strings leaves blanks out.
    EXPECT_EQ(Strings(header),
              (std::vector<std::string>{"Job #:", "Operator:", "Revision:", "(10) 00.00",
                                        "Date:", "03/14/2026", "Time:", "10:15:30",
                                        "Loc Name:", "Hood", "Record #:", "1 / 3"}));
    // Labels and values alternate over the columns. header[1] is the blank job number, which is
    // still placed in the second column and so can be checked for position and font.
    const int cw = l.header.Width() / 6;
    EXPECT_EQ(header.front()->x, l.frame.left + l.margin);
    EXPECT_EQ(header.front()->font, PageFont::kBold);
    EXPECT_EQ(header[1]->x, l.frame.left + l.margin + cw);
    EXPECT_EQ(header[1]->font, PageFont::kRegular);

    // Layer table: the titles, then three layer rows and the summary rows, five in all.
    const auto table = TextsIn(page, l.table);
    const std::set<int> rows = Rows(table);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(*rows.begin(), l.table.top + l.margin);
    // The first layer row stands 150 below the titles: one line of 100 plus an extra gap of 50.
    EXPECT_EQ(*std::next(rows.begin()), l.table.top + l.margin + 50 + 100);
    const std::vector<std::string> strings = Strings(table);
    EXPECT_EQ(std::vector<std::string>(strings.begin(), strings.begin() + 7),
              (std::vector<std::string>{"Layer", "Name", "Code", "Vendor", "Velocity", "Time (ns)",
                                        "Thickness (mils)"}));
    EXPECT_NE(std::find(strings.begin(), strings.end(), "Total:"), strings.end());
    // The eight columns at c0 and the fractions of a seventh of the width.
    const int tw = l.table.Width() / 7;
    // Comparing the whole set also catches a text at an unexpected x. Each fraction is cut to an
    // integer before it is doubled, and the page has to round the same way: with tw at 1005, 0.7
    // of it gives 703 and twice that 1406, whereas 1.4 times 1005 would be 1407.
    std::set<int> xs;
    for (const PageText* t : table)
        xs.insert(t->x);
    const int c0 = l.frame.left + l.margin;
    const int c4 = c0 + tw / 2 + 3 * tw;
    EXPECT_EQ(xs,
              (std::set<int>{c0, c0 + tw / 2, c0 + tw / 2 + tw, c0 + tw / 2 + 2 * tw, c4,
                             c4 + static_cast<int>(0.7 * tw), c4 + 2 * static_cast<int>(0.7 * tw),
                             c4 + 2 * static_cast<int>(0.7 * tw) + static_cast<int>(1.2 * tw)}));

    // Printed-by line under the frame, in its own font.
    const auto printed = std::find_if(page.texts.begin(), page.texts.end(), [](const PageText& t) {
        return t.font == PageFont::kPrintedBy;
    });
    ASSERT_NE(printed, page.texts.end());
    EXPECT_EQ(printed->y, l.frame.bottom + l.margin);
    // An rfind result of 0 means that the text begins with "Printed: ".
    EXPECT_EQ(printed->text.rfind("Printed: ", 0), 0u);
    EXPECT_NE(printed->text.find(", Ver: "), std::string::npos);
}

TEST_F(JobPrintTest, RobotRecordsHaveAFourthHeaderRowAndTheGuidePageItsComment) {
    // A single record of revision 425000, which the guide page below prints as "1 / 1" and "(42)
    // 00.00"; this revision is what brings the fourth header row.
    CWVXDoc* doc = Open(WriteSimpleJob("robot.wv3", 1, 425000.0f));
    ASSERT_NE(doc, nullptr);
    const JobPageInput input = ReadJobPageInput(*doc, 0, CWVXDoc::kTemplateWv3, {}, 5);

    const PageContent wave = BuildJobPage({PrintPageKind::kJobWave, {}}, input, kMetrics);
    const FramePageLayout lw = LayoutFramePage(PrintPageKind::kJobWave, 10000, 7500);
    const auto header = TextsIn(wave, lw.header);
    EXPECT_EQ(Rows(header).size(), 4u);
    for (const char* label : {"Loc # / Placement #:", "Robot / Sensor:", "LPF:", "Temperature:"}) {
        const auto strings = Strings(header);
        EXPECT_NE(std::find(strings.begin(), strings.end(), label), strings.end()) << label;
    }

    // The same input serves both pages; the comment reaches the page through the print request,
    // not through the record's data.
    const PageContent guide =
        BuildJobPage({PrintPageKind::kJobGuideWave, "Panel 7, left door"}, input, kMetrics);
    const FramePageLayout lg = LayoutFramePage(PrintPageKind::kJobGuideWave, 10000, 7500);
    const auto gheader = TextsIn(guide, lg.header);
    EXPECT_EQ(Strings(gheader), (std::vector<std::string>{
                                    "Job #:", "Operator:", "Record #:", "1 / 1",
                                    "Revision:", "(42) 00.00", "Comment:", "Panel 7, left door"}));
    // Nine columns; the comment one and a half lines below the first row.
    const int cw = lg.header.Width() / 9;
    // Index 4 here is index 2 in the list of strings above, because gheader still holds the blank
    // job number and operator values.
    EXPECT_EQ(gheader[4]->text, "Record #:");
    EXPECT_EQ(gheader[4]->x, lg.frame.left + lg.margin + 5 * cw);
    EXPECT_EQ(gheader.back()->y, lg.frame.top + lg.margin + 150);
    // The guide page's table has the first four columns only.
    const auto gtable = TextsIn(guide, lg.table);
    std::set<int> xs;
    for (const PageText* t : gtable)
        xs.insert(t->x);
    EXPECT_EQ(xs.size(), 4u);
    EXPECT_EQ(Strings(gtable).front(), "Layer");
}

TEST_F(JobPrintTest, APrintedPageHoldsTheRecordAndItsTraceAsVectorDrawing) {
    CWVXDoc* doc = Open(WriteGenerated("printed.wv3", 2, {4}));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CWaveCtrl& wave = frame->WaveView()->WaveCtrl();

    bool enabled = false;
    // The return value tells whether the frame handles the command, and the flag whether it is
    // available. The flag starts as false so that the handler has to set it.
    ASSERT_TRUE(frame->OnUpdateCommand(kFilePrint, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(frame->OnCommand(kFilePrint));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].request.kind, PrintPageKind::kJobWave);
    EXPECT_FALSE(m_requests[0].preview);
    const QString pdf = PrintLastJobToPdf("page.pdf");

    // Collapsing the runs of blanks makes pdfinfo's padded columns searchable, and the blank after
    // the 1 keeps a count such as 10 from matching.
    const std::string info =
        QString::fromStdString(pdftools::RunTool("pdfinfo", {pdf})).simplified().toStdString();
    EXPECT_NE(info.find("Pages: 1 "), std::string::npos) << info;
    // Letter in landscape: 792 x 612 points.
    EXPECT_NE(info.find("Page size: 792 x 612 pts"), std::string::npos) << info;

    const std::string text = pdftools::RunTool("pdftotext", {"-layout", pdf, "-"});
    // The axis texts are derived from the wave control's present state, so the page must show the
    // same window as the screen. A start of 100 with 10 divisions of 20 ns, for example, would end
    // at 300 ns.
    const std::string start = std::to_string(wave.m_nWindowStart) + " ns";
    const std::string end =
        std::to_string(wave.m_nWindowStart + wave.m_nDivisions * wave.m_nTimeBase) + " ns";
    const std::string timeBase = std::to_string(wave.m_nTimeBase) + " ns/div";
    const std::string gain = std::to_string(wave.m_nGain) + "dB";
    for (const std::string& expected :
         {std::string("Job #:"), std::string("J-4711"), std::string("Operator:"),
          std::string("Ann"), std::string("Record #:"), std::string("Thickness (mils)"),
          std::string(doc->GetLayerName(0, 1)), start, end, timeBase, gain, std::string("500 mV"),
          std::string("Printed: ")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // Text extraction closes the record number's spaces up.
    EXPECT_NE(text.find("1/2"), std::string::npos) << text;

    // The page as an image: the trace (blue) runs across the picture's width.
    const QString image = m_dir.filePath("page");
    // At 150 dots per inch a landscape Letter page becomes 1650 by 1275 pixels. With -singlefile
    // the tool adds just ".png" to the given name, without a page number.
    pdftools::RunTool("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, image});
    QImage page(image + ".png");
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    // Laying the page out again at the image's size gives the chart in pixels. This holds as long
    // as the layout scales in proportion to the page.
    const FramePageLayout l = LayoutFramePage(PrintPageKind::kJobWave, page.width(), page.height());
    const PageRect picture = WaveImageRect(l.chart);
    const pdftools::TraceCover cover = pdftools::TraceAcross(page, picture);
    // More than nine tenths of the columns must show the trace. Multiplying first keeps the
    // integer division exact enough: 1405 columns give a limit of 1264.
    EXPECT_GT(cover.traced, cover.columns * 9 / 10) << cover.traced << " of " << cover.columns;
}

TEST_F(JobPrintTest, ThePrintRequestCarriesItsPageKind) {
    CWVXDoc* doc = Open(WriteGenerated("kinds.wv3", 1, {3}));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);

    // Print Guide Wave cancelled: nothing previewed; a print then is the wave page.
    AnswerPrompt("ignored", false);
    // A cancelled prompt still counts as a handled command; the empty request list is what shows
    // that nothing was printed.
    ASSERT_TRUE(frame->OnCommand(kPrintGuideWave));
    EXPECT_TRUE(m_requests.empty());
    ASSERT_TRUE(frame->OnCommand(kFilePrint));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests.back().request.kind, PrintPageKind::kJobWave);

    // Confirmed: the guide-wave page is previewed with the comment, and printed with it.
    AnswerPrompt("Reference, hood centre", true);
    ASSERT_TRUE(frame->OnCommand(kPrintGuideWave));
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_TRUE(m_requests.back().preview);
    EXPECT_EQ(m_requests.back().request.kind, PrintPageKind::kJobGuideWave);
    EXPECT_EQ(m_requests.back().request.comment, "Reference, hood centre");
    // The PDF is drawn from the previewed job, since that was the last one handed over.
    const std::string text =
        pdftools::RunTool("pdftotext", {"-layout", PrintLastJobToPdf("guide.pdf"), "-"});
    EXPECT_NE(text.find("Comment:"), std::string::npos) << text;
    EXPECT_NE(text.find("Reference, hood centre"), std::string::npos) << text;

    // The next preview and print are wave pages again: nothing of the guide page is left over.
    ASSERT_TRUE(frame->OnCommand(kFilePrintPreview));
    // Together with the preview just before, this makes requests 2 and 3; the two earlier ones
    // stay in the list.
    ASSERT_TRUE(frame->OnCommand(kFilePrint));
    ASSERT_EQ(m_requests.size(), 4u);
    EXPECT_EQ(m_requests[2].request.kind, PrintPageKind::kJobWave);
    EXPECT_TRUE(m_requests[2].preview);
    EXPECT_EQ(m_requests[3].request.kind, PrintPageKind::kJobWave);
    EXPECT_TRUE(m_requests[3].request.comment.empty());
}

TEST_F(JobPrintTest, ExportFromTheJobWindowIsRefusedWhileARecordIsNotVerified) {
    CWVXDoc* doc = Open(WriteSimpleJob("gate.wv3"));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    const QString target = m_dir.filePath("export.prn");
    // The runner leaves a file behind, so the file's existence tells whether the export ran. It
    // refers to the local target by reference and is stored statically, so it has to be unset
    // before this test returns.
    CWVXDoc::SetExportRunners(
        [&target](CWVXDoc&) {
            QFile file(target);
            if (file.open(QIODevice::WriteOnly))
                file.write("exported\n");
        },
        nullptr);
    // The option is global to the process, hence saved here and restored at the end. At 0 the
    // export goes to the first of the two runners.
    const int32_t savedTarget = COptions::ExportToIpqc;
    COptions::ExportToIpqc = 0;
    // One unverified record is enough to hold back the export of the whole job.
    doc->SetRecordImage(1, CWVXDoc::kImageNotVerified);

    bool enabled = false;
    // The command stays enabled in spite of the unverified record; the refusal comes as a message
    // box when it is run.
    ASSERT_TRUE(frame->OnUpdateCommand(kExportMeasurementData, enabled));
    EXPECT_TRUE(enabled);
    // Boxes recorded earlier are dropped so that the count covers this command alone.
    m_boxes.clear();
    ASSERT_TRUE(frame->OnCommand(kExportMeasurementData));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind("Warning: All waves have not been verified", 0), 0u);
    EXPECT_NE(m_boxes[0].text.find("before exporting."), std::string::npos);
    EXPECT_FALSE(QFile::exists(target));

    // Every record verified: the export runs.
    doc->SetRecordImage(1, CWVXDoc::kImageVerified);
    m_boxes.clear();
    ASSERT_TRUE(frame->OnCommand(kExportMeasurementData));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(QFile::exists(target));
    CWVXDoc::SetExportRunners(nullptr, nullptr);
    COptions::ExportToIpqc = savedTarget;
}

TEST_F(JobPrintTest, AJobWithoutRecordsHasNothingToPrint) {
    VekWV3 empty;
    CWVXDoc* doc = Open(WriteJob(empty, "empty.wv3"));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    for (int id : {kFilePrint, kFilePrintPreview, kPrintGuideWave}) {
        // Starts as true, so the handler has to switch the command off actively.
        bool enabled = true;
        ASSERT_TRUE(frame->OnUpdateCommand(id, enabled));
        EXPECT_FALSE(enabled) << id;
    }
}

}  // namespace
