// The import dialog against the fake gauge: listing, downloads with their bytes and times, the
// "exists" question, Open, Delete, names that would leave the folder, and a gauge that goes away
// or stops answering in the middle of a transfer.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <thread>

#include "gauge/ui/CImportFromDlg.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/ui/CVekListCtrl.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/gauge/ui/GaugeUiFixture.h"

using namespace trovtest;

namespace {

// Fixture with two jobs, a panel and a calibration file on the gauge. Open() starts a dialog and
// waits for its first listing; Select() and Idle() then drive the list and wait for the background
// task. Work started by a handler is finished only after Idle(), so results are checked behind it.
class ImportDialog : public GaugeUiTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since the folders used below belong to it.
        GaugeUiTest::SetUp();
        // Oldest first, as the dialog opens when no order was chosen yet.
        WriteFile(Jobs("J1.WV3"), RandomBytes(100 * 1024, 1));
        SetMTime(Jobs("J1.WV3"), LocalTime(2024, 1, 15, 10, 30));
        WriteFile(Jobs("j2.wv3"), RandomBytes(70000, 2));
        SetMTime(Jobs("j2.wv3"), LocalTime(2024, 2, 1, 14, 5));
        WriteFile(Panels("P1.PNL"), RandomBytes(1025, 3));
        SetMTime(Panels("P1.PNL"), LocalTime(2024, 3, 9, 8, 0));
        // Lies in a folder that the dialog does not list, so it must not turn up among the
        // expected names.
        WriteFile(gaugeRoot / "Storage Card/TROV/cal/C.CA2", "cal");
        jobsFolder = local.Path() + "/";
    }
    std::unique_ptr<CImportFromDlg> Open(const std::string& address = "127.0.0.1") {
        auto dlg = std::make_unique<CImportFromDlg>(Context(), address);
        dlg->Start();
        // Either outcome ends the wait: the dialog appears after a good listing, or it gets a
        // non-zero result without appearing. Tests that need the list check isVisible()
        // themselves.
        EXPECT_TRUE(WaitUntil([&] { return dlg->isVisible() || dlg->result() != 0; }));
        return dlg;
    }
    static std::vector<std::string> Names(CImportFromDlg& dlg) {
        std::vector<std::string> names;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            names.push_back(dlg.List()->topLevelItem(i)->text(0).toStdString());
        return names;
    }
    // Sets the state of every row, so rows selected earlier and not named now are deselected. A
    // name that is not in the list is passed over silently.
    static void Select(CImportFromDlg& dlg, const std::vector<std::string>& names) {
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dlg.List()->topLevelItem(i);
            const std::string n = item->text(0).toStdString();
            item->setSelected(std::find(names.begin(), names.end(), n) != names.end());
        }
    }
    static bool Idle(CImportFromDlg& dlg) {
        return WaitUntil([&] { return !dlg.Runner().IsBusy(); });
    }
};

}  // namespace

TEST_F(ImportDialog, ListsAndImportsBytesAndTimes) {
    StartGauge();
    auto dlg = Open();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    // The order follows the times from SetUp(), January, February and March, and not the names.
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"J1.WV3", "j2.wv3", "P1.PNL"}));
    EXPECT_EQ(sortSetting, -3);  // the first opening stores "Modified, oldest first"
    QTreeWidgetItem* p1 = dlg->List()->topLevelItem(2);
    // Sizes are rounded up to whole KB: 1025 bytes is one more than 1024 and shows as 2 KB.
    EXPECT_EQ(p1->text(1), "2 KB");
    EXPECT_EQ(p1->text(2), "03/09/24 08:00");
    EXPECT_EQ(dlg->DestinationEdit()->text().toStdString(), local.Path() + "/");

    Select(*dlg, {"J1.WV3", "j2.wv3", "P1.PNL"});
    dlg->OnImport();
    ASSERT_TRUE(Idle(*dlg));
    // Compares each local file with the one still on the gauge, for content and for modification
    // time.
    for (const auto& [remote, name] :
         std::vector<std::pair<std::string, std::string>>{{Jobs("J1.WV3"), "J1.WV3"},
                                                          {Jobs("j2.wv3"), "j2.wv3"},
                                                          {Panels("P1.PNL"), "P1.PNL"}}) {
        EXPECT_EQ(ReadFile(local / name), ReadFile(remote)) << name;
        EXPECT_EQ(MTime(local / name), MTime(remote)) << name;
    }
    EXPECT_EQ(dlg->LastImported().size(), 3u);
    EXPECT_TRUE(boxes.texts.empty());

    // The other types list their own folders; a header click sorts and is stored.
    dlg->OnFileTypeChanged(2);
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_EQ(typeSetting, 2);
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"P1.PNL"}));
    dlg->OnFileTypeChanged(1);
    ASSERT_TRUE(Idle(*dlg));
    dlg->OnHeaderClick(1);
    // The stored value is the column counted from one: a click on column 1 gives 2. Sorted by
    // size, j2.wv3 with 70000 bytes comes before J1.WV3 with 102400.
    EXPECT_EQ(sortSetting, 2);
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"j2.wv3", "J1.WV3"}));
}

