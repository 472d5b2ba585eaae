// A velocity report of made-up trials in an MDI area, to look at: two layers of four samples
// (the third switched off), three trials each. With --pdf FILE the report is also printed into
// that file.
//
//   velocity_report_harness [--microns] [--pdf FILE]

#include <QApplication>
#include <QMdiArea>
#include <QPrinter>
#include <cstring>
#include <map>
#include <memory>

#include "calibration/VelocityReportSource.h"
#include "calibration/ui/CCalDataView.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"

namespace {

// Stands in for the calibration form, so that the velocity report can be shown without a job, a
// grid or a source file. The constructor fills the samples and runs the real velocity computation
// once; the report then reads samples, results and trial times through the VelocityReportSource
// interface. main attaches the report to a plain document, prints it if asked and runs the event
// loop, keeping the form alive until the documents have been closed.
class HarnessForm : public QObject, public VelocityReportSource {
public:
    explicit HarnessForm(int32_t units) {
        // One mil is 25.4 microns, so both units describe the same panels: 1.05 mils becomes 26.67
        // microns, and 53.34 for the second layer, which is twice as thick.
        const float scale = units == CalSample::kMicrons ? 25.4f : 1.0f;
        const float thick[] = {1.0f, 1.05f, 2.0f, 1.1f};
        for (float t : thick) {
            CalSample s;
            s.layerCount = 2;
            s.units = units;
            s.thickness = {t * scale, 2 * t * scale};
            m_samples.push_back(s);
        }
        m_samples[2].enabled = 0;
        // The 3 and 2 must agree with TrialsPerSample and LayerCount below. The third sample has
        // to be switched off before this call, because the results and the enabled count are
        // computed just once.
        velocity::ComputeVelocities(
            m_samples, 3, 2, [this](int r, int l) { return GetLayerTime(r, l); }, m_results,
            m_enabled);
    }
    QObject* LifetimeObject() override { return this; }
    QString FormFileName() const override { return QStringLiteral("door12.cfm"); }
    QString Comments() const override { return QStringLiteral("Line 3, hood panels"); }
    const std::vector<CalSample>& Samples() const override { return m_samples; }
    int TrialsPerSample() const override { return 3; }
    int LayerCount() const override { return 2; }
    const std::vector<CalLayerResult>& Results() const override { return m_results; }
    int EnabledCount() const override { return m_enabled; }
    bool IsSourceOpen() const override { return true; }
    float GetLayerTime(int record, int layer) override {
        // Records 0 to 4 give 48.5, 49.25, 50, 50.75 and 51.5 for layer 1, then the values repeat.
        // Layer 2 takes twice as long, in step with its double thickness.
        return (48.5f + static_cast<float>(record % 5) * 0.75f) * static_cast<float>(layer);
    }

private:
    std::vector<CalSample> m_samples;
    std::vector<CalLayerResult> m_results;
    int m_enabled = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool microns = false;
    QString pdf;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--microns"))
            microns = true;
        else if (!std::strcmp(argv[i], "--pdf") && i + 1 < argc)
            pdf = QString::fromLocal8Bit(argv[++i]);
    }

    CDocManager manager;
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(
        183, CDocTemplate::Strings{}, [] { return std::make_unique<CDocument>(); }));
    CDocument* doc = manager.OpenNewDocument(manager.FindTemplate(183));
    doc->SetTitle(QStringLiteral("door12.cfm"));
    // Declared between the manager and the area, so on the way out the area goes first, then the
    // form, then the manager.
    HarnessForm form(microns ? CalSample::kMicrons : CalSample::kMils);

    QMdiArea area;
    area.resize(1000, 760);
    area.show();
    CCalDataFrame* frame = CCalDataView::Open(manager, *doc, form, &area);
    if (!pdf.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // After a successful print the window still stays open; a failed one ends the program with
        // 1.
        if (!PagePrinter::PrintPages(printer, frame->View()->MakePrintJob()))
            return 1;
    }
    const int result = app.exec();
    manager.CloseAllDocuments(false);
    return result;
}
