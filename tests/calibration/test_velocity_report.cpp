// The velocity report: lines per layer and whole layers to a page, the texts of a layer (sample
// blocks of the samples that took part only, the number formats, the microns caption, absent
// statistics), the window that closes itself when the form's source or the form goes, closes
// alone while the form shows the document and closes the document as its last window, and the
// report printed into a PDF through File > Print and read back with poppler.
#include <QFile>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "CalUiTestSupport.h"
#include "calibration/VelocityReport.h"
#include "calibration/VelocityReportSource.h"
#include "calibration/ui/CCalDataView.h"
#include "core/VekStringTable.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtTempFolder.h"

namespace {

CalSample Sample(std::vector<float> thickness, int32_t units = CalSample::kMils,
                 int32_t enabled = 1) {
    CalSample s;
    s.layerCount = static_cast<int32_t>(thickness.size());
    s.enabled = enabled;
    s.units = units;
    s.thickness = std::move(thickness);
    return s;
}

// A form as the report sees it: samples, trials and the times of every record, computed.
class FakeForm : public QObject, public VelocityReportSource {
public:
    FakeForm(std::vector<CalSample> samples, int trials, std::map<int, float> timeOfRecord)
        : m_samples(std::move(samples)), m_trials(trials), m_times(std::move(timeOfRecord)) {
        for (const CalSample& s : m_samples)
            m_layers = std::max(m_layers, static_cast<int>(s.layerCount));
        EXPECT_TRUE(velocity::ComputeVelocities(
            m_samples, m_trials, m_layers,
            [this](int r, int layer) { return GetLayerTime(r, layer); }, m_results, m_enabled));
    }

    QObject* LifetimeObject() override { return this; }
    QString FormFileName() const override { return QStringLiteral("door12.cfm"); }
    QString Comments() const override { return QStringLiteral("Line 3, hood panels"); }
    const std::vector<CalSample>& Samples() const override { return m_samples; }
    int TrialsPerSample() const override { return m_trials; }
    int LayerCount() const override { return m_layers; }
    const std::vector<CalLayerResult>& Results() const override { return m_results; }
    int EnabledCount() const override { return m_enabled; }
    bool IsSourceOpen() const override { return sourceOpen; }
    float GetLayerTime(int record, int layer) override {
        const auto it = m_times.find(record);
        // Deeper layers take proportionally longer.
        return it == m_times.end() ? 0.0f : it->second * static_cast<float>(layer);
    }

