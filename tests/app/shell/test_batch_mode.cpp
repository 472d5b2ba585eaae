// Batch mode's state machine stepped tick by tick against a job and a process made in the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <ostream>

#include "app/CBatchMode.h"
#include "core/CModuleVersion.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/support/QtTempFolder.h"

namespace {

// FakeHost::Now() returns this on every call, so each time stamp in the log reads the same.
// Elapsed time is taken from the separate tick counter and can still advance.
constexpr std::time_t kStartTime = 1773483300;  // 03/14/26 10:15 UTC

// A job without a document behind it. The first group of fields sets what the job will answer, the
// second records what the batch run asked of it. Tests assign a new FakeJob between rows to clear
// both, so anything a row arranges has to be set after that assignment.
class FakeJob : public BatchJob {
public:
    bool IsOpen() const override { return open; }
    std::string GetPathName() const override { return "/jobs/Door.wv3"; }
    std::string GetTitle() const override { return "Door.wv3"; }
    int32_t GetRecordCount() const override { return records; }
    bool LoadCompareFile(const std::string& path) override {
        loadedCompare = path;
        return true;
    }
    void SetBatchFlag(bool on) override { batchFlags.push_back(on); }
    // Opening may fail without a word: with dialogOpens off, HasAutogaugeDialog() goes on saying
    // false, which is the only way the caller can notice.
    void OpenAutogaugeDialog() override { dialog = dialogOpens; }
    bool HasAutogaugeDialog() const override { return dialog; }
    void ShowSourcePage(int32_t page) override { pages.push_back(page); }
    // Only a successful answer moves `selected`; on any other the earlier selection stays.
    Selection SelectTreeRecord(int32_t n) override {
        if (treeAnswer != Selection::Selected)
            return treeAnswer;
        selected = n;
        return Selection::Selected;
    }
    // Takes no record of its own but adds the one selected last, so the list also proves that the
    // run selected the right record before each call.
    void AddGuideWave() override { guideWaves.push_back(selected); }
    void SetCalibrationFile(const std::string& path) override { calFile = path; }
    void SyncToCurrentRecord() override { ++syncs; }
    bool IsCalibrationFileRead() const override { return calibrationRead; }
    void StartAutogaugeAll() override {
        ++starts;
        if (onStart)
            onStart();
    }
    // Counts down with each question: with runningTicks at 3 it answers true three times, then
    // false, and stays at 0. The first test keeps the counter from going negative. The field is
    // mutable because the question itself is const.
    bool IsAutogaugeRunning() const override { return runningTicks > 0 && runningTicks--; }
    // Hands over one entry of the queue per call, not all that is waiting, so a test decides which
    // messages arrive together. An exhausted queue gives no messages.
    std::vector<DialogMessage> TakeDialogMessages() override {
        if (messages.empty())
            return {};
        std::vector<DialogMessage> taken = messages.front();
        messages.pop_front();
        return taken;
    }
    void SetUnmodified() override { ++unmodified; }
    // The bytes go out even when `writes` is false and the call reports a failure, as with a write
    // that breaks off halfway.
    bool WriteJob(std::ostream& out) override {
        out << "job bytes";
        return writes;
    }
    int32_t CompareAutogaugeResult() override {
        ++compares;
        return compareResult;
    }
    std::string GetComparisonMessage() const override { return comparisonMessage; }

    bool open = true;
    int32_t records = 9;
    bool dialogOpens = true;
    bool dialog = false;
    Selection treeAnswer = Selection::Selected;
    int32_t selected = -1;
    mutable int runningTicks = 0;
    bool writes = true;
    // 1 means equal and 2 means differences; 0 stands for no reference named and -1 for a
    // comparison that was not done. SaveAndComparisonOutcomes shows which batch result each one
    // leads to.
    int32_t compareResult = 1;
    bool calibrationRead = true;
    std::string comparisonMessage;
    // What each take of the dialog's messages finds, one entry per take.
    std::deque<std::vector<DialogMessage>> messages;
    // Runs inside StartAutogaugeAll(), so in the middle of a step. Tests use it to advance the
    // clock, to abort, to step again, or to change a file while the job is being gauged.
    std::function<void()> onStart;

    std::string loadedCompare;
    std::vector<bool> batchFlags;
    std::vector<int32_t> pages;
    std::vector<int32_t> guideWaves;
    std::string calFile;
    int syncs = 0;
    int starts = 0;
    int unmodified = 0;
    int compares = 0;
};

// Records what the run asks of its surroundings instead of doing it: variables land in a map and
// not in the environment of the test process, and a request to close is only counted.
class FakeHost : public BatchHost {
public:
    BatchJob* FindBatchJob() override { return job; }
    void SetEnvironment(const std::string& name, const std::string& value) override {
        env[name] = value;
    }
    void PrintToStdout(const std::string& text) override { out += text; }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void RememberCalibrationFile(const std::string& path) override { remembered = path; }
    void CloseMainFrame() override { ++closes; }
    std::time_t Now() const override { return kStartTime; }
    uint64_t TickMs() const override { return tick; }

