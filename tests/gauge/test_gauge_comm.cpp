// The gauge connection against the fake gauge: settings, connect, logs, directory listing,
// download, export with the replace prompt, temporary copies, cancel and result texts.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <regex>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/CuTROVComm.h"
#include "tests/gauge/GaugeCommFakes.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

using trovtest::MapIni;
using trovtest::TempFolder;

namespace {

// Takes the place of the progress dialog and of the message box, and records what it is shown so
// that a test can check it afterwards. A test steers it in two ways: answers queues the buttons
// for coming boxes, and cancelAtPos presses Cancel once the progress gets that far.
class FakeUi : public CuTROVCommUi {
public:
    FakeUi() {
        // The handler is shared by the whole program and the lambda holds this, so the object must
        // stay where it is while installed. The destructor puts the earlier handler back; nested
        // objects would have to go in reverse order of creation.
        m_previous = SetMessageBoxHandler([this](const std::string& text, unsigned type,
                                                 const unsigned*) { return Box(text, type); });
    }
    ~FakeUi() override { SetMessageBoxHandler(m_previous); }
    void SetStatusText(const std::string& text) override { status.push_back(text); }
    int Box(const std::string& text, unsigned type) {
        boxes.push_back(text);
        boxTypes.push_back(type);
        // Each box takes one answer from the front of the queue. With none left it returns OK, so
        // a test that expects plain messages need not queue anything.
        if (answers.empty())
            return kIdOk;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowProgress(const std::string& caption, uint64_t total) override {
        active = true;
        // A new progress run clears an earlier cancel but leaves cancelAtPos alone, so a test may
        // set that before or after the dialog is shown.
        cancelled = false;
        title = caption;
        range = total;
    }
    bool IsProgressActive() const override { return active; }
    bool IsProgressCancelled() const override { return cancelled; }
    void SetProgressText(int id, const std::string& text) override { controls[id] = text; }
    void SetProgressPos(uint64_t value) override {
        pos = value;
        // A limit of 0 means no cancel. The comparison is "at least" because positions arrive in
        // steps and may jump over the exact value. Once set, the flag stays until the next
        // ShowProgress.
        if (cancelAtPos > 0 && value >= cancelAtPos)
            cancelled = true;
    }

    std::vector<std::string> status, boxes;
    std::vector<unsigned> boxTypes;
    std::deque<int> answers;
    std::map<int, std::string> controls;
    std::string title;
    bool active = false, cancelled = false;
    uint64_t range = 0, pos = 0, cancelAtPos = 0;

private:
    MessageBoxHandler m_previous;
};

using Lookup = std::map<std::string, std::string>;

// Feeds the settings reader from a map in place of an INI file. An absent key gives nullopt and a
// key with an empty value gives an empty string; the reader treats the two differently. The last
// argument is the password used when the map has none.
FtpClientSettings Settings(const Lookup& keys) {
    return ReadFtpClientSettings(
        [&](const std::string& key) -> std::optional<std::string> {
            auto it = keys.find(key);
            if (it == keys.end())
                return std::nullopt;
            return it->second;
        },
        "guest@example.com");
}

// Starts a fake gauge on its own folder for each test and makes connection objects that talk to
// it. Tests put files straight into the gauge's folder through Trov, act through the connection,
// and then look at the folder, the logs and the fake dialog. The connection objects are locals of
// the tests, so they are gone before ui and ini, which they refer to.
class GaugeComm : public ::testing::Test {
protected:
    void SetUp() override {
        port = trovtest::StartFakeGauge(server, gaugeRoot.Path(), {"--vek-password", "4711"});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // valid port.
        ASSERT_NE(port, 0) << "the fake gauge did not start";
    }
    std::unique_ptr<CuTROVComm> Make(Lookup keys = {}) {
        // emplace does not overwrite, so a test that passes its own "Port" keeps it.
        keys.emplace("Port", std::to_string(port));
        auto c = std::make_unique<CuTROVComm>(ui, ini, Settings(keys), dataFolder.Path());
        c->m_strAddress = "127.0.0.1";
        c->SetTimeouts({2000, 5000, 5000, 1000});
        return c;
    }
    // The gauge's "\Storage Card\TROV" is this folder on the local disk; rel is given with forward
    // slashes.
    std::string Trov(const std::string& rel) const {
        return gaugeRoot / ("Storage Card/TROV/" + rel);
    }
    std::string Log(const char* name) const { return trovtest::ReadFile(dataFolder / name); }

