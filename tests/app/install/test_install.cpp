// The program as "cmake --install" puts it in place, in a DESTDIR of the test's own: the tree holds
// the program with everything it reads and what the desktop knows it by, the tools of the
// desktop accept those files, nothing lands in etc/ (the administrator's files are the
// administrator's own), an install with another prefix puts every file where the program below
// that prefix reads it, and a copy of the installed tree, moved elsewhere and run from a third
// folder, behaves as the build tree's program with no source or build tree in reach. The
// README's recipe for the administrator's password leaves the program to every user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <utility>

#include "InstallLayout.h"
#include "VekVersionInfo.h"
#include "tests/app/shell/ProgramEnvironment.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/UnprivilegedFolder.h"
#include "tests/support/XvfbDisplay.h"

namespace {

constexpr int kPatienceMs = 120000;

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                const QString& folder = QString()) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return {-1, {}, program + " did not start"};
    const bool finished = process.waitForFinished(kPatienceMs);
    EXPECT_TRUE(finished) << program.toStdString() << " did not end";
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The MIME types a file names, by a pattern whose first group is one type.
QSet<QString> TypesIn(const QString& text, const QString& pattern) {
    QSet<QString> types;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        types.insert(it.next().captured(1));
    return types;
}

// The message box a program shows on a display of its own when it is started on a file that is
// not a job: the picture of the box, once it has stopped changing. command: the program and the
// arguments before the file.
QImage MessageBoxPicture(const QStringList& command, QProcessEnvironment env,
                         const QString& folder) {
    XvfbDisplay xserver;
    const QString display = xserver.Start("1024x768");
    if (display.isEmpty())
        return {};
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.start(command.first(), command.mid(1) + QStringList{"notajob.wv3"});
    if (!program.waitForStarted(10000))
        return {};
    QImage last;
    QImage picture;
    QDeadlineTimer deadline(kPatienceMs);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QThread::msleep(300);
        // The box is the smaller of the program's two windows.
        const QStringList ids =
            RunTool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^TROV Manager$"},
                    env)
                .out.split('\n', Qt::SkipEmptyParts);
        if (ids.size() < 2)
            continue;
        QString box;
        qint64 smallest = 0;
        for (const QString& id : ids) {
            const QString shape =
                RunTool("/usr/bin/xdotool", {"getwindowgeometry", "--shell", id}, env).out;
            const qint64 area = shape.section("WIDTH=", 1).section('\n', 0, 0).toLongLong() *
                                shape.section("HEIGHT=", 1).section('\n', 0, 0).toLongLong();
            if (area > 0 && (box.isEmpty() || area < smallest)) {
                box = id;
                smallest = area;
            }
        }
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start("/usr/bin/import", {"-window", box, "ppm:-"});
        grab.waitForFinished(30000);
        picture = QImage::fromData(grab.readAllStandardOutput(), "PPM");
        if (!picture.isNull() && picture == last)
            break;
        last = picture;
    }
    program.kill();
    program.waitForFinished(5000);
    return picture;
}

// Gives a folder and everything in it to the user whom the test's runs as root switch to.
bool GiveToUnprivileged(const QString& folder) {
    if (::geteuid() != 0)
        return true;
    QStringList paths = {folder};
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        paths << it.next();
    for (const QString& path : paths)
        if (::lchown(QFile::encodeName(path).constData(), Unprivileged::kNobody,
                     Unprivileged::kNobody) != 0)
            return false;
    return true;
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_stage = m_dir.filePath("stage");
        InstallInto(m_stage);
    }

    // "cmake --install" of the build tree into a DESTDIR.
    void InstallInto(const QString& destdir, const QStringList& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", destdir);
        const Outcome install =
            RunTool(TROV_CMAKE_COMMAND, QStringList{"--install", TROV_BINARY_DIR} + more, env,
                    m_dir.path());
        ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
    }

    // An installed file below a DESTDIR, by its full installed name.
    static QString Below(const QString& root, const QString& installed) { return root + installed; }
    QString Staged(const QString& installed) const { return Below(m_stage, installed); }

    trovtest::QtTempFolder m_dir;
    QString m_stage;
};

}  // namespace

