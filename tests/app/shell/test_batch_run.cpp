// The real program in batch mode, without a display: a generated job and calibration, the batch
// log, the saved job and the exit code a calling script sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VekVersionInfo.h"
#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "core/VekWV2.h"
#include "core/VekWV3.h"
#include "platform/PlatformNotices.h"
#include "tests/app/shell/ProgramEnvironment.h"
#include "tests/support/DisplaySockets.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UnprivilegedFolder.h"
#include "tests/support/XvfbDisplay.h"

namespace {

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_env = IsolatedProgramEnvironment(m_dir);
        m_job = m_dir.filePath("Door.wv3");
        m_cal = m_dir.filePath("Door.ca2");
        m_log = m_dir.filePath("batch.log");
        QProcess gen;
        gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
                  {"-records", "6", "-layers", "3,4", "-job", m_job, "-cal", m_cal});
        ASSERT_TRUE(gen.waitForFinished(30000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    }

    void TearDown() override {
        for (QProcess* p : m_running) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }

    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // Runs the program to its end; an unattended run that waits on anything fails here.
    // fileSizeLimit: the largest file the program may write (0: no limit of its own).
    Outcome RunProgram(const QStringList& args, int timeoutMs = 120000, rlim_t fileSizeLimit = 0) {
        return RunCommand(TROV_BINARY_DIR "/app/TROVManager", args, timeoutMs, fileSizeLimit);
    }

    // The program with arguments given as bytes (a file name need not be UTF-8, and QProcess
    // would pass only UTF-8): the shell makes each argument from its octal escapes.
    Outcome RunProgramWithBytes(const std::vector<std::string>& args, int timeoutMs = 120000,
                                rlim_t fileSizeLimit = 0) {
        QString script = QStringLiteral("exec '" TROV_BINARY_DIR "/app/TROVManager'");
        for (const std::string& arg : args) {
            script += QStringLiteral(" \"$(printf '");
            for (const unsigned char c : arg)
                script += QString::asprintf("\\%03o", c);
            script += QStringLiteral("')\"");
        }
        return RunCommand("/bin/sh", {"-c", script}, timeoutMs, fileSizeLimit);
    }

    Outcome RunCommand(const QString& program, const QStringList& args, int timeoutMs,
                       rlim_t fileSizeLimit) {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(m_dir.path());
        if (fileSizeLimit > 0)
            process.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        process.start(program, args);
        EXPECT_TRUE(process.waitForStarted(10000));
        const bool finished = process.waitForFinished(timeoutMs);
        EXPECT_TRUE(finished) << "the batch run did not end";
        if (!finished)
            process.kill();
        process.waitForFinished(5000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    QProcess* StartFirstInstance() {
        auto* process = new QProcess;
        process->setProcessEnvironment(m_env);
        process->start(TROV_BINARY_DIR "/app/TROVManager", QStringList());
        EXPECT_TRUE(process->waitForStarted(10000));
        m_running.push_back(process);
        QDeadlineTimer deadline(30000);
        const QString socket = m_dir.filePath("XDG_RUNTIME_DIR/trovmanager/TROVManager");
        while (!deadline.hasExpired() && !QFile::exists(socket))
            QThread::msleep(50);
        EXPECT_TRUE(QFile::exists(socket));
        return process;
    }

    std::string Log() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    trovtest::QtTempFolder m_dir;
    QProcessEnvironment m_env;
    QString m_job;
    QString m_cal;
    QString m_log;
    std::vector<QProcess*> m_running;
};

const std::string kNoSource = "Batch Mode Fail: No guidewave or cal file specified on command line";

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A batch run gauges its own job even while an ordinary instance runs: it neither hands its file
// to that instance nor takes over the single-instance channel. The exit code is the result's low
// 8 bits (-16 -> 240).
TEST_F(BatchRun, RunsOnItsOwnBesideAnotherInstance) {
    QProcess* first = StartFirstInstance();
    // Had it handed the job over, it would have ended with 1 and no log.
    const Outcome run = RunProgram({"-AutogaugeCalFile=", "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(run.exitCode, 240);
    const std::string log = Log();
    EXPECT_NE(log.find("Autogauging file: '" + m_job.toStdString() + "'\r\n"), std::string::npos)
        << log;
    const std::string block = "\r\n" + std::string(30, '!') + "ERROR" + std::string(37, '!') +
                              "\r\n" + kNoSource + "\r\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), block.size())), block);
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Without a batch log an error goes to standard error: an offscreen run has nobody to close a box.
TEST_F(BatchRun, WithoutALogTheErrorGoesToStandardError) {
    const Outcome run = RunProgram({"-AutogaugeCalFile=", m_job});
    EXPECT_EQ(run.exitCode, 240);
    EXPECT_NE(run.err.find(kNoSource), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(m_log));
}

namespace {

RefPtr<VekWV3> ReadJob(const QString& path) {
    RefPtr<VekWV3> job(new VekWV3);
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    job->Read(in);
    return job;
}

}  // namespace

// The whole road: a generated job gauged with its calibration and saved; gauged again against
// that result as the reference (no differences, exit 1); and against a reference with one caliper
// moved (exit -9, seen as 247, with the difference line and no error block).
TEST_F(BatchRun, GaugesAGeneratedJobAndComparesItWithAReference) {
    const QString gauged = m_dir.filePath("gauged.wv3");
    const Outcome first = RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + gauged,
                                      "-BatchLogfilePath=" + m_log, m_job});
    ASSERT_EQ(first.exitCode, 1) << Log() << first.err;
    std::string log = Log();
    size_t at = 0;
    for (const std::string& line :
         {"Use the following cal file: '" + m_cal.toStdString() + "'\r\n",
          std::string("Autogauge All Starting "), std::string("Autogauge Done "),
          std::string("(Elapsed time: "),
          "Saving Autogauged job to '" + gauged.toStdString() + "'\r\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // The generated job has no caliper placed; the saved one has them.
    const RefPtr<VekWV3> result = ReadJob(gauged);
    ASSERT_EQ(result->GetRecordCount(), 6);
    int placed = 0;
    for (int r = 0; r < 6; ++r) {
        const auto record = result->GetRecord(r);
        for (int b = 0; b + 1 < record->GetLayerCount(); ++b)
            placed += VekIsPeakPlaced(record->GetLayer(b)->GetPeakIndex());
    }
    EXPECT_GT(placed, 0);

    m_log = m_dir.filePath("same.log");
    const Outcome same =
        RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutogaugeCompareFile=" + gauged,
                    "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(same.exitCode, 1) << Log();
    log = Log();
    EXPECT_NE(log.find("Comparing Autogauge Result to file '" + gauged.toStdString() + "'\r\r\n"),
              std::string::npos);
    EXPECT_NE(log.find(" records, No Differences found.\r\r\n"), std::string::npos) << log;
    EXPECT_NE(same.out.find("No Differences found."), std::string::npos) << same.out;

    // One caliper moved in the reference.
    const RefPtr<VekWVX::Record::Layer> layer = result->GetRecord(0)->GetLayer(0);
    const int16_t mine = layer->GetPeakIndex();
    layer->SetPeakIndex(static_cast<int16_t>(mine + 7));
    const QString moved = m_dir.filePath("moved.WV3");
    {
        std::ofstream out(QFile::encodeName(moved).toStdString(), std::ios::binary);
        result->Write(out);
        ASSERT_TRUE(out.good());
    }
    m_log = m_dir.filePath("moved.log");
    const Outcome differs =
        RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutogaugeCompareFile=" + moved,
                    "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(differs.exitCode, 247);
    log = Log();
    char line[160];
    std::snprintf(line, sizeof line,
                  "Difference Detected at record[  1], layer[0] this caliper: %3d, compare wv3 "
                  "caliper: %3d\r\r\n",
                  mine, mine + 7);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 of "), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

namespace {

// Every caliper of the job, record by record.
std::vector<int16_t> Calipers(const QString& path) {
    const RefPtr<VekWV3> job = ReadJob(path);
    std::vector<int16_t> calipers;
    for (int r = 0; r < job->GetRecordCount(); ++r) {
        const auto record = job->GetRecord(r);
        for (int b = 0; b + 1 < record->GetLayerCount(); ++b)
            calipers.push_back(record->GetLayer(b)->GetPeakIndex());
    }
    return calipers;
}

// A value of the user's settings store, its key's parts matched without regard to case as the
// program matches them; empty when it is not there.
QString StoredValue(const QString& store, const QStringList& key, const QString& name) {
    QSettings settings(store, QSettings::IniFormat);
    for (const QString& part : key) {
        QString found;
        for (const QString& group : settings.childGroups())
            if (group.compare(part, Qt::CaseInsensitive) == 0)
                found = group;
        if (found.isEmpty())
            return {};
        settings.beginGroup(found);
    }
    return settings.value(name).toString();
}

}  // namespace

// The README's example as a user types it in the job's folder. Bare names are the files of that
// folder, also when the data folder's "Cal" holds a calibration of the same name (one that gauges
// otherwise): the run gauges exactly as the run with absolute paths. Every run remembers the
// calibration by its absolute path, leaves the placement the user's own window had and the
// user's recent files as they were, and writes nothing but its own lines on standard error.
TEST_F(BatchRun, TheReadmeExampleGaugesWithTheFilesItNames) {
    const QString otherCal = m_dir.filePath("TROVData/Cal/Door.ca2");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherCal).absolutePath()));
    {
        QProcess gen;
        gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
                  {"-seed", "77", "-records", "6", "-layers", "3,4", "-job",
                   m_dir.filePath("Other.wv3"), "-cal", otherCal});
        ASSERT_TRUE(gen.waitForFinished(30000));
        ASSERT_EQ(gen.exitCode(), 0);
    }
    const QString store = m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini");
    const QStringList placementKey{"SOFTWARE", "ZOM", "TrovManager", "WindowPos"};
    const QStringList placement{"40", "30", "1240", "930", "1"};
    const QStringList names{"MAINWND_LEFT", "MAINWND_TOP", "MAINWND_RIGHT", "MAINWND_BOTTOM",
                            "MAINWND_SHOWCMD"};
    {
        QSettings settings(store, QSettings::IniFormat);
        settings.beginGroup(placementKey.join('/'));
        for (int i = 0; i < names.size(); ++i)
            settings.setValue(names[i], placement[i]);
    }

    struct Case {
        const char* what;
        QStringList args;
        QString saved;
    } const cases[] = {
        {"absolute paths",
         {m_job, "-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + m_dir.filePath("absolute.wv3"),
          "-BatchLogfilePath=" + m_log},
         m_dir.filePath("absolute.wv3")},
        {"bare names in the job's folder",
         {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-AutoSaveFile=Door-gauged.wv3",
          "-BatchLogfilePath=batch.log"},
         m_dir.filePath("Door-gauged.wv3")},
        {"names through the current folder",
         {"./Door.wv3", "-AutogaugeCalFile=./Door.ca2", "-AutoSaveFile=./dot.wv3",
          "-BatchLogfilePath=./batch.log"},
         m_dir.filePath("dot.wv3")},
    };
    std::vector<int16_t> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_log);
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 1) << Log() << run.err;
        EXPECT_EQ(run.err, "");
        const std::string log = Log();
        EXPECT_EQ(log.find("Could not find a matching cal"), std::string::npos) << log;
        EXPECT_EQ(run.out.find("Could not find a matching cal"), std::string::npos) << run.out;
        const std::vector<int16_t> calipers = Calipers(c.saved);
        ASSERT_FALSE(calipers.empty());
        if (expected.empty()) {
            expected = calipers;
            EXPECT_GT(std::count_if(expected.begin(), expected.end(),
                                    [](int16_t caliper) { return VekIsPeakPlaced(caliper); }),
                      0);
        }
        EXPECT_EQ(calipers, expected);
        EXPECT_EQ(StoredValue(store, {"SOFTWARE", "ZOM", "TrovManager"}, "AutogaugeCalFile"),
                  m_cal);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(StoredValue(store, placementKey, names[i]), placement[i])
                << names[i].toStdString();
        // Nor is the job one of the user's recent files, or a look stored for the user.
        EXPECT_EQ(
            StoredValue(store, {"SOFTWARE", "ZOM", "TROVManager", "Recent File List"}, "File1")
                .toStdString(),
            "");
        EXPECT_EQ(
            StoredValue(store, {"SOFTWARE", "ZOM", "TROVManager"}, "ApplicationLook").toStdString(),
            "");
    }
}

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

