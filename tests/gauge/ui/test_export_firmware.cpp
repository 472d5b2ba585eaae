// Export to the fake gauge through the export run and its file dialog, and the firmware upgrade
// through its dialog: where the files land, their times, the replace question, names and files
// that stop a pass before anything is sent, and an upgrade that may only go into "Upgrade".
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "gauge/ui/CDlgFirmwareUpg.h"
#include "gauge/ui/CGaugeExportRun.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/ui/CVekFileDialog.h"
#include "tests/gauge/ui/GaugeUiFixture.h"
#include "tests/support/FileDialogPick.h"

using namespace trovtest;
namespace fs = std::filesystem;

namespace {

// Fixture for the export tests. Make() builds a run that counts its finished signals in this
// object, and PassDone() waits on that count together with the runner and the file dialog. Tests
// feed a pass either through the real file dialog or by handing paths straight to ExportChosen().
class ExportRun : public GaugeUiTest {
protected:
    std::unique_ptr<CGaugeExportRun> Make(const std::string& address = "127.0.0.1") {
        auto run = std::make_unique<CGaugeExportRun>(Context(), address, nullptr);
        // The lambda writes into the fixture, so the run must not outlive it. The tests hold the
        // run in a local unique_ptr, which goes first.
        QObject::connect(run.get(), &CGaugeExportRun::finished, [this] { ++finished; });
        return run;
    }
    // An idle runner alone does not end a pass: either the file dialog must be there for the next
    // one, or the run must have reported that it is finished.
    bool PassDone(CGaugeExportRun& run) {
        return WaitUntil([&] { return !run.Runner().IsBusy() && (run.FileDialog() || finished); });
    }
    int finished = 0;
};

}  // namespace

TEST_F(ExportRun, FilesLandInTheirFoldersWithTheirTimes) {
    StartGauge();
    WriteFile(local / "Job 1.wv3", RandomBytes(50000, 1));
    // A fixed time in the past, so that a match on the gauge can only come from the export setting
    // it and not from the moment of the upload.
    SetMTime(local / "Job 1.wv3", LocalTime(2023, 6, 1, 9, 15));
    WriteFile(local / "P.pnl", RandomBytes(300, 2));
    SetMTime(local / "P.pnl", LocalTime(2023, 7, 2, 10, 0));
    WriteFile(local / "autogage.INI", "[x]\n");
    auto run = Make();

    // The first pass through the real file dialog.
    run->Start();
    // Waiting for visibility matters here: the loop over the buttons skips invisible ones, so
    // before the dialog is shown it would collect no captions.
    ASSERT_TRUE(WaitUntil([&] { return run->FileDialog() && run->FileDialog()->isVisible(); }));
    CVekFileDialog* dialog = run->FileDialog();
    EXPECT_EQ(dialog->GetOkCaption(), "Export");
    EXPECT_EQ(dialog->GetCancelCaption(), "Close");
    // The buttons themselves read so, whole.
    std::vector<std::string> captions;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (!b->isVisible())
            continue;
        captions.push_back(b->text().toStdString());
        // The drawn text must fit the button, otherwise a replaced caption could be right in
        // text() and still be cut off on screen.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
            << b->text().toStdString();
    }
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Export"), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Close"), captions.end());
    // The default caption must be gone, not just joined by "Close" on another button.
    EXPECT_EQ(std::find(captions.begin(), captions.end(), "Cancel"), captions.end());
    dialog->setDirectory(QString::fromStdString(local.Path()));
    PickFile(*dialog, QStringLiteral("Job 1.wv3"));
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base class still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(PassDone(*run));
    // The space becomes an underscore on the way: "Job 1.wv3" lands as "Job_1.wv3", with bytes and
    // time unchanged.
    EXPECT_EQ(ReadFile(Jobs("Job_1.wv3")), ReadFile(local / "Job 1.wv3"));
    EXPECT_EQ(MTime(Jobs("Job_1.wv3")), LocalTime(2023, 6, 1, 9, 15));
    EXPECT_TRUE(boxes.texts.empty());

    // The next pass: a panel, the parameter file, and the job again, whose replacing is asked.
    ASSERT_TRUE(WaitUntil([&] { return run->FileDialog() && run->FileDialog()->isVisible(); }));
    // The dialog of the second pass is put away because ExportChosen() takes the paths directly,
    // without a pick in it.
    run->FileDialog()->hide();
    // New content makes the outcome visible: the gauge holds "changed" if the file was replaced
    // and the 50000 random bytes if it was kept.
    WriteFile(local / "Job 1.wv3", "changed");
    boxes.Answer("already exists", kIdYes);
    run->ExportChosen({QString::fromStdString(local / "P.pnl"),
                       QString::fromStdString(local / "autogage.INI"),
                       QString::fromStdString(local / "Job 1.wv3")});
    ASSERT_TRUE(PassDone(*run));
    // The question names the file as it is called on the gauge, with the underscore. The panel and
    // the parameter file are new there, so one question is all that is due.
    EXPECT_EQ(boxes.Count("'Job_1.wv3' already exists"), 1);
    EXPECT_EQ(ReadFile(Jobs("Job_1.wv3")), "changed");
    EXPECT_EQ(ReadFile(Panels("P.pnl")), ReadFile(local / "P.pnl"));
    EXPECT_EQ(MTime(Panels("P.pnl")), LocalTime(2023, 7, 2, 10, 0));
    // The extension decides the folder: .wv3 goes to the jobs, .pnl to the panels and the .INI
    // file to Settings.
    EXPECT_TRUE(fs::exists(gaugeRoot / "Storage Card/TROV/Settings/autogage.INI"));

    // Close ends the run and keeps the filter chosen last.
    ASSERT_TRUE(WaitUntil([&] { return run->FileDialog() != nullptr; }));
    const QStringList filters = run->FileDialog()->nameFilters();
    // The setting is the filter's index counted from zero, so choosing filters[1] must store 1.
    run->FileDialog()->selectNameFilter(filters[1]);
    run->FileDialog()->reject();
    ASSERT_TRUE(WaitUntil([&] { return finished == 1; }));
    EXPECT_EQ(filterSetting, 1);
}