    // Not owned, and null in a new host. Wherever a test assigns a new FakeHost, it has to set
    // this pointer again, or the run finds no job.
    BatchJob* job = nullptr;
    std::map<std::string, std::string> env;
    std::string out;
    std::vector<std::string> errors;
    std::string remembered;
    int closes = 0;
    uint64_t tick = 5000;
};

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one. Tests ask QFile::exists where that matters.
std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// A folder shown under a second name by a bind mount, in a mount namespace of the test thread's
// own so that nothing outside the test sees it; undone when it goes. Mounting needs root: where
// it cannot be done, IsMounted() is false and Why() says why.
class BindMount {
public:
    BindMount(const QString& folder, const QString& alias) {
        const std::string from = folder.toStdString();
        const std::string to = alias.toStdString();
        if (!QDir().mkpath(folder) || !QDir().mkpath(alias)) {
            m_why = "the folders could not be made";
            return;
        }
        // The order matters. unshare gives the thread its own mount namespace first; the mounts in
        // it are then made private, as they could otherwise spread back to the namespace it came
        // from; only then is the folder bound. The condition stops at the first call that fails,
        // so errno belongs to that call.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = std::string("mounting is not permitted here: ") + std::strerror(errno);
            return;
        }
        // Set only after all three calls succeeded. An empty alias therefore means not mounted,
        // and the destructor then has nothing to undo.
        m_alias = to;
    }
    ~BindMount() {
        if (!m_alias.empty())
            ::umount2(m_alias.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool IsMounted() const { return !m_alias.empty(); }
    const std::string& Why() const { return m_why; }

private:
    std::string m_alias;
    std::string m_why;
};

// The block an error leaves in the log: an empty line's break, a rule of 30 + 5 + 37 = 72
// characters, and the text with its own line end. Tests compare it with the end of the log, or
// with the whole log where nothing else may have been written.
std::string ErrorBlock(const std::string& text) {
    return "\r\n" + std::string(30, '!') + "ERROR" + std::string(37, '!') + "\r\n" + text + "\r\n";
}

// Gives each test a temporary folder, fresh fakes and settings for a batch run with a log and
// nothing to gauge with. A test adds a calibration file or a guide wave list itself. The log is
// appended to by each run, so a test with several rows either removes it between them or compares
// only its end.
class BatchModeTest : public ::testing::Test {
protected:
    // The expected log contains times as text, so the time zone is set to UTC; kStartTime then
    // reads 10:15 on every machine.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_host.job = &m_job;
        m_settings.batch = true;
        m_settings.logPath = Path("batch.log").toStdString();
        // A real, readable calibration file, as the run reads the file before it accepts it; the
        // single byte Touch writes by default would be refused.
        m_calFile = Touch("Door.ca2", NewCalibrationFileBytes());
    }
    void TearDown() override {
        ::setenv("TZ", m_oldTz.c_str(), 1);
        ::tzset();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Creates the file or empties an existing one, and returns its path. Tables call it in their
    // rows, so all files of a table are there before its first row runs.
    std::string Touch(const QString& name, const QByteArray& bytes = "x") {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name).toStdString();
    }
    std::string Log() const { return ReadFile(QString::fromStdString(m_settings.logPath)); }

    // Ticks until the machine asks the frame to close (at most `limit` ticks); the states after
    // each tick.
    std::vector<int> Run(CBatchMode& batch, int limit = 200) {
        std::vector<int> states;
        for (int i = 0; i < limit && m_host.closes == 0; ++i) {
            batch.Step();
            // Noted after the step, so the list holds the state each tick led to, and the state
            // the machine began in does not appear.
            states.push_back(batch.GetState());
        }
        return states;
    }

    static int Count(const std::vector<int>& states, int state) {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }

    trovtest::QtTempFolder m_dir;
    std::string m_oldTz;
    FakeJob m_job;
    FakeHost m_host;
    BatchSettings m_settings;
    std::string m_calFile;
};

}  // namespace