TEST_F(Installed, TheTreeHoldsTheProgramWhatItReadsAndWhatTheDesktopKnowsItBy) {
    const QString program = TROV_INSTALL_PROGRAMDIR;
    const QString share = TROV_INSTALL_DATADIR;
    QStringList files = {
        program + "/TROVManager",
        program + "/libcelledit.so",
        program + "/Language.ini",
        program + "/TROVWave.dtd",
        share + "/trovmanager/strings/en/app.strings",
        share + "/trovmanager/strings/de/options.strings",
        share + "/trovmanager/TROVMgr.ini",
        share + "/trovmanager/Autogage.ini",
        share + "/applications/trovmanager.desktop",
        share + "/mime/packages/trovmanager.xml",
        share + "/metainfo/com.zom.trovmanager.metainfo.xml",
        share + "/icons/hicolor/scalable/apps/trovmanager.svg",
        TROV_INSTALL_MANDIR "/man1/trovmanager.1.gz",
        share + "/doc/trovmanager/copyright",
        share + "/doc/trovmanager/changelog.gz",
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << share + QStringLiteral("/icons/hicolor/%1x%1/apps/trovmanager.png").arg(size);
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo(Staged(file)).isFile()) << file.toStdString();

    // The command is a link that moves with the tree.
    const QFileInfo command(Staged(TROV_INSTALL_BINDIR "/trovmanager"));
    EXPECT_TRUE(command.isSymLink());
    EXPECT_EQ(QFileInfo(command.symLinkTarget()).canonicalFilePath(),
              QFileInfo(Staged(program + "/TROVManager")).canonicalFilePath());
    char target[4096] = {};
    const ssize_t length =
        ::readlink(QFile::encodeName(command.filePath()).constData(), target, sizeof target - 1);
    ASSERT_GT(length, 0);
    EXPECT_NE(target[0], '/') << target;
    // The plugin is loaded, not run.
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(Staged(program + "/libcelledit.so")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Each file passes the check of the tool that reads it, without a word.
    const QString desktop = Staged(share + "/applications/trovmanager.desktop");
    const QString metainfo = Staged(share + "/metainfo/com.zom.trovmanager.metainfo.xml");
    const QString mime = Staged(share + "/mime/packages/trovmanager.xml");
    const QString man = Staged(TROV_INSTALL_MANDIR "/man1/trovmanager.1.gz");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As the distribution's check renders a man page.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANROFFSEQ", "");
    env.insert("MANWIDTH", "80");
    struct Check {
        QString tool;
        QStringList args;
    } const checks[] = {
        {"desktop-file-validate", {desktop}},
        {"appstreamcli", {"validate", "--no-net", "--pedantic", metainfo}},
        {"xmllint", {"--noout", mime}},
        {"man", {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", man}},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.tool.toStdString());
        const Outcome run = RunTool(c.tool, c.args, env);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        if (c.tool == "desktop-file-validate") {
            EXPECT_EQ(run.out, QString());  // it prints hints too, which fail nothing
        }
    }

    // The menu entry, the file types and the metadata name the same types.
    const QString entry = QString::fromUtf8(Contents(desktop));
    const QSet<QString> opened =
        TypesIn(entry.section("MimeType=", 1).section('\n', 0, 0), "(application/[a-z0-9.+-]+)");
    EXPECT_EQ(opened.size(), 5);
    EXPECT_EQ(TypesIn(QString::fromUtf8(Contents(mime)), "<mime-type type=\"([^\"]+)\""), opened);
    EXPECT_EQ(TypesIn(QString::fromUtf8(Contents(metainfo)), "<mediatype>([^<]+)</mediatype>"),
              opened);
    EXPECT_TRUE(entry.contains("\nExec=trovmanager -desktop %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nIcon=trovmanager\n"));

    // The man page names every exit code the program's help names, 0 among them.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove("DISPLAY");
    bare.remove("WAYLAND_DISPLAY");
    bare.remove("QT_QPA_PLATFORM");
    const Outcome help = RunTool(Staged(TROV_INSTALL_BINDIR "/trovmanager"), {"--help"}, bare);
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith("Usage: trovmanager [FILE]\n")) << help.out.toStdString();
    const Outcome page = RunTool("gzip", {"-dc", man}, env);
    auto code = QRegularExpression("\n  (-?\\d+)(?: \\((\\d+)\\))? ").globalMatch(help.out);
    int codes = 0;
    while (code.hasNext()) {
        const auto m = code.next();
        ++codes;
        // As the page's source writes them: ".B 1", ".BR \-9 " (247)"".
        const QString entry = m.captured(2).isEmpty()
                                  ? ".B " + m.captured(1) + "\n"
                                  : ".BR \\" + m.captured(1) + " \" (" + m.captured(2) + ")\"\n";
        EXPECT_TRUE(page.out.contains(entry)) << entry.toStdString();
    }
    EXPECT_EQ(codes, 22);

    // Nothing goes to etc/: the administrator's files are made by the administrator alone, and
    // the next install leaves them as they are.
    EXPECT_FALSE(QFileInfo::exists(Staged(TROV_INSTALL_SYSCONFDIR)));
    EXPECT_FALSE(QFileInfo::exists(Staged(TROV_INSTALL_CONFIGDIR)));
    const QString ini = Staged(TROV_INSTALL_CONFIGDIR "/TROVMgr.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_TRUE(Write(ini, "[Ftp Client]\nUpgradePassword=plant secret\n"));
    InstallInto(m_stage);
    EXPECT_EQ(Contents(ini), "[Ftp Client]\nUpgradePassword=plant secret\n");
    EXPECT_EQ(QDir(QFileInfo(ini).path()).entryList(QDir::Files), QStringList{"TROVMgr.ini"});
}

// An install with another prefix than the configured one, into a DESTDIR, as a distribution
// builder runs it: the shipped defaults land below that prefix's share/, nothing lands in an etc/
// (the configured one included), and the program below the prefix reads the defaults there and
// the administrator's file in the prefix's etc/trovmanager over them: a fault in that file is
// told by its name, and its values are in force beside the defaults it does not replace.
TEST_F(Installed, AnotherPrefixPutsEveryFileWhereTheProgramBelowItReadsIt) {
    if (QDir::isAbsolutePath(TROV_PROGRAM_IN_PREFIX))
        GTEST_SKIP() << "the program folder is configured outside the prefix";
    const QString destdir = m_dir.filePath("prefixed");
    const QString prefix = "/opt/trov-prefix";
    InstallInto(destdir, {"--prefix", prefix});
    const QString root = destdir + prefix;
    const QString program = root + "/" TROV_PROGRAM_IN_PREFIX;
    for (const char* ini : {"TROVMgr.ini", "Autogage.ini"})
        EXPECT_EQ(Contents(root + "/share/trovmanager/" + ini),
                  Contents(TROV_SOURCE_DIR "/res/" + QString(ini)))
            << ini;
    ASSERT_TRUE(QFileInfo(program + "/TROVManager").isFile());
    QStringList etcs;
    for (QDirIterator it(destdir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        if (it.next().endsWith("/etc"))
            etcs << it.filePath();
    EXPECT_EQ(etcs, QStringList());

    QProcessEnvironment env = IsolatedProgramEnvironment(m_dir);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const QString work = m_dir.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    const Outcome gen =
        RunTool(TROV_BINARY_DIR "/tools/trov-samplegen",
                {"-records", "2", "-job", "Door.wv3", "-cal", "Door.ca2"}, env, work);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    const QStringList batch = {"Door.wv3", "-AutogaugeCalFile=Door.ca2",
                               "-BatchLogfilePath=run.log"};

    const QString admin = root + "/etc/trovmanager/TROVMgr.ini";
    ASSERT_TRUE(QDir().mkpath(admin));  // a folder where the file belongs: it cannot be read
    const Outcome faulty = RunTool(program + "/TROVManager", batch, env, work);
    EXPECT_EQ(faulty.exitCode, 233);  // -23: a message nobody was there to answer
    const QString log = QString::fromUtf8(Contents(work + "/run.log"));
    EXPECT_TRUE(log.contains("The administrator's settings file '" + admin +
                             "' could not be read whole: it cannot be opened"))
        << log.toStdString();

    ASSERT_TRUE(QDir(admin).removeRecursively());
    ASSERT_TRUE(Write(admin, "[Ftp Client]\nUpgradePassword=plant secret\n"));
    ASSERT_TRUE(
        Write(root + "/share/trovmanager/TROVMgr.ini",
              Contents(root + "/share/trovmanager/TROVMgr.ini") + "[WVXDoc]\nAllowSave=0\n"));
    const Outcome ran = RunTool(program + "/TROVManager", batch, env, work);
    EXPECT_EQ(ran.exitCode, 1) << ran.err.toStdString()
                               << Contents(work + "/run.log").toStdString();
    const Outcome read =
        RunTool(TROV_BINARY_DIR "/tools/trov-readini", {program, "TROVMgr.ini"}, env);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("[Ftp Client]\nUpgradePassword=plant secret\n"))
        << read.out.toStdString();
    EXPECT_TRUE(read.out.contains("[WVXDoc]\nAllowSave=0\n")) << read.out.toStdString();
}

// An administrator's file that a shop's user may not read (one only root may read, a folder or a
// FIFO in its place) ends that user's batch run before its job is opened: nothing is saved, the
// exit code is -23, and one line, the log's last with its line end, says that the run ends, which
// file could not be read, why, and what to ask the administrator; standard error has the same
// line, and a caller that sends standard error to the log finds it there once.
TEST_F(Installed, AnAdministratorsFileTheUserCannotReadEndsABatchRunInOneLine) {
    if (QDir::isAbsolutePath(TROV_PROGRAM_IN_PREFIX))
        GTEST_SKIP() << "the program folder is configured outside the prefix";
    const trovtest::UnprivilegedFolder home;
    ASSERT_TRUE(home.IsValid());
    const QString root = QFile::decodeName(QByteArray::fromStdString(home.Path()));
    const QString prefix = "/opt/trov-prefix";
    InstallInto(root + "/stage", {"--prefix", prefix});
    const QString program = root + "/stage" + prefix + "/" TROV_PROGRAM_IN_PREFIX "/TROVManager";
    const QString admin = root + "/stage" + prefix + "/etc/trovmanager/TROVMgr.ini";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(admin).path()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", root);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        ASSERT_TRUE(QDir().mkpath(root + "/" + name));
        QFile::setPermissions(root + "/" + name,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, root + "/" + name);
    }
    const QString work = root + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    const Outcome gen =
        RunTool(TROV_BINARY_DIR "/tools/trov-samplegen",
                {"-records", "2", "-job", "Door.wv3", "-cal", "Door.ca2"}, env, work);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    // The run's own files are the user's; the installed tree and the administrator's are not.
    for (const QString& mine :
         {work, root + "/XDG_CONFIG_HOME", root + "/XDG_DATA_HOME", root + "/XDG_RUNTIME_DIR"})
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString::number(Unprivileged::User()), mine}),
                  0);

    const QString readable =
        "Ask the administrator to make it readable to the program's users: "
        "mode 0644, or 0640 with a group you are in.";
    const QString inItsPlace =
        "Ask the administrator to put a settings file in its place, or "
        "to remove what stands there.";
    enum class Stand { kRootsFile, kFolder, kFifo };
    struct Case {
        const char* name;
        Stand stand;
        bool errorToLog;
        QString reason;
        QString ask;
    } const cases[] = {
        {"a file only root may read", Stand::kRootsFile, false, "Permission denied", readable},
        {"the same, standard error to the log", Stand::kRootsFile, true, "Permission denied",
         readable},
        {"a folder", Stand::kFolder, false, "Is a directory", inItsPlace},
        {"a FIFO", Stand::kFifo, false, "not a regular file", inItsPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(admin);
        QDir(admin).removeRecursively();
        QFile::remove(work + "/run.log");
        switch (c.stand) {
            case Stand::kRootsFile:
                ASSERT_TRUE(Write(admin, "[Ftp Client]\nUpgradePassword=plant secret\n"));
                // Root reads every file: a user who runs as root is kept out by no mode at all.
                ASSERT_TRUE(QFile::setPermissions(admin, ::geteuid() == 0
                                                             ? QFile::ReadOwner | QFile::WriteOwner
                                                             : QFile::Permissions()));
                break;
            case Stand::kFolder:
                ASSERT_TRUE(QDir().mkpath(admin));
                break;
            case Stand::kFifo:
                ASSERT_EQ(::mkfifo(QFile::encodeName(admin).constData(), 0644), 0);
                break;
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work);
        if (c.errorToLog) {
            ASSERT_TRUE(Write(work + "/run.log", {}));
            ASSERT_EQ(::chown(QFile::encodeName(work + "/run.log").constData(),
                              Unprivileged::User(), static_cast<gid_t>(-1)),
                      0);
            process.setStandardErrorFile(work + "/run.log", QIODevice::Append);
        }
        const QStringList args = {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-AutoSaveFile=out.wv3",
                                  "-BatchLogfilePath=run.log"};
        if (::geteuid() == 0)
            process.start(
                "setpriv",
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args);
        else
            process.start(program, args);
        ASSERT_TRUE(process.waitForFinished(kPatienceMs));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QString log = QString::fromUtf8(Contents(work + "/run.log"));
        const QString line =
            "Batch Mode Fail: the run ends here and saves nothing, as its settings could differ "
            "from the ones set up. The administrator's settings file '" +
            admin + "' could not be read whole: it cannot be opened: " + c.reason + ". " + c.ask;
        EXPECT_EQ(process.exitCode(), 233) << err.toStdString() << log.toStdString();
        EXPECT_TRUE(
            log.endsWith(QString(30, '!') + "ERROR" + QString(37, '!') + "\r\n" + line + "\r\n"))
            << log.toStdString();
        EXPECT_EQ(log.count("Batch Mode Fail"), 1) << log.toStdString();
        EXPECT_EQ(err.count(line + "\n"), c.errorToLog ? 0 : 1) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work + "/out.wv3"));
    }
}