TEST_F(ImportDialog, ExistsAnsweredNoThenOpenOpensOnlyWhatCame) {
    StartGauge();
    WriteFile(local / "j2.wv3", "old");
    auto dlg = Open();
    ASSERT_TRUE(dlg->isVisible());
    Select(*dlg, {"J1.WV3", "j2.wv3", "P1.PNL"});
    boxes.Answer("j2.wv3' exists", kIdNo);
    dlg->OnImport();
    ASSERT_TRUE(Idle(*dlg));
    // J1.WV3 and P1.PNL are not in the local folder yet, so only j2.wv3 is asked about.
    EXPECT_EQ(boxes.Count("exists.\nContinue import?"), 1);
    EXPECT_EQ(ReadFile(local / "j2.wv3"), "old");
    EXPECT_EQ(ReadFile(local / "J1.WV3"), ReadFile(Jobs("J1.WV3")));
    EXPECT_FALSE(dlg->List()->topLevelItem(1)->isSelected());  // the file answered No

    // Open imports the still selected files again (both exist now) and opens exactly those.
    boxes.Answer("J1.WV3' exists", kIdYes);
    boxes.Answer("P1.PNL' exists", kIdYes);
    dlg->OnOpenFile();
    ASSERT_TRUE(Idle(*dlg));
    // j2.wv3 is missing here although an old local copy exists: having a file of that name is not
    // enough to get it opened.
    EXPECT_EQ(opened, (std::vector<std::string>{local / "J1.WV3", local / "P1.PNL"}));
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(ImportDialog, ExistsAnsweredCancelStopsAndKeepsWhatCame) {
    StartGauge();
    WriteFile(local / "j2.wv3", "old");
    auto dlg = Open();
    Select(*dlg, {"J1.WV3", "j2.wv3", "P1.PNL"});
    // The files are taken in list order, so Cancel falls between J1.WV3, which has already
    // arrived, and P1.PNL, which must not be fetched any more.
    boxes.Answer("j2.wv3' exists", kIdCancel);
    dlg->OnImport();
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_TRUE(std::filesystem::exists(local / "J1.WV3"));
    EXPECT_EQ(ReadFile(local / "j2.wv3"), "old");
    EXPECT_FALSE(std::filesystem::exists(local / "P1.PNL"));
}

TEST_F(ImportDialog, DeleteRemovesTheFilesOnTheGauge) {
    StartGauge();
    auto dlg = Open();
    Select(*dlg, {"J1.WV3", "P1.PNL"});
    boxes.Answer("delete these files", kIdYes);
    dlg->OnDeleteFile();
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_FALSE(std::filesystem::exists(Jobs("J1.WV3")));
    EXPECT_FALSE(std::filesystem::exists(Panels("P1.PNL")));
    EXPECT_TRUE(std::filesystem::exists(Jobs("j2.wv3")));
    // The list has been brought up to date after the delete, without a call to OnRefresh().
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"j2.wv3"}));

    // Answered No: nothing goes.
    Select(*dlg, {"j2.wv3"});
    boxes.Answer("delete these files", kIdNo);
    dlg->OnDeleteFile();
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_TRUE(std::filesystem::exists(Jobs("j2.wv3")));
}

TEST_F(ImportDialog, NamesThatLeaveTheFolderAreNeverListed) {
    WriteFile(Jobs("evil.marker"), "x");  // the fake gauge then also lists "../x.wv3", "a\b.wv3"
    StartGauge();
    // The destination is one level below the temporary folder. A file written as "../x.wv3" would
    // then land in "local", where the checks can find it.
    const std::string dest = local / "in";
    std::filesystem::create_directories(dest);
    jobsFolder = dest;
    auto dlg = Open();
    dlg->OnFileTypeChanged(1);
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"J1.WV3", "j2.wv3"}));
    Select(*dlg, {"J1.WV3", "j2.wv3"});
    dlg->OnImport();
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_FALSE(std::filesystem::exists(local / "x.wv3"));
    EXPECT_EQ(CountFiles(local.Path(), "x"), 0);
    // Exactly the two proper jobs.
    EXPECT_EQ(CountFiles(dest, ""), 2);
}