    // The folders are declared before the server so that they are destroyed after it.
    TempFolder gaugeRoot, dataFolder, local;
    trovtest::ServerProcess server;
    int port = 0;
    FakeUi ui;
    MapIni ini;
};

}  // namespace

// An empty User, Password or Root is kept as empty, while an absent one takes its default. Port
// behaves otherwise: both "" and "abc" fall back to 8021. Log is on unless the value is a clear
// no: "No" and "OFF" turn it off, "maybe" and an absent key do not.
TEST(GaugeSettings, FtpClientKeys) {
    struct Case {
        Lookup keys;
        int port;
        const char* user;
        const char* password;
        bool log;
        const char* root;
    } cases[] = {
        {{}, 8021, "anonymous", "guest@example.com", true, "\\Storage Card"},
        {{{"User", ""}, {"Password", ""}, {"Root", ""}}, 8021, "", "", true, ""},
        {{{"Port", "0x1F55"}, {"Log", "No"}},
         8021,
         "anonymous",
         "guest@example.com",
         false,
         "\\Storage Card"},
        {{{"Port", "2121"}, {"Log", "maybe"}, {"Root", "\\Data"}},
         2121,
         "anonymous",
         "guest@example.com",
         true,
         "\\Data"},
        {{{"Port", "abc"}, {"Log", "OFF"}, {"User", "vek"}},
         8021,
         "vek",
         "guest@example.com",
         false,
         "\\Storage Card"},
        {{{"Port", ""}, {"Log", "y"}},
         8021,
         "anonymous",
         "guest@example.com",
         true,
         "\\Storage Card"},
    };
    for (const auto& c : cases) {
        const auto s = Settings(c.keys);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.password, c.password);
        EXPECT_EQ(s.log, c.log);
        EXPECT_EQ(s.root, c.root);
    }
}

