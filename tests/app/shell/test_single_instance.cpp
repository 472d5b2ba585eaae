// Two and more real processes of the program on one user's single-instance channel.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <sstream>

#include "core/VekWV3.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/app/shell/ProgramEnvironment.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/QtTempFolder.h"

namespace {

// True when someone listens on the socket (an empty connection is dropped by the listener).
bool Accepts(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(addr.sun_path, name.constData(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // A build tree of the program's own with its INI files beside it, so that start-up asks
        // nothing.
        trovtest::ProgramCopy copy;
        copy.programFiles = false;
        m_program = copy.LayOut(m_dir.filePath("b"));
        ASSERT_FALSE(m_program.isEmpty());
        for (const char* ini : {"b/app/TROVMgr.ini", "b/app/Autogage.ini"})
            Write(ini, "[Language]\n");
        m_env = IsolatedProgramEnvironment(m_dir);
    }

    void TearDown() override {
        for (auto& process : m_running) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // A job file without records, as the core writes it.
    static QByteArray EmptyJob() {
        VekWV3 job;
        std::ostringstream out;
        job.Write(out);
        return QByteArray::fromStdString(out.str());
    }

    QString Write(const QString& name, const QByteArray& bytes = "x") {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QProcess* Start(const QStringList& args) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setWorkingDirectory(m_dir.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(m_program, args);
        EXPECT_TRUE(process->waitForStarted(10000));
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    QString SocketPath() const { return m_dir.filePath("XDG_RUNTIME_DIR/trovmanager/TROVManager"); }

    // The first instance listens once its socket exists and answers a connection.
    bool WaitForListener() {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (QFile::exists(SocketPath()))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The recent-file list the first instance keeps in its settings store.
    bool WaitForRecent(const QStringList& paths) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QFile store(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini"));
            if (store.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(store.readAll());
                bool all = true;
                for (const QString& p : paths)
                    all = all && text.contains(p);
                if (all)
                    return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    trovtest::QtTempFolder m_dir;
    QString m_program;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

}  // namespace

TEST_F(SingleInstance, FilesSentBackToBackAllOpenInTheFirstInstance) {
    const QString a = Write("a.wv3", EmptyJob());
    Write("b.ca2", NewCalibrationFileBytes());
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForListener());

    // Two later instances at once, one with a path relative to its own folder.
    QProcess* second = Start({a});
    QProcess* third = Start({"b.ca2"});
    for (QProcess* later : {second, third}) {
        ASSERT_TRUE(later->waitForFinished(30000));
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 1);
    }
    EXPECT_TRUE(WaitForRecent({a, m_dir.filePath("b.ca2")}));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstance, AStaleSocketIsTakenOverByTheNextFirstInstance) {
    QProcess* crashed = Start({});
    ASSERT_TRUE(WaitForListener());
    crashed->kill();  // leaves its socket and lock file behind
    ASSERT_TRUE(crashed->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(SocketPath()));

    EXPECT_FALSE(Accepts(SocketPath()));
    Start({});
    // The new first instance replaces the socket with one that answers.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && !Accepts(SocketPath()))
        QThread::msleep(50);
    ASSERT_TRUE(Accepts(SocketPath()));

    const QString c = Write("c.prn");
    QProcess* later = Start({c});
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_TRUE(WaitForRecent({c}));
}

TEST_F(SingleInstance, RegistrationSwitchesWriteAndRemoveTheFileTypesAndEnd) {
    const QString job = Write("r.wv3");
    const QString desktop = m_dir.filePath("XDG_DATA_HOME/applications/trovmanager.desktop");
    const QString mime = m_dir.filePath("XDG_DATA_HOME/mime/packages/trovmanager.xml");

    // A renamed copy registers nothing of its own.
    const QString renamed = m_dir.filePath("b/app/OtherName");
    ASSERT_TRUE(QFile::copy(m_program, renamed));
    QProcess other;
    other.setProcessEnvironment(m_env);
    other.start(renamed, {"-regfiletypes"});
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(desktop));

    QProcess reg;
    reg.setProcessEnvironment(m_env);
    reg.start(m_program, {"-RegFileTypes", job});
    ASSERT_TRUE(reg.waitForFinished(30000));
    EXPECT_EQ(reg.exitCode(), 1);
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("Exec=\"" + m_program + "\" -desktop %f\n")) << text.toStdString();
    for (const char* type : {"wv3", "wv2", "ca2", "cfm", "prn"})
        EXPECT_TRUE(text.contains(QStringLiteral("application/x-trov-%1;").arg(type))) << type;
    EXPECT_FALSE(text.contains("csv"));
    EXPECT_FALSE(text.contains("x-trov-cal"));
    EXPECT_TRUE(QFile::exists(mime));
    // The file named with the switch was not opened: nothing joined the recent files.
    EXPECT_FALSE(QFile(m_dir.filePath("XDG_CONFIG_HOME/ZOM/TROVManager.ini")).exists() &&
                 WaitForRecent({job}));

    QProcess unreg;
    unreg.setProcessEnvironment(m_env);
    unreg.start(m_program, {"-unregfiletypes"});
    ASSERT_TRUE(unreg.waitForFinished(30000));
    EXPECT_EQ(unreg.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(desktop));
    EXPECT_FALSE(QFile::exists(mime));
}