// The README's recipe for the firmware upgrade's password, its commands taken from the README's
// "Settings" section as written (the folder moved below an install with another prefix), run
// from a root shell that makes new files for root alone (umask 077). Then a user who is not
// root reads the password as the program does, gauges a job and saves it in batch mode, and a
// windowed start shows the main window and no warning box before it.
TEST_F(Installed, TheReadmePasswordRecipeLeavesTheProgramToEveryUser) {
    if (QDir::isAbsolutePath(TROV_PROGRAM_IN_PREFIX))
        GTEST_SKIP() << "the program folder is configured outside the prefix";
    trovtest::QtTempFolder reach("trov-recipe", trovtest::TempFolder::Reach::kUnprivileged);
    ASSERT_TRUE(reach.isValid());
    const QString prefix = "/opt/trov-prefix";
    InstallInto(reach.filePath("stage"), {"--prefix", prefix});
    const QString root = reach.filePath("stage") + prefix;
    const QString programDir = root + "/" TROV_PROGRAM_IN_PREFIX;

    const QString readme = QString::fromUtf8(Contents(TROV_SOURCE_DIR "/README.md"));
    QString recipe = readme.section("\n### Settings\n", 1).section("```\n", 1, 1);
    ASSERT_TRUE(recipe.contains("UpgradePassword=the password")) << recipe.toStdString();
    ASSERT_TRUE(recipe.contains("/etc/trovmanager/TROVMgr.ini")) << recipe.toStdString();
    recipe.replace("/etc/trovmanager", root + "/etc/trovmanager");
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const Outcome made = RunTool("/bin/sh", {"-ec", "umask 077\n" + recipe}, system);
    ASSERT_EQ(made.exitCode, 0) << recipe.toStdString() << made.err.toStdString();

    // The user's own home and work folder.
    QProcessEnvironment env = IsolatedProgramEnvironment(reach);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const QString work = reach.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    const Outcome gen =
        RunTool(TROV_BINARY_DIR "/tools/trov-samplegen",
                {"-records", "2", "-job", "Door.wv3", "-cal", "Door.ca2"}, env, work);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    env.insert("HOME", reach.filePath("home"));
    ASSERT_TRUE(QDir().mkpath(reach.filePath("home")));
    for (const char* folder :
         {"home", "work", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        ASSERT_TRUE(GiveToUnprivileged(reach.filePath(folder))) << folder;
    // As a user who is not root, in no group of root's.
    const auto asUser = [](const QString& program, const QStringList& args) {
        return ::geteuid() == 0 ? std::make_pair(QString("setpriv"),
                                                 QStringList{"--reuid=65534", "--regid=65534",
                                                             "--clear-groups", program} +
                                                     args)
                                : std::make_pair(program, args);
    };

    const auto [readini, readArgs] =
        asUser(TROV_BINARY_DIR "/tools/trov-readini", {programDir, "TROVMgr.ini"});
    const Outcome read = RunTool(readini, readArgs, env);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("[Ftp Client]\nUpgradePassword=the password\n"))
        << read.out.toStdString();

    const auto [batch, batchArgs] = asUser(
        programDir + "/TROVManager", {"Door.wv3", "-AutogaugeCalFile=Door.ca2",
                                      "-AutoSaveFile=gauged.wv3", "-BatchLogfilePath=run.log"});
    const Outcome ran = RunTool(batch, batchArgs, env, work);
    const QString log = QString::fromUtf8(Contents(work + "/run.log"));
    EXPECT_EQ(ran.exitCode, 1) << ran.err.toStdString() << log.toStdString();
    EXPECT_GT(QFileInfo(work + "/gauged.wv3").size(), 0);
    EXPECT_FALSE(log.contains("settings file")) << log.toStdString();

    if (!QFile::exists("/usr/bin/Xvfb") || !QFile::exists("/usr/bin/xdotool")) {
        std::printf("No X server or X tools: the windowed start is not looked at\n");
        return;
    }
    XvfbDisplay xserver;
    const QString display = xserver.Start("1280x1024");
    ASSERT_FALSE(display.isEmpty());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    QProcess windowed;
    windowed.setProcessEnvironment(env);
    windowed.setWorkingDirectory(work);
    const auto [start, startArgs] = asUser(programDir + "/TROVManager", {});
    windowed.start(start, startArgs);
    ASSERT_TRUE(windowed.waitForStarted(10000));
    // The first window the program shows, by its size: the main window, or a box before it.
    QString first;
    QDeadlineTimer deadline(kPatienceMs);
    while (first.isEmpty() && !deadline.hasExpired() && windowed.state() == QProcess::Running) {
        QThread::msleep(300);
        const QString id =
            RunTool("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^TROV Manager"}, env)
                .out.section('\n', 0, 0);
        if (!id.isEmpty())
            first = RunTool("/usr/bin/xdotool", {"getwindowgeometry", "--shell", id}, env).out;
    }
    const QString stderrText = QString::fromUtf8(windowed.readAllStandardError());
    windowed.kill();
    windowed.waitForFinished(5000);
    ASSERT_FALSE(first.isEmpty()) << "no window: " << stderrText.toStdString();
    const int width = first.section("WIDTH=", 1).section('\n', 0, 0).toInt();
    const int height = first.section("HEIGHT=", 1).section('\n', 0, 0).toInt();
    EXPECT_GE(width, 640) << first.toStdString() << stderrText.toStdString();
    EXPECT_GE(height, 480) << first.toStdString() << stderrText.toStdString();
}