TEST(GaugeSettings, ResultTextsAndDeviceDefaults) {
    FakeUi ui;
    MapIni ini;
    TempFolder data;
    CuTROVComm comm(ui, ini, Settings({{"Log", "No"}}), data.Path());
    // The texts come from the string table by number: -601 and -627 read strings 9601 and 9627,
    // while -935 and -950 read the neighbours 9734 and 9735, although the codes between them are
    // unknown. An unknown code is shown as 32-bit two's complement, so -900 reads 0xFFFFFC7C. Code
    // 1 stands for the gauge's last reply, and here there has been none.
    const std::pair<int, std::string> cases[] = {
        {0, "Success"},
        {-607, "Failure during file I/O."},
        {-901, "User cancelled"},
        {-957, "File engine time/date error"},
        {-601, VekLoadString(9601)},
        {-627, VekLoadString(9627)},
        {-935, VekLoadString(9734)},
        {-950, VekLoadString(9735)},
        {-900, "Unkown Error Code: 0xFFFFFC7C"},
        {-940, "Unkown Error Code: 0xFFFFFC54"},
        {-628, "Unkown Error Code: 0xFFFFFD8C"},
        {1, "The gauge gave no reply."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(comm.GetResultText(code), text) << code;
    // The constructor has written these defaults into the empty device INI. They decide which
    // gauge folders a file type is looked for in and exported to.
    EXPECT_EQ(ini.GetValue("Directory Mappings", ".WV3"), "jobs");
    EXPECT_EQ(ini.GetValue("Directory Mappings", ".*"), ".;jobs;cal;Panels;Settings");
    EXPECT_EQ(ini.GetValue("Device Info", "TROV_Root"), "TROV");
    // No log when logging is off.
    EXPECT_FALSE(std::filesystem::exists(data / "ftp.log"));
    // No address: one box, no connection.
    EXPECT_FALSE(comm.Connect());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "CuTROVComm::IP Address not set!");
}

// Every code the gauge's result table names reads as a text of its own: never empty, never a text
// of another part of the program (no inserts, one line), never the unknown-code text.
TEST(GaugeSettings, EveryResultCodeHasItsOwnText) {
    FakeUi ui;
    MapIni ini;
    TempFolder data;
    CuTROVComm comm(ui, ini, Settings({{"Log", "No"}}), data.Path());
    const std::string unknown = "Unkown Error Code";
    std::map<std::string, int> seen;
    // The range runs past both ends of the table, so the codes just outside each block are checked
    // as well.
    for (int code = -1100; code <= 2; ++code) {
        const std::string text = comm.GetResultText(code);
        EXPECT_FALSE(text.empty()) << code;
        // The blocks hold 27, 35 and 8 codes. With 0 for success that makes 71 texts, the number
        // expected at the end.
        const bool named = code == 0 || (code <= -601 && code >= -627) ||
                           (code <= -901 && code >= -935) || (code <= -950 && code >= -957);
        if (!named) {
            // Code 1 is neither named nor unknown: it gives the gauge's last reply, so only the
            // check for an empty text applies to it.
            if (code != 1) {
                EXPECT_EQ(text.rfind(unknown, 0), 0u) << code;
            }
            continue;
        }
        EXPECT_EQ(text.find(unknown), std::string::npos) << code;
        // A percent sign would be an insert that nobody fills in, and a line break would mean a
        // message of several lines.
        EXPECT_EQ(text.find_first_of("%\n"), std::string::npos) << code << ": " << text;
        // emplace fails when the text is already there, and the message then names the earlier
        // code that has the same text.
        EXPECT_TRUE(seen.emplace(text, code).second)
            << code << " reads as " << seen[text] << ": " << text;
    }
    EXPECT_EQ(seen.size(), 1u + 27u + 35u + 8u);
}

TEST_F(GaugeComm, ConnectLogsAndDisconnects) {
    auto comm = Make({{"Password", "secret-pw@example.com"}});
    ASSERT_TRUE(comm->Connect());
    // The device root is the "Root" setting joined with "TROV_Root" from the device INI.
    EXPECT_EQ(comm->m_strDeviceRoot, "\\Storage Card\\TROV");
    const std::string before = Log("ftp.log");
    EXPECT_TRUE(comm->Connect());  // already connected: no traffic
    // Comparing the whole log shows that the second Connect sent no command, since commands are
    // logged.
    EXPECT_EQ(Log("ftp.log"), before);
    EXPECT_TRUE(comm->Disconnect());
    EXPECT_FALSE(comm->m_pFtp);

    const std::string log = Log("ftp.log");
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d Log Started\n)")));
    EXPECT_NE(log.find("CWD \\Storage Card\\TROV\n"), std::string::npos);
    // The password is masked in the log. The search for "secret-pw" below makes sure it does not
    // appear in some other line either.
    EXPECT_NE(log.find("PASS ********"), std::string::npos);
    EXPECT_NE(log.find("QUIT"), std::string::npos);
    EXPECT_EQ(log.find("secret-pw"), std::string::npos);

    // A new object starts the log anew.
    auto again = Make();
    // Creating the object is enough to empty the log: again is never connected, and both objects
    // write to the same data folder.
    EXPECT_EQ(Log("ftp.log").find("secret-pw"), std::string::npos);
    EXPECT_EQ(Log("ftp.log").find("QUIT"), std::string::npos);
}