    bool sourceOpen = true;

private:
    std::vector<CalSample> m_samples;
    int m_trials;
    std::map<int, float> m_times;
    int m_layers = 0;
    std::vector<CalLayerResult> m_results;
    int m_enabled = 0;
};

// Three trials of four samples, sample 3 disabled: per sample 49/50/51, 40, 40/40/40, 50 ns.
std::unique_ptr<FakeForm> FourSampleForm(int layers, int32_t units = CalSample::kMils) {
    const float scale = units == CalSample::kMicrons ? 25.4f : 1.0f;
    std::vector<CalSample> samples;
    const float thick[] = {1.0f, 1.0f, 2.0f, 1.1f};
    for (int s = 0; s < 4; ++s)
        samples.push_back(
            Sample(std::vector<float>(static_cast<size_t>(layers), thick[s] * scale), units));
    samples[2].enabled = 0;
    std::map<int, float> times = {{0, 49}, {1, 50}, {2, 51}, {3, 40}, {4, 40},  {5, 40},
                                  {6, 40}, {7, 40}, {8, 40}, {9, 50}, {10, 50}, {11, 50}};
    return std::make_unique<FakeForm>(std::move(samples), 3, std::move(times));
}

velreport::ReportInput InputOf(FakeForm& form) {
    velreport::ReportInput in;
    in.fileName = form.FormFileName().toStdString();
    in.printedTime = "Monday, January 05, 2026  10:00:00 AM";
    in.comments = form.Comments().toStdString();
    in.trials = form.TrialsPerSample();
    in.samples = form.Samples();
    in.results = form.Results();
    in.sourceOpen = form.IsSourceOpen();
    return in;
}

// Ten pixels a character in either font.
int TenPerChar(PageFont, const std::string& text) {
    return 10 * static_cast<int>(text.size());
}

std::vector<std::string> TextsAt(const PageContent& page, int x, TextAnchor anchor) {
    std::vector<std::string> out;
    for (const PageText& t : page.texts)
        if (t.x == x && t.anchor == anchor)
            out.push_back(t.text);
    return out;
}

const PageText* Find(const PageContent& page, const std::string& text) {
    for (const PageText& t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

}  // namespace

TEST(VelocityReportLayout, LinesPerLayerAndWholeLayersToAPage) {
    EXPECT_EQ(velreport::LinesPerLayer(3, 3), 27);
    EXPECT_EQ(velreport::LinesPerLayer(0, 3), 12);
    EXPECT_EQ(velreport::LinesPerLayer(1, 0), 14);
    using P = velreport::PageLayers;
    // Pages of 10-pixel lines under a 20-pixel margin: `lines` lines per page and `spare` pixels
    // left over below them. The header takes 35 pixels, a layer's last two lines are blank.
    struct Case {
        const char* name;
        std::vector<int> lines;
        int linesPerPage;
        int spare;
        std::vector<P> pages;
    };
    const Case cases[] = {
        {"two layers of 27 on a 60-line page: one page", {27, 27}, 60, 0, {{0, 2}}},
        {"a third layer starts a page", {27, 27, 27}, 60, 0, {{0, 2}, {2, 3}}},
        // 36 lines a layer (four samples of four trials), 74 lines a page: the header's 3.5
        // lines and the 70 drawn lines of two layers end inside the page.
        {"two layers of 36 on a 74-line page", {36, 36, 36, 36}, 74, 0, {{0, 2}, {2, 4}}},
        // 72 lines hold two layers of 36 by count, but their last statistic would end at 73.5
        // lines, past the bottom margin: one layer a page.
        {"two layers of 36 would overflow 72 lines", {36, 36}, 72, 0, {{0, 1}, {1, 2}}},
        // The same with 1.5 lines to spare below the 72: they fit again.
        {"the spare pixels below the last line count", {36, 36}, 72, 15, {{0, 2}}},
        {"a layer taller than a page still gets one", {70, 10}, 60, 0, {{0, 1}, {1, 2}}},
        {"no layers: the header alone", {}, 60, 0, {{0, 0}}},
        {"a page shorter than its header still moves on", {27, 27}, 2, 0, {{0, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingMetrics metrics;
        metrics.lineHeight = 10;
        metrics.margin = 20;
        metrics.linesPerPage = c.linesPerPage;
        const int pageHeight = 2 * metrics.margin + 10 * c.linesPerPage + c.spare;
        EXPECT_EQ(velreport::PaginateLayers(c.lines, metrics, pageHeight), c.pages);
        // Nothing drawn runs past the bottom margin, unless a layer alone is taller than a page.
        for (const P& page : velreport::PaginateLayers(c.lines, metrics, pageHeight)) {
            int lines = 0;
            for (int layer = page.first; layer < page.end; ++layer)
                lines += c.lines[static_cast<size_t>(layer)];
            if (page.end - page.first > 1) {
                EXPECT_LE(metrics.margin + velreport::HeaderHeight(10) + (lines - 2) * 10,
                          pageHeight - metrics.margin);
            }
        }
    }
}

TEST(VelocityReportLayout, ColumnsAreAsWideAsTheirWidestCaption) {
    const velreport::Captions captions = velreport::LoadCaptions(false);
    EXPECT_EQ(captions[0][0], "Calibration");
    EXPECT_EQ(captions[3][2], "(mils)");
    EXPECT_EQ(captions[5][0], "Sound Propagation");
    EXPECT_EQ(velreport::LoadCaptions(true)[3][2], "microns (\u00b5m)");
    const velreport::Columns c = velreport::LayoutColumns(captions, 25, TenPerChar);
    // "Calibration" 110, "Trial" 50, "Wave File" 90, "Thickness" 90, "Between Peaks" 130,
    // "Sound Propagation" 170, each after a gap of 25.
    const std::array<int, 6> left = {25, 160, 235, 350, 465, 620};
    const std::array<int, 6> right = {135, 210, 325, 440, 595, 790};
    EXPECT_EQ(c.left, left);
    EXPECT_EQ(c.right, right);
}

TEST(VelocityReportLayout, ALayerShowsTheSamplesThatTookPartAndItsStatistics) {
    EnsureCalTestApplication();
    auto form = FourSampleForm(2);
    const velreport::ReportInput in = InputOf(*form);
    const velreport::ReportWriter writer(in, 10, 25, TenPerChar);
    ASSERT_EQ(writer.LayerCount(), 2);
    EXPECT_EQ(writer.LinesOfLayers(), (std::vector<int>{27, 27}));

    PageContent page;
    const int top = writer.AddHeader(page, 12);
    EXPECT_EQ(top, 12 + 35);  // three lines, the last one and a half
    const int end = writer.AddLayer(page, top, 0);
    EXPECT_EQ(end - top, 27 * 10);

    const velreport::Columns& col = writer.GetColumns();
    EXPECT_EQ(TextsAt(page, col.left[0], TextAnchor::kTopLeft),
              (std::vector<std::string>{
                  "File / Job:", "Printed:", "Comments:", "Layer #:", "Layer Thickness Range:",
                  "Median Velocity:", "Average Velocity:", "Percent Standard Deviation:"}));
    // One block per enabled sample: sample 3 is off.
    EXPECT_EQ(TextsAt(page, col.Centre(0), TextAnchor::kTopCentre),
              (std::vector<std::string>{"Calibration", "Sample", " ", "  1", "  2", "  4"}));
    // Records of the three blocks, and the times of every trial.
    EXPECT_EQ(TextsAt(page, col.Centre(2), TextAnchor::kTopCentre),
              (std::vector<std::string>{"Wave File", "Record", " ", "  1", "  2", "  3", "  4",
                                        "  5", "  6", " 10", " 11", " 12"}));
    EXPECT_EQ(
        TextsAt(page, col.Centre(4), TextAnchor::kTopCentre),
        (std::vector<std::string>{"Time Interval", "Between Peaks", "(ns)", "49.0000", "50.0000",
                                  "51.0000", "50.0000", "40.0000", "40.0000", "40.0000", "40.0000",
                                  "50.0000", "50.0000", "50.0000", "50.0000"}));
    EXPECT_EQ(
        TextsAt(page, col.Centre(3), TextAnchor::kTopCentre),
        (std::vector<std::string>{"Given", "Thickness", "(mils)", "01.000", "01.000", "01.100"}));
    EXPECT_EQ(TextsAt(page, col.Centre(5), TextAnchor::kTopCentre),
              (std::vector<std::string>{"Sound Propagation", "Factor", "(in/s)", "040000", "050000",
                                        "044000"}));
    EXPECT_EQ(TextsAt(page, col.right[3], TextAnchor::kTopRight),
              (std::vector<std::string>{"  0.10", " 44000", " 44667", "  9.20 %"}));
    // The block's summary line: the average follows the centred mean time where it ends.
    const PageText* avg = Find(page, " (avg)");
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(avg->x, col.Centre(4) - 35 + 70);
    // Captions and the rule under them are navy; the numbers black.
    EXPECT_EQ(Find(page, "Trial")->rgb, velreport::kCaptionRgb);
    EXPECT_EQ(Find(page, "040000")->rgb, 0u);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0].x1, col.left[0]);
    EXPECT_EQ(page.lines[0].x2, col.right[5]);
    EXPECT_EQ(page.lines[0].y1, top + 6 * 10 - 5);
}

TEST(VelocityReportLayout, MicronsAbsentStatisticsAndAClosedSource) {
    EnsureCalTestApplication();
    auto microns = FourSampleForm(1, CalSample::kMicrons);
    velreport::ReportInput in = InputOf(*microns);
    {
        const velreport::ReportWriter writer(in, 10, 25, TenPerChar);
        PageContent page;
        writer.AddLayer(page, 0, 0);
        const int x = writer.GetColumns().Centre(3);
        EXPECT_EQ(TextsAt(page, x, TextAnchor::kTopCentre),
                  (std::vector<std::string>{"Given", "Thickness", "microns (\u00b5m)", "025.40",
                                            "025.40", "027.94"}));
        // The velocities do not depend on the units.
        EXPECT_NE(Find(page, "044000"), nullptr);
    }
    {
        // No sample took part: no blocks, and a dash for every statistic.
        for (CalLayerResult& r : in.results)
            r = CalLayerResult{};
        const velreport::ReportWriter writer(in, 10, 25, TenPerChar);
        PageContent page;
        EXPECT_EQ(writer.AddLayer(page, 0, 0), 12 * 10);
        EXPECT_EQ(TextsAt(page, writer.GetColumns().right[3], TextAnchor::kTopRight),
                  std::vector<std::string>(4, velreport::kNoValue));
    }
    {
        // Without its source the layer shows its heading only.
        in = InputOf(*microns);
        in.sourceOpen = false;
        const velreport::ReportWriter writer(in, 10, 25, TenPerChar);
        PageContent page;
        EXPECT_EQ(writer.AddLayer(page, 0, 0), 6 * 10);
        EXPECT_EQ(Find(page, "Average Velocity:"), nullptr);
    }
}

// The report in its window, in an MDI area beside the form document's own window (a plain one
// made by the area's document host).
class VelocityReportWindowTest : public CalWidgetTest {
protected:
    void SetUp() override {
        CalWidgetTest::SetUp();
        CDocTemplate::Strings strings;
        strings.extension = ".cfm";
        m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(
            183, strings, [] { return std::make_unique<CDocument>(); }));
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        m_area->show();
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        NewFormDocument();
        m_form = FourSampleForm(2);
    }
    void TearDown() override {
        PagePrinter::SetInterceptor({});
        m_manager.CloseAllDocuments(false);
        Settle();
        m_host.reset();
        m_area.reset();
        CalWidgetTest::TearDown();
    }

    void NewFormDocument() {
        m_doc = m_manager.OpenNewDocument(m_manager.FindTemplate(183));
        ASSERT_NE(m_doc, nullptr);
        m_doc->SetTitle(QStringLiteral("door12.cfm"));
        m_formFrame = m_host->FindFrame(m_doc);
        ASSERT_TRUE(m_formFrame);
    }

    CCalDataFrame* OpenReport() {
        return CCalDataView::Open(m_manager, *m_doc, *m_form, m_area.get());
    }
    // Paints the report as the screen would, then lets the posted closes happen.
    static void PaintAndSettle(QPointer<CCalDataFrame> frame) {
        if (frame && frame->View())
            frame->View()->viewport()->repaint();
        Settle();
    }
    // Runs what was posted: closes, then the deletion of closed windows.
    static void Settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool DocumentOpen() const {
        const auto docs = m_manager.GetDocuments();
        return std::find(docs.begin(), docs.end(), m_doc) != docs.end();
    }

public:
    CDocManager m_manager;
    CDocument* m_doc = nullptr;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
    QPointer<CDocFrame> m_formFrame;
    std::unique_ptr<FakeForm> m_form;
};

TEST_F(VelocityReportWindowTest, OpensBesideTheFormTitledAfterTheDocument) {
    QPointer<CCalDataFrame> frame = OpenReport();
    ASSERT_TRUE(frame);
    PaintAndSettle(frame);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("door12.cfm"));
    EXPECT_EQ(frame->MenuFamily(), 183);
    EXPECT_EQ(m_area->activeSubWindow(), frame.data());
    // The whole report: header, then two layers of 27 lines.
    const QSize size = frame->View()->ReportSize();
    EXPECT_GT(size.width(), 300);
    EXPECT_GT(size.height(), 2 * 27 * 10);
    bool enabled = false;
    ASSERT_TRUE(frame->View()->OnUpdateCommand(CCalDataView::kFilePrint, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(frame->View()->OnUpdateCommand(CCalDataView::kFilePrintPreview, enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(messages.empty());
}

TEST_F(VelocityReportWindowTest, ClosesItselfWhenTheSourceOrTheFormGoes) {
    struct Case {
        const char* name;
        std::function<void(VelocityReportWindowTest&, CCalDataFrame&)> act;
    };
    const Case cases[] = {
        {"the source job closed: at the next drawing",
         [](VelocityReportWindowTest& t, CCalDataFrame&) { t.m_form->sourceOpen = false; }},
        {"the form marks it closing",
         [](VelocityReportWindowTest&, CCalDataFrame& f) { f.View()->MarkClosing(); }},
        {"the form destroyed",
         [](VelocityReportWindowTest& t, CCalDataFrame&) { t.m_form.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form = FourSampleForm(2);
        QPointer<CCalDataFrame> frame = OpenReport();
        PaintAndSettle(frame);
        ASSERT_TRUE(frame);
        c.act(*this, *frame);
        PaintAndSettle(frame);
        EXPECT_FALSE(frame);
        // The form's window and document stay.
        EXPECT_TRUE(m_formFrame);
        EXPECT_TRUE(DocumentOpen());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(VelocityReportWindowTest, ClosingTheWindowClosesTheDocumentOnlyAsItsLastWindow) {
    QPointer<CCalDataFrame> frame = OpenReport();
    frame->close();
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_TRUE(m_formFrame);
    EXPECT_TRUE(DocumentOpen());

    // The document closing takes the report with it, whichever window the host closes.
    frame = OpenReport();
    m_manager.CloseDocument(m_doc, false);
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_FALSE(m_formFrame);

    // With the form's window gone the report is the document's last window: closing it closes
    // the document, after the question to save a modified one.
    NewFormDocument();
    frame = OpenReport();
    m_formFrame->CloseForDocument();
    Settle();
    m_doc->SetModifiedFlag(true);
    int prompts = 0;
    m_manager.SetSavePrompt([&prompts](CDocument&) {
        ++prompts;
        return CDocManager::SaveAnswer::No;
    });
    frame->close();
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(DocumentOpen());
}

TEST_F(VelocityReportWindowTest, PrintsWholeLayersWithTheHeaderOnEveryPage) {
    m_form = FourSampleForm(7);
    QPointer<CCalDataFrame> frame = OpenReport();
    PaintAndSettle(frame);
    ASSERT_TRUE(frame);

    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    int jobs = 0;
    PagePrinter::SetInterceptor([&](const PrintJob& job, bool preview) {
        ++jobs;
        EXPECT_FALSE(preview);
        EXPECT_EQ(job.request.kind, PrintPageKind::kVelocityReport);
        return PagePrinter::PrintPages(printer, job);
    });
    ASSERT_TRUE(frame->View()->OnCommand(CCalDataView::kFilePrint));
    ASSERT_EQ(jobs, 1);
    const int pages = frame->View()->PageCountOn(printer);

    // 27 lines a layer in 9 pt on a letter page (58 to 84 lines under the header hold two
    // layers, whatever the font that stands in for Arial): seven layers on four pages.
    EXPECT_EQ(pages, 4);
    const std::string info =
        QString::fromStdString(pdftools::RunTool("pdfinfo", {pdf})).simplified().toStdString();
    EXPECT_NE(info.find("Pages: " + std::to_string(pages) + " "), std::string::npos) << info;
    const std::string text = pdftools::RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(pdftools::CountOf(text, "Printed:"), static_cast<size_t>(pages)) << text;
    EXPECT_EQ(pdftools::CountOf(text, "File / Job:"), static_cast<size_t>(pages));
    EXPECT_EQ(pdftools::CountOf(text, "door12.cfm"), static_cast<size_t>(pages));
    EXPECT_EQ(pdftools::CountOf(text, "Layer #:"), 7u);
    EXPECT_EQ(pdftools::CountOf(text, "Percent Standard Deviation:"), 7u);
    for (const char* value : {"Line 3, hood panels", "Sound Propagation", "49.0000",
                              "50.0000 (avg)", "040000", "044000", "01.100", "44667", "9.20 %"})
        EXPECT_NE(text.find(value), std::string::npos) << value << "\n" << text;
    // Layer 2 reads the provider's layer 3: times three times the first layer's.
    EXPECT_NE(text.find("150.0000"), std::string::npos);
    // Every layer stands whole on its page: no page ends between a heading and its statistics.
    size_t pageStart = 0;
    for (int p = 0; p < pages; ++p) {
        const size_t pageEnd = text.find('\f', pageStart);
        const std::string page = text.substr(pageStart, pageEnd - pageStart);
        EXPECT_EQ(pdftools::CountOf(page, "Layer #:"),
                  pdftools::CountOf(page, "Percent Standard Deviation:"))
            << p;
        EXPECT_GE(pdftools::CountOf(page, "Layer #:"), 1u) << p;
        pageStart = pageEnd + 1;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(VelocityReportWindowTest, MicronsReportPrintsItsCaptionAndTwoDecimals) {
    m_form = FourSampleForm(2, CalSample::kMicrons);
    QPointer<CCalDataFrame> frame = OpenReport();
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("microns.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(PagePrinter::PrintPages(printer, frame->View()->MakePrintJob()));
    const std::string text = pdftools::RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_NE(text.find("microns (\u00b5m)"), std::string::npos) << text;
    EXPECT_NE(text.find("027.94"), std::string::npos) << text;
    EXPECT_EQ(text.find("(mils)"), std::string::npos);
    EXPECT_EQ(pdftools::CountOf(text, "Printed:"), 1u);

    // Printed after the source closed: the header and the layer headings only, then the
    // report goes.
    m_form->sourceOpen = false;
    const QString closed = dir.filePath("closed.pdf");
    printer.setOutputFileName(closed);
    PagePrinter::SetInterceptor(
        [&](const PrintJob& job, bool) { return PagePrinter::PrintPages(printer, job); });
    ASSERT_TRUE(frame->View()->OnCommand(CCalDataView::kFilePrint));
    const std::string headings = pdftools::RunTool("pdftotext", {"-layout", closed, "-"});
    EXPECT_EQ(pdftools::CountOf(headings, "Layer #:"), 2u) << headings;
    EXPECT_EQ(headings.find("Average Velocity:"), std::string::npos);
    Settle();
    EXPECT_FALSE(frame);
    EXPECT_TRUE(messages.empty());
}