TEST_F(ExportRun, ABadNameOrAnEmptyFileStopsBeforeAnythingIsSent) {
    StartGauge();
    WriteFile(local / "A.wv3", "a");
    WriteFile(local / "B.wv3", "b");
    // Only the files with good names and the empty one are created. The badly named ones do not
    // exist on disk, so their message must come from the name check and not from a failed open.
    WriteFile(local / "Empty.wv3", "");
    struct Case {
        std::vector<std::string> names;
        const char* message;
    };
    // The faulty file stands last in each case, behind good ones. A pass that checked each file
    // just before sending it would already have put A.wv3 on the gauge. The names break the format
    // by a comma, a second dot, a foreign extension and a line break; the last would end an FTP
    // command early and start a DELE of its own.
    const Case cases[] = {
        {{"A.wv3", "B.wv3", "Job,1.wv3"}, "Only filenames with the formats"},
        {{"A.wv3", "Job.1.wv3"}, "Only filenames with the formats"},
        {{"A.wv3", "Data.csv"}, "Only filenames with the formats"},
        {{"A.wv3", "x\r\nDELE A.wv3.wv3"}, "Only filenames with the formats"},
        {{"A.wv3", "Empty.wv3"}, "Files of zero length cannot be exported"},
    };
    for (const Case& c : cases) {
        // The counter and the box texts belong to the fixture and would otherwise carry over from
        // the previous case.
        finished = 0;
        boxes.texts.clear();
        auto run = Make();
        QStringList paths;
        for (const auto& n : c.names)
            paths << QString::fromStdString(local / n);
        run->ExportChosen(paths);
        // Checked without any wait: the refusal is complete when ExportChosen() returns, and it
        // ends the run instead of bringing the file dialog back.
        EXPECT_EQ(finished, 1) << c.names.back();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find(c.message), std::string::npos);
        EXPECT_EQ(CountFiles(gaugeRoot / "Storage Card/TROV/jobs", ""), 0);
    }
}

TEST_F(ExportRun, AFailedConnectionGivesOneMessageForThePass) {
    // No gauge is started, so the connection to this port is refused. Two files are chosen because
    // a message for each file would then show up as a second box.
    port = FreeLoopbackPort();
    WriteFile(local / "A.wv3", "a");
    WriteFile(local / "B.wv3", "b");
    auto run = Make();
    run->ExportChosen(
        {QString::fromStdString(local / "A.wv3"), QString::fromStdString(local / "B.wv3")});
    ASSERT_TRUE(PassDone(*run));
    ASSERT_EQ(boxes.texts.size(), 1u);
    // rfind with position 0 tests for a prefix: it returns 0 only if the text begins with the
    // phrase.
    EXPECT_EQ(boxes.texts[0].rfind("Could not connect to device", 0), 0u);
    EXPECT_EQ(finished, 0);  // the file dialog is back for another try
}

