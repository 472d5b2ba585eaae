// Gauge > Calibration Records against the fake gauge: the whole command with its connection steps
// on a worker thread behind the progress dialog, the ".ca2" files chosen, the manager run and the
// upload; and the ways it ends early or fails without leaving the gauge without its records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <filesystem>

#include "core/ShowMessageBox.h"
#include "gauge/CalRecDatabase.h"
#include "gauge/ui/CCa2RecListCtrl.h"
#include "gauge/ui/CCalRecordsCommand.h"
#include "gauge/ui/CDlgCalMgr.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/RegistryStore.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/core/CalRecTestUtil.h"
#include "tests/gauge/ui/GaugeUiFixture.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/SettingsStore.h"
#include "tests/support/SettingsStoreFolders.h"

using trovtest::CalRecord;
using trovtest::TempFolder;
using trovtest::WaitUntil;

namespace {

// Turns a list into the exact bytes of a database file, so a test can compare the whole file in
// one check. A failed write is reported with EXPECT_TRUE because ASSERT macros need a function
// that returns void.
std::string Bytes(const CalRecList& list) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(calrecdb::WriteDatabase(list, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// Fixture whose members are both the input and the record of a run: the callbacks from Context()
// read and write them, so the fixture must outlive the command.
class CalRecordsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        trovtest::App();
        // Message boxes are answered with OK at once and their texts kept in order, so no box
        // waits for a user. The handler captures this, which is why TearDown puts the previous one
        // back.
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                boxes.push_back(text);
                return kIdOk;
            });
        // The gauge starts with entries 0 and 1. Their numbers and times matter later: what stays
        // on the gauge must keep both.
        old.Append(0, "Old1.ca2", CalRecord("R1", "Sedan", 4), 1500000000);
        old.Append(1, "Old2.ca2", CalRecord("R2", "Coupe", 5), 1500000100);
        remote = gaugeRoot / "Storage Card/TROV/Settings/CalRecords.blob";
        trovtest::WriteFile(remote, Bytes(old));
        trovtest::WriteCa2(local / "Door.ca2", {CalRecord("R3", "Door", 4)});
        trovtest::WriteCa2(local / "Hood.ca2", {CalRecord("R4", "Hood", 3)});
    }
    void TearDown() override {
        SetMessageBoxHandler(m_previous);
        trovtest::UseProgramSettingsStore();
    }

    // Call this before Context(), which copies ftpPort into the run's settings. The extra
    // arguments go to the fake gauge and select how it fails.
    void StartGauge(const std::vector<std::string>& extra = {}) {
        const int port = trovtest::StartFakeGauge(server, gaugeRoot.Path(), extra);
        ASSERT_NE(port, 0);
        ftpPort = port;
    }

    // The context of a run: the gauge at 127.0.0.1, both ".ca2" files chosen, and a manager
    // that copies both PC records to the gauge and bins the first gauge record.
    CalRecordsContext Context() {
        CalRecordsContext c;
        c.frame = &frame;
        c.appDataFolder = appData.Path();
        c.logFolder = appData.Path();
        c.ftp.port = ftpPort;
        // The command's busy flag lives in the fixture, so a test can preset it and read it
        // afterwards; idleChanges also keeps the order of the changes.
        c.isGaugeIdle = [this] { return idle; };
        c.setGaugeIdle = [this](bool v) {
            idle = v;
            idleChanges.push_back(v);
        };
        c.findGauge = [](std::string& address, std::string& product) {
            address = "127.0.0.1";
            product = "uTts5_127.0.0.1";
            return true;
        };
        c.chooseFiles = [this](const QString& folder) -> std::optional<QStringList> {
            shownFolder = folder;
            return QStringList{QString::fromStdString(local / "Door.ca2"),
                               QString::fromStdString(local / "Hood.ca2")};
        };
        c.runManager = [this](CDlgCalMgr& dialog) {
            // Read before the drops, so it is the limit the manager opened with. With records
            // built with 4, 5, 4 and 3, the test expects 5.
            layerLimit = dialog.Model().LayerLimit();
            dialog.Model().DropOnGaugeList(0);
            dialog.Model().DropOnGaugeList(1);
            // Entry 0 is still Old1.ca2 here, although two records were added just before.
            dialog.Model().DropInBin(0);
            return static_cast<int>(QDialog::Accepted);
        };
        // A fixed clock makes the times of added records predictable; without it the byte
        // comparison with Expected() could not hold.
        c.now = [] { return int64_t{1765432100}; };
        return c;
    }

    // Runs the command to its end; during runs on the user-interface thread while it runs.
    void Run(CalRecordsContext c, const std::function<void(CCalRecordsCommand&)>& during = {}) {
        CCalRecordsCommand command(std::move(c));
        command.Start();
        // The callback runs on every poll until the command finishes, so it may be called many
        // times and must guard anything it wants to do once. The finished state is read again
        // after it, since the callback may itself end the run.
        ASSERT_TRUE(WaitUntil([&] {
            if (during && !command.IsFinished())
                during(command);
            return command.IsFinished();
        }));
    }

    // The database the gauge should hold after the run.
    std::string Expected() {
        // Old1.ca2 is gone, Old2.ca2 keeps number 1 and its own time, and the two added files go
        // on with 2 and 3, stamped with the time from Context().
        CalRecList e;
        e.Append(1, "Old2.ca2", CalRecord("R2", "Coupe", 5), 1500000100);
        e.Append(2, "Door.ca2", CalRecord("R3", "Door", 4), 1765432100);
        e.Append(3, "Hood.ca2", CalRecord("R4", "Hood", 3), 1765432100);
        return Bytes(e);
    }

    // Must stay above storeFolders, whose initialiser uses its path. Members are destroyed in
    // reverse order, so the store is switched back while this folder object still exists.
    trovtest::QtTempFolder config;
    // The settings store in the test's own folder while it runs, and back where it was after.
    trovtest::SettingsStoreFolders storeFolders{config.path(), config.filePath("machine")};
    TempFolder gaugeRoot, appData, local;
    trovtest::ServerProcess server;
    int ftpPort = 0;
    trovtest::StatusFrame frame;
    CalRecList old;
    std::string remote;
    std::vector<std::string> boxes;
    bool idle = true;
    std::vector<bool> idleChanges;
    QString shownFolder;
    int32_t layerLimit = 0;
    MessageBoxHandler m_previous;
};

