/*
 * Drives the main window, program start, shared dialogs and about box inside one test process,
 * using real files in temporary folders. A start test writes its input, builds a CTrovConnectApp
 * and a CTrovShell over it, puts a BoxRecorder in place and calls InitInstance; after that it
 * triggers actions on the frame and checks documents, windows and recorded boxes. The settings
 * folders, message box handler, print interceptor and Save As chooser belong to the whole process,
 * so what a test leaves in them reaches the tests that run after it. Hooks that capture locals are
 * therefore removed before those locals die.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <sstream>

#include "QtTestApp.h"
#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/MenuTables.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaxCtrl.h"
#include "core/ShowMessageBox.h"
#include "core/VekCSVLog.h"
#include "core/VekWV3.h"
#include "gauge/GaugeUsb.h"
#include "jobs/CLoXDoc.h"
#include "jobs/ui/CLoXFrame.h"
#include "jobs/ui/CLoXTreeView.h"
#include "jobs/ui/CWVXFrame.h"
#include "platform/docview/DocFramePlacement.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/calibration/CalUiTestSupport.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/FileDialogPick.h"
#include "tests/support/QtTempFolder.h"

namespace {

// The settings store, the data folder and the runtime folder of these tests are their own.
class IsolatedEnvironment : public QtApplicationEnvironment {
public:
    // The environment variables are changed before the base SetUp runs, so whatever it starts
    // already finds the temporary folders instead of the user's own.
    void SetUp() override {
        // A failed ASSERT returns from SetUp here, before HOME is pointed at a folder that does
        // not exist.
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_home.path() + "/" + name;
            QDir().mkpath(folder);
            // Owner-only access is what the XDG base directory rules demand of XDG_RUNTIME_DIR;
            // the two other folders get the same mode for simplicity of the loop.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, QFile::encodeName(folder));
        }
        QtApplicationEnvironment::SetUp();
    }

private:
    // Lives as long as the environment object, so settings written by one test are still there for
    // a later one in the same run.
    trovtest::QtTempFolder m_home;
};
// The variable exists for the side effect of its initialiser: the environment is registered during
// static initialisation, before the tests run. GoogleTest takes ownership of the pointer, so
// nothing here may delete it.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new IsolatedEnvironment);

// Records the boxes instead of showing them.
struct BoxRecorder {
    BoxRecorder() {
        // The handler captures this, so a recorder must stay at one address while it is installed.
        // The tests declare it after the app and the shell; it is destroyed first, and a box
        // raised by their destructors goes to the previous handler.
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                types.push_back(type);
                // Answers a box as if OK had been pressed, so the code that raised it goes on
                // without waiting for a person.
                return kIdOk;
            });
    }
    // Puts back the handler found at construction. Recorders that overlap must end in reverse
    // order of their creation, or an outdated handler comes back.
    ~BoxRecorder() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    MessageBoxHandler m_previous;
};

// Picks the content by the extension, ignoring case, so "Start.WV3" gets job bytes just as "a.wv3"
// does. The file is closed when the function returns, so the caller can open the path at once.
QString MakeFile(const trovtest::QtTempFolder& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    if (name.endsWith(".wv3", Qt::CaseInsensitive)) {
        // Job files are read for real: a job without records, as the core writes it.
        VekWV3 job;
        std::ostringstream out;
        job.Write(out);
        file.write(QByteArray::fromStdString(out.str()));
    } else if (name.endsWith(".ca2", Qt::CaseInsensitive)) {
        file.write(NewCalibrationFileBytes());
    } else {
        // One byte is enough for files whose content is not the point: the file exists, so a
        // refusal cannot come from a missing path.
        file.write("x");
    }
    return path;
}

}  // namespace

TEST(MainFrame, ToolbarMessagesAndViewStatus) {
    CDocManager manager;
    CMainFrame frame(manager);
    // Starts at a value that neither outcome uses, so the first check also proves that the handler
    // wrote to it.
    int changed = -1;
    frame.OnHideMainToolbar(&changed);
    EXPECT_EQ(changed, 1);
    // Hiding a hidden toolbar reports 0: the output tells whether the call changed something, not
    // whether the toolbar is hidden.
    frame.OnHideMainToolbar(&changed);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(frame.MainToolBar()->isHidden());
    frame.OnShowMainToolbar(&changed);
    EXPECT_EQ(changed, 1);
    frame.OnShowMainToolbar(&changed);
    EXPECT_EQ(changed, 0);
    // The output pointer is optional; a null one has to be accepted without a write through it.
    frame.OnShowMainToolbar(nullptr);
    // The answer is 2 for each of these codes, the negative one included, so it does not depend on
    // the code passed here.
    for (int code : {50, 51, 100, 101, 102, 200, -1})
        EXPECT_EQ(frame.OnViewStatus(code, 0), 2);
    frame.SetStatusText("Reading job");
    // Widgets are looked up by object name, which is their numeric id as text: pane "0" inside
    // status bar "59393". Changing an object name breaks these lookups.
    EXPECT_EQ(frame.findChild<QStatusBar*>("59393")->findChild<QLabel*>("0")->text(),
              "Reading job");
    // A message of several lines shows its first line: the bar stays one line high.
    QLabel* pane = frame.findChild<QStatusBar*>("59393")->findChild<QLabel*>("0");
    // Measured while a one-line message is shown, to compare with the height after the message of
    // several lines.
    const int height = frame.findChild<QStatusBar*>("59393")->sizeHint().height();
    // The text has to be cut before the carriage return, not just at the line feed, or the pane
    // would end in a stray character and the comparison below would fail.
    frame.SetStatusText("Transfer has failed.\r\n\n550 <b>Refused</b>.");
    EXPECT_EQ(pane->text(), "Transfer has failed.");
    EXPECT_EQ(frame.findChild<QStatusBar*>("59393")->sizeHint().height(), height);
    frame.SetStatusText("<b>bold</b>");
    // A QLabel left on automatic format would take this text for rich text and swallow the tags;
    // plain text shows server replies and file names as they are.
    EXPECT_EQ(pane->textFormat(), Qt::PlainText);
}

TEST(MainFrame, ControlsCarryTheirIdsAndAboutSitsAtTheRightEnd) {
    CDocManager manager;
    CMainFrame frame(manager);
    // A fixed width gives the position checks below a meaning: with a toolbar 1200 pixels wide,
    // the About button must end beyond 1160 and the Print button before 800.
    frame.resize(1200, 700);
    frame.show();
    // Toolbar geometry is settled by the layout once the window is shown and its events have run;
    // read earlier, the positions would mean nothing.
    QApplication::processEvents();
    for (int id :
         {57600, 57601, 57603, 57604, 32780, 57635, 57634, 57637, 57643, 32847, 32798, 32802, 32796,
          32794, 32795, 32854, 32840, 32839, 57607, 57664, 32791, 32855, 32865, 431,   57665}) {
        // An action carries its command id as its object name, so it can be found from the number
        // alone; the id is printed when one is missing.
        EXPECT_NE(frame.findChild<QAction*>(QString::number(id)), nullptr) << id;
    }
    QToolBar* toolbar = frame.findChild<QToolBar*>("9878");
    ASSERT_NE(toolbar, nullptr);
    QWidget* about = toolbar->widgetForAction(frame.Action(cmd::kAboutButton));
    QWidget* print = toolbar->widgetForAction(frame.Action(cmd::kFilePrint));
    // Both pointers are needed below, and widgetForAction returns null for an action that is not
    // on the toolbar.
    ASSERT_TRUE(about && print);
    EXPECT_GT(about->geometry().right(), toolbar->width() - 40);
    EXPECT_LT(print->geometry().right(), toolbar->width() / 2 + 200);
    EXPECT_NE(frame.findChild<QMdiArea*>("59648"), nullptr);
}

TEST(MainFrame, NextAndPreviousNeedASecondWindow) {
    trovtest::QtTempFolder dir;
    CTrovConnectApp app;
    // There is no shell in this test, so the document templates that let the manager open files
    // are added by hand.
    app.AddStartupTemplates();
    CMainFrame frame(app.DocManager());
    frame.show();
    // Refreshes before reading, because the documents change between the checks and the state of
    // an action may date from before.
    auto enabled = [&](int id) {
        frame.RefreshCommands();
        return frame.Action(id)->isEnabled();
    };
    EXPECT_FALSE(enabled(cmd::kNextDocument));
    EXPECT_FALSE(enabled(cmd::kFileSave));
    CDocument* first = app.DocManager().OpenDocumentFile(MakeFile(dir, "a.wv3"));
    ASSERT_NE(first, nullptr);
    // With a single window there is nothing to move to, so both directions stay disabled while
    // Save is already available.
    EXPECT_FALSE(enabled(cmd::kNextDocument));
    EXPECT_FALSE(enabled(cmd::kPreviousDocument));
    EXPECT_TRUE(enabled(cmd::kFileSave));
    CDocument* second = app.DocManager().OpenDocumentFile(MakeFile(dir, "b.ca2"));
    EXPECT_TRUE(enabled(cmd::kNextDocument));
    EXPECT_TRUE(enabled(cmd::kPreviousDocument));
    EXPECT_EQ(frame.DocHost().ActiveDocument(), second);
    // With two windows Next acts as a toggle: from the calibration file to the job here, and back
    // again further down. That is how the test changes the active document type between the export
    // checks.
    frame.Action(cmd::kNextDocument)->trigger();
    EXPECT_EQ(frame.DocHost().ActiveDocument(), first);
    // Commands that no open document handles are disabled.
    for (int id : {cmd::kEditCut, cmd::kMarkVerified, cmd::kToolsAutogauge})
        EXPECT_FALSE(enabled(id)) << id;
    // Only a job exports measurement data.
    EXPECT_TRUE(enabled(cmd::kExportMeasurementData));
    frame.Action(cmd::kNextDocument)->trigger();
    EXPECT_EQ(frame.DocHost().ActiveDocument(), second);
    EXPECT_FALSE(enabled(cmd::kExportMeasurementData));
}

TEST(MainFrame, GaugeCommandsFollowTheFlags) {
    trovtest::QtTempFolder dir;
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    // Reads the state without calling RefreshCommands, unlike the test above. The flag setters on
    // the app must therefore bring the actions up to date themselves.
    auto enabled = [&](int id) { return frame.Action(id)->isEnabled(); };
    EXPECT_TRUE(enabled(cmd::kGaugeImport));
    EXPECT_TRUE(enabled(cmd::kGaugeFirmware));
    app.SetGaugeIdle(false);
    for (int id :
         {cmd::kGaugeImport, cmd::kGaugeExport, cmd::kGaugeCalRecords, cmd::kGaugeFirmware})
        EXPECT_FALSE(enabled(id)) << id;
    // The gauge is made idle again first, so that the upgrade flag alone accounts for the disabled
    // firmware command; the calibration records command stays enabled during an upgrade.
    app.SetGaugeIdle(true);
    app.SetUpgradeRunning(true);
    EXPECT_TRUE(enabled(cmd::kGaugeCalRecords));
    EXPECT_FALSE(enabled(cmd::kGaugeFirmware));
    EXPECT_FALSE(enabled(cmd::kToolsAutogauge));
    frame.close();
}

TEST(OffscreenStart, AFileOnTheCommandLineOpens) {
    trovtest::QtTempFolder dir;
    // The upper-case extension is deliberate: the file type has to be recognised whatever the
    // case, and the path must come back with its spelling unchanged.
    const QString job = MakeFile(dir, "Start.WV3");
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({job}, dir.path() + "/run"));
    // Stops the test when nothing opened, since front() on an empty list is undefined.
    ASSERT_EQ(app.DocManager().GetDocuments().size(), 1u);
    EXPECT_EQ(app.DocManager().GetDocuments().front()->GetPathName(), job);
    EXPECT_EQ(shell.MainFrame()->MdiArea()->subWindowList().size(), 1);
    // A job opens in the job window (record tree and wave view).
    EXPECT_NE(qobject_cast<CWVXFrame*>(shell.MainFrame()->MdiArea()->subWindowList().value(0)),
              nullptr);
    EXPECT_TRUE(shell.MainFrame()->isVisible());
    EXPECT_TRUE(app.IsFirstInstance());
    // value(0) yields a null string for an empty list, so a missing entry shows as a failed
    // comparison instead of a crash.
    EXPECT_EQ(app.DocManager().RecentFiles().Entries().value(0), job);
    shell.MainFrame()->close();
    // An ordinary start ends with 1, also when its file could not be opened; an unattended start
    // that fails ends with a negative number, as a later test checks.
    EXPECT_EQ(app.ExitInstance(), 1);
}

// A calibration file, opened or new, shows in the calibration window; the main window's Edit
// commands reach its editor, and every document window opens as the last one was left.
TEST(OffscreenStart, CalibrationFilesOpenInTheirWindow) {
    trovtest::QtTempFolder dir;
    const QString cal = MakeFile(dir, "Start.ca2");
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({cal}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    auto* opened = qobject_cast<CCaXFrame*>(frame.MdiArea()->subWindowList().value(0));
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->DataView(), nullptr);
    EXPECT_EQ(opened->DataView()->CurrentRecord(), 0);

    // Typing into the Record ID marks the document; the toolbar's Paste then pastes into it.
    {
        ReadOnlyOption editable(0);
        CCaxCtrl& cax = opened->DataView()->Editor();
        // Qt gives keyboard focus to a widget in the active window. Without this step setFocus
        // would not take effect yet, and Paste would have no editor to go to.
        ASSERT_TRUE(trovtest::MakeActive(frame));
        frame.MdiArea()->setActiveSubWindow(opened);
        cax.RecordIdEdit()->setFocus();
        // Selecting the old text makes the paste replace it; otherwise the clipboard text would be
        // inserted beside it and the Record ID would not be exactly "FROMCLIP".
        cax.RecordIdEdit()->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("FROMCLIP"));
        // Refreshed after both the focus and the clipboard are set, as Paste needs a target and
        // something to paste.
        frame.RefreshCommands();
        ASSERT_TRUE(frame.Action(cmd::kEditPaste)->isEnabled());
        frame.Action(cmd::kEditPaste)->trigger();
        auto* doc = qobject_cast<CCaXDoc*>(opened->GetDocument());
        ASSERT_NE(doc, nullptr);
        // Checks the document and not the edit box: the pasted text must have travelled from the
        // editor into record 0.
        EXPECT_STREQ(doc->GetRecordId(0), "FROMCLIP");
        EXPECT_TRUE(doc->IsModified());
    }

    // Maximising the calibration window makes the next document window open maximised.
    opened->showMaximized();
    EXPECT_TRUE(docframe::OpensMaximized());
    CDocument* fresh = app.DocManager().OpenNewDocument(app.DocManager().FindTemplate(133));
    ASSERT_NE(fresh, nullptr);
    CDocFrame* made = frame.DocHost().FindFrame(fresh);
    auto* second = qobject_cast<CCaXFrame*>(made);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isMaximized());
    // Back to normal size, which also resets the remembered state; left maximised, document
    // windows in later tests would open that way too.
    second->showNormal();
    EXPECT_FALSE(docframe::OpensMaximized());
    // The paste left a modified document, so the documents go first and the frame has none left to
    // deal with when it closes.
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

TEST(OffscreenStart, PrintCommandsOfTheCalibrationWindowAreReachable) {
    trovtest::QtTempFolder dir;
    const QString cal = MakeFile(dir, "Print.ca2");
    std::vector<PrintJob> jobs;
    // Stands in for the printer: it keeps the job and returns true. It holds a reference to the
    // local vector, so it must be removed before the test ends.
    PagePrinter::SetInterceptor([&jobs](const PrintJob& printJob, bool preview) {
        EXPECT_FALSE(preview);
        jobs.push_back(printJob);
        return true;
    });
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({cal}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    auto* opened = qobject_cast<CCaXFrame*>(frame.MdiArea()->subWindowList().value(0));
    ASSERT_NE(opened, nullptr);
    auto* doc = qobject_cast<CCaXDoc*>(opened->GetDocument());
    ASSERT_NE(doc, nullptr);
    frame.MdiArea()->setActiveSubWindow(opened);
    frame.RefreshCommands();
    // The menu bar changes with the type of the active document window, so the File menu examined
    // below belongs to the calibration window.
    ASSERT_EQ(frame.ActiveMenuBarId(), menus::kCalibrationMenu);

    // Print, Print Preview and Print Setup sit in the calibration window's File menu, enabled.
    const QList<QAction*> bar = frame.menuBar()->actions();
    ASSERT_FALSE(bar.isEmpty());
    ASSERT_NE(bar[0]->menu(), nullptr);
    const QList<QAction*> fileMenu = bar[0]->menu()->actions();
    for (int id : {cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kFilePrintSetup}) {
        QAction* action = frame.Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(fileMenu.contains(action)) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
    }
    EXPECT_EQ(frame.Action(cmd::kFilePrint)->shortcut(), QKeySequence::Print);

    // File > Print asks for the comment, then prints the listing of the file's records.
    doc->SetTreeSelection(-1, -1);
    // Queued before the trigger, because trigger() does not return while the comment prompt is
    // open. The zero timer fires inside the prompt's own event loop, fills it in and accepts it.
    QTimer::singleShot(0, [] {
        auto* prompt = qobject_cast<CStringItemDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        prompt->Edit()->setText(QStringLiteral("From the menu"));
        prompt->accept();
    });
    frame.Action(cmd::kFilePrint)->trigger();
    // Must hold before jobs[0] is read; it also shows that one Print command makes one job.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].request.kind, PrintPageKind::kCalListing);
    EXPECT_EQ(jobs[0].request.comment, "From the menu");

    // Removes the interceptor while the vector it refers to still exists.
    PagePrinter::SetInterceptor({});
    app.DocManager().CloseAllDocuments(false);
    QApplication::processEvents();
    frame.close();
}

namespace {

// A log of two records in the settings' number format, as the core writes it.
QString MakeLog(const trovtest::QtTempFolder& dir, const QString& name, bool csv) {
    const LogNumberFormat format = LogNumberFormat::FromSettings();
    const VekCSVLog current(format.separator);
    RefPtr<VekLoX> log = csv ? RefPtr<VekLoX>(new VekCSVLog(format.separator)) : new VekLog;
    log->SetRecordCount(2);
    for (int r = 0; r < 2; ++r) {
        auto record = log->GetRecord(r);
        record->SetDate("03/14/2026");
        record->SetPanel(r == 0 ? "Hood" : "Roof");
        record->SetLayerCount(3);
    }
    std::ostringstream out;
    // The locale sets the decimal point of the numbers and has to be in place before Write sends
    // them to the stream.
    out.imbue(VekLog::NumberLocale(format.decimalPoint));
    log->Write(out);
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(out.str()));
    return path;
}

}  // namespace

TEST(OffscreenStart, LogsOpenInTheLogWindowFromTheCommandLineADropAndTheRecentList) {
    trovtest::QtTempFolder dir;
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    const QString prn = MakeLog(dir, "Line 4.prn", false);
    ASSERT_TRUE(shell.InitInstance({prn}, dir.path() + "/run"));
    // The start's own warnings (no program INI files here) are not the logs' concern.
    boxes.texts.clear();
    CMainFrame& frame = *shell.MainFrame();
    auto enabled = [&](int id) {
        frame.RefreshCommands();
        return frame.Action(id)->isEnabled();
    };
    auto* prnFrame = qobject_cast<CLoXFrame*>(frame.MdiArea()->activeSubWindow());
    ASSERT_NE(prnFrame, nullptr);
    EXPECT_EQ(prnFrame->TreeView()->RootItem()->text(0), "Line 4.prn");
    // Labels count from 1 while children count from 0: child 1 is the second record, shown as "2 -
    // Roof".
    EXPECT_EQ(prnFrame->TreeView()->RootItem()->child(1)->text(0), "2 - Roof");
    EXPECT_TRUE(enabled(cmd::kFileSave));
    EXPECT_FALSE(enabled(cmd::kExportMeasurementData));

    // A dropped ".csv" log (the ".csv" family joins on an ordinary start) exports.
    const QString csv = MakeLog(dir, "drop.csv", true);
    frame.OpenDroppedFile(csv);
    auto* csvFrame = qobject_cast<CLoXFrame*>(frame.MdiArea()->activeSubWindow());
    ASSERT_NE(csvFrame, nullptr);
    // The document keeps a normalised path, so the expected path goes through the same function
    // before the comparison.
    EXPECT_EQ(csvFrame->GetDocument()->GetPathName(), CDocManager::NormalisePath(csv));
    EXPECT_TRUE(enabled(cmd::kExportMeasurementData));
    // Save writes the log as it was read.
    const QByteArray before = [&] {
        QFile f(csv);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    frame.Action(cmd::kFileSave)->trigger();
    QFile after(csv);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // The bytes must match exactly. This works because MakeLog wrote the file with the number
    // format of the current settings, which Save uses as well.
    EXPECT_EQ(after.readAll(), before);
    // Save As converts it to a ".prn" log.
    const QString converted = dir.filePath("drop.prn");
    // The chooser takes the place of the Save As dialog and returns the path directly. It refers
    // to locals of this test and is taken out right after the command.
    CLoXFrame::SetSaveAsChooser([&](CLoXDoc&, QWidget*) { return converted; });
    EXPECT_TRUE(enabled(cmd::kFileSaveAs));
    frame.Action(cmd::kFileSaveAs)->trigger();
    CLoXFrame::SetSaveAsChooser({});
    EXPECT_EQ(csvFrame->GetDocument()->GetTitle(), "drop.prn");
    QFile prnOut(converted);
    ASSERT_TRUE(prnOut.open(QIODevice::ReadOnly));
    // The comma-separated, quoted column names mark the result as a ".prn" log, so the content was
    // converted and not just the file name.
    EXPECT_TRUE(prnOut.readAll().startsWith("\"Date\",\"Time\",\"Revision\""));

    // Closed, the ".prn" log comes back from the recent-file list.
    ASSERT_TRUE(app.DocManager().CloseDocument(prnFrame->GetDocument()));
    QApplication::processEvents();
    const int index = app.DocManager().RecentFiles().Entries().indexOf(prn);
    ASSERT_GE(index, 0);
    // Recent-file commands have consecutive ids in list order: an entry at index 2 is triggered by
    // kFileMruFirst + 2.
    frame.Action(cmd::kFileMruFirst + index)->trigger();
    auto* again = qobject_cast<CLoXFrame*>(frame.MdiArea()->activeSubWindow());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDocument()->GetPathName(), prn);
    // Covers everything since the list was cleared after the start: opening, dropping, saving,
    // converting and reopening raised no box.
    EXPECT_TRUE(boxes.texts.empty());
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

TEST(OffscreenStart, MarkAsVerifiedShowsTheSelectedRecordsMark) {
    trovtest::QtTempFolder dir;
    // Record 0 has its echoes placed (verified from the start), record 1 has none.
    VekWV3 job;
    job.SetRecordCount(2);
    for (int r = 0; r < 2; ++r) {
        auto record = job.GetRecord(r);
        record->SetPanel(r == 0 ? "Hood" : "Roof");
        record->SetLayerCount(3);
        // Record 0 gets peaks at 100 and 200, record 1 gets 0 for both; this difference alone
        // decides which of them starts out verified.
        record->GetLayer(0)->SetPeakIndex(static_cast<int16_t>(r == 0 ? 100 : 0));
        record->GetLayer(1)->SetPeakIndex(static_cast<int16_t>(r == 0 ? 200 : 0));
    }
    const QString path = dir.filePath("marks.wv3");
    {
        std::ostringstream out;
        job.Write(out);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(out.str()));
    }
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({path}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    auto* jobFrame = qobject_cast<CWVXFrame*>(frame.MdiArea()->subWindowList().value(0));
    ASSERT_NE(jobFrame, nullptr);
    QAction* mark = frame.Action(cmd::kMarkVerified);
    ASSERT_NE(mark, nullptr);
    // The return to record 0 shows that the check mark follows the selection and does not stick at
    // its last value. Record 1 is visited once, because leaving it changes its mark and a second
    // visit would no longer find it unchecked.
    struct Step {
        int record;
        bool checked;
    } const steps[] = {{0, true}, {1, false}, {0, true}};
    for (const Step& step : steps) {
        ASSERT_TRUE(jobFrame->SelectRecord(step.record));
        frame.RefreshCommands();
        EXPECT_TRUE(mark->isEnabled()) << step.record;
        EXPECT_EQ(mark->isChecked(), step.checked) << step.record;
    }
    // Leaving the record marked it verified: the job is modified, and not saved here.
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

TEST(OffscreenStart, AFileThatDoesNotOpenEndsTheStart) {
    trovtest::QtTempFolder dir;
    // A calibration file under a job's name is no job: not an empty one either. Its records make
    // it longer than a job's header, which it would otherwise pass for.
    const QString notAJob = dir.filePath("door.wv3");
    const QString calibration = WriteCalibration(dir, "door.ca2", true);
    ASSERT_TRUE(QFile::copy(calibration, notAJob));
    // Guards the premise of the test: were the file no longer than 224 bytes, it could be refused
    // for its length and the case would prove less.
    ASSERT_GT(QFileInfo(notAJob).size(), 224);
    struct Case {
        QStringList args;
        bool batch;
    };
    const Case cases[] = {
        {{dir.filePath("missing.wv3")}, false},
        {{MakeFile(dir, "cal.cal")}, false},  // nothing opens .cal: the job family refuses it
        {{"-AutogaugeCalFile=/x.ca2", dir.filePath("missing.wv3")}, true},
        {{notAJob}, false},
        {{"-AutogaugeCalFile=" + calibration, notAJob}, true},
    };
    // Each case gets a new app, shell and recorder, so exit codes, batch messages and boxes cannot
    // carry over from the case before.
    for (const Case& c : cases) {
        CTrovConnectApp app;
        CTrovShell shell(app);
        BoxRecorder boxes;
        EXPECT_FALSE(shell.InitInstance(c.args, dir.path() + "/run"));
        // The message names the last argument, so in the table above the file has to come after
        // the switch.
        const std::string expected =
            "Unable to open file:\n" + c.args.back().toStdString() +
            "\n\nFile may not exist, file type not\nrecognized or the file is "
            "formatted\nincorrectly.";
        // The -AutogaugeCalFile switch is what makes a start unattended. The failure then goes
        // into the exit code and the batch message, where an ordinary start shows a box and ends
        // with 1.
        if (c.batch) {
            // Unattended: no box, a negative batch result.
            EXPECT_EQ(std::count(boxes.texts.begin(), boxes.texts.end(), expected), 0);
            EXPECT_EQ(app.ExitInstance(), -10);
            EXPECT_EQ(app.BatchMessage(), expected);
        } else {
            ASSERT_FALSE(boxes.texts.empty());
            // Compares the last box and not the whole list, since the start may have raised
            // warnings of its own before it.
            EXPECT_EQ(boxes.texts.back(), expected);
            EXPECT_EQ(boxes.types.back(), kMbOk | kMbIconExclamation);
            EXPECT_EQ(app.ExitInstance(), 1);
        }
    }
    QFile file(notAJob);
    QFile original(calibration);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Two refused starts must leave the file as it was, byte for byte.
    EXPECT_EQ(file.readAll(), original.readAll());
}

// File > Open through the file dialog: a FIFO is refused at once with the open-failure message
// (nothing waits for a writer), and the window stays as it was.
TEST(OffscreenStart, FileOpenOfAFifoReturnsAtOnceWithTheMessage) {
    trovtest::QtTempFolder dir;
    const QString fifo = dir.filePath("waiting.wv3");
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // here ever does, so an ordinary open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({}, dir.path() + "/run"));
    // The person picks the file in the dialog. The dialog's name box takes a selected file only
    // while it has no focus, and focus arrives when the window system gets to it: each tick
    // that still finds the dialog picks the file again, so it is taken whenever focus came.
    QTimer pick;
    pick.setInterval(10);
    int picks = 0;
    // Runs inside the event loop of the modal dialog, while the trigger below is still waiting for
    // it to close.
    QObject::connect(&pick, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            // Another modal window would keep the trigger from returning, so it is reported and
            // closed instead of being left to block the run.
            if (modal) {
                ADD_FAILURE() << "a box of the file dialog: " << modal->windowTitle().toStdString();
                modal->close();
            }
            return;
        }
        // Gives up after 100 picks at 10 ms intervals, roughly a second, so a dialog that refuses
        // the file ends in a failure and not an endless wait.
        if (++picks > 100) {
            ADD_FAILURE() << "the file dialog did not take the file";
            dialog->reject();
            return;
        }
        PickFile(*dialog, fifo);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    pick.start();
    // Drops the boxes of the start itself; the comparison after the trigger expects exactly one
    // message.
    boxes.texts.clear();
    shell.MainFrame()->Action(cmd::kFileOpen)->trigger();
    pick.stop();
    const std::string expected = "Unable to open file:\n" + fifo.toStdString() +
                                 "\n\nFile may not exist, file type not\nrecognized or the file "
                                 "is formatted\nincorrectly.";
    EXPECT_EQ(boxes.texts, std::vector<std::string>{expected});
    EXPECT_TRUE(app.DocManager().GetDocuments().empty());
    EXPECT_TRUE(shell.MainFrame()->MdiArea()->subWindowList().isEmpty());
    shell.MainFrame()->close();
}

TEST(OffscreenStart, PlacementIsStoredAndRestored) {
    trovtest::QtTempFolder dir;
    {
        CTrovConnectApp app;
        CTrovShell shell(app);
        BoxRecorder boxes;
        ASSERT_TRUE(shell.InitInstance({}, dir.path() + "/run"));
        shell.MainFrame()->setGeometry(40, 60, 700, 500);
        shell.MainFrame()->close();
    }
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    // The second start uses a different folder, yet must find the placement: the settings store is
    // shared by the whole test run, not tied to this argument.
    ASSERT_TRUE(shell.InitInstance({}, dir.path() + "/run2"));
    EXPECT_EQ(shell.MainFrame()->geometry(), QRect(40, 60, 700, 500));
    shell.MainFrame()->close();
}

// The cases fit a search by prefix that ignores case, starts at index 1 and reaches index 0 last.
// For "A" in {"A", "AB"} it meets "AB" first and gives 1, although "A" is the exact name; "do"
// passes "hood" and "Roof" and then finds "Door" at 0; "trunk" matches nothing and gives -1.
TEST(SharedDialogs, GroupPreselection) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::string chosen;
        int index;
    };
    const Case cases[] = {
        {{"A", "AB"}, "A", 1},
        {{"x", "y", "z"}, "", 1},
        {{"only"}, "", 0},
        {{"Door", "hood", "Roof"}, "HO", 1},
        {{"Door", "hood", "Roof"}, "do", 0},  // found after wrapping round
        {{"Door", "hood"}, "trunk", -1},
        {{}, "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGroupTypeDlg::PreselectIndex(c.names, c.chosen), c.index) << c.chosen;

    CGroupTypeDlg dialog;
    // Names and earlier choice must be set before OnInitDialog, which fills the list and selects a
    // row from them.
    dialog.m_groupNames = {"A", "AB", "B"};
    dialog.m_chosenGroup = "A";
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.findChild<QLabel*>("1137")->text(), "Select Group:");
    dialog.accept();
    // The stored choice is the selected row, not the text passed in: "A" preselected "AB", and
    // accept writes that back.
    EXPECT_EQ(dialog.m_chosenGroup, "AB");
    dialog.List()->clearSelection();
    dialog.accept();
    EXPECT_EQ(dialog.m_chosenGroup, "");
}

TEST(SharedDialogs, ProgressCancelKeepsTheDialogOpen) {
    CProgressDlg dialog;
    dialog.show();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // Cancel merely records the request; the dialog stays open so that the work behind it can stop
    // at a suitable point and close it.
    EXPECT_EQ(dialog.m_cancelRequested, 1);
    EXPECT_TRUE(dialog.isVisible());
    for (int id : {1147, 1148, 1068, 1114, 1154, 1112})
        EXPECT_NE(dialog.Text(id), nullptr) << id;
    EXPECT_NE(dialog.findChild<QProgressBar*>("1133"), nullptr);
}

TEST(SharedDialogs, StringItemKeepsAtMostEightyCharacters) {
    CStringItemDlg dialog("Comment", "Enter comment text:");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Comment");
    EXPECT_EQ(dialog.findChild<QLabel*>("1151")->text(), "Enter comment text:");
    // 100 characters go in and 80 come out. The check is on m_value after accept, the text that
    // callers receive.
    dialog.Edit()->setText(QString(100, 'c'));
    dialog.accept();
    EXPECT_EQ(dialog.m_value, QString(80, 'c'));
}

TEST(AboutBox, GaugeTextFromTheUsbProbe) {
    trovtest::QtTempFolder sysfs;
    struct Case {
        const char* product;
        const char* shown;
    };
    const Case cases[] = {
        {"uTROV-TS_10.0.0.5/fw", "uTROV-TS at 10.0.0.5"},
        {"uTts_192.168.7.2", "uTts at 192.168.7.2"},
        {"Other_10.0.0.5", "uTROV-TS Not Connected"},
        {nullptr, "uTROV-TS Not Connected"},
    };
    for (const Case& c : cases) {
        // Clears the fake device tree, so the attributes of the previous case cannot make the null
        // case look connected.
        QDir(sysfs.path()).removeRecursively();
        QDir().mkpath(sysfs.path() + "/1-4");
        auto write = [&](const char* name, const QByteArray& text) {
            QFile f(sysfs.path() + "/1-4/" + name);
            f.open(QIODevice::WriteOnly);
            // Attribute files in sysfs end with a newline; the probe has to strip it, or it would
            // appear in the text shown.
            f.write(text + "\n");
        };
        if (c.product) {
            write("idVendor", "2301");
            write("idProduct", "1000");
            write("bConfigurationValue", "1");
            write("product", c.product);
        }
        // Points the probe at the fake tree. It has to be set before the dialog is built, because
        // the label is checked straight after construction.
        qputenv(gaugeusb::kSysfsRootVariable, QFile::encodeName(sysfs.path()));
        CAboutDlg dialog;
        EXPECT_EQ(dialog.GaugeText(), c.shown);
        EXPECT_EQ(dialog.findChild<QLabel*>("1056")->text(), c.shown);
        EXPECT_NE(dialog.VersionText(), "0.0.0.0");
        // Removed again, so that later tests do not probe a temporary folder that is gone.
        qunsetenv(gaugeusb::kSysfsRootVariable);
    }
}

TEST(OffscreenStart, PrintCommandsOfTheJobWindowAreReachable) {
    trovtest::QtTempFolder dir;
    VekWV3 job;
    job.SetRecordCount(2);
    for (int r = 0; r < 2; ++r) {
        auto record = job.GetRecord(r);
        record->SetPanel("Door");
        record->SetLayerCount(3);
        record->GetLayer(0)->SetPeakIndex(static_cast<int16_t>(100));
        record->GetLayer(1)->SetPeakIndex(static_cast<int16_t>(200));
    }
    // Written in a block of its own, so the file is closed and complete on disk before the start
    // reads it.
    const QString path = dir.filePath("print.wv3");
    {
        std::ostringstream out;
        job.Write(out);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(out.str()));
    }
    std::vector<PrintRequest> requests;
    // Keeps the request and ignores the preview flag, as both Print and Print Preview pass through
    // here and must ask for the same kind of page.
    PagePrinter::SetInterceptor([&requests](const PrintJob& printJob, bool) {
        requests.push_back(printJob.request);
        return true;
    });
    CTrovConnectApp app;
    CTrovShell shell(app);
    BoxRecorder boxes;
    ASSERT_TRUE(shell.InitInstance({path}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    frame.RefreshCommands();
    const int jobCommands[] = {cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kPrintGuideWave,
                               cmd::kExportMeasurementData};
    for (int id : jobCommands) {
        QAction* action = frame.Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
        // Each sits in the File menu.
        EXPECT_FALSE(action->associatedObjects().isEmpty()) << id;
    }
    EXPECT_EQ(frame.Action(cmd::kPrintGuideWave)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(frame.Action(cmd::kFilePrint)->shortcut(), QKeySequence::Print);
    EXPECT_TRUE(frame.Action(cmd::kFilePrintSetup)->isEnabled());

    frame.Action(cmd::kFilePrintPreview)->trigger();
    frame.Action(cmd::kFilePrint)->trigger();
    // One request for each of the two commands, and neither waits for a comment prompt as the
    // calibration listing does.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, PrintPageKind::kJobWave);
    EXPECT_EQ(requests[1].kind, PrintPageKind::kJobWave);

    // Without a job window there is nothing to print or export.
    app.DocManager().CloseAllDocuments(false);
    QApplication::processEvents();
    frame.RefreshCommands();
    for (int id : jobCommands)
        EXPECT_FALSE(frame.Action(id)->isEnabled()) << id;
    // Print Setup concerns the printer and not a document, so it stays enabled with no window
    // open.
    EXPECT_TRUE(frame.Action(cmd::kFilePrintSetup)->isEnabled());
    // The interceptor refers to the local vector and must not outlive it.
    PagePrinter::SetInterceptor({});
    frame.close();
}
