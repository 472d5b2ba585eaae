// The Gauge menu's commands through the real main window, with a fake USB device tree and the
// fake gauge: each command is disabled while a gauge command runs and enabled again after it,
// on every way out.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>
#include <QTreeWidgetItem>
#include <sstream>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "app/ui/GaugeCommands.h"
#include "core/ShowMessageBox.h"
#include "core/VekWV3.h"
#include "gauge/GaugeUsb.h"
#include "gauge/ui/CCa2RecListCtrl.h"
#include "gauge/ui/CDlgCalMgr.h"
#include "gauge/ui/CDlgFirmwareUpg.h"
#include "gauge/ui/CGaugeExportRun.h"
#include "gauge/ui/CImportFromDlg.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/ui/CVekFileDialog.h"
#include "platform/ui/CVekListCtrl.h"
#include "settings/COptions.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"
#include "tests/support/FileDialogPick.h"

namespace {

// Polls the predicate and runs the event loop in between, since the gauge commands go on after the
// trigger that started them. The predicate is tested before the clock, so a condition already true
// returns at once without handling any event. The result is false once more than ms milliseconds
// have passed, and a caller that goes on to use what the predicate found must stop on it.
bool WaitUntil(const std::function<bool()>& pred, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Takes the place of the program's message boxes for its lifetime: each text is kept in order and
// the box is answered with its default button, so no box blocks a test. The handler holds this
// object's address, so the object must stay where it was built until the destructor puts the
// former handler back.
struct Boxes {
    Boxes() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                return MessageBoxDefaultButton(type);
            });
    }
    ~Boxes() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts;
    MessageBoxHandler m_previous;
};

// The program with a gauge on its USB tree (or none) and the fake gauge behind it.
class GaugeMenu : public ::testing::Test {
protected:
    // Sets up the outside world before the program: the USB tree and the variable pointing to it,
    // one job on the gauge, the server, and the program last. The ASSERT here leaves only this
    // function, so after a failed start the test body still runs, without a main window.
    void Launch(bool gaugeAttached, const std::string& product = "uTROV-TS_127.0.0.1/test") {
        if (gaugeAttached) {
            const std::string dev = sysfs / "1-2";
            trovtest::WriteFile(dev + "/idVendor", "2301\n");
            trovtest::WriteFile(dev + "/idProduct", "1000\n");
            trovtest::WriteFile(dev + "/bConfigurationValue", "1\n");
            trovtest::WriteFile(dev + "/product", product + "\n");
        }
        ::setenv(gaugeusb::kSysfsRootVariable, sysfs.Path().c_str(), 1);
        // A job written from a default VekWV3 is enough for the import to list and open.
        VekWV3 job;
        std::ostringstream out;
        job.Write(out);
        trovtest::WriteFile(gaugeRoot / "Storage Card/TROV/jobs/RUN1.WV3", out.str());
        port = trovtest::StartFakeGauge(server, gaugeRoot.Path(), {"--vek-password", "4321"});
        ASSERT_NE(port, 0);
        StartProgram();
    }
    // The stand-in gauge as a person starts it: scripts/fake-gauge.sh over a folder of its own,
    // with its USB tree, its gauge files and this build's sample generator.
    void LaunchStandIn() {
        // The port is picked first because both the script and the program's settings need it; the
        // wait below keeps the program from starting before the script's server listens.
        port = trovtest::FreeLoopbackPort();
        ::setenv("TROV_SAMPLEGEN", TROV_BINARY_DIR "/tools/trov-samplegen", 1);
        ASSERT_TRUE(server.Start({"/bin/bash", TROV_SOURCE_DIR "/scripts/fake-gauge.sh", "-d",
                                  standIn.Path(), "-p", std::to_string(port), "-w", "4321"}));
        ASSERT_TRUE(server.WaitForPort(port));
        ::setenv(gaugeusb::kSysfsRootVariable, (standIn / "usb").c_str(), 1);
        StartProgram();
    }
    // InitInstance comes first, as the settings written afterwards belong to the running
    // application. The port differs from run to run, so it cannot be a fixed setting; transfers
    // and firmware upgrades both go to the same server. JobsFolder points to the local folder,
    // which is where the import test looks for the opened job.
    void StartProgram() {
        ASSERT_TRUE(shell.InitInstance({}, QString::fromStdString(run.Path())));
        CIniFile& ini = app.ApplicationIni();
        ini.SetValue("Ftp Client", "Port", std::to_string(port), true);
        ini.SetValue("Ftp Client", "Log", "0", true);
        ini.SetValue("Ftp Client", "UpgradePort", std::to_string(port), true);
        ini.SetValue("Ftp Client", "UpgradePassword", "4321", true);
        COptions::JobsFolder = local.Path() + "/";
        boxes.texts.clear();  // the start-up's own warnings
    }
    // The variables belong to the whole process, so they are removed before another test could
    // read a folder of this one. The main window may be null when the start failed.
    void TearDown() override {
        ::unsetenv(gaugeusb::kSysfsRootVariable);
        ::unsetenv("TROV_SAMPLEGEN");
        if (shell.MainFrame())
            shell.MainFrame()->close();
    }
    // An action's enabled state is brought up to date by RefreshCommands, so reading it without
    // that call could give the state from before the gauge command began or ended.
    bool Enabled(int id) {
        shell.MainFrame()->RefreshCommands();
        return shell.MainFrame()->Action(id)->isEnabled();
    }
    // Cal Records is not among the commands checked here; its own test checks it.
    void ExpectGaugeCommands(bool enabled) {
        for (int id : {cmd::kGaugeImport, cmd::kGaugeExport, cmd::kGaugeFirmware})
            EXPECT_EQ(Enabled(id), enabled) << id;
    }
    // Null when there is no current gauge window or it is of another type, so a waiting predicate
    // can call this from the first moment on.
    template <class T>
    T* Current() {
        return qobject_cast<T*>(shell.GaugeWindows()->CurrentWindow());
    }