TEST_F(ImportDialog, AFailedConnectionGivesOneMessageAndEndsTheDialog) {
    port = FreeLoopbackPort();  // nobody listens
    auto dlg = Open();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), CImportFromDlg::kNoConnection);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Could not connect to device", 0), 0u);
    // Widgets may be used only on the thread of the QApplication, so a failure found by a
    // background task has to be brought there before its box is shown.
    EXPECT_TRUE(boxes.onUiThread[0]);
}

TEST_F(ImportDialog, GaugeGoneMidTransferOpensNothingStale) {
    WriteFile(Jobs("BIG.WV3"), RandomBytes(3 << 20, 9));
    // The oldest time puts this file before J1.WV3, so the gauge is stopped during the big
    // transfer and not during the small one.
    SetMTime(Jobs("BIG.WV3"), LocalTime(2023, 1, 1, 0, 0));  // first in the list
    StartGauge({"--throttle", "400000"});
    WriteFile(local / "BIG.WV3", "old copy");
    auto dlg = Open();
    dlg->OnFileTypeChanged(1);
    ASSERT_TRUE(Idle(*dlg));
    Select(*dlg, {"BIG.WV3", "J1.WV3"});
    boxes.Answer("BIG.WV3' exists", kIdYes);
    dlg->OnOpenFile();
    // Progress above zero proves that bytes are already flowing when the gauge is stopped.
    ASSERT_TRUE(WaitUntil([&] {
        CProgressDlg* p = dlg->Runner().ProgressDialog();
        return p && p->Progress()->value() > 0;
    }));
    server.Stop();
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_EQ(ReadFile(local / "BIG.WV3"), "old copy");
    // The old BIG.WV3 is still on disk and would open without complaint, but it is not what the
    // user asked for.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_GE(boxes.texts.size(), 2u);  // the exists question, then the failure
    // The buttons must work again after the failure, or the dialog left open would be of no use.
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(ImportDialog, GaugeThatStopsAnsweringTimesOut) {
    // The fake gauge offers this file but sends no bytes for it, while the connection stays up.
    WriteFile(Jobs("stall_1.wv3"), RandomBytes(5000, 4));
    StartGauge();
    auto dlg = Open();
    ASSERT_TRUE(dlg->isVisible());
    dlg->OnFileTypeChanged(1);
    ASSERT_TRUE(Idle(*dlg));
    Select(*dlg, {"stall_1.wv3"});
    const auto start = std::chrono::steady_clock::now();
    dlg->OnOpenFile();
    ASSERT_TRUE(Idle(*dlg));
    // The limit shows that the dialog gives up by itself within a bounded time instead of waiting
    // for the gauge.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    EXPECT_FALSE(std::filesystem::exists(local / "stall_1.wv3"));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(boxes.texts.size(), 1u);  // the failed download, as what it was
    EXPECT_NE(boxes.texts[0].find("timed out"), std::string::npos) << boxes.texts[0];
}

TEST_F(ImportDialog, CancelStopsTheDownloadAndKeepsTheOldFile) {
    WriteFile(Jobs("BIG.WV3"), RandomBytes(4 << 20, 5));
    SetMTime(Jobs("BIG.WV3"), LocalTime(2023, 1, 1, 0, 0));  // first in the list
    StartGauge({"--throttle", "500000"});
    WriteFile(local / "BIG.WV3", "old");
    auto dlg = Open();
    dlg->OnFileTypeChanged(1);
    ASSERT_TRUE(Idle(*dlg));
    Select(*dlg, {"BIG.WV3", "J1.WV3"});
    boxes.Answer("BIG.WV3' exists", kIdYes);
    dlg->OnImport();
    CProgressDlg* progress = nullptr;
    // The dialog appears only once the task is under way, so the pointer is fetched anew on each
    // try and keeps the value of the successful one.
    ASSERT_TRUE(WaitUntil([&] {
        progress = dlg->Runner().ProgressDialog();
        return progress && progress->Progress()->value() > 0;
    }));
    EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(progress->Text(1112)->textFormat(), Qt::PlainText);
    EXPECT_NE(progress->Text(1114)->text(), "0");
    progress->reject();  // Cancel
    ASSERT_TRUE(Idle(*dlg));
    EXPECT_EQ(ReadFile(local / "BIG.WV3"), "old");
    EXPECT_FALSE(std::filesystem::exists(local / "J1.WV3"));  // the import stopped there
    // Neither the cancelled file nor the one behind it counts as imported, even though a local
    // BIG.WV3 exists.
    EXPECT_TRUE(dlg->LastImported().empty());
}
