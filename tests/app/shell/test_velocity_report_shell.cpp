// The velocity report in the real main window: it opens beside its form's window with the form's
// menus, File > Print and File > Print Preview reach it through the menu bar, and closing it
// leaves the form's document open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QSpinBox>
#include <algorithm>
#include <memory>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/VelocityReportSource.h"
#include "calibration/ui/CCalDataView.h"
#include "calibration/ui/CCalForm.h"
#include "calibration/ui/CCalFormFrame.h"
#include "calibration/ui/CCalTrialDlg.h"
#include "core/ShowMessageBox.h"
#include "tests/calibration/CalFormTestSupport.h"
#include "tests/support/QtTempFolder.h"

namespace {

// A form of two samples, one layer, three trials at 50 ns.
class OneLayerForm : public QObject, public VelocityReportSource {
public:
    // The samples must be complete before ComputeVelocities runs, since it works from m_samples
    // and fills m_results and m_enabled. Each sample has one layer, so thickness holds one value:
    // 1.0 for the first and 1.1 for the second.
    OneLayerForm() {
        for (float t : {1.0f, 1.1f}) {
            CalSample s;
            s.layerCount = 1;
            s.thickness = {t};
            m_samples.push_back(s);
        }
        velocity::ComputeVelocities(
            m_samples, 3, 1, [](int, int) { return 50.0f; }, m_results, m_enabled);
    }
    QObject* LifetimeObject() override { return this; }
    QString FormFileName() const override { return QStringLiteral("shell.cfm"); }
    QString Comments() const override { return {}; }
    const std::vector<CalSample>& Samples() const override { return m_samples; }
    // This and LayerCount() must agree with the 3 and 1 passed to ComputeVelocities, or the report
    // would be told of a different shape than the results were computed for.
    int TrialsPerSample() const override { return 3; }
    int LayerCount() const override { return 1; }
    const std::vector<CalLayerResult>& Results() const override { return m_results; }
    int EnabledCount() const override { return m_enabled; }
    bool IsSourceOpen() const override { return true; }
    // The same 50 that the constructor's lambda gives, so times asked for later match the
    // velocities already computed.
    float GetLayerTime(int, int) override { return 50.0f; }

private:
    std::vector<CalSample> m_samples;
    std::vector<CalLayerResult> m_results;
    int m_enabled = 0;
};

}  // namespace

TEST(VelocityReportShell, FilePrintAndPreviewReachTheReportThroughTheMenuBar) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    // Installed before InitInstance so that a message box raised during start-up is answered with
    // OK instead of waiting for a user.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([](const std::string&, unsigned, const unsigned*) { return kIdOk; });
    CTrovConnectApp app;
    CTrovShell shell{app};
    ASSERT_TRUE(shell.InitInstance({}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();

    const QString path = dir.filePath("shell.cfm");
    {
        // The inner scope closes the file, which flushes its one byte to disk before
        // OpenDocumentFile reads the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // The form starts on a log chosen for it, of two samples of three trials.
    const QString log = dir.filePath("shell.csv");
    ASSERT_TRUE(WriteTrialLog(log, 6, 3, [](int, int) { return 50.0f; }));
    // SetPrompts hands back the earlier prompts, which are put back at the end. The first prompt
    // returns the log's path; the second sets three trials and accepts the dialog from code,
    // matching the log's 6 = 2 x 3. The lambda refers to log, so log must outlive its use.
    const CCalForm::Prompts prompts = CCalForm::SetPrompts({[&log](QWidget*) { return log; },
                                                            [](CCalTrialDlg& dialog) {
                                                                dialog.TrialsBox()->setValue(3);
                                                                dialog.accept();
                                                                return dialog.result();
                                                            }});
    CDocument* doc = app.DocManager().OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    auto* started = qobject_cast<CCalFormFrame*>(frame.CurrentDocFrame());
    ASSERT_NE(started, nullptr);
    ASSERT_TRUE(started->StartForm());
    CDocFrame* formFrame = frame.CurrentDocFrame();
    ASSERT_EQ(formFrame, started);

    std::vector<std::pair<PrintPageKind, bool>> jobs;
    // The interceptor writes to jobs by reference, so it has to be removed before jobs goes out of
    // scope.
    PagePrinter::SetInterceptor([&jobs](const PrintJob& job, bool preview) {
        jobs.emplace_back(job.request.kind, preview);
        return true;
    });
    {
        OneLayerForm form;
        // The QPointer turns null when the frame is destroyed, which is how the closing check
        // below sees the deletion.
        QPointer<CCalDataFrame> report =
            CCalDataView::Open(app.DocManager(), *doc, form, frame.MdiArea());
        ASSERT_TRUE(report);
        EXPECT_EQ(frame.CurrentDocFrame(), report.data());
        frame.RefreshCommands();
        EXPECT_EQ(frame.ActiveMenuBarId(), 183);
        for (int id : {cmd::kFilePrint, cmd::kFilePrintPreview}) {
            EXPECT_TRUE(frame.IsCommandEnabled(id)) << id;
            EXPECT_EQ(frame.CommandTarget(id), report->View()) << id;
            ASSERT_NE(frame.Action(id), nullptr);
            frame.Action(id)->trigger();
        }
        // An ASSERT, because the next lines index both entries. They follow the loop's order:
        // Print first with preview false, then Print Preview with true.
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[0], std::make_pair(PrintPageKind::kVelocityReport, false));
        EXPECT_EQ(jobs[1], std::make_pair(PrintPageKind::kVelocityReport, true));

        report->close();
        QApplication::processEvents();
        // Without a running event loop, processEvents() leaves deleteLater() requests pending, so
        // they are delivered explicitly before the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(report);
        EXPECT_EQ(frame.CurrentDocFrame(), formFrame);
        const std::vector<CDocument*> open = app.DocManager().GetDocuments();
        EXPECT_NE(std::find(open.begin(), open.end(), doc), open.end());
    }
    PagePrinter::SetInterceptor({});
    CCalForm::SetPrompts(prompts);
    app.DocManager().CloseAllDocuments(false);
    frame.close();
    // Restored last, so that a message box raised while the documents and the main window close is
    // still answered.
    SetMessageBoxHandler(previous);
}