namespace {

// Fixture for the upgrade dialog. Showing the dialog is enough to start the sequence; Run() then
// waits for sequenceEnded, whose flag is collected in "ended". A test that runs a second dialog
// must clear "ended" first, or the wait would return at once on the old entry.
class FirmwareDialog : public GaugeUiTest {
protected:
    std::string Upgrade(const std::string& name) const {
        return gaugeRoot / ("vek/Upgrade/" + name);
    }
    std::unique_ptr<CDlgFirmwareUpg> Run(const std::string& file) {
        auto dlg = std::make_unique<CDlgFirmwareUpg>(Context(), file, "127.0.0.1");
        QObject::connect(dlg.get(), &CDlgFirmwareUpg::sequenceEnded,
                         [this](bool sent) { ended.push_back(sent); });
        dlg->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns the dialog.
        EXPECT_TRUE(WaitUntil([&] { return !ended.empty(); }));
        return dlg;
    }
    // Kept as a list and not as a single flag, so that comparing it with {true} or {false} also
    // fails if the signal has come twice.
    std::vector<bool> ended;
};

}  // namespace

TEST_F(FirmwareDialog, SendsIntoUpgradeAsTheUpgradeUser) {
    StartGauge({"--vek-password", "1234"});
    WriteFile(local / "gauge_2_10.iua", RandomBytes(300000, 6));
    auto dlg = Run(local / "gauge_2_10.iua");
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(dlg->Step(), firmware::kSent);
    EXPECT_EQ(ReadFile(Upgrade("gauge_2_10.iua")), ReadFile(local / "gauge_2_10.iua"));
    EXPECT_EQ(dlg->ProgressBar()->value(), 100);
    // A finished upgrade cannot be started again from the same dialog.
    EXPECT_FALSE(dlg->StartButton()->isEnabled());
    EXPECT_EQ(dlg->StatusText()->text(),
              "File Transfer Complete. View uTROV-ts screen for further upgrade progress.");
    // The line is shown whole, and so is every other line the sequence may show.
    QLabel* status = dlg->StatusText();
    EXPECT_GE(status->contentsRect().width(), status->sizeHint().width());
    // Only one of the lines appears in this run, so the others are measured with the label's own
    // font against the width it has now.
    for (const QString& line : CDlgFirmwareUpg::StatusLines())
        EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(line))
            << line.toStdString();
}

TEST_F(FirmwareDialog, StopsAtARefusedLogonOrFolder) {
    StartGauge({"--vek-password", "1234"});
    WriteFile(local / "fw.iua", RandomBytes(1000, 7));
    fs::remove_all(gaugeRoot / "vek/Upgrade");  // "CWD Upgrade" is refused
    {
        // The inner block destroys this dialog before "ended" is cleared, so it cannot add an
        // entry to the second run.
        auto dlg = Run(local / "fw.iua");
        EXPECT_EQ(ended, std::vector<bool>{false});
        // Together with the second half, this pins down where the sequence stopped: here the logon
        // worked and the folder was refused, there the logon itself fails.
        EXPECT_EQ(dlg->Step(), firmware::kLoggedOn);
        EXPECT_EQ(dlg->StatusText()->text(), "Error could not change working dir");
        EXPECT_EQ(CountFiles(gaugeRoot / "vek", ""), 0);  // nothing went into the login folder
    }
    ended.clear();
    // With the folder back, the wrong password is the only thing left that can stop the second
    // run.
    fs::create_directories(gaugeRoot / "vek/Upgrade");
    GaugeCommandContext c = Context();
    // Run() passes Context() as it is, so a dialog with another password is built by hand. The
    // lambda changes the local copy and hands that over.
    auto dlg = std::make_unique<CDlgFirmwareUpg>(
        [&] {
            c.upgradeAccount.password = "9999";
            return c;
        }(),
        local / "fw.iua", "127.0.0.1");
    QObject::connect(dlg.get(), &CDlgFirmwareUpg::sequenceEnded,
                     [this](bool sent) { ended.push_back(sent); });
    dlg->show();
    ASSERT_TRUE(WaitUntil([&] { return !ended.empty(); }));
    EXPECT_EQ(dlg->Step(), firmware::kNotLoggedOn);
    EXPECT_EQ(dlg->StatusText()->text(), "Error, could not make connection to uTROV-ts");
    EXPECT_EQ(CountFiles(gaugeRoot / "vek/Upgrade", ""), 0);
}

