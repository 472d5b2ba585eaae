// The real program, laid out where a test chooses: a build tree kept in a folder every local user
// can write reads its own texts and INI files and never those planted two folders above it; a
// program without its texts says where it looked for them and ends with its own code, in batch
// mode (log and standard error) and on an ordinary start alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <utility>
#include <vector>

#include "tests/app/shell/ProgramEnvironment.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/QtTempFolder.h"

namespace {

constexpr int kNoStringTable = 229;  // -27
constexpr int kUnattended = 233;     // -23

struct Outcome {
    int exitCode = -1;
    QString err;
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

class ProgramLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_env = IsolatedProgramEnvironment(m_dir);
        m_work = m_dir.filePath("work");
        ASSERT_TRUE(QDir().mkpath(m_work));
        QProcess gen;
        gen.setWorkingDirectory(m_work);
        gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
                  {"-records", "4", "-layers", "3,4", "-job", "Door.wv3", "-cal", "Door.ca2"});
        ASSERT_TRUE(gen.waitForFinished(30000));
        ASSERT_EQ(gen.exitCode(), 0);
        ASSERT_TRUE(QFile::copy(m_work + "/Door.ca2", m_work + "/notajob.wv3"));
    }

    // Runs the program in the work folder; with trace, under strace, whose list of the files
    // the program named goes to that file.
    Outcome Run(const QString& program, const QStringList& args, const QString& trace = {}) {
        QProcess process;
        QProcessEnvironment env = m_env;
        // The leak checker cannot run under a tracer.
        if (!trace.isEmpty())
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_work);
        if (trace.isEmpty())
            process.start(program, args);
        else
            process.start(
                "strace",
                QStringList{"-f", "-qq", "-e", "trace=%file", "-o", trace, program} + args);
        EXPECT_TRUE(process.waitForStarted(10000));
        const bool finished = process.waitForFinished(120000);
        EXPECT_TRUE(finished) << "the program did not end";
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    QString Log(const QString& name) const {
        return QString::fromUtf8(Contents(m_work + "/" + name)).remove('\r');
    }

    trovtest::QtTempFolder m_dir;
    QProcessEnvironment m_env;
    QString m_work;
};

}  // namespace

// The neighbour plants a whole string table and the administrator's INI files where an
// installed program two folders up would find them. The build tree shows its own texts, reads
// its own TROVMgr.ini, and without that file names the one it looked for; the planted files
// are never even opened.
TEST_F(ProgramLayout, ABuildTreeInASharedFolderReadsOnlyItself) {
    const QString shared = m_dir.filePath("shared");
    const QString program = trovtest::ProgramCopy().LayOut(shared + "/b");
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(
        Write(shared + "/share/trovmanager/strings/en/shell.strings", "9209\tPLANTED TEXT\n"));
    for (const char* ini : {"TROVMgr.ini", "Autogage.ini"})
        ASSERT_TRUE(Write(shared + "/etc/trovmanager/" + ini, "[Language]\n"));
    const bool traced = !QStandardPaths::findExecutable("strace").isEmpty();
    const QString trace = traced ? m_dir.filePath("trace.txt") : QString();
    if (!traced)
        std::printf("No strace: the files the program opens are not looked at\n");

    const auto readNothingPlanted = [&] {
        if (!traced)
            return;
        const QString names = QString::fromUtf8(Contents(trace));
        EXPECT_FALSE(names.isEmpty());
        EXPECT_FALSE(names.contains(shared + "/share")) << names.toStdString();
        EXPECT_FALSE(names.contains(shared + "/etc")) << names.toStdString();
        EXPECT_TRUE(names.contains(shared + "/b/res/strings/en")) << names.toStdString();
    };

    const Outcome refused =
        Run(program, {"notajob.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=refused.log"},
            trace);
    EXPECT_EQ(refused.exitCode, 246) << refused.err.toStdString();
    EXPECT_TRUE(Log("refused.log").contains("Unable to open file:\nnotajob.wv3\n"))
        << Log("refused.log").toStdString();
    EXPECT_FALSE(Log("refused.log").contains("PLANTED"));
    readNothingPlanted();

    ASSERT_TRUE(QFile::remove(shared + "/b/app/TROVMgr.ini"));
    const Outcome missing =
        Run(program, {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=missing.log"},
            trace);
    EXPECT_EQ(missing.exitCode, kUnattended) << missing.err.toStdString();
    EXPECT_TRUE(Log("missing.log")
                    .contains("A required configuration file 'TROVMgr.ini' is missing or "
                              "corrupted.\n\nLooked for: " +
                              shared + "/b/app/TROVMgr.ini"))
        << Log("missing.log").toStdString();
    readNothingPlanted();
}

// A build tree's settings file that is no file (a folder or a FIFO in its place) is said as the
// installed program says its administrator's file that cannot be read: a batch run ends with -23
// before its job is gauged, its log's last line naming the file and why. A FIFO is never waited
// on.
TEST_F(ProgramLayout, ABuildTreeSettingsFileThatIsNoFileEndsABatchRun) {
    const QString program = trovtest::ProgramCopy().LayOut(m_dir.filePath("b"));
    ASSERT_FALSE(program.isEmpty());
    const QString app = m_dir.filePath("b/app");
    struct Case {
        const char* file;
        bool fifo;
        const char* reason;
    } const cases[] = {
        {"Autogage.ini", false, "Is a directory"},
        {"Autogage.ini", true, "not a regular file"},
        {"TROVMgr.ini", true, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.fifo ? ", a FIFO" : ", a folder"));
        const QString path = app + "/" + c.file;
        const QByteArray kept = Contents(path);
        ASSERT_TRUE(QFile::remove(path));
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        QFile::remove(m_work + "/run.log");
        const Outcome run = Run(program, {"Door.wv3", "-AutogaugeCalFile=Door.ca2",
                                          "-AutoSaveFile=out.wv3", "-BatchLogfilePath=run.log"});
        const QString line =
            "Batch Mode Fail: the run ends here and saves nothing, as its "
            "settings could differ from the ones set up. The settings file '" +
            path + "' could not be read: it cannot be opened: " + c.reason +
            ". Ask the administrator to put a settings file in its place, or "
            "to remove what stands there.\n";
        EXPECT_EQ(run.exitCode, kUnattended) << run.err.toStdString();
        EXPECT_TRUE(Log("run.log").endsWith(line)) << Log("run.log").toStdString();
        EXPECT_EQ(Log("run.log").count("could not be read"), 1) << Log("run.log").toStdString();
        EXPECT_FALSE(QFile::exists(m_work + "/out.wv3"));
        ASSERT_TRUE(QFile::remove(path) || QDir(path).removeRecursively());
        ASSERT_TRUE(Write(path, kept));
    }
}