TEST_F(GaugeComm, FailedLogonOrDeviceFolderIsReported) {
    // The fake gauge was started with the password 4711, so 0000 is refused.
    auto wrong = Make({{"User", "vek"}, {"Password", "0000"}});
    EXPECT_FALSE(wrong->Connect());
    EXPECT_FALSE(wrong->m_bConnected);
    // The client outlives the failed logon because GetResultText(1) reads the gauge's reply from
    // it. Disconnect is what releases it.
    ASSERT_TRUE(wrong->m_pFtp);
    EXPECT_EQ(wrong->m_pFtp->m_bConnected, 0);
    EXPECT_EQ(wrong->GetResultText(1).substr(0, 3), "530");
    // A second attempt replaces the first client.
    EXPECT_FALSE(wrong->Connect());
    wrong->Disconnect();
    EXPECT_FALSE(wrong->m_pFtp);

    // Here the logon itself succeeds and the change to the device folder fails, so the reply is
    // 550 and not 530.
    auto noFolder = Make({{"Root", "\\Data"}});
    EXPECT_FALSE(noFolder->Connect());
    EXPECT_EQ(noFolder->GetResultText(1).substr(0, 3), "550");

    auto upgrade = Make({{"User", "vek"}, {"Password", "4711"}});
    // This must come after Make, because the constructor stores the default "TROV" in the INI.
    // Connect reads the value afresh, so removing it here takes effect.
    ini.Erase("Device Info", "TROV_Root");
    ASSERT_TRUE(upgrade->Connect());
    EXPECT_EQ(upgrade->m_strDeviceRoot, "\\");
    // A relative CWD works only if the session really stands in the gauge's top folder, so this
    // checks more than the stored string.
    EXPECT_TRUE(upgrade->m_pFtp->SendCommand("CWD Upgrade", 2));
}

TEST_F(GaugeComm, GetDirListsEveryFolderInOrder) {
    trovtest::WriteFile(Trov("jobs/JOB1.WV3"), std::string(2000, 'j'));
    trovtest::WriteFile(Trov("cal/C.CA2"), "c");
    trovtest::WriteFile(Trov("Settings/Autogage.ini"), "i");
    trovtest::WriteFile(Trov("readme.txt"), "r");
    trovtest::WriteFile(Trov("Panels/evil.marker"), "");
    trovtest::SetMTime(Trov("jobs/JOB1.WV3"), trovtest::LocalTime(2024, 1, 15, 12, 10));
    auto comm = Make();
    ASSERT_TRUE(comm->Connect());
    // The folders are visited in the order given and "." is the device folder itself. The last
    // name does not exist on the gauge.
    ASSERT_TRUE(comm->getDir(".;jobs;cal;Panels;Settings;nosuch"));

    std::vector<std::string> got;
    for (const auto& e : comm->m_dirList)
        got.push_back(e.m_strFolder + "|" + e.m_strName);
    // Folders are not entries; "../x.wv3" and "a\b.wv3" are refused; the folder that cannot be
    // entered lists the folder the server stayed in.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "/Storage Card/TROV|readme.txt", "/Storage Card/TROV/jobs|JOB1.WV3",
                       "/Storage Card/TROV/cal|C.CA2", "/Storage Card/TROV/Panels|evil.marker",
                       "/Storage Card/TROV/Settings|Autogage.ini",
                       "/Storage Card/TROV/Settings|Autogage.ini"}));
    // Entry 1 is JOB1.WV3, as the order checked above shows. Size and time come from the listing,
    // not from a download.
    EXPECT_EQ(comm->m_dirList[1].m_nSize, 2000);
    EXPECT_EQ(comm->m_dirList[1].m_tTime, trovtest::LocalTime(2024, 1, 15, 12, 10));
    // getDir goes back to the device folder at the end, so that relative paths such as "jobs/..."
    // keep working for later commands.
    EXPECT_EQ(comm->m_pFtp->GetCurrentDir(), "/Storage Card/TROV");

    const std::string xfer = Log("Xfer.log");
    EXPECT_NE(xfer.find("\nEntered getDir(.;jobs;cal;Panels;Settings;nosuch)"), std::string::npos);
    EXPECT_NE(xfer.find("\nChanging path to: \\Storage Card\\TROV\\\n"), std::string::npos);
    EXPECT_LT(xfer.find("TROV\\jobs"), xfer.find("TROV\\cal"));
    EXPECT_NE(xfer.find("TROV\\nosuch\ncwd command returned: false"), std::string::npos);
    // Folders do reach the list callback, as type 2, and are left out of the result only there.
    EXPECT_NE(xfer.find("NotifyFtpListItem type 2, name: jobs"), std::string::npos);
    // The test creates no such file: the name comes from the fake gauge's listing. A refused name
    // is logged and the listing goes on.
    EXPECT_NE(xfer.find("refused file name: ../x.wv3"), std::string::npos);
}