    // Members are destroyed in reverse order: the shell goes before the app it refers to, then the
    // box handler, then the server, and the folders last, after everything that uses them.
    trovtest::TempFolder gaugeRoot, sysfs, local, run, standIn;
    trovtest::ServerProcess server;
    int port = 0;
    Boxes boxes;
    CTrovConnectApp app;
    CTrovShell shell{app};
};

}  // namespace

TEST_F(GaugeMenu, ImportListsAndOpensTheJob) {
    Launch(true);
    shell.MainFrame()->Action(cmd::kGaugeImport)->trigger();
    // The commands must be disabled from the trigger on, not just once the dialog shows.
    ExpectGaugeCommands(false);
    CImportFromDlg* dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dialog = Current<CImportFromDlg>();
        return dialog && dialog->isVisible();
    }));
    ExpectGaugeCommands(false);
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 1);
    dialog->List()->topLevelItem(0)->setSelected(true);
    dialog->OnOpenFile();
    ASSERT_TRUE(WaitUntil([&] { return app.IsGaugeIdle(); }));
    ExpectGaugeCommands(true);
    EXPECT_TRUE(app.DocManager().FindOpenDocument(QString::fromStdString(local / "RUN1.WV3")));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(GaugeMenu, ImportWithTheGaugeGoneEnablesTheCommandsAgain) {
    Launch(true);
    // The USB tree still shows the gauge, so the command gets past detection and fails at the
    // connection.
    server.Stop();
    shell.MainFrame()->Action(cmd::kGaugeImport)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return app.IsGaugeIdle(); }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    // rfind with position 0 matches only at the start, so the rest of the message is left open.
    EXPECT_EQ(boxes.texts[0].rfind("Could not connect to device", 0), 0u);
    ExpectGaugeCommands(true);
}

TEST_F(GaugeMenu, NoGaugeOnUsb) {
    Launch(false);
    for (int id : {cmd::kGaugeImport, cmd::kGaugeExport}) {
        boxes.texts.clear();
        // No wait is needed: the box has been answered by the time trigger returns.
        shell.MainFrame()->Action(id)->trigger();
        ASSERT_EQ(boxes.texts.size(), 1u) << id;
        EXPECT_EQ(boxes.texts[0], "uTROV-TS device not detected.");
        ExpectGaugeCommands(true);
    }
}

// A gauge on USB whose product string holds no usable address is found, not "not detected": the
// message names its product string.
TEST_F(GaugeMenu, AGaugeWithoutAReadableAddressIsReportedAsFound) {
    Launch(true, "uTts_12");
    for (int id : {cmd::kGaugeImport, cmd::kGaugeExport}) {
        boxes.texts.clear();
        shell.MainFrame()->Action(id)->trigger();
        ASSERT_EQ(boxes.texts.size(), 1u) << id;
        EXPECT_EQ(boxes.texts[0].find("not detected"), std::string::npos) << boxes.texts[0];
        EXPECT_NE(boxes.texts[0].find("USB product string 'uTts_12'"), std::string::npos)
            << boxes.texts[0];
        ExpectGaugeCommands(true);
    }
}

TEST_F(GaugeMenu, ExportCloseEndsTheCommand) {
    Launch(true);
    shell.MainFrame()->Action(cmd::kGaugeExport)->trigger();
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        CGaugeExportRun* run = Current<CGaugeExportRun>();
        // The run can be current before it has a file dialog, so null here means to keep waiting.
        dialog = run ? run->FileDialog() : nullptr;
        return dialog && dialog->isVisible();
    }));
    ExpectGaugeCommands(false);
    dialog->reject();
    ASSERT_TRUE(WaitUntil([&] { return app.IsGaugeIdle(); }));
    ExpectGaugeCommands(true);
}