// The whole way through: the dialog is configured in state 2, the sources are set in 3, Autogauge
// All starts in 4, the run waits in 5, saves and compares in 6 and closes in 7.
TEST_F(BatchModeTest, ARunWithACalibrationFileTakesEightTicksAndLogsEachStage) {
    m_settings.calFile = m_calFile;
    m_settings.savePath = Path("out.wv3").toStdString();
    m_job.runningTicks = 3;
    // The clock moves only here, by 2500 ms, which is where the 2.50 seconds in the expected log
    // come from.
    m_job.onStart = [this] { m_host.tick += 2500; };
    CBatchMode batch(m_settings, m_host);
    const std::vector<int> states = Run(batch);

    // Eleven ticks, of which three are the waits that runningTicks = 3 asks for; without them
    // there are eight. The last 7 is the tick that asks for the close and leaves the state as it
    // is.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 6, 7, 7}));
    EXPECT_EQ(batch.GetResult(), 1);
    EXPECT_EQ(m_job.pages, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(m_job.calFile, m_calFile);
    EXPECT_EQ(m_host.remembered, m_calFile);
    EXPECT_EQ(m_job.syncs, 1);
    EXPECT_EQ(m_job.starts, 1);
    // The batch flag is set on the job for the run and taken off again, so the job is not left in
    // batch mode.
    EXPECT_EQ(m_job.batchFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(ReadFile(Path("out.wv3")), "job bytes");
    EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT"], "1");
    EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT_MSG"], "");
    EXPECT_TRUE(m_host.errors.empty());

    // The version is read here in the same way as the program gets it, so a new version number
    // does not break the comparison.
    CModuleVersion version;
    version.GetFileVersionInfo("");
    const std::string expected = "\r\n" + std::string(71, '*') + "\r\n" +
                                 "TROVManager Version: " + version.GetValue("ProductVersion") +
                                 "\r\n" +
                                 "Autogauge Batch Started 03/14/26 10:15\r\n"
                                 "Autogauging file: '/jobs/Door.wv3'\r\n"
                                 "Use the following cal file: '" +
                                 m_calFile + "'\r\n" +
                                 "Autogauge All Starting 03/14/26 10:15\r\n"
                                 "Autogauge Done 03/14/26 10:15 (Elapsed time:    2.50)\r\n"
                                 "Saving Autogauged job to '" +
                                 m_settings.savePath + "'\r\n";
    EXPECT_EQ(Log(), expected);
}

// Stepped for as long as it has a next step, a run goes all the way to asking the main frame to
// close, once, whether it succeeds or fails; an ordinary start has no step to take.
TEST_F(BatchModeTest, StepsFollowEachOtherUntilTheCloseIsAsked) {
    struct Case {
        const char* what;
        bool batch;
        std::string calFile;
        int state;
        int closes;
    } const cases[] = {
        {"a run that succeeds", true, m_calFile, CBatchMode::kClose, 1},
        {"a run that fails", true, "", CBatchMode::kCloseAfterError, 1},
        {"no batch run", false, m_calFile, CBatchMode::kIdle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fakes keep counts and lists, so each row needs new ones. The pointer to the job has
        // to be set again, because assigning the host clears it.
        m_job = FakeJob();
        m_job.runningTicks = 2;
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.batch = c.batch;
        m_settings.calFile = c.calFile;
        CBatchMode batch(m_settings, m_host);
        EXPECT_EQ(batch.HasNextStep(), c.batch);
        // The limit of 50 only ends a machine that never stops; a run that is still going by then
        // fails the checks below.
        for (int i = 0; i < 50 && batch.HasNextStep(); ++i)
            batch.Step();
        EXPECT_FALSE(batch.HasNextStep());
        EXPECT_EQ(batch.GetState(), c.state);
        EXPECT_EQ(m_host.closes, c.closes);
    }
}

// A run with guide waves and no calibration file. The list gives records counted from 1, while the
// job gets them counted from 0: "3, ,5" adds records 2 and 4. Blank entries are passed over, but a
// zero or a word ends the run even after a good entry: "2,x" adds nothing at all.
TEST_F(BatchModeTest, GuideWaveLists) {
    struct Case {
        const char* list;
        int32_t records;
        int result;
        std::vector<int32_t> added;  // 0-based records added as guide waves
        std::vector<std::string> errors;
        // One tick enters state 3 and each entry of the list takes another, blank ones included:
        // "3, ,5" has three entries and so four ticks, "9" has two. A list that is refused gets no
        // further than the first.
        int ticksInState3;
    };
    // 128 times "1," makes exactly 256 characters, one more than is accepted. Cut to 255 it loses
    // its last comma and still holds 128 entries.
    std::string longList;
    while (longList.size() < 256)
        longList += "1,";
    longList.resize(256);
    std::string list255 = longList.substr(0, 255);  // ends in "1,", "1" or ","
    // The row for the long list keeps only a pointer into longList, so that string must not change
    // or go away while the table is in use.
    const std::vector<Case> cases = {
        {"3, ,5", 9, 1, {2, 4}, {}, 4},
        {"\t2 ,, 1", 9, 1, {1, 0}, {}, 4},
        {"2,x", 9, -13, {}, {"Batch Error: Guidewave record index zero or not a number."}, 1},
        {"x,2",
         9,
         -17,
         {},
         {"Batch Error: Guidewave record index zero or not a number.",
          "Guidewave list empty after parsting."},
         1},
        {"0",
         9,
         -17,
         {},
         {"Batch Error: Guidewave record index zero or not a number.",
          "Guidewave list empty after parsting."},
         1},
        {" , ", 9, -17, {}, {"Guidewave list empty after parsting."}, 1},
        {longList.c_str(),
         9,
         -17,
         {},
         {"Batch Mode Fail: more than 255 chars in guidewave list.",
          "Guidewave list empty after parsting."},
         1},
        {"10", 9, -13, {}, {"Batch Mode error selecting record"}, 1},
        {"9", 9, 1, {8}, {}, 2},
        {"99999999999999", 9, -13, {}, {"Batch Mode error selecting record"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Without this the errors of an earlier row would still be in the log, and the search for
        // "ERROR" in a good row would find them.
        QFile::remove(QString::fromStdString(m_settings.logPath));
        m_job = FakeJob();
        m_job.records = c.records;
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.guideWaveList = c.list;
        CBatchMode batch(m_settings, m_host);
        const std::vector<int> states = Run(batch);
        EXPECT_EQ(batch.GetResult(), c.result);
        EXPECT_EQ(m_job.guideWaves, c.added);
        EXPECT_EQ(Count(states, 3), c.ticksInState3);
        const std::string log = Log();
        // The list is logged as it was given, before anything in it is judged, so this holds for
        // refused lists too.
        EXPECT_NE(
            log.find("Use following records for guidewaves: '" + std::string(c.list) + "'\r\n"),
            std::string::npos);
        std::string blocks;
        for (const std::string& e : c.errors)
            blocks += ErrorBlock(e);
        if (c.errors.empty()) {
            EXPECT_EQ(log.find("ERROR"), std::string::npos);
            EXPECT_EQ(m_job.starts, 1);
        } else {
            // The smaller of the two sizes keeps the start position from going below zero: a log
            // shorter than the expected blocks fails the comparison instead of throwing. Where two
            // errors were logged, GetMessage() gives the last one.
            EXPECT_EQ(log.substr(log.size() - std::min(log.size(), blocks.size())), blocks);
            EXPECT_EQ(batch.GetMessage(), c.errors.back());
            EXPECT_EQ(m_job.starts, 0);
        }
    }
    // 255 characters are still a list.
    m_job = FakeJob();
    m_host = FakeHost();
    m_host.job = &m_job;
    m_settings.guideWaveList = list255;
    CBatchMode batch(m_settings, m_host);
    Run(batch, 1000);
    EXPECT_EQ(batch.GetResult(), 1);
    // One guide wave per entry, although all of them name the same record: duplicates are not
    // removed.
    EXPECT_EQ(m_job.guideWaves.size(), 128u);
}

// The three ways in which a record cannot be selected share one message, so only the result code
// tells them apart.
TEST_F(BatchModeTest, RecordTreeAnswers) {
    struct Case {
        BatchJob::Selection answer;
        int result;
    };
    for (const Case& c :
         {Case{BatchJob::Selection::NoTree, -10}, Case{BatchJob::Selection::NoRecords, -12},
          Case{BatchJob::Selection::NotFound, -14}}) {
        m_job = FakeJob();
        m_job.treeAnswer = c.answer;
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.guideWaveList = "1";
        CBatchMode batch(m_settings, m_host);
        Run(batch);
        EXPECT_EQ(batch.GetResult(), c.result);
        EXPECT_EQ(batch.GetMessage(), "Batch Mode error selecting record");
        EXPECT_EQ(batch.GetState(), CBatchMode::kCloseAfterError);
        // Closing after an error never stops to ask whether to save the job.
        EXPECT_EQ(m_job.unmodified, 1);
        EXPECT_EQ(m_host.closes, 1);
    }
}

// The rows show the checks in turn. The file has to exist (-18), its last extension has to be
// ".ca2" in upper or lower case (-19), and its contents have to be readable as a calibration file
// (-24). "Door.ca2.bak" counts as ".bak". The damaged files are a good one cut to its first 40 and
// 10 bytes, an empty one, and one holding a single foreign byte.
TEST_F(BatchModeTest, CalibrationFiles) {
    struct Case {
        std::string path;
        int result;
        std::string error;
    };
    const std::string missing = Path("gone.ca2").toStdString();
    const std::vector<Case> cases = {
        {missing, -18, "Cal (ca2) File Not Found '" + missing + "'"},
        {Touch("Door.cal"), -19, "Cal file extention was not ca2 '.cal'"},
        {Touch("Door"), -19, "Cal file extention was not ca2 ''"},
        {Touch("Door.ca2.bak"), -19, "Cal file extention was not ca2 '.bak'"},
        {Touch("Door.CA2", NewCalibrationFileBytes()), 1, ""},
        {"", -16, "Batch Mode Fail: No guidewave or cal file specified on command line"},
        // Nothing to gauge with: the run ends before anything is gauged or saved.
        {Touch("Empty.ca2", ""), -24,
         "Cal (ca2) File could not be read '" + Path("Empty.ca2").toStdString() + "'"},
        {Touch("Damaged.ca2", NewCalibrationFileBytes().left(40)), -24,
         "Cal (ca2) File could not be read '" + Path("Damaged.ca2").toStdString() + "'"},
        {Touch("Short.ca2", NewCalibrationFileBytes().left(10)), -24,
         "Cal (ca2) File could not be read '" + Path("Short.ca2").toStdString() + "'"},
        {Touch("Foreign.ca2", "x"), -24,
         "Cal (ca2) File could not be read '" + Path("Foreign.ca2").toStdString() + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_job = FakeJob();
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.calFile = c.path;
        CBatchMode batch(m_settings, m_host);
        Run(batch);
        EXPECT_EQ(batch.GetResult(), c.result);
        if (c.error.empty()) {
            EXPECT_EQ(m_job.calFile, c.path);
            EXPECT_EQ(m_host.remembered, c.path);
        } else {
            EXPECT_EQ(batch.GetMessage(), c.error);
            // The log grows from row to row here, so only its end is compared with the error of
            // this row.
            EXPECT_EQ(Log().substr(Log().size() - ErrorBlock(c.error).size()), ErrorBlock(c.error));
            // A refused file must not be remembered as the calibration file last used, and the job
            // is not started with it.
            EXPECT_TRUE(m_host.remembered.empty());
            EXPECT_EQ(m_job.starts, 0);
        }
    }
}

// The dialog reads the file again itself: a file it cannot read when it is handed over, or that
// goes while the job is gauged, leaves nothing to gauge with and ends the run with -24. Nothing
// is saved and nothing passes as a success.
TEST_F(BatchModeTest, ACalibrationFileTheDialogCannotReadEndsTheRun) {
    const std::string error = "Cal (ca2) File could not be read '" + m_calFile + "'";
    struct Case {
        const char* what;
        bool readWhenHandedOver;
        int starts;
    };
    // In the first case the dialog has no data straight after the file was handed over, so nothing
    // starts. In the second the start succeeds, and the file counts as gone from then on.
    for (const Case& c : {Case{"not read when handed over", false, 0},
                          Case{"gone while the job is gauged", true, 1}}) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(m_settings.logPath));
        m_job = FakeJob();
        m_job.calibrationRead = c.readWhenHandedOver;
        // Leaves the job busy for several ticks, so in the second case the loss has to be noticed
        // while waiting and before the state that saves.
        m_job.runningTicks = 5;
        // Has to come after the new FakeJob was assigned, which clears onStart. In the first case
        // it is never called.
        m_job.onStart = [this] { m_job.calibrationRead = false; };
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.calFile = m_calFile;
        m_settings.savePath = Path("out.wv3").toStdString();
        CBatchMode batch(m_settings, m_host);
        const std::vector<int> states = Run(batch);
        EXPECT_EQ(batch.GetResult(), CBatchMode::kCalFileUnreadable);
        EXPECT_EQ(batch.GetMessage(), error);
        EXPECT_EQ(states.back(), CBatchMode::kCloseAfterError);
        EXPECT_EQ(m_job.starts, c.starts);
        EXPECT_EQ(Count(states, CBatchMode::kSaveAndCompare), 0);
        EXPECT_FALSE(QFile::exists(Path("out.wv3")));
        const std::string log = Log();
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), ErrorBlock(error).size())),
                  ErrorBlock(error));
        EXPECT_EQ(log.find("Autogauge Done"), std::string::npos);
    }
}