TEST_F(GaugeComm, DownloadFileKeepsTheGaugeTime) {
    const std::string bytes = trovtest::RandomBytes(50000);
    trovtest::WriteFile(Trov("jobs/JOB1.WV3"), bytes);
    trovtest::SetMTime(Trov("jobs/JOB1.WV3"), trovtest::LocalTime(2024, 1, 15, 10, 30, 12));
    trovtest::WriteFile(Trov("jobs/JOB2.WV3"), "two");
    auto comm = Make();
    ASSERT_TRUE(comm->Connect());
    // 50003 is the sum of both files, 50000 + 3, since one progress run covers several downloads.
    comm->StartProgress(154, 50003);
    EXPECT_EQ(ui.title, VekLoadString(154));
    EXPECT_EQ(ui.controls[gaugeprogress::kTotalBytes], "50003");

    // The last argument is the time from the listing. The 1 only says that there is one: the local
    // file gets the gauge's own time, to the second, and not the value passed here.
    ASSERT_TRUE(comm->DownloadFile("/Storage Card/TROV/jobs/JOB1.WV3", local.Path(), 50000, 1));
    EXPECT_EQ(trovtest::ReadFile(local / "JOB1.WV3"), bytes);
    EXPECT_EQ(trovtest::MTime(local / "JOB1.WV3"), trovtest::LocalTime(2024, 1, 15, 10, 30, 12));
    EXPECT_EQ(ui.controls[gaugeprogress::kFirstLine], "Importing 'JOB1.WV3' from \xC2\xB5TROV");
    EXPECT_EQ(ui.controls[gaugeprogress::kSecondLine], "to '" + (local / "JOB1.WV3") + "'");
    EXPECT_EQ(ui.pos, 50000u);

    // A list time of 0 leaves the download's own time; the bytes of both count.
    ASSERT_TRUE(comm->DownloadFile("jobs\\JOB2.WV3", local.Path(), 3, 0));
    EXPECT_GT(trovtest::MTime(local / "JOB2.WV3"), trovtest::LocalTime(2025, 1, 1, 0, 0));
    // The sizes of finished files are added up, 50000 + 3, so that the next file's progress starts
    // where the last one ended.
    EXPECT_EQ(comm->m_nBytesBefore, 50003u);
    // Progress lines carry the word before the first blank of the last command given: RETR goes
    // out directly after "PASV", which has no blank.
    EXPECT_NE(Log("ftp.log").find(" [000050003]\n"), std::string::npos);

    // Names that are no plain file name never become local paths.
    for (const char* bad : {"jobs/..", "jobs/", "..",
                            "jobs/a\x01"
                            "b"}) {
        // Clearing first makes the count mean one box for each name. The last name is split into
        // two literals because "\x01b" would be read as the single character 0x1b.
        ui.boxes.clear();
        EXPECT_FALSE(comm->DownloadFile(bad, local.Path(), 1, 0)) << bad;
        EXPECT_EQ(ui.boxes.size(), 1u);
    }
    // A failed download names the file and shows the gauge's reply.
    ui.boxes.clear();
    EXPECT_FALSE(comm->DownloadFile("jobs/none.wv3", local.Path(), 1, 0));
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind with position 0 is a test for a prefix. The rest of the server's reply may vary, its
    // code may not.
    EXPECT_EQ(ui.boxes[0].rfind("The gauge refused to send 'none.wv3'.\n\n550 ", 0), 0u)
        << ui.boxes[0];
}

TEST_F(GaugeComm, CancelFromTheProgressDialogKeepsTheOldFile) {
    trovtest::WriteFile(Trov("jobs/BIG.WV3"), trovtest::RandomBytes(4 << 20));
    trovtest::WriteFile(local / "BIG.WV3", "old");
    auto comm = Make();
    ASSERT_TRUE(comm->Connect());
    comm->StartProgress(154, 4 << 20);
    // The file has 4194304 bytes, so a cancel at 100000 falls well inside the transfer.
    ui.cancelAtPos = 100000;
    EXPECT_FALSE(comm->DownloadFile("jobs/BIG.WV3", local.Path(), 4 << 20, 1));
    // The old content is still there after the cancel, so the download must not write into the
    // target file before it is complete. No partial file may be left in the folder either.
    EXPECT_EQ(trovtest::ReadFile(local / "BIG.WV3"), "old");
    EXPECT_EQ(trovtest::CountFiles(local.Path(), "ftp"), 0);
    // Shows that the transfer stopped early and did not run to its end before the cancel was
    // noticed.
    EXPECT_LT(ui.pos, 4u << 20);
}