// The installed file types in a data folder of their own, read by the desktop's own tools: a file
// is known by its extension alone, so the desktop offers the program only files it opens (a job
// without its extension, or a text that begins as a job does, is no job to it), and a log is
// text, so the desktop offers a text editor for it beside the program, and for no job. The user's
// own registration writes the very same file.
TEST_F(Installed, TheDesktopKnowsTheFilesByTheirNamesAndOffersAnEditorForText) {
    const QString share = TROV_INSTALL_DATADIR;
    const QString mime = Staged(share + "/mime/packages/trovmanager.xml");
    const QString data = m_dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(data + "/mime/packages"));
    ASSERT_TRUE(QDir().mkpath(data + "/applications"));
    ASSERT_TRUE(QFile::copy(mime, data + "/mime/packages/trovmanager.xml"));
    ASSERT_TRUE(QFile::copy(Staged(share + "/applications/trovmanager.desktop"),
                            data + "/applications/trovmanager.desktop"));
    // A text editor, as every desktop has one.
    ASSERT_TRUE(Write(data + "/applications/editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %f\n"
                      "MimeType=text/plain;\n"));

    QProcessEnvironment env = IsolatedProgramEnvironment(m_dir);
    // The base types, text/plain among them, come from the system's database.
    env.insert("XDG_DATA_DIRS", data + ":/usr/share");
    // The menu entry's command is found where the desktop looks for it.
    env.insert("PATH", Staged(TROV_INSTALL_BINDIR) + ":" + env.value("PATH"));
    const std::pair<const char*, const char*> caches[] = {
        {"update-mime-database", "/mime"}, {"update-desktop-database", "/applications"}};
    for (const auto& [tool, folder] : caches) {
        const Outcome run = RunTool(tool, {data + folder}, env);
        EXPECT_EQ(run.exitCode, 0) << tool << run.err.toStdString();
        EXPECT_EQ(run.err, QString()) << tool;
    }

    const QString work = m_dir.filePath("work");
    ASSERT_TRUE(QDir().mkpath(work));
    const Outcome gen = RunTool(
        TROV_BINARY_DIR "/tools/trov-samplegen",
        {"-records", "2", "-job", "Door.wv3", "-log", "Door.prn", "-cal", "Door.ca2"}, env, work);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    ASSERT_TRUE(QFile::copy(work + "/Door.wv3", work + "/Door"));
    // A file of the older job form begins with the same bytes.
    ASSERT_TRUE(QFile::copy(work + "/Door.wv3", work + "/Older.wv2"));
    ASSERT_TRUE(Write(work + "/notes", "Wz notes: the second coat of the door, to be gauged\n"));
    ASSERT_TRUE(Write(work + "/Wz", "Wz"));
    const auto typeOf = [&env, &work](const QString& file) {
        const Outcome info =
            RunTool("gio", {"info", "-a", "standard::content-type", work + "/" + file}, env);
        return info.out.section("standard::content-type: ", 1).section('\n', 0, 0);
    };
    // A file named as a type is of the type, whatever its bytes.
    const std::pair<const char*, const char*> named[] = {
        {"Door.wv3", "application/x-trov-wv3"},
        {"Older.wv2", "application/x-trov-wv2"},
        {"Door.prn", "application/x-trov-prn"},
        {"Door.ca2", "application/x-trov-ca2"},
    };
    for (const auto& [file, type] : named)
        EXPECT_EQ(typeOf(file).toStdString(), type) << file;
    // A file whose name says nothing is none of the program's types: a job copied without its
    // extension is whatever the desktop makes of its bytes, and a text that begins as a job does
    // is text.
    const QString noExtension = typeOf("Door");
    EXPECT_FALSE(noExtension.isEmpty());
    EXPECT_FALSE(noExtension.startsWith("application/x-trov-")) << noExtension.toStdString();
    for (const char* text : {"notes", "Wz"})
        EXPECT_EQ(typeOf(text).toStdString(), "text/plain") << text;

    // A file the desktop types as a job opens as one: the program started on it gauges it and
    // saves the result, with no display.
    QProcessEnvironment batch = env;
    batch.remove("DISPLAY");
    batch.remove("WAYLAND_DISPLAY");
    const Outcome gauged = RunTool(
        Staged(TROV_INSTALL_BINDIR "/trovmanager"),
        {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-AutoSaveFile=gauged.wv3"}, batch, work);
    EXPECT_EQ(gauged.exitCode, 1) << gauged.err.toStdString();
    EXPECT_GT(QFileInfo(work + "/gauged.wv3").size(), 0);

    // The programs the desktop offers for a type.
    const auto offered = [&env](const QString& type) {
        const QString out = RunTool("gio", {"mime", type}, env).out;
        QStringList programs;
        for (const QString& line :
             out.section("Registered applications:\n", 1).split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith('\t'))
                break;
            programs << line.trimmed();
        }
        return programs;
    };
    const QStringList forLog = offered("application/x-trov-prn");
    EXPECT_TRUE(forLog.contains("trovmanager.desktop")) << forLog.join(' ').toStdString();
    EXPECT_TRUE(forLog.contains("editor.desktop")) << forLog.join(' ').toStdString();
    for (const char* type : {"application/x-trov-wv3", "application/x-trov-cfm"}) {
        const QStringList forBinary = offered(type);
        EXPECT_TRUE(forBinary.contains("trovmanager.desktop")) << type;
        EXPECT_FALSE(forBinary.contains("editor.desktop")) << type;
    }

    // The user's own registration, by the installed program.
    const Outcome registered =
        RunTool(Staged(TROV_INSTALL_PROGRAMDIR "/TROVManager"), {"-regfiletypes"}, env);
    EXPECT_EQ(registered.exitCode, 1) << registered.err.toStdString();
    EXPECT_EQ(Contents(m_dir.filePath("XDG_DATA_HOME/mime/packages/trovmanager.xml")),
              Contents(mime));
}