// What the run writes is never what it reads. A batch log that is the job, the calibration or
// the compare file (by a link, another name of the same file, or the name of one not there yet)
// is refused before the first line: the error goes to standard error alone. A save path that
// is the calibration file is refused like one that is the job, and so is one that is the log,
// however links lead from one to the other and whether or not the log is there yet.
TEST_F(BatchModeTest, FilesTheRunWritesAreNeverItsInputs) {
    // The same bytes that SetUp wrote to m_calFile, kept to show at the end of each row that the
    // file was not touched.
    const QByteArray calBytes = NewCalibrationFileBytes();
    const std::string job = Touch("Door.wv3", "job bytes of the input");
    const std::string reference = Touch("Door-ref.wv3", "reference bytes");
    const std::string linkToCal = Path("cal-link.log").toStdString();
    ASSERT_EQ(QFile::link(QString::fromStdString(m_calFile), QString::fromStdString(linkToCal)),
              true);
    const std::string otherName = Path("job-hard.log").toStdString();
    // A hard link, not a symbolic one: there is no link to follow, and only the identity of the
    // file shows that the two names are the same.
    ASSERT_EQ(::link(job.c_str(), otherName.c_str()), 0);
    const std::string saveLink = Path("cal-link.wv3").toStdString();
    ASSERT_EQ(QFile::link(QString::fromStdString(m_calFile), QString::fromStdString(saveLink)),
              true);
    // A folder that links to the test's own, a link to a log not written yet, and a chain of
    // links to a save file not written yet.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), Path("d")));
    // The targets are relative to the folder that holds the link. The chain runs l1.wv3, d/l2.wv3,
    // l2.wv3, o3.wv3, since "d" is the test folder itself. A log at l1.wv3 and a save to
    // d/d/o3.wv3 therefore meet in o3.wv3, which does not exist yet.
    ASSERT_TRUE(QFile::link(QStringLiteral("o2.wv3"), Path("s.wv3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("d/l2.wv3"), Path("l1.wv3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("o3.wv3"), Path("l2.wv3")));
    // A linked folder followed by "..": the kernel leaves the folder the link names, so
    // "e/../o4.wv3" is else/o4.wv3, not the test folder's own o4.wv3.
    ASSERT_TRUE(QDir().mkpath(Path("else/sub")));
    // If ".." were removed from the text of "e/../o4.wv3" first, the path would lead to the file
    // of the same name in the test folder. That file is made below with contents of its own, so
    // such a mistake shows as a changed file.
    ASSERT_TRUE(QFile::link(QStringLiteral("else/sub"), Path("e")));
    Touch("o4.wv3", "not named by the run");
    // A log from earlier runs, and a save path that is another name of it.
    const std::string earlierLog = Touch("earlier.log", "");
    // The earlier log was made empty, so the row that uses it can compare the whole log with the
    // error block.
    ASSERT_EQ(::link(earlierLog.c_str(), Path("earlier.wv3").toStdString().c_str()), 0);
    const std::string logRefused = "Batch Mode Fail: BatchLogfilePath '";
    // Builds the refusal with the save path as the user gave it, not with the file it leads to.
    const auto saveIsLog = [](const std::string& save) {
        return "Batch Mode Fail: AutoSaveFile '" + save +
               "' is the BatchLogfilePath; the job is not saved there.";
    };
    struct Case {
        const char* what;
        std::string jobPath;
        std::string logPath;
        std::string savePath;
        std::string error;  // empty: the run goes on
        // Refused before the job's dialog was opened; else once the log exists, before the job
        // could reach it.
        bool atFirstLook = true;
        // Read back by its real name, which proves where the bytes went and not just that the run
        // was content with the path.
        std::string savedTo = {};  // where the gauged job must land, when the run goes on
        // Called while the job is being gauged, when the log already exists. An empty function
        // does nothing.
        std::function<void()> duringRun = {};
    };
    std::vector<Case> cases = {
        {"log is the job", job, job, "",
         logRefused + job +
             "' is the job file; nothing is "
             "written to it."},
        {"log is the calibration file", job, m_calFile, "",
         logRefused + m_calFile + "' is the AutogaugeCalFile; nothing is written to it."},
        {"log is the compare file", job, reference, "",
         logRefused + reference + "' is the AutogaugeCompareFile; nothing is written to it."},
        {"log links to the calibration file", job, linkToCal, "",
         logRefused + linkToCal + "' is the AutogaugeCalFile; nothing is written to it."},
        {"log is another name of the job", job, otherName, "",
         logRefused + otherName + "' is the job file; nothing is written to it."},
        {"log names the job that is not there", Path("Gone.wv3").toStdString(),
         Path("Gone.wv3").toStdString(), "",
         logRefused + Path("Gone.wv3").toStdString() +
             "' is the job file; nothing is written to "
             "it."},
        {"save path links to the calibration file", job, Path("batch.log").toStdString(), saveLink,
         "Batch Mode Fail: AutoSaveFile '" + saveLink +
             "' is the AutogaugeCalFile; it is not overwritten."},
        {"save path is the log", job, Path("run.wv3").toStdString(), Path("run.wv3").toStdString(),
         saveIsLog(Path("run.wv3").toStdString())},
        {"save path reaches the log not there yet through a linked folder", job,
         Path("o.wv3").toStdString(), Path("d/o.wv3").toStdString(),
         saveIsLog(Path("d/o.wv3").toStdString())},
        {"save path links to the log not there yet", job, Path("o2.wv3").toStdString(),
         Path("s.wv3").toStdString(), saveIsLog(Path("s.wv3").toStdString())},
        {"log links to the save path not there yet", job, Path("s.wv3").toStdString(),
         Path("o2.wv3").toStdString(), saveIsLog(Path("o2.wv3").toStdString())},
        {"log reaches the save path through a chain of links", job, Path("l1.wv3").toStdString(),
         Path("d/d/o3.wv3").toStdString(), saveIsLog(Path("d/d/o3.wv3").toStdString())},
        {"log and save elsewhere", job, Path("batch.log").toStdString(),
         Path("out.wv3").toStdString(), ""},
        {"save path with .. after a linked folder", job, Path("batch.log").toStdString(),
         Path("e/../o4.wv3").toStdString(), "", true, Path("else/o4.wv3").toStdString()},
        {"save path with .. after a linked folder reaches the log", job,
         Path("else/o5.wv3").toStdString(), Path("e/../o5.wv3").toStdString(),
         saveIsLog(Path("e/../o5.wv3").toStdString())},
        {"save path is another name of the log", job, earlierLog, Path("earlier.wv3").toStdString(),
         saveIsLog(Path("earlier.wv3").toStdString())},
        {"save path made another name of the log during the run", job,
         Path("batch.log").toStdString(), Path("hard.wv3").toStdString(),
         saveIsLog(Path("hard.wv3").toStdString()), false, "",
         [this] {
             // The name is made only after the first look has passed, so the run has to compare
             // the files again before it saves.
             ASSERT_EQ(::link(Path("batch.log").toStdString().c_str(),
                              Path("hard.wv3").toStdString().c_str()),
                       0);
         }},
    };
    // A bind mount shows one folder under two names that no link explains; only where the test
    // may mount (as root, in a mount namespace of its own).
    const BindMount bound(Path("sub"), Path("bm"));
    // The row is refused late: both names are plain folders, and only once the log exists can the
    // two paths be seen to be one file. `bound` lives until the test ends and is unmounted before
    // the fixture's folder goes.
    if (bound.IsMounted())
        cases.push_back({"save path reaches the log through a bind mount", job,
                         Path("sub/o6.wv3").toStdString(), Path("bm/o6.wv3").toStdString(),
                         saveIsLog(Path("bm/o6.wv3").toStdString()), false});
    else
        std::cout << "[   NOTE   ] bind mount row skipped: " << bound.Why() << "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what earlier rows wrote, so "not there yet" is true again for each row and
        // hard.wv3 can be linked anew. The symbolic links are not in this list, since later rows
        // still need them.
        for (const char* written : {"batch.log", "run.wv3", "o.wv3", "o2.wv3", "o3.wv3",
                                    "else/o4.wv3", "else/o5.wv3", "hard.wv3", "sub/o6.wv3"})
            QFile::remove(Path(QString::fromLatin1(written)));
        m_job = FakeJob();
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.jobPath = c.jobPath;
        m_settings.calFile = m_calFile;
        m_settings.comparePath = reference;
        m_settings.logPath = c.logPath;
        m_settings.savePath = c.savePath;
        m_job.onStart = c.duringRun;
        CBatchMode batch(m_settings, m_host);
        // True when the error begins with the refusal of a log path. Those rows may not write to a
        // log at all, while a refused save path is reported in the log.
        const bool logRefusedHere = c.error.rfind(logRefused, 0) == 0;
        // Asked before the first step, as a caller can. A save path that will be refused does not
        // make the log path a bad one, so the answer is still true there.
        EXPECT_EQ(batch.CheckLogPath(), !logRefusedHere);
        Run(batch);
        if (c.error.empty()) {
            EXPECT_EQ(batch.GetResult(), 1);
            EXPECT_NE(Log().find("Autogauge All Starting"), std::string::npos);
            if (!c.savedTo.empty()) {
                EXPECT_EQ(ReadFile(QString::fromStdString(c.savedTo)), "job bytes");
            }
        } else if (!c.atFirstLook) {
            // The job has been gauged by now; the refusal comes at the last moment, before the
            // result would replace the log.
            EXPECT_EQ(batch.GetResult(), CBatchMode::kOutputIsInput);
            EXPECT_EQ(batch.GetMessage(), c.error);
            // Nothing of the job reached the log, which ends with the error.
            const std::string log = Log();
            EXPECT_EQ(log.find("job bytes"), std::string::npos);
            ASSERT_GE(log.size(), ErrorBlock(c.error).size());
            EXPECT_EQ(log.substr(log.size() - ErrorBlock(c.error).size()), ErrorBlock(c.error));
        } else {
            EXPECT_EQ(batch.GetResult(), CBatchMode::kOutputIsInput);
            EXPECT_EQ(batch.GetMessage(), c.error);
            EXPECT_EQ(m_job.starts, 0);
            // Refused at the first look, before the job's dialog was even opened.
            EXPECT_TRUE(m_job.batchFlags.empty());
            if (logRefusedHere) {
                // Exactly one entry: the question above and the steps after it must not both
                // report the same refusal.
                EXPECT_EQ(m_host.errors, std::vector<std::string>{c.error});
            } else {
                // The whole log is the error block, so not even the usual opening lines were
                // written before the refusal.
                EXPECT_EQ(Log(), ErrorBlock(c.error));
            }
        }
        // No input changed by a byte, and no file was made under the missing job's name.
        EXPECT_EQ(ReadFile(QString::fromStdString(job)), "job bytes of the input");
        EXPECT_EQ(ReadFile(QString::fromStdString(reference)), "reference bytes");
        EXPECT_EQ(ReadFile(QString::fromStdString(m_calFile)), calBytes.toStdString());
        EXPECT_FALSE(QFile::exists(Path("Gone.wv3")));
        EXPECT_EQ(ReadFile(Path("o4.wv3")), "not named by the run");
    }
}