// Without an upgrade password the dialog says so and where it is set, and never logs on. Where
// the settings that would hold it could not be read, it says that, as the program has put it
// (file, reason, whom to ask), instead: setting a password would not help.
TEST_F(FirmwareDialog, NoPasswordSaysWhereToSetItAndSendsNothing) {
    StartGauge({"--vek-password", "1234"});
    WriteFile(local / "fw.iua", RandomBytes(1000, 7));
    // Must appear in the message box word for word; the second case expects it between two blank
    // lines.
    const std::string problem =
        "The administrator's settings file '/etc/trovmanager/TROVMgr.ini' could not be read "
        "whole: it cannot be opened: Permission denied. Ask the administrator to make it "
        "readable.";
    // "said" must be in the box and "notSaid" must not. Each case excludes wording of the other,
    // so a box that gave both explanations would fail.
    struct Case {
        const char* name;
        std::string settingsProblem;
        const char* status;
        std::string said;
        const char* notSaid;
    } const cases[] = {
        {"no password set", "", "Error - no upgrade password is set.",
         "\"UpgradePassword\" in the [Ftp Client] section of", "could not be read"},
        {"the settings not read", problem, "Error - the upgrade password could not be read.",
         "could not be read, so the upgrade cannot log on to the gauge and nothing was "
         "sent.\n\n" +
             problem + "\n\n",
         "UpgradePassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ended.clear();
        boxes.texts.clear();
        GaugeCommandContext context = Context();
        context.upgradeAccount.password.clear();
        context.upgradeAccount.settingsProblem = c.settingsProblem;
        // A logon attempt would fail there, not hang.
        context.upgradeAccount.port = FreeLoopbackPort();
        auto dlg = std::make_unique<CDlgFirmwareUpg>(context, local / "fw.iua", "127.0.0.1");
        QObject::connect(dlg.get(), &CDlgFirmwareUpg::sequenceEnded,
                         [this](bool sent) { ended.push_back(sent); });
        dlg->show();
        ASSERT_TRUE(WaitUntil([&] { return !ended.empty(); }));
        EXPECT_EQ(ended, std::vector<bool>{false});
        // The step stays at the very start in both cases, since without a password there is
        // nothing to log on with.
        EXPECT_EQ(dlg->Step(), firmware::kNotLoggedOn);
        EXPECT_EQ(dlg->StatusText()->text(), c.status);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find(c.said), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(boxes.texts[0].find(c.notSaid), std::string::npos) << boxes.texts[0];
        EXPECT_EQ(CountFiles(gaugeRoot / "vek/Upgrade", ""), 0);
    }
}

TEST_F(FirmwareDialog, AMissingFileOrABadNameSendsNothing) {
    StartGauge();
    // This file really exists, so only its name can be the reason for the refusal. gone.iua is
    // never written and covers the missing file.
    WriteFile(local / "bad\r\nDELE x.iua", "x");
    for (const std::string& path : {local / "gone.iua", local / "bad\r\nDELE x.iua"}) {
        ended.clear();
        boxes.texts.clear();
        auto dlg = Run(path);
        EXPECT_EQ(ended, std::vector<bool>{false});
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].rfind("Could not open upgrade file: ", 0), 0u);
        // The opening line is still there: the refusal comes before the sequence has put up any
        // status of its own.
        EXPECT_EQ(dlg->StatusText()->text(), "Gauge Firmware Upgrade Will Begin Automatically");
    }
    EXPECT_EQ(CountFiles(gaugeRoot / "vek/Upgrade", ""), 0);
}

TEST_F(FirmwareDialog, ClosingDuringTheSendStopsItFirst) {
    StartGauge({"--throttle", "300000"});
    // 4 << 20 is 4194304 bytes. With the throttled gauge, that leaves time to close the dialog
    // between the first progress and the end of the send.
    WriteFile(local / "big.iua", RandomBytes(4 << 20, 8));
    auto dlg = std::make_unique<CDlgFirmwareUpg>(Context(), local / "big.iua", "127.0.0.1");
    int finishedCount = 0;
    QObject::connect(dlg.get(), &QDialog::finished, [&] { ++finishedCount; });
    dlg->show();
    ASSERT_TRUE(WaitUntil([&] { return dlg->ProgressBar()->value() > 0; }));
    dlg->reject();  // the close box
    // reject() only asks for the stop while a send is running. The dialog stays open until the
    // send has ended, and only then comes QDialog::finished.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->IsSending());
    ASSERT_TRUE(WaitUntil([&] { return finishedCount == 1; }));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->Sent());
    // Whatever reached the gauge before the stop is not the whole file.
    std::error_code ec;
    // On an error this overload returns the largest possible value instead of throwing, so the
    // check also needs the partial file to be there.
    EXPECT_LT(fs::file_size(gaugeRoot / "vek/Upgrade/big.iua", ec), 4u << 20);
}