// Damaged input of every kind, each run on its own: the run ends by itself in its time, with the
// code a calling script can tell from a success and the reason in the batch log; a box that
// would have waited for a person ends the run instead (-23, seen as 233).
TEST_F(BatchRun, DamagedInputEndsTheRunWithItsErrorAndNeverWaits) {
    const QByteArray job = FileBytes(m_job);
    const QByteArray cal = FileBytes(m_cal);
    ASSERT_GT(job.size(), 4096);
    ASSERT_GT(cal.size(), 100);
    const QString settings = m_dir.filePath("XDG_DATA_HOME/ZOM/TROVManager/Trov/TROVMgr.dat");

    // The generated calibration without its guide waves.
    const QString noGuide = m_dir.filePath("NoGuide.ca2");
    {
        RefPtr<VekCa2> file(new VekCa2);
        std::ifstream in(QFile::encodeName(m_cal).toStdString(), std::ios::binary);
        VekCIStream is(in);
        ASSERT_EQ(file->Read(is), 1);
        for (int32_t r = 0; r < file->GetRecordCount(); ++r)
            file->GetCa2Record(r)->SetGuideWaveCount(0);
        std::ofstream out(QFile::encodeName(noGuide).toStdString(), std::ios::binary);
        VekCOStream os(out);
        ASSERT_EQ(file->Write(os), 1);
    }
    // An older job of two records.
    const QString older = m_dir.filePath("Older.wv2");
    {
        VekWV2 file;
        file.SetRecordCount(2);
        std::ofstream out(QFile::encodeName(older).toStdString(), std::ios::binary);
        VekCOStream os(out);
        file.Write(os);
    }
    const QString kept = m_dir.filePath("kept.wv3");
    const QByteArray keptBytes("an earlier result that must survive");

    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString jobPath;
        QString calPath;
        QString savePath;
        rlim_t fileSizeLimit;
        int exitCode;
        std::string logLine;
        bool gauges = false;
    } cases[] = {
        {"job read in part",
         [&] { WriteBytes(m_dir.filePath("Cut.wv3"), job.left(job.size() - 300)); },
         m_dir.filePath("Cut.wv3"), m_cal, QString(), 0, 233,
         "The job file could not be read completely:"},
        {"damaged settings file",
         [&] {
             QDir().mkpath(QFileInfo(settings).absolutePath());
             WriteBytes(settings, QByteArray("\x0e\x00\x00\x00\x01", 5));
         },
         m_job, m_cal, QString(), 0, 233, "Settings file is corrupt."},
        {"unknown settings version",
         [&] {
             QDir().mkpath(QFileInfo(settings).absolutePath());
             WriteBytes(settings, QByteArray("\x63\x00\x00\x00", 4));
         },
         m_job, m_cal, QString(), 0, 233,
         "Unknown file format encountered while reading settings file."},
        {"calibration record without guide wave", [] {}, m_job, noGuide, QString(), 0, 233,
         "No guide", true},
        {"empty calibration file", [&] { WriteBytes(m_dir.filePath("Empty.ca2"), {}); }, m_job,
         m_dir.filePath("Empty.ca2"), QString(), 0, 232, "Cal (ca2) File could not be read '"},
        {"damaged calibration file", [&] { WriteBytes(m_dir.filePath("Cut.ca2"), cal.left(40)); },
         m_job, m_dir.filePath("Cut.ca2"), QString(), 0, 232, "Cal (ca2) File could not be read '"},
        {"older job saved under a newer name", [&] { WriteBytes(kept, keptBytes); }, older, m_cal,
         kept, 0, 231,
         "Batch Mode Fail: AutoSaveFile '" + kept.toStdString() + "' is not a '.wv2'"},
        {"calibration file named as the job",
         [&] {
             WriteBytes(m_dir.filePath("Fake.wv3"), cal);
             WriteBytes(kept, keptBytes);
         },
         m_dir.filePath("Fake.wv3"), m_cal, kept, 0, 246, "Unable to open file:"},
        {"save past the file-size limit", [&] { WriteBytes(kept, keptBytes); }, m_job, m_cal, kept,
         rlim_t(job.size() / 2), 235, "Write failure of autosave file.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settings);
        QFile::remove(m_log);
        c.prepare();
        QStringList args{"-AutogaugeCalFile=" + c.calPath, "-BatchLogfilePath=" + m_log};
        if (!c.savePath.isEmpty())
            args << "-AutoSaveFile=" + c.savePath;
        args << c.jobPath;
        const Outcome run = RunProgram(args, 60000, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, c.exitCode) << Log() << run.err;
        const std::string log = Log();
        EXPECT_NE(log.find(std::string(30, '!') + "ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_NE(run.err.find(c.logLine), std::string::npos) << run.err;
        // Nothing gauged was saved: an earlier result stays as it was.
        if (!c.savePath.isEmpty()) {
            EXPECT_EQ(FileBytes(c.savePath), keptBytes);
        }
        EXPECT_EQ(log.find("Autogauge All Starting") != std::string::npos, c.gauges) << log;
    }
}

namespace {

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Inputs that nobody here chose: special files, a save path that is an input, a log that takes
// nothing and names that are not UTF-8. Each run ends by itself with its code and its line;
// what the run was given to read is never written.
TEST_F(BatchRun, SpecialFilesSavePathsAndNamesAsBytes) {
    const std::string dir = Bytes(m_dir.path());
    const std::string job = Bytes(m_job);
    const std::string cal = Bytes(m_cal);
    const std::string jobBytes = ReadBytes(job);
    const std::string logPath = Bytes(m_log);
    const std::string reference = dir + "/reference.wv3";
    {
        std::ofstream out(reference, std::ios::binary);
        out << jobBytes;
    }
    // A log the file-size limit leaves no room in: every write to it fails.
    const std::string full = dir + "/full.log";
    const rlim_t limit = jobBytes.size() / 2;
    {
        std::ofstream out(full, std::ios::binary);
        out << std::string(limit + 1, '.');
    }
    const std::string odd = dir + "/caf\xE9.wv3";
    const std::string oddCal = dir + "/\xE9talon.ca2";
    const std::string oddSaved = dir + "/r\xE9sultat.wv3";
    const std::string shownOdd = dir + "/caf\xEF\xBF\xBD.wv3";

    const std::string calBytes = ReadBytes(cal);
    // The settings store of the user and the machine-wide one, in folders of the test's own.
    m_env.insert("XDG_CONFIG_DIRS", m_dir.filePath("XDG_CONFIG_DIRS"));
    const std::string userStore = Bytes(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini"));
    const std::string machineStore = Bytes(m_dir.filePath("XDG_CONFIG_DIRS/ZOM/TROVManager.ini"));
    for (const std::string& store : {userStore, machineStore})
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    const auto isFifo = [](const std::string& path) {
        struct stat st = {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    const std::string kSaveIsInput = "Batch Mode Fail: AutoSaveFile '";
    const std::string kLogIsInput = "Batch Mode Fail: BatchLogfilePath '";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> args;
        int exitCode;
        std::string logLine;  // in the batch log (or on standard error when the log takes nothing)
        std::string errLine;  // on standard error
        bool gauges;          // the log shows the gauging
    } const cases[] = {
        {"FIFO as the job",
         [&] { ::mkfifo((dir + "/fifo.wv3").c_str(), 0600); },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath, dir + "/fifo.wv3"},
         246,
         "Unable to open file:",
         "Unable to open file:",
         false},
        {"FIFO as the batch log",
         [&] { ::mkfifo((dir + "/fifo.log").c_str(), 0600); },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + dir + "/fifo.log", job},
         1,
         "",
         "Error: the batch log '" + dir + "/fifo.log' could not be written: not a regular file",
         false},
        // Taken as settings files that cannot be read: the run gauges with the defaults.
        {"FIFO as the settings file",
         [&] {
             ::mkfifo(userStore.c_str(), 0600);
             ::mkfifo(machineStore.c_str(), 0600);
         },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath, job},
         1,
         "Autogauge All Starting",
         "",
         true},
        {"save path is the job",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath, "-AutoSaveFile=" + job, job},
         230,
         kSaveIsInput + job + "' is the job file; it is not overwritten.",
         kSaveIsInput + job + "' is the job file",
         false},
        {"save path is the compare file",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath,
          "-AutogaugeCompareFile=" + reference, "-AutoSaveFile=" + reference, job},
         230,
         kSaveIsInput + reference + "' is the AutogaugeCompareFile; it is not overwritten.",
         "is the AutogaugeCompareFile",
         false},
        {"save path links to the compare file",
         [&] { ::symlink("reference.wv3", (dir + "/link.wv3").c_str()); },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath,
          "-AutogaugeCompareFile=" + reference, "-AutoSaveFile=" + dir + "/link.wv3", job},
         230,
         kSaveIsInput + dir + "/link.wv3' is the AutogaugeCompareFile",
         "is the AutogaugeCompareFile",
         false},
        // A save file that is an input or the log is refused as such whatever its extension;
        // one of another form than the job's that is neither is refused for its extension.
        {"save path is the calibration file",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath, "-AutoSaveFile=" + cal, job},
         230,
         kSaveIsInput + cal + "' is the AutogaugeCalFile; it is not overwritten.",
         kSaveIsInput + cal + "' is the AutogaugeCalFile",
         false},
        {"save path is the log",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath, "-AutoSaveFile=" + logPath,
          job},
         230,
         kSaveIsInput + logPath + "' is the BatchLogfilePath; the job is not saved there.",
         kSaveIsInput + logPath + "' is the BatchLogfilePath",
         false},
        {"save path of another form than the job's",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath,
          "-AutoSaveFile=" + dir + "/gauged.ca2", job},
         231,
         kSaveIsInput + dir + "/gauged.ca2' is not a '.wv3' file like the job.",
         kSaveIsInput + dir + "/gauged.ca2' is not a '.wv3' file",
         false},
        // A log that is an input is refused before the first line; standard error says why.
        {"log is the job",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + job, job},
         230,
         "",
         kLogIsInput + job + "' is the job file; nothing is written to it.\n",
         false},
        {"log is the calibration file, named as in the job's folder",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=Door.ca2", job},
         230,
         "",
         kLogIsInput + "Door.ca2' is the AutogaugeCalFile; nothing is written to it.\n",
         false},
        {"log links to the compare file",
         [&] { ::symlink("reference.wv3", (dir + "/reference.log").c_str()); },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + dir + "/reference.log",
          "-AutogaugeCompareFile=" + reference, job},
         230,
         "",
         kLogIsInput + dir +
             "/reference.log' is the AutogaugeCompareFile; nothing is written to "
             "it.\n",
         false},
        // The link stays; the gauged job is made where it points.
        {"save through a link whose target is not there yet",
         [&] { ::symlink("pending-target.wv3", (dir + "/pending.wv3").c_str()); },
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + logPath,
          "-AutoSaveFile=" + dir + "/pending.wv3", job},
         1,
         "Saving Autogauged job to '" + dir + "/pending.wv3'\r\n",
         "",
         true},
        {"a log that takes no line",
         [] {},
         {"-AutogaugeCalFile=" + cal, "-BatchLogfilePath=" + full, job},
         1,
         "",
         "Error: the batch log '" + full + "' could not be written: File too large",
         false},
        {"job, calibration and save names that are not UTF-8",
         [&] {
             std::ofstream(odd, std::ios::binary) << jobBytes;
             std::ofstream(oddCal, std::ios::binary) << ReadBytes(cal);
         },
         {"-AutogaugeCalFile=" + oddCal, "-BatchLogfilePath=" + logPath,
          "-AutoSaveFile=" + oddSaved, odd},
         1,
         "Autogauging file: '" + shownOdd + "'\r\nUse the following cal file: '" + dir +
             "/\xEF\xBF\xBDtalon.ca2'\r\n",
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(logPath.c_str());
        ::unlink(userStore.c_str());
        ::unlink(machineStore.c_str());
        c.prepare();
        const bool fifoStores = isFifo(userStore) && isFifo(machineStore);
        const Outcome run = RunProgramWithBytes(
            c.args, 60000, c.args[1] == "-BatchLogfilePath=" + full ? limit : 0);
        EXPECT_EQ(run.exitCode, c.exitCode) << Log() << run.err;
        const std::string log = Log();
        if (!c.logLine.empty()) {
            EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        }
        EXPECT_NE(run.err.find(c.errLine), std::string::npos) << run.err;
        // The log's trouble is said once, however many lines did not go in.
        if (c.errLine.rfind("Error: the batch log", 0) == 0) {
            size_t reports = 0;
            for (size_t at = run.err.find("Error: the batch log"); at != std::string::npos;
                 at = run.err.find("Error: the batch log", at + 1))
                ++reports;
            EXPECT_EQ(reports, 1u) << run.err;
        }
        EXPECT_EQ(log.find("Autogauge All Starting") != std::string::npos, c.gauges) << log;
        // What the run reads stays as it was.
        EXPECT_TRUE(ReadBytes(job) == jobBytes);
        EXPECT_TRUE(ReadBytes(reference) == jobBytes);
        EXPECT_TRUE(ReadBytes(cal) == calBytes);
        EXPECT_EQ(isFifo(userStore) && isFifo(machineStore), fifoStores);
        // A refusal is all that standard error holds.
        if (c.errLine.rfind(kLogIsInput, 0) == 0) {
            EXPECT_EQ(run.err, c.errLine);
        }
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/pending.wv3"));
    EXPECT_FALSE(ReadBytes(dir + "/pending-target.wv3").empty());
    EXPECT_FALSE(ReadBytes(dir + "/pending-target.wv3") == jobBytes);
    // The gauged job went to the file with the name as given, not to one named with U+FFFD.
    EXPECT_FALSE(ReadBytes(oddSaved).empty());
    EXPECT_FALSE(ReadBytes(oddSaved) == jobBytes);
    EXPECT_NE(::access((dir + "/r\xEF\xBF\xBDsultat.wv3").c_str(), F_OK), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.wv3"));
    EXPECT_EQ(ReadBytes(full).size(), limit + 1);
}

// "--help" and "--version" answer at once on standard output and end with 0, with no display to
// open a window on, wherever they stand; a file named beside them is not opened. The help lists
// every exit code, 0 included, and fits a terminal of 80 columns whatever the program is called:
// a long name wraps the usage lines, one too long for a line is cut over several.
TEST_F(BatchRun, HelpAndVersionAnswerWithoutADisplay) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        m_env.remove(name);
    const QString version = "TROV Manager " TROV_BUILD_VERSION "\n";
    const QString program = TROV_BINARY_DIR "/app/TROVManager";
    // Names of 40 and of 120 characters, the second with characters of two bytes each.
    trovtest::ProgramCopy longName;
    longName.name = "trovmanager-for-the-inspection-line-west";
    const QString longProgram = longName.LayOut(m_dir.filePath("long"));
    trovtest::ProgramCopy tooLong;
    tooLong.name = QString("trovmanager-") + QString(48, u'\u00e9') + QString(60, u'x');
    const QString tooLongProgram = tooLong.LayOut(m_dir.filePath("toolong"));
    // A tab in the name, shown escaped: as a tab it would take a terminal past 80 columns.
    trovtest::ProgramCopy tabbed;
    tabbed.name = "trov\tmanager-" + QString(55, u'x');
    const QString tabbedProgram = tabbed.LayOut(m_dir.filePath("tabbed"));
    ASSERT_FALSE(longProgram.isEmpty());
    ASSERT_FALSE(tooLongProgram.isEmpty());
    ASSERT_FALSE(tabbedProgram.isEmpty());
    struct Case {
        QString program;
        QStringList args;
        QString start;
    } const cases[] = {
        {program, {"--help"}, "Usage: TROVManager [FILE]\n"},
        {program, {"--version"}, version},
        {program,
         {m_job, "--version", "-AutogaugeCalFile=" + m_cal, "-BatchLogfilePath=" + m_log},
         version},
        {program, {"--version", "--help"}, "Usage: TROVManager [FILE]\n"},
        {longProgram,
         {"--help"},
         "Usage: trovmanager-for-the-inspection-line-west [FILE]\n"
         "       trovmanager-for-the-inspection-line-west FILE\n"
         "         -AutogaugeCalFile=CAL|-AutogaugeGWList=LIST [-AutoSaveFile=OUT]\n"
         "         [-BatchLogfilePath=LOG] [-AutogaugeCompareFile=REF]\n"
         "       trovmanager-for-the-inspection-line-west -regfiletypes|-unregfiletypes\n"
         "       trovmanager-for-the-inspection-line-west --help|--version\n"},
        {tooLongProgram,
         {"--help"},
         "Usage: " + tooLong.name.left(72) + "\n       " + tooLong.name.mid(72) + " [FILE]\n"},
        {tabbedProgram,
         {"--help"},
         "Usage: trov\\tmanager-" + QString(55, u'x') + "\n         [FILE]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program.section('/', -1) + " " + c.args.join(' ')).toStdString());
        const Outcome run = RunCommand(c.program, c.args, 30000, 0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // A terminal of 80 columns shows every line whole.
        for (const QString& line : QString::fromStdString(run.out).split('\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
        EXPECT_EQ(run.out.find('\t'), std::string::npos);
        EXPECT_EQ(QString::fromStdString(run.out).left(c.start.size()), c.start);
        if (c.start == version) {
            EXPECT_EQ(QString::fromStdString(run.out), version);
            continue;
        }
        // Every exit code, with what a shell shows of a negative one.
        EXPECT_NE(run.out.find("\n  0           --help or --version answered\n"),
                  std::string::npos);
        EXPECT_NE(run.out.find("\n  1           the batch run succeeded"), std::string::npos);
        for (int code = -9; code >= -28; --code)
            EXPECT_NE(run.out.find(QString("\n  %1 (%2)").arg(code).arg(code + 256).toStdString()),
                      std::string::npos)
                << code;
    }
    EXPECT_FALSE(QFile::exists(m_log));
}

// The menu entry starts the program with "-desktop": its event log then goes to the data folder,
// beside the gauge's logs, rather than to whatever folder the desktop started it in. Any other
// start keeps it in the current folder.
TEST_F(BatchRun, ADesktopStartKeepsTheEventLogInTheDataFolder) {
    // A calibration that matches none of the job's records: each one is an event.
    const QString other = m_dir.filePath("Other.ca2");
    QProcess gen;
    gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
              {"-records", "2", "-layers", "7", "-cal", other});
    ASSERT_TRUE(gen.waitForFinished(30000));
    ASSERT_EQ(gen.exitCode(), 0);
    const QString current = m_dir.filePath("Events.log");
    const QString data = m_dir.filePath("TROVData/Events.log");  // HOME is the test's folder
    struct Case {
        QStringList args;
        QString log;
        QString notThere;
    } const cases[] = {
        {{"-AutogaugeCalFile=" + other, m_job}, current, data},
        {{"-desktop", "-AutogaugeCalFile=" + other, m_job}, data, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(current);
        QFile::remove(data);
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        QFile log(c.log);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("Could not find a matching cal"));
        EXPECT_FALSE(QFile::exists(c.notThere));
    }
}

// Started from cron or over ssh, batch mode and the registration run on Qt's offscreen platform
// whatever the display variables say (none, empty, or a display nobody serves) and do exactly
// what an offscreen run does, with nothing on standard error.
TEST_F(BatchRun, BatchModeAndTheRegistrationNeedNoDisplayWhateverTheVariablesSay) {
    const QString offscreen = m_dir.filePath("offscreen.wv3");
    const Outcome reference =
        RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + offscreen, m_job});
    ASSERT_EQ(reference.exitCode, 1) << reference.err;
    const QByteArray gauged = ReadFile(offscreen);
    ASSERT_FALSE(gauged.isEmpty());
    const QString entry = m_dir.filePath("XDG_DATA_HOME/applications/trovmanager.desktop");
    const Outcome registered = RunProgram({"-regfiletypes"});
    ASSERT_EQ(registered.exitCode, 1) << registered.err;
    const QByteArray entryBytes = ReadFile(entry);
    ASSERT_FALSE(entryBytes.isEmpty());
    ASSERT_EQ(RunProgram({"-unregfiletypes"}).exitCode, 1);
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711")))
        std::printf(
            "A display :4711 is served here: it stands for one nobody serves all the same\n");
    trovtest::FakeWaylandDisplay hangsUp;
    ASSERT_TRUE(hangsUp.Listen(
        QFile::encodeName(m_env.value("XDG_RUNTIME_DIR") + "/wayland-hangs-up").toStdString(),
        trovtest::FakeWaylandDisplay::Fault::kHangsUp));

    struct Case {
        const char* name;
        const char* display;  // DISPLAY, or null
        const char* wayland;  // WAYLAND_DISPLAY, or null
    } const cases[] = {
        {"no display variable", nullptr, nullptr},
        {"a display nobody serves", ":4711", nullptr},
        {"a Wayland display nobody serves", nullptr, "wayland-9"},
        {"a Wayland display that hangs up", nullptr, "wayland-hangs-up"},
        {"both, nobody serving either", ":4711", "wayland-9"},
        {"empty variables", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            m_env.remove(name);
        if (c.display)
            m_env.insert("DISPLAY", c.display);
        if (c.wayland)
            m_env.insert("WAYLAND_DISPLAY", c.wayland);
        const QString saved = m_dir.filePath("saved.wv3");
        QFile::remove(saved);
        QFile::remove(m_log);
        const Outcome batch = RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + saved,
                                          "-BatchLogfilePath=" + m_log, m_job});
        EXPECT_EQ(batch.exitCode, 1) << batch.err << Log();
        EXPECT_EQ(batch.err, "");
        EXPECT_TRUE(ReadFile(saved) == gauged);
        EXPECT_TRUE(QString::fromStdString(Log()).contains("Autogauge Done")) << Log();

        const Outcome reg = RunProgram({"-regfiletypes"});
        EXPECT_EQ(reg.exitCode, 1) << reg.err;
        EXPECT_EQ(reg.err, "");
        EXPECT_TRUE(ReadFile(entry) == entryBytes);
        const Outcome unreg = RunProgram({"-unregfiletypes"});
        EXPECT_EQ(unreg.exitCode, 1) << unreg.err;
        EXPECT_EQ(unreg.err, "");
        EXPECT_FALSE(QFile::exists(entry));
    }
}