// The result code and the error blocks are separate. Differences give -9 and no error block, as
// the run itself went well, while a comparison that was not done gives -22 and one. When a save
// fails first, -20 or -21 stays the result even if the comparison adds an error of its own.
TEST_F(BatchModeTest, SaveAndComparisonOutcomes) {
    const std::string reference = Touch("Door.ref.WV3");
    // The fake job writes bytes before it reports its failure, so this text survives only if the
    // run does not write straight into the existing file.
    Touch("out.wv3", "earlier");
    struct Case {
        const char* name;
        std::string savePath;
        bool writes;
        int32_t compareResult;
        int result;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"no reference named", "", true, 0, 1, {}},
        {"equal", "", true, 1, 1, {}},
        {"differences: no error block", "", true, 2, -9, {}},
        {"not compared", "", true, -1, -22, {"Fatal error - Comparison to reference not done."}},
        {"unknown answer keeps the result", "", true, 7, 1, {}},
        // A failed save stays the result whatever the comparison finds.
        {"save folder missing, equal",
         Path("no/such/dir/out.wv3").toStdString(),
         true,
         1,
         -20,
         {"Could not open batch save file for writing."}},
        {"save folder missing, differences",
         Path("no/such/dir/out.wv3").toStdString(),
         true,
         2,
         -20,
         {"Could not open batch save file for writing."}},
        {"write failure, equal",
         Path("out.wv3").toStdString(),
         false,
         1,
         -21,
         {"Write failure of autosave file."}},
        {"write failure, not compared",
         Path("out.wv3").toStdString(),
         false,
         -1,
         -21,
         {"Write failure of autosave file.", "Fatal error - Comparison to reference not done."}},
        // A name that says another file form: refused before anything is gauged or written.
        {"save under another file form",
         Path("out.wv2").toStdString(),
         true,
         1,
         -25,
         {"Batch Mode Fail: AutoSaveFile '" + Path("out.wv2").toStdString() +
          "' is not a '.wv3' file like the job."}},
        {"save without an extension",
         Path("out").toStdString(),
         true,
         1,
         -25,
         {"Batch Mode Fail: AutoSaveFile '" + Path("out").toStdString() +
          "' is not a '.wv3' file like the job."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(m_settings.logPath));
        m_job = FakeJob();
        m_job.writes = c.writes;
        m_job.compareResult = c.compareResult;
        m_job.comparisonMessage = "last comparison line";
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.calFile = m_calFile;
        m_settings.savePath = c.savePath;
        m_settings.comparePath = reference;
        CBatchMode batch(m_settings, m_host);
        const std::vector<int> states = Run(batch);
        // A refused name ends the run before the reference is loaded or the job started, so none
        // of the checks below would hold for these rows.
        if (c.result == -25) {
            EXPECT_EQ(batch.GetResult(), -25);
            EXPECT_EQ(m_job.starts, 0);
            EXPECT_EQ(m_job.compares, 0);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(c.savePath)));
            EXPECT_EQ(Log(), ErrorBlock(c.errors[0]));
            continue;
        }
        EXPECT_EQ(m_job.loadedCompare, reference);
        EXPECT_EQ(m_job.compares, 1);
        EXPECT_EQ(batch.GetResult(), c.result);
        EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT"], std::to_string(c.result));
        // The message variable carries the last comparison line whatever the result, including
        // after a failed save; the error texts are found in the log.
        EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT_MSG"], "last comparison line");
        EXPECT_NE(m_host.out.find("last comparison line"), std::string::npos);
        // -22 keeps the ordinary way out; a save error leaves through state 8.
        const bool saveFailed = c.result == -20 || c.result == -21;
        EXPECT_EQ(states.back(), saveFailed ? CBatchMode::kCloseAfterError : CBatchMode::kClose);
        std::string blocks;
        for (const std::string& e : c.errors)
            blocks += ErrorBlock(e);
        const std::string log = Log();
        // Compares two truths: the log has an error block exactly when the row expects one.
        EXPECT_EQ(log.find("ERROR") == std::string::npos, c.errors.empty());
        if (!blocks.empty()) {
            EXPECT_EQ(log.substr(log.size() - blocks.size()), blocks);
        }
    }
    // A failed write leaves the earlier file whole.
    EXPECT_EQ(ReadFile(Path("out.wv3")), "earlier");
}