// A program folder copied without the texts beside it, and a program folder of neither layout
// (which reads no "strings" of the folder it is started in either): each run says so, naming
// what it looked in, before anything else, and ends with the code of missing texts, also where
// its display cannot start either. A batch run says it in its log as well.
TEST_F(ProgramLayout, WithoutItsTextsTheProgramSaysWhereItLookedAndEnds) {
    trovtest::ProgramCopy withoutTexts;
    withoutTexts.texts = trovtest::ProgramCopy::Texts::kNone;
    const QString copied = withoutTexts.LayOut(m_dir.filePath("copied"));
    trovtest::ProgramCopy alone;
    alone.marker = false;
    alone.programFiles = false;
    alone.texts = trovtest::ProgramCopy::Texts::kNone;
    const QString lone = alone.LayOut(m_dir.filePath("lone"));
    ASSERT_FALSE(copied.isEmpty());
    ASSERT_FALSE(lone.isEmpty());
    ASSERT_TRUE(Write(m_work + "/strings/en/shell.strings", "9209\tPLANTED TEXT\n"));

    const QString lookedIn =
        "Looked in (build tree):\n  " + m_dir.filePath("copied/res/strings/en");
    const QString noFolder = "No folder was looked in: the program's folder " +
                             m_dir.filePath("lone/app") + " is neither";
    using Variables = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        QString said;
        QString log;
        Variables variables = {};  // for the run, in place of the test's offscreen platform
    } const cases[] = {
        {"copied, batch",
         copied,
         {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=copied.log"},
         lookedIn,
         "copied.log"},
        {"copied, window", copied, {"Door.wv3"}, lookedIn, {}},
        {"lone, batch",
         lone,
         {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=lone.log"},
         noFolder,
         "lone.log"},
        {"lone, window", lone, {}, noFolder, {}},
        {"lone, registration", lone, {"-regfiletypes"}, noFolder, {}},
        {"copied, window, a display nobody serves",
         copied,
         {"Door.wv3"},
         lookedIn,
         {},
         {{"DISPLAY", ":4711"}}},
        {"copied, window, a platform that aborts",
         copied,
         {},
         lookedIn,
         {},
         {{"QT_QPA_PLATFORM", "eglfs"}}},
        {"copied, batch, a platform Qt does not have",
         copied,
         {"Door.wv3", "-AutogaugeCalFile=Door.ca2"},
         lookedIn,
         {},
         {{"QT_QPA_PLATFORM", "nosuch"}}},
    };
    const QProcessEnvironment offscreen = m_env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env = offscreen;
        if (!c.variables.empty())
            m_env.remove("QT_QPA_PLATFORM");
        for (const auto& [name, value] : c.variables)
            m_env.insert(name, value);
        const Outcome run = Run(c.program, c.args);
        EXPECT_EQ(run.exitCode, kNoStringTable) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(
            "TROV Manager cannot start: its texts (the string table) were not found.\n" + c.said))
            << run.err.toStdString();
        if (!c.log.isEmpty()) {
            EXPECT_TRUE(Log(c.log).contains(c.said)) << Log(c.log).toStdString();
        }
        EXPECT_FALSE(
            QFile::exists(m_dir.filePath("XDG_DATA_HOME/applications/trovmanager.desktop")));
    }
}