// The installed tree copied to another folder and the original gone: run from a third folder, the
// copy gauges and saves what the build tree's program saves, and says its messages with their
// texts. Where the test may mount (as root, in a mount namespace of its own), the sources and the
// build tree are hidden from the copy's runs.
TEST_F(Installed, ACopyOfTheInstalledTreeRunsFromAnywhere) {
    const QString moved = m_dir.filePath("elsewhere");
    ASSERT_EQ(
        RunTool("cp", {"-a", m_stage, moved}, QProcessEnvironment::systemEnvironment()).exitCode,
        0);
    ASSERT_TRUE(QDir(m_stage).removeRecursively());
    const QString command = Below(moved, TROV_INSTALL_BINDIR "/trovmanager");

    const QString work = m_dir.filePath("work");
    // A home of the test's own, and no display.
    QProcessEnvironment env = IsolatedProgramEnvironment(m_dir);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    ASSERT_TRUE(QDir().mkpath(work));
    const Outcome gen = RunTool(
        TROV_BINARY_DIR "/tools/trov-samplegen",
        {"-records", "6", "-layers", "3,4", "-job", "Door.wv3", "-cal", "Door.ca2"}, env, work);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    ASSERT_TRUE(QFile::copy(work + "/Door.ca2", work + "/notajob.wv3"));

    // What the build tree's program saves.
    const Outcome reference = RunTool(
        TROV_BINARY_DIR "/app/TROVManager",
        {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-AutoSaveFile=reference.wv3"}, env, work);
    ASSERT_EQ(reference.exitCode, 1) << reference.err.toStdString();

    // The copy's runs, with the sources and the build tree hidden where that can be done. The
    // leak checker's list of known leaks lives in the sources: a copy of it goes along.
    const QString suppressions = m_dir.filePath("lsan.supp");
    ASSERT_TRUE(QFile::copy(TROV_SOURCE_DIR "/tests/lsan.supp", suppressions));
    QString lsan = env.value("LSAN_OPTIONS");
    lsan.replace(TROV_SOURCE_DIR "/tests/lsan.supp", suppressions);
    env.insert("LSAN_OPTIONS", lsan);
    const QString hide = QStringLiteral(
        "mount -t tmpfs none \"$1\" && { [ ! -d \"$2\" ] || mount -t tmpfs none \"$2\"; } && "
        "shift 2 && exec \"$@\"");
    const QStringList hidden = {"--mount", "/bin/sh",       "-c",           hide,
                                "sh",      TROV_SOURCE_DIR, TROV_BINARY_DIR};
    const bool inside =
        moved.startsWith(TROV_SOURCE_DIR "/") || moved.startsWith(TROV_BINARY_DIR "/");
    const Outcome probe = inside ? Outcome{}
                                 : RunTool("unshare",
                                           hidden + QStringList{"/bin/sh", "-c", "! test -e \"$0\"",
                                                                TROV_SOURCE_DIR "/CMakeLists.txt"},
                                           env);
    const bool hiding = !inside && probe.exitCode == 0;
    if (!hiding)
        std::printf("The sources and the build tree stay in reach of the copy: %s\n",
                    inside ? "the copy lies inside them" : qPrintable(probe.err.trimmed()));
    const auto runCopy = [&](const QStringList& args) {
        return hiding ? RunTool("unshare", hidden + QStringList{command} + args, env, work)
                      : RunTool(command, args, env, work);
    };

    const Outcome saved = runCopy({"Door.wv3", "-AutogaugeCalFile=Door.ca2",
                                   "-AutoSaveFile=copy.wv3", "-BatchLogfilePath=copy.log"});
    EXPECT_EQ(saved.exitCode, 1) << saved.err.toStdString()
                                 << Contents(work + "/copy.log").toStdString();
    EXPECT_FALSE(Contents(work + "/reference.wv3").isEmpty());
    EXPECT_EQ(Contents(work + "/copy.wv3"), Contents(work + "/reference.wv3"));

    // A string-table message, with its text, in the log and on standard error.
    const Outcome refused =
        runCopy({"notajob.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=refused.log"});
    EXPECT_EQ(refused.exitCode, 246);
    const QString unableToOpen =
        "Unable to open file:\nnotajob.wv3\n\nFile may not exist, file type not\nrecognized or the "
        "file is formatted\nincorrectly.";
    const QString refusedLog = QString::fromUtf8(Contents(work + "/refused.log")).remove('\r');
    EXPECT_TRUE(refusedLog.contains(unableToOpen)) << Contents(work + "/refused.log").toStdString();

    // The same message on a display, in the box a person sees: the copy's box is, pixel for
    // pixel, the box of the build tree's program (a box without its text is a smaller one).
    if (QFile::exists("/usr/bin/Xvfb") && QFile::exists("/usr/bin/xdotool") &&
        QFile::exists("/usr/bin/import")) {
        const QImage built = MessageBoxPicture({TROV_BINARY_DIR "/app/TROVManager"}, env, work);
        const QImage copied = MessageBoxPicture(
            hiding ? QStringList{"unshare"} + hidden + QStringList{command} : QStringList{command},
            env, work);
        ASSERT_FALSE(built.isNull());
        EXPECT_GT(built.width(), 200);
        EXPECT_EQ(copied.size(), built.size());
        EXPECT_TRUE(copied == built) << "the boxes differ";
    } else {
        std::printf("No X server or X tools: the message box is not looked at\n");
    }

    const Outcome version = runCopy({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "TROV Manager " TROV_BUILD_VERSION "\n");

    // The shipped defaults are the copy's own: without them the run says so and stops.
    const QString defaults = Below(moved, TROV_INSTALL_DATADIR "/trovmanager/TROVMgr.ini");
    ASSERT_TRUE(QFile::remove(defaults));
    const Outcome missing =
        runCopy({"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-BatchLogfilePath=missing.log"});
    EXPECT_EQ(missing.exitCode, 233);  // -23: a message nobody was there to answer
    EXPECT_TRUE(QString::fromUtf8(Contents(work + "/missing.log"))
                    .contains("A required configuration file 'TROVMgr.ini' is missing"))
        << Contents(work + "/missing.log").toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(Contents(work + "/missing.log")).contains("Looked for: " + defaults))
        << Contents(work + "/missing.log").toStdString();

    // Without its texts the installed copy says where it looked for them and ends.
    const QString strings = Below(moved, TROV_INSTALL_DATADIR "/trovmanager/strings");
    ASSERT_TRUE(QDir(strings).removeRecursively());
    const Outcome textless = runCopy({"Door.wv3", "-AutogaugeCalFile=Door.ca2"});
    EXPECT_EQ(textless.exitCode, 229);
    EXPECT_TRUE(textless.err.startsWith(
        "TROV Manager cannot start: its texts (the string table) were not found.\n"
        "Looked in (installed):\n  " +
        strings + "/en\n"))
        << textless.err.toStdString();
}