// Each refusal uses the same words, "does not exist", also for a file that is there with another
// extension and for a folder. ".WV3" in capitals is accepted.
TEST_F(BatchModeTest, TheReferenceMustBeAnExistingJobFile) {
    struct Case {
        std::string path;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {Touch("ref.WV3"), true},
        {Touch("ref.wv2"), false},
        {Path("gone.wv3").toStdString(), false},
        {m_dir.path().toStdString() + "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_job = FakeJob();
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.calFile = m_calFile;
        m_settings.comparePath = c.path;
        CBatchMode batch(m_settings, m_host);
        // Two steps are enough: by then the reference has been accepted and the dialog is next, or
        // the run has failed.
        batch.Step();
        batch.Step();
        // The variables hold their starting values here in both cases, since the outcome is
        // published only later in the run, even when it is already known to be an error.
        EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT"], "0");
        EXPECT_EQ(m_host.env["TROVMGR_BATCH_RESULT_MSG"], "(No Message)");
        if (c.accepted) {
            EXPECT_EQ(batch.GetState(), CBatchMode::kConfigureDialog);
            EXPECT_EQ(m_job.loadedCompare, c.path);
        } else {
            EXPECT_EQ(batch.GetResult(), -11);
            EXPECT_EQ(batch.GetMessage(),
                      "Batch Mode Fail: AutogaugeCompareFile '" + c.path + "' does not exist.");
            EXPECT_TRUE(m_job.loadedCompare.empty());
            EXPECT_TRUE(m_job.batchFlags.empty());
        }
    }
}

// Nothing gauged must never pass as a success: a job without its Autogauge dialog, or a job
// document closed under the run, ends the run with an error.
TEST_F(BatchModeTest, AMissingDialogOrDocumentIsABatchError) {
    struct Case {
        const char* name;
        std::function<void(FakeJob&, FakeHost&)> arrange;
        // No state has the number -1, so those rows are arranged before the run and nothing is
        // taken away during it.
        int closeAtState;  // the dialog or document goes when the machine first reaches it
        bool document;
        int result;
        std::string error;
    };
    const std::string noDialog = "Batch Mode Fail: no Autogauge dialog could be found.";
    const std::string noJob = "Batch Mode Fail: no WV3 document/view could be found.";
    const std::vector<Case> cases = {
        {"dialog never opens", [](FakeJob& j, FakeHost&) { j.dialogOpens = false; }, -1, false, -15,
         noDialog},
        {"dialog closes before the sources", nullptr, 3, false, -15, noDialog},
        {"dialog closes before Autogauge All", nullptr, 4, false, -15, noDialog},
        {"no job document", [](FakeJob&, FakeHost& h) { h.job = nullptr; }, -1, false, -10, noJob},
        {"document closed while waiting", nullptr, 5, true, -10, noJob},
        {"document closed before saving", nullptr, 6, true, -10, noJob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_job = FakeJob();
        m_job.runningTicks = 2;
        m_host = FakeHost();
        m_host.job = &m_job;
        if (c.arrange)
            c.arrange(m_job, m_host);
        m_settings.calFile = m_calFile;
        m_settings.savePath = Path("closed.wv3").toStdString();
        CBatchMode batch(m_settings, m_host);
        // Steps by hand and not with Run(), because the dialog or the document has to go after a
        // state is reached and before the step that works in it.
        for (int i = 0; i < 50 && m_host.closes == 0; ++i) {
            // The conditional picks one of the two flags and the assignment clears it, so a row
            // takes away either the document or the dialog, never both.
            if (batch.GetState() == c.closeAtState)
                (c.document ? m_job.open : m_job.dialog) = false;
            batch.Step();
        }
        EXPECT_EQ(batch.GetResult(), c.result);
        EXPECT_EQ(batch.GetMessage(), c.error);
        EXPECT_EQ(batch.GetState(), CBatchMode::kCloseAfterError);
        EXPECT_FALSE(QFile::exists(Path("closed.wv3")));
    }
}

// Every message the dialog wrote goes to the log once, in the order written, with the record
// that raised it, also when several came between two steps.
TEST_F(BatchModeTest, DialogMessagesWhileWaiting) {
    m_settings.calFile = m_calFile;
    m_job.runningTicks = 3;
    // Three takes: one message, then three together, then none. The one with an empty text is
    // dropped, which is why only three lines are expected.
    m_job.messages = {{{"No calibration record fits.", 4}},
                      {{"No calibration record fits.", 7}, {"Poor data.", 9}, {"", 10}},
                      {}};
    CBatchMode batch(m_settings, m_host);
    Run(batch);
    const std::string lines[] = {
        "No calibration record fits. WV3: Door.wv3 Rec#: 4\r\n",
        "No calibration record fits. WV3: Door.wv3 Rec#: 7\r\n",
        "Poor data. WV3: Door.wv3 Rec#: 9\r\n",
    };
    EXPECT_EQ(m_host.out, lines[0] + lines[1] + lines[2]);
    // The line's own CR LF is stored as CR CR LF, as every "\n" of the log.
    std::string logged;
    // Puts the extra CR before the final "\n", so a line that ends in CR LF ends in CR CR LF.
    // `line` is a copy, and the text for standard output stays as it was.
    for (std::string line : lines)
        logged += "Warning: Error message from AGDlg: " + line.insert(line.size() - 1, "\r");
    const std::string log = Log();
    // Searched together with the line that follows, so nothing may stand between the last message
    // and the end of gauging.
    EXPECT_NE(log.find(logged + "Autogauge Done "), std::string::npos) << log;
    EXPECT_EQ(batch.GetResult(), 1);
}

TEST_F(BatchModeTest, ErrorsWithoutALogGoToTheHost) {
    // One run without a log path and one whose log path is a folder, which cannot be opened for
    // writing. In both the error has to reach the host, once.
    for (const std::string& logPath : {std::string(), m_dir.path().toStdString()}) {
        SCOPED_TRACE(logPath);
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.logPath = logPath;
        m_settings.calFile = Path("gone.ca2").toStdString();
        CBatchMode batch(m_settings, m_host);
        Run(batch);
        EXPECT_EQ(batch.GetResult(), -18);
        EXPECT_EQ(m_host.errors, (std::vector<std::string>{batch.GetMessage()}));
        EXPECT_EQ(m_host.closes, 1);
    }
    CBatchMode batch(m_settings, m_host);
    // An error without a text of its own gets one made from its code, so GetMessage() is not empty
    // after an error.
    batch.BatchError(-30, "");
    EXPECT_EQ(batch.GetMessage(), "Batch Err Code -30 occurred.");
}

TEST_F(BatchModeTest, ComparisonLinesAndTheirLog) {
    CBatchMode batch(m_settings, m_host);
    batch.AppendBatchLog("Compared 12 calipers in 3 records, No Differences found.");
    // The text gets CR LF and its "\n" is then stored as CR LF, which gives the two CRs. The line
    // stands alone: the opening lines of a run belong to the steps, not to this call.
    EXPECT_EQ(Log(), "Compared 12 calipers in 3 records, No Differences found.\r\r\n");
    EXPECT_TRUE(m_host.out.empty());

    m_settings.logPath = Path("no/such/dir/batch.log").toStdString();
    CBatchMode unwritable(m_settings, m_host);
    unwritable.AppendBatchLog("line");
    // A log that cannot be opened is reported on standard output with the system's error number,
    // here the one for a missing folder.
    EXPECT_EQ(m_host.out, "Error: " + std::to_string(ENOENT));

    m_settings.logPath.clear();
    CBatchMode none(m_settings, m_host);
    // Clears the error from the check before; without a log path the call has to stay silent.
    m_host.out.clear();
    none.AppendBatchLog("line");
    EXPECT_TRUE(m_host.out.empty());
}

// A step can let events through while the dialog works, so Step() can be called from inside
// itself. The inner call has to return without doing anything: the state is still kStartAll, and
// the job is started once, not twice.
TEST_F(BatchModeTest, ATickDuringAStepIsSkipped) {
    m_settings.calFile = m_calFile;
    CBatchMode batch(m_settings, m_host);
    int statesSeenInside = -1;
    m_job.onStart = [&] {
        batch.Step();  // the dialog let a timer tick through
        statesSeenInside = batch.GetState();
    };
    m_job.runningTicks = 1;
    Run(batch);
    EXPECT_EQ(statesSeenInside, CBatchMode::kStartAll);
    EXPECT_EQ(m_job.starts, 1);
    EXPECT_EQ(batch.GetResult(), 1);
}

// Twenty ticks without the batch flag leave no trace: no variables set, no close asked for and no
// log file made, although a calibration file is given.
TEST_F(BatchModeTest, WithoutTheBatchFlagNothingHappens) {
    m_settings.batch = false;
    m_settings.calFile = m_calFile;
    CBatchMode batch(m_settings, m_host);
    for (int i = 0; i < 20; ++i)
        batch.Step();
    EXPECT_EQ(batch.GetState(), CBatchMode::kIdle);
    EXPECT_TRUE(m_host.env.empty());
    EXPECT_EQ(m_host.closes, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_settings.logPath)));
}

