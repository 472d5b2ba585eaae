// The keyboard and the windows as a user meets them in the real main window, with keys and clicks
// that go the way a person's do (through the window's shortcuts): a key works the moment its
// command is enabled, and every window opened comes to the front with the keyboard focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTest>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeView.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/calibration/CalUiTestSupport.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

namespace {

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A click on a tree item, as the pointer gives it.
void ClickItem(CCaXTreeView& tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree.visualItemRect(item).center());
}

bool Holds(const QWidget* outer, const QWidget* inner) {
    return inner && (inner == outer || outer->isAncestorOf(inner));
}

// What a gauged job of four records of four layers, and its logs, are made from.
samplegen::Options FourGaugedRecords() {
    samplegen::Options options;
    options.records = 4;
    options.layerCounts = {4};
    options.gauged = true;
    return options;
}

// Writes the object into the folder under the name and returns its path.
QString SaveSample(const trovtest::QtTempFolder& dir, VekObj& object, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    std::string problem;
    EXPECT_TRUE(samplegen::SaveFile(object, path.toStdString(), &problem)) << problem;
    return path;
}

}  // namespace

// Each key pressed at once after the action that enables its command, with no update pass of
// the menus or the toolbar in between.
TEST(KeysAtOnce, CalibrationWindowKeysWorkTheMomentTheirCommandIsEnabled) {
    trovtest::QtTempFolder dir;
    const QString cal = WriteCalibration(dir, QStringLiteral("Keys.ca2"), false);
    CTrovConnectApp app;
    CTrovShell shell(app);
    YesToEverything boxes;
    ASSERT_TRUE(shell.InitInstance({cal}, dir.path() + "/run"));
    ReadOnlyOption editable(0);
    CMainFrame& frame = *shell.MainFrame();
    auto* window = qobject_cast<CCaXFrame*>(frame.MdiArea()->subWindowList().value(0));
    ASSERT_NE(window, nullptr);
    auto* doc = qobject_cast<CCaXDoc*>(window->GetDocument());
    ASSERT_NE(doc, nullptr);
    CCaXTreeView& tree = *window->TreeView();
    ASSERT_TRUE(trovtest::MakeActive(frame));
    tree.setFocus();
    Settle();

    // On the top item Insert waits for a record; a click on one and Ctrl+I at once inserts.
    ClickItem(tree, tree.RootItem());
    frame.RefreshCommands();
    ASSERT_FALSE(frame.Action(cmd::kEditInsert)->isEnabled());
    ClickItem(tree, tree.RecordItem(1));
    QTest::keyClick(&tree, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(doc->GetRecordCount(), 4);

    // Ctrl+C and then Ctrl+V at once pastes the record copied.
    ClickItem(tree, tree.RecordItem(3));
    const int before = doc->GetRecordCount();
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(doc->GetRecordCount(), before + 1);

    // From the record's view, where Delete has nothing to delete (no layer, no text), a click on
    // a record in the tree and Del at once deletes that record.
    window->DataView()->WaveCtrl().setFocus();
    ASSERT_TRUE(Holds(window->DataView(), QApplication::focusWidget()));
    frame.RefreshCommands();
    ASSERT_FALSE(frame.Action(cmd::kEditDelete)->isEnabled());
    const int count = doc->GetRecordCount();
    ClickItem(tree, tree.RecordItem(count - 1));
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(doc->GetRecordCount(), count - 1);

    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

// A log, a second log and a second job, each opened while a dialog stands over the main window
// (as File > Open and the gauge import open them), come to the front with the keyboard focus
// once the dialog has gone.
TEST(NewWindows, EachWindowOpenedComesToTheFrontWithTheFocus) {
    trovtest::QtTempFolder dir;
    const samplegen::Options options = FourGaugedRecords();
    samplegen::Job job = samplegen::MakeJob(options);
    const QString firstJob = SaveSample(dir, *job.file, "First.wv3");
    const QString secondJob = SaveSample(dir, *job.file, "Second.wv3");
    RefPtr<VekLoX> prn = samplegen::MakeLog(options, false);
    RefPtr<VekLoX> csv = samplegen::MakeLog(options, true);
    const QString firstLog = SaveSample(dir, *prn, "First.prn");
    const QString secondLog = SaveSample(dir, *csv, "Second.csv");

    CTrovConnectApp app;
    CTrovShell shell(app);
    ASSERT_TRUE(shell.InitInstance({firstJob}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    ASSERT_TRUE(trovtest::MakeActive(frame));
    Settle();

    // Through the application (File > Open, recent files, a second instance, the gauge import)
    // and straight through the documents (the calibration form opening its source).
    struct Road {
        QString path;
        bool throughApplication;
    };
    for (const Road& road : {Road{firstLog, true}, Road{secondLog, false}, Road{secondJob, true}}) {
        SCOPED_TRACE(road.path.toStdString());
        QDialog dialog(&frame);
        dialog.open();
        ASSERT_TRUE(trovtest::MakeActive(dialog));
        Settle();
        CDocument* doc = road.throughApplication ? app.OpenDocumentFile(road.path)
                                                 : app.DocManager().OpenDocumentFile(road.path);
        ASSERT_NE(doc, nullptr);
        Settle();
        dialog.close();
        ASSERT_TRUE(trovtest::MakeActive(frame));
        Settle();
        CDocFrame* opened = frame.DocHost().FindFrame(doc);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(frame.MdiArea()->activeSubWindow(), opened);
        EXPECT_TRUE(Holds(opened, QApplication::focusWidget()));
        EXPECT_EQ(frame.CurrentDocFrame(), opened);
    }
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

// A calibration window, opened from the command line or later (File > Open), has the keyboard in
// its record tree at once, as a job or a log window has: Down moves to the next record, whose
// fields show, and the tree's commands are there.
TEST(NewWindows, ACalibrationWindowOpensWithTheKeyboardInItsRecordTree) {
    trovtest::QtTempFolder dir;
    const QString first = WriteCalibration(dir, QStringLiteral("First.ca2"), false);
    const QString second = WriteCalibration(dir, QStringLiteral("Second.ca2"), false);
    CTrovConnectApp app;
    CTrovShell shell(app);
    ASSERT_TRUE(shell.InitInstance({first}, dir.path() + "/run"));
    ReadOnlyOption editable(0);
    CMainFrame& frame = *shell.MainFrame();
    ASSERT_TRUE(trovtest::MakeActive(frame));
    Settle();

    for (const QString& path : {first, second}) {
        SCOPED_TRACE(path.toStdString());
        CDocument* doc =
            path == first ? frame.DocHost().ActiveDocument() : app.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        Settle();
        auto* window = qobject_cast<CCaXFrame*>(frame.DocHost().FindFrame(doc));
        ASSERT_NE(window, nullptr);
        CCaXTreeView& tree = *window->TreeView();
        EXPECT_EQ(QApplication::focusWidget(), &tree);
        ASSERT_EQ(tree.SelectedRecord(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(tree.SelectedRecord(), 1);
        frame.RefreshCommands();
        EXPECT_TRUE(frame.Action(cmd::kEditCopy)->isEnabled());
    }
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}

// A job, a log and a calibration window, each minimised in turn with the others open: it shrinks
// to its title bar, covers none of the others, and restored it is where and as large as before.
// Maximising and restoring it then work as before.
TEST(NewWindows, AMinimisedWindowIsItsTitleBarAndComesBackAsItWas) {
    trovtest::QtTempFolder dir;
    const samplegen::Options options = FourGaugedRecords();
    samplegen::Job job = samplegen::MakeJob(options);
    const QString jobPath = SaveSample(dir, *job.file, "Job.wv3");
    RefPtr<VekLoX> log = samplegen::MakeLog(options, false);
    const QString logPath = SaveSample(dir, *log, "Log.prn");
    const QString calPath = WriteCalibration(dir, QStringLiteral("Cal.ca2"), true);

    CTrovConnectApp app;
    CTrovShell shell(app);
    ASSERT_TRUE(shell.InitInstance({jobPath}, dir.path() + "/run"));
    CMainFrame& frame = *shell.MainFrame();
    frame.resize(1400, 1000);
    ASSERT_TRUE(trovtest::MakeActive(frame));
    Settle();
    ASSERT_NE(app.OpenDocumentFile(logPath), nullptr);
    ASSERT_NE(app.OpenDocumentFile(calPath), nullptr);
    Settle();
    const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 3);

    for (QMdiSubWindow* window : windows) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QRect before = window->geometry();
        window->showMinimized();
        Settle();
        EXPECT_TRUE(window->isMinimized());
        const int titleBar =
            window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        EXPECT_LE(window->height(),
                  titleBar + 2 * window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth,
                                                              nullptr, window));
        EXPECT_LT(window->width(), before.width());
        for (QMdiSubWindow* other : windows)
            if (other != window) {
                EXPECT_FALSE(window->geometry().contains(other->geometry().center()));
            }
        window->showNormal();
        Settle();
        EXPECT_EQ(window->geometry(), before);
        window->showMaximized();
        Settle();
        EXPECT_EQ(window->geometry(), frame.MdiArea()->viewport()->rect());
        window->showNormal();
        Settle();
        EXPECT_EQ(window->geometry(), before);
    }
    app.DocManager().CloseAllDocuments(false);
    frame.close();
}