TEST_F(CalRecordsCommand, AddsAndDeletesRecordsOnTheGauge) {
    StartGauge();
    Run(Context());
    EXPECT_EQ(boxes, std::vector<std::string>{"Changes to uTROV-ts Complete.    (2 Cal Records "
                                              "Added, 1 Cal Records Deleted.)"});
    EXPECT_EQ(trovtest::ReadFile(remote), Expected());
    EXPECT_EQ(layerLimit, 5);
    // Exactly two changes: the command takes the gauge once and releases it once.
    EXPECT_EQ(idleChanges, (std::vector<bool>{false, true}));
    EXPECT_EQ(frame.texts.back(), "");
    // The next run's file dialog opens where these files were chosen.
    EXPECT_EQ(QString::fromStdString(ReadRememberedFolder(kFolderCalibration)),
              QString::fromStdString(local.Path() + "/"));
}

TEST_F(CalRecordsCommand, AGaugeRecordWithoutLayersIsBinnedAndTheRestSent) {
    CalRecList withBare;
    withBare.Append(0, "Bare.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 1400000000);
    withBare.Append(1, "Old1.ca2", CalRecord("R1", "Sedan", 4), 1500000000);
    trovtest::WriteFile(remote, Bytes(withBare));
    StartGauge();
    auto c = Context();
    // No files chosen does not end the command: the manager still opens, and gauge records can
    // still be deleted.
    c.chooseFiles = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
    c.runManager = [](CDlgCalMgr& dialog) {
        dialog.show();
        CCa2RecListCtrl* list = dialog.List(CDlgCalMgr::kGaugeList);
        // Selecting the entry makes the dialog show its details, which must cope with a record
        // that has no layers.
        list->setCurrentItem(list->FindItemByEntry(0));
        EXPECT_EQ(dialog.Field(1199)->text(), "0");
        dialog.Model().DropInBin(0);
        // The dialog was shown without exec(), so accept() only closes it and sets the result that
        // the next line returns.
        dialog.accept();  // OK
        return dialog.result();
    };
    Run(c);
    EXPECT_EQ(boxes, std::vector<std::string>{"Changes to uTROV-ts Complete.    (0 Cal Records "
                                              "Added, 1 Cal Records Deleted.)"});
    CalRecList rest;
    // The remaining record keeps number 1; entries are not renumbered when an earlier one is
    // deleted.
    rest.Append(1, "Old1.ca2", CalRecord("R1", "Sedan", 4), 1500000000);
    EXPECT_EQ(trovtest::ReadFile(remote), Bytes(rest));
}

TEST_F(CalRecordsCommand, ARefusedUploadLeavesTheGaugeAsItWas) {
    StartGauge({"--refuse-stor", "CalRecords.blob"});
    Run(Context());
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 tests that the text starts with this sentence; whatever follows it is
    // left open.
    EXPECT_EQ(boxes[0].rfind("Upload of Cal changes to uTROV-ts failed.", 0), 0u) << boxes[0];
    EXPECT_EQ(trovtest::ReadFile(remote), Bytes(old));
    EXPECT_TRUE(idle);
}

TEST_F(CalRecordsCommand, AnUploadCutOffPutsTheOldDatabaseBack) {
    StartGauge({"--drop-stor", "CalRecords.blob"});
    Run(Context());
    ASSERT_EQ(boxes.size(), 1u);
    // Unlike a refused upload, a broken one may already have touched the file, so both the message
    // and the restored bytes are checked.
    EXPECT_NE(boxes[0].find("were put back"), std::string::npos) << boxes[0];
    EXPECT_EQ(trovtest::ReadFile(remote), Bytes(old));
}

TEST_F(CalRecordsCommand, CancelledUploadStillPutsTheOldDatabaseBack) {
    // The gauge takes the new database but never confirms it; the user cancels meanwhile.
    StartGauge({"--hold-stor", "CalRecords.blob"});
    bool cancelled = false;
    Run(Context(), [&](CCalRecordsCommand& command) {
        CProgressDlg* progress = command.Runner().ProgressDialog();
        // Cancel only once the export dialog is up and its bar has left 0, so that the upload is
        // hit and not an earlier step. The dialog pointer can be null, and the flag stops a second
        // cancel on later polls.
        if (cancelled || !progress || progress->windowTitle() != "Exporting..." ||
            progress->Progress()->value() == 0)
            return;
        EXPECT_EQ(progress->windowModality(), Qt::ApplicationModal);
        progress->reject();  // Cancel
        cancelled = true;
    });
    // Without this, a run that never reached the upload dialog could be mistaken for a tested
    // cancel.
    ASSERT_TRUE(cancelled);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("were put back"), std::string::npos) << boxes[0];
    EXPECT_EQ(trovtest::ReadFile(remote), Bytes(old));
    EXPECT_TRUE(idle);
}