// Skips leading white space, takes an optional sign and reads digits up to the first other
// character: "\t7x" is 7 and "4 2" is 4. Text without digits gives 0, the same as a written zero,
// and a number that is too large is held at INT32_MAX.
TEST(GuideWaveNumber, ConvertsAsTheRuntimeDoes) {
    const std::pair<const char*, int32_t> cases[] = {
        {"3", 3},  {" 5", 5},  {"\t7x", 7},
        {"x", 0},  {"", 0},    {"-2", -2},
        {"+4", 4}, {"4 2", 4}, {"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(GuideWaveNumber(text), value) << text;
}

// A message from outside the steps (the job, the settings, the event log) ends the run: in the
// middle of a step it outranks where the step would go, before the first step it closes at once;
// either way nothing more is gauged or saved and the log holds the message.
TEST_F(BatchModeTest, AMessageEndsTheRunWhereverItArrives) {
    struct Case {
        const char* name;
        int abortAtState;  // -1: before the first tick
    } cases[] = {
        {"before the first tick", -1},
        {"while Autogauge All starts", CBatchMode::kStartAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(m_settings.logPath));
        QFile::remove(Path("out.wv3"));
        m_job = FakeJob();
        m_job.runningTicks = 3;
        m_host = FakeHost();
        m_host.job = &m_job;
        m_settings.calFile = m_calFile;
        m_settings.savePath = Path("out.wv3").toStdString();
        CBatchMode batch(m_settings, m_host);
        // Before the first tick Abort() is called from outside any step. In the other row it comes
        // from inside StartAutogaugeAll(), where the step has yet to choose its next state.
        if (c.abortAtState < 0)
            batch.Abort(CBatchMode::kUnattendedMessage, "Settings file is corrupt.");
        else
            m_job.onStart = [&batch] {
                batch.Abort(CBatchMode::kUnattendedMessage, "Settings file is corrupt.");
            };
        const std::vector<int> states = Run(batch);
        EXPECT_EQ(states.back(), CBatchMode::kCloseAfterError);
        // The step that was aborted would have gone on to wait. A state list without kWait shows
        // that the message won over that.
        EXPECT_EQ(Count(states, CBatchMode::kWait), 0);
        EXPECT_EQ(Count(states, CBatchMode::kSaveAndCompare), 0);
        EXPECT_EQ(batch.GetResult(), -23);
        EXPECT_EQ(batch.GetMessage(), "Settings file is corrupt.");
        EXPECT_FALSE(QFile::exists(Path("out.wv3")));
        // In the second row the start had already been made when the message came, so it counts
        // once.
        EXPECT_EQ(m_job.starts, c.abortAtState < 0 ? 0 : 1);
        const std::string log = Log();
        EXPECT_EQ(log.substr(log.size() - ErrorBlock("Settings file is corrupt.").size()),
                  ErrorBlock("Settings file is corrupt."));
    }
}

// An error is the log's last line, with its line end, so what comes after it (the next run's
// lines, a caller's own line) starts a line of its own. A caller that sends standard error to the
// log finds the error there once, not a second time run into the first.
TEST_F(BatchModeTest, AnErrorEndsItsLineAndStandsInTheLogOnce) {
    const std::string error = "Settings file is corrupt.";
    for (const bool errorToLog : {false, true}) {
        SCOPED_TRACE(errorToLog ? "standard error to the log" : "standard error elsewhere");
        QFile::remove(QString::fromStdString(m_settings.logPath));
        const std::string err = Path("stderr.txt").toStdString();
        const std::string& target = errorToLog ? m_settings.logPath : err;
        // Empties the buffer before the descriptor is exchanged, so text written earlier still
        // goes to its old place and not into the file under test.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        // O_APPEND is needed because the log may be written through a second descriptor at the
        // same time: each write then goes to the current end and cannot overwrite the other's
        // text.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_GE(::dup2(fd, STDERR_FILENO), 0);
        ::close(fd);
        {
            // The batch object lives only inside these braces, so it is gone before standard error
            // is put back.
            CBatchMode batch(m_settings, m_host);
            batch.Abort(CBatchMode::kUnattendedMessage, error);
            Run(batch);
        }
        // Has to come before the descriptor is restored, or text still in the buffer would go to
        // the real standard error and be missing from the file.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        // The same in both rows: one block and nothing else. With standard error sent to the log,
        // a second copy would show up here.
        EXPECT_EQ(Log(), ErrorBlock(error));
        if (!errorToLog) {
            // Elsewhere than in the log, standard error gets the bare text with a line end,
            // without the rule around it.
            EXPECT_EQ(ReadFile(Path("stderr.txt")), error + "\n");
        }
    }
}
