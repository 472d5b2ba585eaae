// The calibration window's record tree driven through the real main window: Edit > Insert, Add
// and Delete reach the tree while it has the focus, enabled by the item chosen; with the focus in
// the record editor Delete stays the editor's and Add still the tree's; the file saved holds what
// the tree shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <fstream>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeView.h"
#include "calibration/ui/CCaxCtrl.h"
#include "core/VekStream.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/calibration/CalUiTestSupport.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/QtTempFolder.h"

namespace {

// The saved file's records as "id/guide waves".
std::vector<std::string> SavedRecords(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    VekCIStream stream(in);
    VekCa2 file;
    EXPECT_TRUE(file.Read(stream));
    std::vector<std::string> out;
    for (int r = 0; r < file.GetRecordCount(); ++r) {
        RefPtr<VekCa2Record> rec = file.GetCa2Record(r);
        out.push_back(std::string(rec->GetRecordId()) + "/" +
                      std::to_string(rec->GetGuideWaveCount()));
    }
    return out;
}

}  // namespace

TEST(CalibrationTree, EditCommandsThroughTheMainWindowReachTheSavedFile) {
    trovtest::QtTempFolder dir;
    const QString cal = WriteCalibration(dir, QStringLiteral("Tree.ca2"), true);
    CTrovConnectApp app;
    CTrovShell shell(app);
    YesToEverything boxes;
    ASSERT_TRUE(shell.InitInstance({cal}, dir.path() + "/run"));
    boxes.texts.clear();  // the start's own notes
    // Calibration layers may be changed.
    ReadOnlyOption editable(0);
    CMainFrame& frame = *shell.MainFrame();
    auto* window = qobject_cast<CCaXFrame*>(frame.MdiArea()->subWindowList().value(0));
    ASSERT_NE(window, nullptr);
    CCaXTreeView* tree = window->TreeView();
    ASSERT_NE(tree, nullptr);
    frame.show();
    ASSERT_TRUE(trovtest::MakeActive(frame));
    frame.MdiArea()->setActiveSubWindow(window);
    tree->setFocus();
    const auto run = [&](int command) {
        frame.RefreshCommands();
        if (!frame.Action(command)->isEnabled())
            return false;
        frame.Action(command)->trigger();
        return true;
    };

    // On the top item Insert and Add wait for a record.
    tree->setCurrentItem(tree->RootItem());
    frame.RefreshCommands();
    EXPECT_FALSE(frame.Action(cmd::kEditInsert)->isEnabled());
    EXPECT_FALSE(frame.Action(cmd::kEditAdd)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::kEditDelete)->isEnabled());

    tree->setCurrentItem(tree->RecordItem(1));
    ASSERT_TRUE(run(cmd::kEditInsert));  // before B
    tree->setCurrentItem(tree->RecordItem(3));
    ASSERT_TRUE(run(cmd::kEditAdd));  // after C
    tree->setCurrentItem(tree->GuideWaveItem(2, 0));
    ASSERT_TRUE(run(cmd::kEditDelete));  // B's first guide wave
    EXPECT_EQ(tree->currentItem(), tree->GuideWaveItem(2, 0));
    tree->setCurrentItem(tree->RecordItem(0));
    ASSERT_TRUE(run(cmd::kEditDelete));  // A
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Do you want to delete guideWave 1?",
                                                     "Do you want to delete record 1?"}));
    auto* doc = qobject_cast<CCaXDoc*>(window->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(tree->RootItem()->text(0), "Tree.ca2 *");

    // With the focus in the record's id, Delete deletes text, not the record.
    CCaxCtrl& cax = window->DataView()->Editor();
    cax.RecordIdEdit()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), cax.RecordIdEdit());
    const int records = doc->GetRecordCount();
    cax.RecordIdEdit()->selectAll();
    ASSERT_TRUE(run(cmd::kEditDelete));
    EXPECT_EQ(doc->GetRecordCount(), records);
    EXPECT_EQ(boxes.texts.size(), 2u);
    // Add, which the editor does not have, still reaches the tree's chosen record.
    ASSERT_TRUE(run(cmd::kEditAdd));
    EXPECT_EQ(doc->GetRecordCount(), records + 1);
    EXPECT_EQ(tree->currentItem(), tree->RecordItem(1));

    ASSERT_TRUE(run(cmd::kFileSave));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(tree->RootItem()->text(0), "Tree.ca2");
    // The guide wave left in B is its second one.
    EXPECT_EQ(SavedRecords(cal), (std::vector<std::string>{"/0", "/0", "B/1", "C/0", "/0"}));
    EXPECT_EQ(doc->GetFile()->GetRecord(2)->GetGuideWave(0)->GetNsPerDivision(), 77);

    app.DocManager().CloseAllDocuments(false);
    frame.close();
}
