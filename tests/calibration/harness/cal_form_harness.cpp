// A calibration-data form beside the job it calibrates from, in an MDI area, to look at: a
// generated job of six records (two samples of three trials, two layers), some thicknesses
// typed, the second sample switched off and the editor open on a cell.
//
//   cal_form_harness [--compute]     (--compute also opens the velocity report)

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QSpinBox>
#include <cstring>

#include "calibration/CCalFormDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/ui/CCalForm.h"
#include "calibration/ui/CCalFormFrame.h"
#include "calibration/ui/CCalTrialDlg.h"
#include "core/ShowMessageBox.h"
#include "jobs/CWVXDoc.h"
#include "jobs/ui/CWVXFrame.h"
#include "platform/ControlRegistry.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/grid/ui/CGridCtrl.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

// Builds a small job file in a temporary home folder, opens it through the document manager and
// starts a calibration form on it without asking the user anything: message boxes and the trials
// dialog are answered by handlers set beforehand. The manager makes documents from templates and
// the host finds their frames through registered factories, so both must be in place before the
// first document is opened. The form's model is then filled directly and the event loop runs. A
// step that fails on the way ends the program with 1.
int main(int argc, char** argv) {
    trovtest::QtTempFolder home;
    // Form files are written below the home folder, so HOME is pointed at the temporary one before
    // the application object exists. Being declared first, home is destroyed last.
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    const bool compute = argc > 1 && !std::strcmp(argv[1], "--compute");
    ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
    SetMessageBoxHandler([](const std::string&, unsigned, const unsigned*) { return kIdYes; });

    samplegen::Options options;
    options.records = 6;
    // The two boundary layers get no column, so 4 leaves 2 to type in: grid columns 2 and 3, after
    // the check and the sample number.
    options.layerCounts = {4};
    options.gauged = true;
    samplegen::Job job = samplegen::MakeJob(options);
    const QString path = home.filePath(QStringLiteral("Door12.wv3"));
    std::string problem;
    if (!samplegen::SaveFile(*job.file, path.toStdString(), &problem))
        return 1;

    CDocManager manager;
    CDocTemplate::Strings wv3, cfm;
    wv3.extension = QStringLiteral(".wv3");
    cfm.extension = QStringLiteral(".cfm");
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(
        CWVXDoc::kTemplateWv3, wv3, [] { return std::make_unique<CWVXDoc>(); }));
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(
        CCalFormDoc::kTemplateId, cfm, [] { return std::make_unique<CCalFormDoc>(); }));
    QMainWindow window;
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1280, 800);
    window.show();
    // The host refers to the manager and the area, so it is declared after both and destroyed
    // before them.
    CMdiDocHost host(manager, *area);
    host.RegisterFrameFactory(CWVXDoc::kTemplateWv3, &CWVXFrame::Make);
    host.RegisterFrameFactory(CCalFormDoc::kTemplateId, &CCalFormFrame::Make);
    CCalForm::SetPrompts({{}, [](CCalTrialDlg& dialog) {
                              // Six records divide evenly by 3, so the dialog accepts and two
                              // samples result; 4 would be refused and the form would not start.
                              dialog.TrialsBox()->setValue(3);
                              dialog.accept();
                              return dialog.result();
                          }});

    if (!manager.OpenDocumentFile(path))
        return 1;
    CDocument* doc = manager.OpenNewDocument(manager.FindTemplate(CCalFormDoc::kTemplateId));
    auto* frame = doc ? qobject_cast<CCalFormFrame*>(host.FindFrame(doc)) : nullptr;
    if (!frame || !frame->StartForm())
        return 1;
    if (QMdiSubWindow* jobFrame = host.FindFrame(manager.FindOpenDocument(path)))
        jobFrame->move(frame->width() + 10, 0);
    CCalForm& form = *frame->Form();
    CalFormModel& model = *form.Form();
    model.SetCellText(0, 2, QStringLiteral("1.0"));
    model.SetCellText(0, 3, QStringLiteral("1.5"));
    model.SetCellText(1, 2, QStringLiteral("1.1"));
    // Samples start switched on, so one toggle turns the second off and --compute has the first
    // alone to work from.
    model.ToggleSample(1);
    form.CommentsEdit()->setText(QStringLiteral("Line 3, hood panels"));
    if (compute)
        form.OnComputeVelocities();
    area->setActiveSubWindow(frame);
    form.Grid()->setFocus();
    // Row 1, column 3 is the one thickness left untyped above. The focus is set first because
    // OpenEditor is given no cell.
    form.Grid()->SetFocusColumn(3);
    form.Grid()->SetFocusRow(1);
    form.Grid()->OpenEditor();
    return QApplication::exec();
}