TEST_F(GaugeComm, ExportMapsFoldersSetsTimesAndAsksBeforeReplacing) {
    const int64_t t = trovtest::LocalTime(2023, 3, 4, 5, 6, 8);
    trovtest::WriteFile(local / "My Job 1.wv3", "job bytes");
    trovtest::WriteFile(local / "JOB1.txt", "text");
    trovtest::WriteFile(local / "Autogage.ini", "[x]");
    trovtest::SetMTime(local / "My Job 1.wv3", t);
    auto comm = Make();
    ASSERT_TRUE(comm->Connect());
    comm->StartProgress(154, 100);

    // The result is the number 1 for a file sent. The folder comes from the mappings in the device
    // INI: ".WV3" gives jobs, and the lower-case extension matches too. Blanks in the name become
    // underscores on the gauge.
    EXPECT_EQ(comm->ExportFiles(local / "My Job 1.wv3", 9), 1);
    EXPECT_EQ(trovtest::ReadFile(Trov("jobs/My_Job_1.wv3")), "job bytes");
    // The exported file keeps the local file's time, including the seconds.
    EXPECT_EQ(trovtest::MTime(Trov("jobs/My_Job_1.wv3")), t);
    EXPECT_NE(Log("ftp.log").find("  MTDM cmd set time of jobs/My_Job_1.wv3. Result: 1"),
              std::string::npos);
    // The type .txt has no mapping of its own, so the file goes to the device folder itself.
    EXPECT_EQ(comm->ExportFiles(local / "JOB1.txt", 4), 1);
    EXPECT_EQ(trovtest::ReadFile(Trov("JOB1.txt")), "text");
    EXPECT_EQ(comm->ExportFiles(local / "Autogage.ini", 3), 1);
    EXPECT_EQ(trovtest::ReadFile(Trov("Settings/Autogage.ini")), "[x]");
    // No question was asked so far, because the check for an existing file uses the last listing
    // and none was read yet.
    EXPECT_TRUE(ui.boxes.empty());

    // Listed now: the next export asks. No leaves the gauge alone; Cancel also stops the caller.
    trovtest::WriteFile(local / "My Job 1.wv3", "new bytes");
    ASSERT_TRUE(comm->getDir(".;jobs;cal;Panels;Settings"));
    // One answer for each of the next three exports, in this order.
    ui.answers = {kIdNo, kIdCancel, kIdYes};
    EXPECT_EQ(comm->ExportFiles(local / "My Job 1.wv3", 9), 0);
    EXPECT_EQ(ui.boxes.back(), "'My_Job_1.wv3' already exists.\n\nReplace file?");
    EXPECT_EQ(ui.boxTypes.back(), kMbYesNoCancel | kMbIconQuestion);
    // No and Cancel both return 0. A caller that sends several files tells them apart by m_bAbort,
    // which only Cancel sets.
    EXPECT_EQ(comm->ExportFiles(local / "My Job 1.wv3", 9), 0);
    EXPECT_EQ(comm->m_pFtp->m_bAbort, 1);
    EXPECT_EQ(trovtest::ReadFile(Trov("jobs/My_Job_1.wv3")), "job bytes");
    // The abort left by the Cancel before does not block a new export. With Yes the old file is
    // deleted first and the new one is then sent.
    EXPECT_EQ(comm->ExportFiles(local / "My Job 1.wv3", 9), 1);
    EXPECT_EQ(trovtest::ReadFile(Trov("jobs/My_Job_1.wv3")), "new bytes");

    // The listed file is gone meanwhile: deleting it fails and the export stops with -607.
    std::filesystem::remove(Trov("jobs/My_Job_1.wv3"));
    ui.answers = {kIdYes};
    EXPECT_EQ(comm->ExportFiles(local / "My Job 1.wv3", 9), CuTROVComm::kDeleteFailed);
    EXPECT_EQ(ui.boxes.back().rfind("Error deleting file jobs/My_Job_1.wv3:\n\n550", 0), 0u)
        << ui.boxes.back();

    // A missing local file is reported, nothing is sent.
    ui.boxes.clear();
    // The local file is opened before anything else is done, so the result is 0 with one box and
    // the gauge is not touched.
    EXPECT_EQ(comm->ExportFiles(local / "gone.wv3", 1), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Unable to open file on local machine");
}

TEST_F(GaugeComm, TemporaryCopiesArePrivateAndNamedForTheGauge) {
    // Connect is not called: making a temporary copy needs no gauge.
    auto comm = Make();
    const std::string base40(40, 'b');
    trovtest::WriteFile(local / "My Job;1.wv3", "a");
    trovtest::WriteFile(local / (base40 + ".wv3"), "b");
    trovtest::WriteFile(local / "tab\there*.ca2", "c");
    const std::string t1 = comm->CopyToTemp(local / "My Job;1.wv3");
    // The blank becomes an underscore and the semicolon is kept.
    EXPECT_EQ(std::filesystem::path(t1).filename(), "My_Job;1.wv3");
    EXPECT_EQ(trovtest::ReadFile(t1), "a");
    const std::string t2 = comm->CopyToTemp(local / (base40 + ".wv3"));
    // Long names are cut in the stem so that the extension survives: 27 characters and the 4 of
    // ".wv3" make 31.
    EXPECT_EQ(std::filesystem::path(t2).filename(), std::string(27, 'b') + ".wv3");
    // The name holds a real tab, then "here*". The tab becomes an underscore and the star is
    // dropped.
    EXPECT_EQ(std::filesystem::path(comm->CopyToTemp(local / "tab\there*.ca2")).filename(),
              "tab_here.ca2");
    // The folder is the user's own.
    struct stat st = {};
    ASSERT_EQ(::stat(std::filesystem::path(t1).parent_path().c_str(), &st), 0);
    // Only the owner may enter the folder, so other users of the machine cannot read the copies.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(comm->CopyToTemp(local / "missing.wv3"), "");
    // The path is saved first because destroying the object removes the folder with all copies. A
    // path from CopyToTemp is therefore good only as long as its object lives.
    const std::string folder = std::filesystem::path(t1).parent_path();
    comm.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(GaugeSettings, ReadFromTheProgramIniAndDeviceIni) {
    TempFolder dir;
    trovtest::WriteFile(dir / "TROVMgr.ini",
                        "[Ftp Client]\nPort=0x1F56\nUser=\nLog=Off\n[WVXDoc]\nAllowSave=1\n");
    CIniFile appIni;
    appIni.SetPath(dir / "TROVMgr.ini");
    ASSERT_TRUE(appIni.ReadFile());
    const auto s = ReadFtpClientSettings(appIni, "configured@example.com");
    // 0x1F56 is 8022, one more than the default 8021, so the result shows that the hexadecimal
    // value was really read.
    EXPECT_EQ(s.port, 8022);
    // The program's INI reader keeps no empty values, so "User=" counts as absent there.
    EXPECT_EQ(s.user, "anonymous");
    EXPECT_EQ(s.password, "configured@example.com");
    EXPECT_FALSE(s.log);
    EXPECT_EQ(s.root, "\\Storage Card");

    FakeUi ui;
    // The adapter writes through to the program-wide device INI, so the defaults set by the
    // constructor show up there and stay after this test.
    CIniDeviceIni device(g_deviceIni);
    CuTROVComm comm(ui, device, s, dir.Path());
    // The section was stored as "Directory Mappings"; finding it in lower case shows that section
    // names ignore case.
    EXPECT_EQ(g_deviceIni.GetValue("directory mappings", ".WV3"), "jobs");
    EXPECT_EQ(device.GetValue("Device Info", "TROV_Root"), "TROV");
    EXPECT_FALSE(device.GetValue("Device Info", "missing"));
}