// The cases share one gauge and one list of boxes, so their order counts: the two that spoil or
// remove the database come last, and boxes is cleared wherever an earlier case may have filled it.
TEST_F(CalRecordsCommand, EndsEarly) {
    StartGauge();
    {
        SCOPED_TRACE("no gauge on USB");
        auto c = Context();
        c.findGauge = [](std::string&, std::string&) { return false; };
        Run(c);
        EXPECT_EQ(boxes, std::vector<std::string>{"uTROV-TS device not detected."});
    }
    {
        SCOPED_TRACE("busy with another gauge command");
        boxes.clear();
        // A command that finds the gauge busy finishes without any message. The flag is set back
        // by hand below, or the later cases would stop here too.
        idle = false;
        Run(Context());
        EXPECT_TRUE(boxes.empty());
        idle = true;
    }
    {
        SCOPED_TRACE("cancelled manager");
        boxes.clear();
        auto c = Context();
        c.runManager = [](CDlgCalMgr&) { return static_cast<int>(QDialog::Rejected); };
        Run(c);
        EXPECT_TRUE(boxes.empty());
    }
    {
        SCOPED_TRACE("nothing changed");
        auto c = Context();
        // OK without a single drop counts as no change and gets its own message, while Cancel
        // above stays silent.
        c.runManager = [](CDlgCalMgr&) { return static_cast<int>(QDialog::Accepted); };
        Run(c);
        EXPECT_EQ(boxes, std::vector<std::string>{"No Changes Made"});
    }
    {
        SCOPED_TRACE("a damaged database on the gauge");
        boxes.clear();
        // The length 16 is given because the data contains zero bytes; without it the string would
        // end at the first one.
        trovtest::WriteFile(remote,
                            std::string("\x04\0\0\0\xFC\xFF\xFF\xFF\x05\0\0\0\x09\0\0\0", 16));
        Run(Context());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("damaged"), std::string::npos) << boxes[0];
    }
    {
        SCOPED_TRACE("no database on the gauge");
        boxes.clear();
        std::filesystem::remove(remote);
        Run(Context());
        EXPECT_EQ(boxes, std::vector<std::string>{"Could not retrieve data from uTROV-ts"});
    }
    // The cases after the busy one also had to release the gauge, whether they ended by cancel,
    // without changes or with an error.
    EXPECT_TRUE(idle);
}

}  // namespace