// A start whose display platform cannot start says why in exactly one line and ends with its
// own code (-28): no abort, no core dump, none of Qt's or the Wayland library's own lines. That
// holds for every kind of platform Qt can be given, and for batch mode on a platform the user
// named, which it obeys.
TEST_F(BatchRun, ADisplayThatCannotStartIsOneLineAndItsCode) {
    const QString runtime = m_env.value("XDG_RUNTIME_DIR");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> variables;  // a null value: unset
        bool batch;
        std::string line;  // the whole line, or where it ends with "...", how it begins
    } const cases[] = {
        {"no display variable",
         {},
         false,
         "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and TROV Manager needs one to "
         "show its window (batch mode, -regfiletypes and -unregfiletypes need none)"},
        {"an X11 display nobody serves",
         {{"DISPLAY", ":4711"}},
         false,
         "no display: could not connect to display :4711 (DISPLAY=:4711, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=)"},
        {"an X11 display whose name holds a line end",
         {{"DISPLAY", ":4711\nx"}},
         false,
         "no display: could not connect to display :4711\\nx (DISPLAY=:4711\\nx, "
         "WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)"},
        {"a Wayland display nobody serves",
         {{"WAYLAND_DISPLAY", "wayland-9"}},
         false,
         "no display: could not connect to Wayland display wayland-9: No such file or directory "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-9, QT_QPA_PLATFORM=)"},
        {"a Wayland display without a runtime folder",
         {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", nullptr}},
         false,
         "no display: could not connect to Wayland display wayland-9: XDG_RUNTIME_DIR, the "
         "folder of its socket, is not set (DISPLAY=, WAYLAND_DISPLAY=wayland-9, "
         "QT_QPA_PLATFORM=)"},
        {"eglfs without a DRM device",
         {{"QT_QPA_PLATFORM", "eglfs"}},
         false,
         "no display: the display platform \"eglfs\" could not start: ..."},
        {"linuxfb on a frame buffer that does not exist",
         {{"QT_QPA_PLATFORM", "linuxfb:fb=/nonexistent"}},
         false,
         "no display: the display platform \"linuxfb\" found no screen: Failed to open "
         "framebuffer /nonexistent (No such file or directory) (DISPLAY=, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=linuxfb:fb=/nonexistent)"},
        {"a platform Qt does not have",
         {{"QT_QPA_PLATFORM", "nosuch"}},
         false,
         "no display: Qt has no display platform \"nosuch\"; it has ..."},
        {"batch mode on the X11 platform the user named",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}},
         true,
         "no display: could not connect to display :4711 (DISPLAY=:4711, WAYLAND_DISPLAY=, "
         "QT_QPA_PLATFORM=xcb)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711"))) {
            std::printf("A display :4711 is served here: the display failures are not tried\n");
            return;
        }
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            m_env.remove(name);
        m_env.insert("XDG_RUNTIME_DIR", runtime);
        for (const auto& [name, value] : c.variables) {
            if (value)
                m_env.insert(name, value);
            else
                m_env.remove(name);
        }
        QFile::remove(m_log);
        const QStringList args =
            c.batch ? QStringList{"-AutogaugeCalFile=" + m_cal, "-BatchLogfilePath=" + m_log, m_job}
                    : QStringList{m_job};
        const Outcome run = RunProgram(args, 30000);
        EXPECT_EQ(run.exitCode, 228) << run.err;
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
        const std::string line = run.err.substr(0, run.err.size() - 1);
        if (c.line.ends_with("...")) {
            EXPECT_EQ(line.substr(0, c.line.size() - 3), c.line.substr(0, c.line.size() - 3));
        } else {
            EXPECT_EQ(line, c.line);
        }
    }
    // Nothing dumped its core here, and nothing was opened: the job did not join the recent
    // files.
    const QStringList cores = QDir(m_dir.path()).entryList({"core*"}, QDir::Files);
    EXPECT_TRUE(cores.isEmpty()) << cores.join(' ').toStdString();
    EXPECT_FALSE(
        QFile(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini")).exists() &&
        QFile(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini")).size() > 0 &&
        QSettings(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini"), QSettings::IniFormat)
            .allKeys()
            .join(' ')
            .contains("Recent"));
}

namespace {

// An X authority file with one cookie: an X server given it asks every client for a cookie.
QByteArray XAuthorityWithOneCookie() {
    QByteArray entry;
    const auto field = [&entry](const QByteArray& bytes) {
        entry.append(char(bytes.size() >> 8)).append(char(bytes.size() & 0xff)).append(bytes);
    };
    entry.append('\x01').append('\x00');  // a local connection
    field("localhost");
    field("0");
    field("MIT-MAGIC-COOKIE-1");
    field(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    return entry;
}

}  // namespace

// A display that takes the connection and never answers (a stuck compositor, a hung X server)
// ends the start after the program's bound with -28 and one line that names it, Wayland and X11
// alike. Both start at once, so the test waits the bound once; its own time limit only keeps a
// start that waits for ever from holding up the suite.
TEST_F(BatchRun, ADisplayThatNeverAnswersEndsTheStartInTime) {
    trovtest::ListeningSocket compositor;
    ASSERT_TRUE(compositor.Listen(
        QFile::encodeName(m_env.value("XDG_RUNTIME_DIR") + "/wayland-silent").toStdString()));
    trovtest::ListeningSocket xserver;
    const QString display = xserver.ListenAsX11Display();
    ASSERT_FALSE(display.isEmpty()) << "no X11 display number is free";
    struct Case {
        const char* name;
        QString display;
        QString wayland;
        std::string err;
    } const cases[] = {
        {"a Wayland compositor",
         {},
         "wayland-silent",
         "no display: the Wayland display wayland-silent took the connection but did not answer "
         "within 20 s (DISPLAY=, WAYLAND_DISPLAY=wayland-silent, QT_QPA_PLATFORM=)\n"},
        {"an X server",
         display,
         {},
         "no display: the X11 display " + display.toStdString() +
             " took the connection but did not answer within 20 s (DISPLAY=" +
             display.toStdString() + ", WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)\n"},
    };
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const Case& c : cases) {
        QProcessEnvironment env = m_env;
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        if (!c.wayland.isEmpty())
            env.insert("WAYLAND_DISPLAY", c.wayland);
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(env);
        starts.back()->setWorkingDirectory(m_dir.path());
        starts.back()->start(TROV_BINARY_DIR "/app/TROVManager", QStringList{m_job});
        ASSERT_TRUE(starts.back()->waitForStarted(10000));
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QProcess& start = *starts[i];
        const bool ended = start.waitForFinished(120000);
        EXPECT_TRUE(ended) << "the start waits for ever";
        if (!ended) {
            start.kill();
            start.waitForFinished(5000);
        }
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 228);
        EXPECT_EQ(start.readAllStandardError().toStdString(), cases[i].err);
    }
}

// Without the X authority (under sudo, su or cron) the X server refuses the connection and says
// why: the line passes that on, since it is what the user has to put right.
TEST_F(BatchRun, AnXServerThatRefusesTheConnectionIsNamedWithItsReason) {
    if (!QFile::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no X server";
    const QString authority = m_dir.filePath("Xauthority");
    WriteBytes(authority, XAuthorityWithOneCookie());
    XvfbDisplay server;
    const QString display = server.Start("640x480", {"-auth", authority});
    ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
        m_env.remove(name);
    m_env.insert("DISPLAY", display);
    m_env.insert("XAUTHORITY", "/nonexistent");
    const Outcome run = RunProgram({m_job}, 60000);
    EXPECT_EQ(run.exitCode, 228);
    EXPECT_EQ(run.err, "no display: could not connect to display " + display.toStdString() +
                           ": Authorization required, but no authorization protocol specified "
                           "(DISPLAY=" +
                           display.toStdString() + ", WAYLAND_DISPLAY=, QT_QPA_PLATFORM=)\n");
}

namespace {

// Waits until the program's window shows on the X11 display, while the program runs.
bool WindowShows(QProcess& program, const QString& display, int timeoutMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^TROV Manager$"});
        search.waitForFinished(10000);
        if (!search.readAllStandardOutput().trimmed().isEmpty())
            return true;
        program.waitForFinished(200);
    }
    return false;
}

void EndProgram(QProcess& program) {
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace

// A Wayland display that cannot serve the start: a name left from another login with no socket
// behind it (with a runtime folder or without one), or a display that takes the connection and
// hangs up or answers what is not Wayland. The program shows its window on the X11 display Qt
// tries after it, by itself or as QT_QPA_PLATFORM lists it, and says nothing of the Wayland
// display it passed over.
TEST_F(BatchRun, AStartOnX11PastAWaylandDisplayThatCannotServeItSaysNothing) {
    if (!QFile::exists("/usr/bin/Xvfb") || !QFile::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "no X server or X test tool";
    XvfbDisplay server;
    // No reset when its last client leaves: the test's look for the window is one, and a reset
    // would end the program's connection while it is still being set up.
    const QString display = server.Start("1024x768", {"-noreset"});
    ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";
    // Without a runtime folder the program keeps its single-instance socket in a folder of /tmp:
    // it goes afterwards, unless it was there before (then it is another run's of this user).
    struct MadeHere {
        QString folder;
        bool there = QFileInfo::exists(folder);
        ~MadeHere() {
            if (!there)
                QDir(folder).removeRecursively();
        }
    } const channel{QStringLiteral("/tmp/trovmanager-%1").arg(::getuid())};
    const std::string runtime = QFile::encodeName(m_env.value("XDG_RUNTIME_DIR")).toStdString();
    trovtest::FakeWaylandDisplay hangsUp;
    ASSERT_TRUE(hangsUp.Listen(runtime + "/wayland-hangs-up",
                               trovtest::FakeWaylandDisplay::Fault::kHangsUp));
    trovtest::FakeWaylandDisplay garbage;
    ASSERT_TRUE(garbage.Listen(runtime + "/wayland-garbage",
                               trovtest::FakeWaylandDisplay::Fault::kAnswersGarbage));
    struct Case {
        const char* name;
        const char* wayland;
        bool runtimeFolder;
        const char* platform;  // QT_QPA_PLATFORM, or null
    } const cases[] = {
        {"a name left behind", "wayland-stale", true, nullptr},
        {"a name left behind, no runtime folder", "wayland-stale", false, nullptr},
        {"a display that hangs up", "wayland-hangs-up", true, nullptr},
        {"a display that hangs up, X11 listed after it", "wayland-hangs-up", true, "wayland;xcb"},
        {"a display that answers garbage, X11 listed after it", "wayland-garbage", true,
         "wayland;xcb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = m_env;
        env.remove("QT_QPA_PLATFORM");
        if (c.platform)
            env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("DISPLAY", display);
        env.insert("WAYLAND_DISPLAY", c.wayland);
        if (!c.runtimeFolder) {
            env.remove("XDG_RUNTIME_DIR");
            // Qt then makes a runtime folder of its own in TMPDIR: in the test's folder, it goes
            // with it.
            ASSERT_TRUE(QDir().mkpath(m_dir.filePath("tmp")));
            env.insert("TMPDIR", m_dir.filePath("tmp"));
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(m_dir.path());
        program.start(TROV_BINARY_DIR "/app/TROVManager", QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(WindowShows(program, display, 60000)) << "the window did not show";
        EndProgram(program);
        EXPECT_EQ(program.readAllStandardError().toStdString(), "");
    }
}

// A Wayland display that takes the connection and then fails the start, at once or at the first
// request beyond a round trip (where one Qt release says it lost the display and another only
// that it found no shell), ends a start that has no other platform to go on to with -28 and one
// line that names it: never with Qt's own exit and no word. A batch run on the platform the user
// named ends the same way.
TEST_F(BatchRun, AWaylandDisplayThatFailsTheStartIsNamedInOneLine) {
    const std::string runtime = QFile::encodeName(m_env.value("XDG_RUNTIME_DIR")).toStdString();
    using Fault = trovtest::FakeWaylandDisplay::Fault;
    trovtest::FakeWaylandDisplay hangsUp;
    ASSERT_TRUE(hangsUp.Listen(runtime + "/wayland-hangs-up", Fault::kHangsUp));
    trovtest::FakeWaylandDisplay garbage;
    ASSERT_TRUE(garbage.Listen(runtime + "/wayland-garbage", Fault::kAnswersGarbage));
    trovtest::FakeWaylandDisplay late;
    ASSERT_TRUE(late.Listen(runtime + "/wayland-late", Fault::kHangsUpAfterARoundTrip));
    struct Case {
        const char* name;
        const char* wayland;
        const char* platform;  // QT_QPA_PLATFORM, or null
        bool batch;
        std::string line;
    } const cases[] = {
        {"a display that hangs up", "wayland-hangs-up", nullptr, false,
         "no display: the Wayland display wayland-hangs-up closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-hangs-up, QT_QPA_PLATFORM=)"},
        {"a display that answers garbage", "wayland-garbage", "wayland", false,
         "no display: the Wayland display wayland-garbage failed: its answer is "
         "not Wayland (DISPLAY=, WAYLAND_DISPLAY=wayland-garbage, QT_QPA_PLATFORM=wayland)"},
        {"a display that hangs up after a round trip", "wayland-late", "wayland", false,
         "no display: the Wayland display wayland-late closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-late, QT_QPA_PLATFORM=wayland)"},
        {"X11 listed after it, with no X11 display", "wayland-hangs-up", "wayland;xcb", false,
         "no display: the Wayland display wayland-hangs-up closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-hangs-up, QT_QPA_PLATFORM=wayland;xcb)"},
        {"batch mode on the Wayland platform the user named", "wayland-late", "wayland", true,
         "no display: the Wayland display wayland-late closed the connection "
         "(DISPLAY=, WAYLAND_DISPLAY=wayland-late, QT_QPA_PLATFORM=wayland)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            m_env.remove(name);
        m_env.insert("WAYLAND_DISPLAY", c.wayland);
        if (c.platform)
            m_env.insert("QT_QPA_PLATFORM", c.platform);
        QFile::remove(m_log);
        const QStringList args =
            c.batch ? QStringList{"-AutogaugeCalFile=" + m_cal, "-BatchLogfilePath=" + m_log, m_job}
                    : QStringList{m_job};
        const Outcome run = RunProgram(args, 60000);
        EXPECT_EQ(run.exitCode, 228);
        EXPECT_EQ(run.err, c.line + "\n");
    }
}

// A display over a slow link answers every request late, here a quarter of a second each way:
// the start takes longer than the bound on a display's silence, yet the display was never silent
// that long, and the window shows.
TEST_F(BatchRun, ADisplayThatAnswersSlowlyGetsTheWindow) {
    if (!QFile::exists("/usr/bin/Xvfb") || !QFile::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "no X server or X test tool";
    XvfbDisplay server;
    // No reset when its last client leaves: the test's look for the window is one, and a reset
    // would end the program's connection while it is still being set up.
    const QString display = server.Start("1024x768", {"-noreset"});
    ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";
    trovtest::ListeningSocket slowEnd;
    const QString slow = slowEnd.ListenAsX11Display();
    ASSERT_FALSE(slow.isEmpty()) << "no X11 display number is free";
    trovtest::DelayingRelay relay;
    ASSERT_TRUE(relay.Start(slowEnd.fd(), "/tmp/.X11-unix/X" + display.mid(1).toStdString(),
                            std::chrono::milliseconds(250)));
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
        m_env.remove(name);
    m_env.insert("DISPLAY", slow);
    QProcess program;
    program.setProcessEnvironment(m_env);
    program.setWorkingDirectory(m_dir.path());
    QElapsedTimer clock;
    clock.start();
    program.start(TROV_BINARY_DIR "/app/TROVManager", QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    // The window is looked for on the X server itself, past the slow link.
    EXPECT_TRUE(WindowShows(program, display, 240000))
        << "the window did not show: " << program.readAllStandardError().toStdString();
    EXPECT_GT(clock.elapsed(), kDisplayAnswerSeconds * 1000)
        << "the link was too fast to outlast the bound: the test shows nothing";
    EndProgram(program);
    EXPECT_EQ(program.readAllStandardError().toStdString(), "");
}

// Started with its standard streams closed, as some schedulers start jobs, the program holds
// them open on /dev/null from its start, so that no file it opens becomes one of them and takes
// what is said there: a batch run writes the same save file, log and settings as a run with its
// streams open, and a program that stays has /dev/null as its streams.
TEST_F(BatchRun, ClosedStandardStreamsAreOpenedOnDevNull) {
    const QString program = TROV_BINARY_DIR "/app/TROVManager";
    const QString saved = m_dir.filePath("saved.wv3");
    const QString settings = m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini");
    // The log's times differ from run to run.
    const auto withoutDigits = [](QByteArray text) {
        for (char& c : text)
            if (c >= '0' && c <= '9')
                c = '#';
        return text;
    };
    struct Written {
        QByteArray save;
        QByteArray log;
        QByteArray settings;
    };
    const auto batch = [&](const QString& redirections) {
        for (const QString& file : {saved, m_log, settings})
            QFile::remove(file);
        const Outcome run = RunCommand(
            "/bin/sh",
            {"-c", "exec \"$0\" \"$@\" " + redirections, program, m_job,
             "-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + saved, "-BatchLogfilePath=" + m_log},
            120000, 0);
        EXPECT_EQ(run.exitCode, 1) << redirections.toStdString();
        return Written{ReadFile(saved), withoutDigits(ReadFile(m_log)), ReadFile(settings)};
    };
    const Written open = batch("");
    ASSERT_FALSE(open.save.isEmpty());
    ASSERT_TRUE(open.log.contains("Autogauge Done"));
    const Written closed = batch("<&- >&- 2>&-");
    EXPECT_TRUE(closed.save == open.save);
    EXPECT_EQ(closed.log.toStdString(), open.log.toStdString());
    EXPECT_EQ(closed.settings.toStdString(), open.settings.toStdString());

    QProcess staying;
    staying.setProcessEnvironment(m_env);
    staying.setWorkingDirectory(m_dir.path());
    staying.start("/bin/sh", {"-c", "exec \"$0\" <&- >&- 2>&-", program});
    ASSERT_TRUE(staying.waitForStarted(10000));
    // Its single-instance channel is open: the start is over.
    const QString channel = m_dir.filePath("XDG_RUNTIME_DIR/trovmanager/TROVManager");
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && !QFile::exists(channel))
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(channel));
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(QFile::symLinkTarget(QString("/proc/%1/fd/%2").arg(staying.processId()).arg(fd)),
                  "/dev/null")
            << fd;
    EndProgram(staying);
}

// From cron or "env -i" the program finds no locale at all: a batch run then says nothing on
// standard error (Qt's notice that it switched to a UTF-8 locale included) and gauges as always.
TEST_F(BatchRun, ABatchRunWithoutAnyLocaleSaysNothing) {
    QProcessEnvironment bare;
    bare.insert("HOME", m_dir.path());
    // Only so that the runtime folder Qt makes in TMPDIR for want of one goes with the test's
    // folder.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath("tmp")));
    bare.insert("TMPDIR", m_dir.filePath("tmp"));
    // The sanitizers' settings are the test build's, not the run's environment.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (m_env.contains(name))
            bare.insert(name, m_env.value(name));
    m_env = bare;
    const QString saved = m_dir.filePath("saved.wv3");
    const Outcome run = RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + saved,
                                    "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(run.exitCode, 1) << run.err << Log();
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(QString::fromStdString(Log()).contains("Autogauge Done")) << Log();
    EXPECT_FALSE(ReadFile(saved).isEmpty());
}

// A guide-wave run over a job of records of several layer counts: each record without a
// matching guide wave is named in the log once, by its own number, in the order gauged, with the
// same line on standard output, and the event log holds the message as many times.
TEST_F(BatchRun, TheLogNamesEachRecordWithoutAMatchingGuideWave) {
    const QString job = m_dir.filePath("Thirty.wv3");
    QProcess gen;
    gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
              {"-seed", "3", "-records", "30", "-layers", "3,4,5", "-job", job});
    ASSERT_TRUE(gen.waitForFinished(30000));
    ASSERT_EQ(gen.exitCode(), 0);
    const RefPtr<VekWV3> records = ReadJob(job);
    const int32_t guide = 4;
    std::vector<int> unmatched;
    for (int32_t r = 0; r < records->GetRecordCount(); ++r)
        if (records->GetRecord(r)->GetLayerCount() != records->GetRecord(guide)->GetLayerCount())
            unmatched.push_back(r);
    ASSERT_EQ(unmatched.size(), 20u);

    const Outcome run = RunProgram({"-AutogaugeGWList=5", "-BatchLogfilePath=" + m_log, job});
    EXPECT_EQ(run.exitCode, 1) << Log() << run.err;
    const std::string message =
        "A guide wave matching the coating and/or substrate data for this wave was not found.\n"
        "Please Add at least one matching guide wave to the 'Autogage Guides' box.";
    // The records a text names, line by line: each line the message, the job's title (marked
    // when modified) and the record.
    const auto named = [&message](const std::string& text, const std::string& start,
                                  const std::string& end) {
        std::vector<int> records;
        const QRegularExpression line(
            QRegularExpression::escape(QString::fromStdString(start + message)) +
            QStringLiteral(" WV3: Thirty\\.wv3( \\*)? Rec#: (-?\\d+)") +
            QRegularExpression::escape(QString::fromStdString(end)));
        const QString all = QString::fromStdString(text);
        qsizetype at = 0;
        for (QRegularExpressionMatch m = line.match(all, at);
             m.hasMatch() && m.capturedStart() == at; m = line.match(all, at)) {
            records.push_back(m.captured(2).toInt());
            at = m.capturedEnd();
        }
        return at == all.size() ? records : std::vector<int>{-2};
    };
    EXPECT_EQ(named(run.out, "", "\r\n"), unmatched) << run.out;
    const std::string log = Log();
    const size_t from = log.find("Warning: Error message from AGDlg: ");
    const size_t to = log.find("Autogauge Done ");
    ASSERT_NE(from, std::string::npos) << log;
    ASSERT_NE(to, std::string::npos) << log;
    // In the log every line end of the message is CR LF, and the line's own CR LF is CR CR LF.
    QString logged = QString::fromStdString(log.substr(from, to - from));
    logged.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(named(logged.toStdString(), "Warning: Error message from AGDlg: ", "\r\n"), unmatched)
        << log;

    QFile events(m_dir.filePath("Events.log"));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    const QByteArray eventText = events.readAll();
    const QByteArray firstLine = QByteArray::fromStdString(message.substr(0, message.find('\n')));
    EXPECT_EQ(eventText.count(firstLine), static_cast<qsizetype>(unmatched.size()))
        << eventText.toStdString();
}

// Which code a guide-wave list ends with, and the help's line for that code says so: a first
// entry that is 0, negative or no number leaves the list without a record number (-17, after
// the -13 error block), a bad entry after a valid one or a record past the job's ends with -13.
TEST_F(BatchRun, GuideWaveListsEndWithTheCodesTheirHelpLinesGive) {
    const Outcome help = RunProgram({"--help"}, 30000);
    ASSERT_EQ(help.exitCode, 0);
    // A code's text in the help: from its line to the next code's.
    const auto helpOf = [&help](const std::string& code) {
        const size_t at = help.out.find("\n  " + code + " (");
        if (at == std::string::npos)
            return std::string();
        std::string text = help.out.substr(at + 1, help.out.find("\n  -", at + 1) - at - 1);
        std::string joined;
        for (const char ch : text)
            if (ch != '\n' && !(ch == ' ' && !joined.empty() && joined.back() == ' '))
                joined += ch;
        return joined;
    };
    struct Case {
        const char* list;
        int exitCode;
        const char* code;
        const char* helpSays;
    } const cases[] = {
        {"0", 239, "-17", "its first entry is 0, negative or not a number"},
        {"abc", 239, "-17", "its first entry is 0, negative or not a number"},
        {"-1", 239, "-17", "its first entry is 0, negative or not a number"},
        {"0,1", 239, "-17", "its first entry is 0, negative or not a number"},
        {" , ", 239, "-17", "it is blank"},
        {"1,0", 243, "-13", "a guide-wave entry after a valid one is 0, negative or not a number"},
        {"1,abc", 243, "-13",
         "a guide-wave entry after a valid one is 0, negative or not a number"},
        {"9", 243, "-13", "a guide wave is past the job's records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        QFile::remove(m_log);
        const Outcome run = RunProgram(
            {QStringLiteral("-AutogaugeGWList=") + c.list, "-BatchLogfilePath=" + m_log, m_job});
        EXPECT_EQ(run.exitCode, c.exitCode) << Log();
        EXPECT_NE(helpOf(c.code).find(c.helpSays), std::string::npos) << helpOf(c.code);
    }
}

// A desktop start whose data folder takes no Events.log, or whose Events.log opens but takes no
// line (a full disk; here the file-size limit it has reached), says so once on standard error,
// naming the file, and once in the batch log, the one as the other; the run itself goes on. Run
// as a user whom the folder's permissions bind.
TEST_F(BatchRun, AnEventLogThatCannotBeOpenedOrWrittenIsSaidOnce) {
    const trovtest::UnprivilegedFolder home;
    ASSERT_TRUE(home.IsValid());
    const QString root = QFile::decodeName(QByteArray::fromStdString(home.Path()));
    trovtest::ProgramCopy copy;
    copy.texts = trovtest::ProgramCopy::Texts::kCopied;
    const QString program = copy.LayOut(root + "/b");
    ASSERT_FALSE(program.isEmpty());
    // A calibration that matches none of the job's records: each one is an event.
    const QString other = root + "/Other.ca2";
    const QString job = root + "/Door.wv3";
    QProcess gen;
    gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
              {"-records", "2", "-layers", "7", "-cal", other});
    ASSERT_TRUE(gen.waitForFinished(30000));
    ASSERT_TRUE(QFile::copy(m_job, job));
    QProcessEnvironment env = m_env;
    env.insert("HOME", root);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = root + "/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, folder);
    }
    const QString data = root + "/TROVData";
    for (const char* sub : {"", "/Jobs", "/Cal", "/Log"})
        ASSERT_TRUE(QDir().mkpath(data + sub));
    const QString events = data + "/Events.log";
    // Every file of the run belongs to the user it runs as.
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString::number(Unprivileged::User()), root}), 0);
    const QString log = root + "/batch.log";
    constexpr rlim_t kFull = 1 << 20;

    struct Case {
        const char* name;
        bool dataTakesFiles;
        rlim_t fileSizeLimit;  // 0: none; else Events.log is filled up to it
        QString said;
    } const cases[] = {
        {"a data folder that takes no new file", false, 0,
         "Error: the event log '" + events +
             "' could not be opened (Permission denied); events are not logged until it can "
             "be."},
        {"an Events.log that takes no line", true, kFull,
         "Error: the event log '" + events +
             "' could not be written (File too large); events are not logged until it can be."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        QFile::remove(events);
        if (c.fileSizeLimit > 0) {
            QFile full(events);
            ASSERT_TRUE(full.open(QIODevice::WriteOnly));
            ASSERT_EQ(full.write(QByteArray(static_cast<qsizetype>(c.fileSizeLimit), 'x')),
                      static_cast<qint64>(c.fileSizeLimit));
            full.close();
            ASSERT_EQ(QProcess::execute("chown", {QString::number(Unprivileged::User()), events}),
                      0);
        }
        QFile::setPermissions(
            data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                      (c.dataTakesFiles ? QFile::WriteOwner : QFile::Permissions()));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root);
        if (c.fileSizeLimit > 0)
            process.setChildProcessModifier([limit = c.fileSizeLimit] {
                const rlimit fileSize{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &fileSize);
            });
        const QStringList args = {"-desktop", "-AutogaugeCalFile=" + other,
                                  "-BatchLogfilePath=" + log, job};
        if (::geteuid() == 0)
            process.start(
                "setpriv",
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args);
        else
            process.start(program, args);
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(logFile.readAll());
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString() << logText.toStdString();
        EXPECT_EQ(err.count(c.said), 1) << err.toStdString();
        EXPECT_EQ(err.count("Error: the event log"), 1) << err.toStdString();
        EXPECT_EQ(logText.count(c.said), 1) << logText.toStdString();
        EXPECT_TRUE(logText.contains("Autogauge Done")) << logText.toStdString();
        EXPECT_EQ(QFileInfo(events).exists() ? QFileInfo(events).size() : 0,
                  static_cast<qint64>(c.fileSizeLimit));
    }
}