TEST_F(GaugeMenu, FirmwareSentKeepsTheCommandDisabled) {
    Launch(true);
    trovtest::WriteFile(local / "fw_1.iua", trovtest::RandomBytes(20000, 3));
    shell.MainFrame()->Action(cmd::kGaugeFirmware)->trigger();
    QFileDialog* picker = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        picker = Current<QFileDialog>();
        return picker && picker->isVisible();
    }));
    ExpectGaugeCommands(false);
    picker->setDirectory(QString::fromStdString(local.Path()));
    PickFile(*picker, QStringLiteral("fw_1.iua"));
    // QFileDialog declares accept protected while QDialog has it public; the call through the base
    // is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(picker)->accept();
    CDlgFirmwareUpg* upgrade = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        upgrade = Current<CDlgFirmwareUpg>();
        return upgrade && upgrade->Sent();
    }));
    EXPECT_TRUE(app.IsUpgradeRunning());
    // Closing the dialog ends the gauge command but not the upgrade, which is why Import comes
    // back below while Firmware stays disabled.
    upgrade->reject();
    ASSERT_TRUE(WaitUntil([&] { return app.IsGaugeIdle(); }));
    EXPECT_EQ(trovtest::ReadFile(gaugeRoot / "vek/Upgrade/fw_1.iua"),
              trovtest::ReadFile(local / "fw_1.iua"));
    EXPECT_TRUE(Enabled(cmd::kGaugeImport));
    EXPECT_FALSE(Enabled(cmd::kGaugeFirmware));
}

// Gauge > Cal Records with the stand-in gauge: the file dialog cancelled, the manager lists
// the records of the gauge's database on the gauge side.
TEST_F(GaugeMenu, TheStandInGaugesCalRecordsAreListedInTheManager) {
    LaunchStandIn();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> recordIds;
    // Starts at -1 so that the 0 expected at the end also proves the manager was reached.
    int computerRows = -1;
    // The file dialog and the manager run modally: each tick answers the one that is up.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Null on a tick that falls between two dialogs; both casts then give null and the tick
        // does nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->reject();
        } else if (auto* manager = qobject_cast<CDlgCalMgr*>(modal)) {
            QTreeWidget* gauge = manager->List(CDlgCalMgr::kGaugeList);
            for (int i = 0; i < gauge->topLevelItemCount(); ++i) {
                std::vector<std::string> row;
                for (int c = 0; c < gauge->columnCount(); ++c)
                    row.push_back(gauge->topLevelItem(i)->text(c).toStdString());
                rows.push_back(row);
            }
            // The list shows SAMPLE for both records, so the full ids, SAMPLE3 and SAMPLE4, are
            // read from the model.
            const CalRecList& list = manager->Model().List(calmgr::kGauge);
            for (int32_t i = 0; i < list.GetCount(); ++i)
                recordIds.push_back(list.GetEntry(i)->record->GetRecordId());
            computerRows = manager->List(CDlgCalMgr::kComputerList)->topLevelItemCount();
            manager->reject();
        }
    });
    // Must run before the trigger, which may not return until the modal dialogs are closed.
    answer.start();
    shell.MainFrame()->Action(cmd::kGaugeCalRecords)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return app.IsGaugeIdle(); }));
    answer.stop();
    const std::vector<std::vector<std::string>> expected = {
        {"SAMPLE", "Steel", "Sample.ca2", "1", "2099-12-31"},
        {"SAMPLE", "Steel", "Sample.ca2", "2", "2099-12-31"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(recordIds, (std::vector<std::string>{"SAMPLE3", "SAMPLE4"}));
    EXPECT_EQ(computerRows, 0);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_TRUE(Enabled(cmd::kGaugeCalRecords));
}

// Run by hand under a display to look at the dialog: QT_QPA_PLATFORM=xcb, TROV_SHOT=<png path>,
// --gtest_also_run_disabled_tests.
TEST_F(GaugeMenu, DISABLED_ScreenshotOfTheImportDialog) {
    const char* shot = std::getenv("TROV_SHOT");
    ASSERT_TRUE(shot);
    // Gives each job its own size and time: for i = 2, 1000 * 2 * 2 * 13 = 52000 bytes, for i = 5,
    // 325000. The contents are random because these files are only listed here, not opened.
    for (int i = 2; i <= 5; ++i) {
        const std::string name = "RUN" + std::to_string(i) + ".WV3";
        trovtest::WriteFile(gaugeRoot / ("Storage Card/TROV/jobs/" + name),
                            trovtest::RandomBytes(1000u * static_cast<unsigned>(i * i * 13)));
        trovtest::SetMTime(gaugeRoot / ("Storage Card/TROV/jobs/" + name),
                           trovtest::LocalTime(2024, i, 3 * i, 8 + i, 5 * i));
    }
    trovtest::WriteFile(gaugeRoot / "Storage Card/TROV/Panels/Door Left.PNL", "panel");
    Launch(true);
    shell.MainFrame()->resize(900, 650);
    shell.MainFrame()->Action(cmd::kGaugeImport)->trigger();
    CImportFromDlg* dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        dialog = Current<CImportFromDlg>();
        return dialog && dialog->isVisible();
    }));
    dialog->List()->topLevelItem(1)->setSelected(true);
    // The predicate never holds, so this just runs the event loop for about 1.5 seconds to let the
    // dialog paint; the false result is expected.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(std::system((std::string("import -window root ") + shot).c_str()), 0);
    dialog->reject();
}
