// The control registry: a control found by its ProgID in a folder's plugin metadata and loaded
// only when first made; an unknown ProgID and broken plugin files give no control and a line in
// the event log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <fstream>
#include <string>

#include "core/EventLog.h"
#include "platform/ControlRegistry.h"
#include "tests/support/QtTempFolder.h"

namespace {

// Runs the registry against real plugin files in a temporary folder and checks both what it
// returns and what it writes to the event log. Each test gets a fresh folder, registry and log
// file from the fixture, while one QApplication serves the whole run because the tests create
// widgets. Whether a library is loaded is judged from the process's own memory map, not from
// anything the registry reports.
constexpr const char* kCellEditor = "VEK.GridEditCtrl.1";

// Creates the application only if none exists yet and deletes only the one it made; otherwise
// m_app stays null and the delete does nothing.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QApplication::instance())
            m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override { delete m_app; }

private:
    // QApplication keeps references to argc and argv, so they are members that live as long as it
    // does.
    int m_argc = 1;
    char m_name[16] = "test_platform";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
[[maybe_unused]] auto* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Linux lists each mapped file by path in this map, so a loaded library shows up as a line
// containing its path. If the map cannot be opened the answer is false.
bool IsMapped(const QString& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string wanted = QFile::encodeName(path).toStdString();
    for (std::string line; std::getline(maps, line);)
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

class ControlRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The log goes into the test's own folder, so Log() sees only lines written during this
        // test.
        EventLog::SetLogPath(dir_.filePath(QStringLiteral("Events.log")).toStdString());
    }
    void TearDown() override { EventLog::SetLogPath(std::string()); }
    // A log file that was never created reads as an empty string, which is how a test checks that
    // nothing was logged.
    std::string Log() const {
        std::ifstream in(dir_.filePath(QStringLiteral("Events.log")).toStdString());
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A folder of its own holding a copy of the cell editor, so that this test alone loads it.
    QString CopyOfCellEditor() {
        const QString folder = dir_.filePath(QStringLiteral("controls"));
        QDir().mkpath(folder);
        const QString copy = folder + QStringLiteral("/libcelledit.so");
        // EXPECT is used because ASSERT cannot return from a function with a result; a failed copy
        // is recorded and the test carries on.
        EXPECT_TRUE(QFile::copy(QStringLiteral(TROV_PROGRAM_DIR "/libcelledit.so"), copy));
        return copy;
    }

    trovtest::QtTempFolder dir_;
    ControlRegistry registry_;
};

TEST_F(ControlRegistryTest, FindsTheCellEditorByMetadataAndLoadsItOnFirstUse) {
    const QString copy = CopyOfCellEditor();
    registry_.SetFolders({QFileInfo(copy).path()});
    EXPECT_EQ(registry_.FileOf(QString::fromLatin1(kCellEditor)), copy);
    // This must come before the first CreateControl: it shows that finding the ProgID did not
    // leave the library loaded.
    EXPECT_FALSE(IsMapped(copy));

    QWidget parent;
    QObject* control = registry_.CreateControl(QString::fromLatin1(kCellEditor), &parent);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(IsMapped(copy));
    EXPECT_EQ(control->parent(), &parent);
    // setProperty returns true only for a property the class declares, so this also shows that
    // Caption is not merely a dynamic property added by the call.
    EXPECT_TRUE(control->setProperty("Caption", QStringLiteral("4.5")));
    EXPECT_EQ(control->property("Caption").toString(), QStringLiteral("4.5"));
    EXPECT_TRUE(control->property("WantTabs").toBool());
    // A second control comes from the plugin already loaded.
    QObject* second = registry_.CreateControl(QString::fromLatin1(kCellEditor), &parent);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, control);
    EXPECT_EQ(Log(), "");
}

TEST_F(ControlRegistryTest, DefaultFoldersFollowTheEnvironment) {
    // The folders need not exist, since only the splitting at the colon is checked: "/a:/b" gives
    // "/a" and "/b".
    qputenv(ControlRegistry::kFoldersVariable, "/a:/b");
    EXPECT_EQ(ControlRegistry::DefaultFolders(), (QStringList{"/a", "/b"}));
    qunsetenv(ControlRegistry::kFoldersVariable);
    EXPECT_EQ(ControlRegistry::DefaultFolders(), QStringList{QApplication::applicationDirPath()});
}

TEST_F(ControlRegistryTest, UnknownProgIdGivesNoControl) {
    registry_.SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
    QWidget parent;
    EXPECT_EQ(registry_.CreateControl(QStringLiteral("VEK.NoSuchCtrl.1"), &parent), nullptr);
    EXPECT_TRUE(registry_.FileOf(QStringLiteral("VEK.NoSuchCtrl.1")).isEmpty());
    EXPECT_NE(Log().find("VEK.NoSuchCtrl.1"), std::string::npos);
}

TEST_F(ControlRegistryTest, BrokenPluginFilesGiveNoControlAndALogLine) {
    const QString folder = dir_.filePath(QStringLiteral("broken"));
    QDir().mkpath(folder);
    {
        // The inner scope closes the file, so its bytes are on disk before the registry looks at
        // the folder.
        QFile junk(folder + QStringLiteral("/libjunk.so"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // The literal is split because "\x7fE" would be read as one longer hex escape. The length
        // is 1 + 24 = 25 bytes, without the terminating null.
        junk.write(
            QByteArray("\x7f"
                       "ELF but nothing after it",
                       25));
    }
    registry_.SetFolders({folder, QStringLiteral(TROV_BROKEN_CONTROL_DIR)});
    // The two files fail at different stages: the junk file is logged before any control is
    // requested, while the broken control is still found by its metadata and fails only in
    // CreateControl.
    EXPECT_FALSE(registry_.FileOf(QStringLiteral("VEK.BrokenCtrl.1")).isEmpty());
    EXPECT_NE(Log().find("libjunk.so"), std::string::npos);

    QWidget parent;
    EXPECT_EQ(registry_.CreateControl(QStringLiteral("VEK.BrokenCtrl.1"), &parent), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("VEK.BrokenCtrl.1 could not be loaded"), std::string::npos) << log;
    // Asking again fails the same way, without a crash.
    EXPECT_EQ(registry_.CreateControl(QStringLiteral("VEK.BrokenCtrl.1"), &parent), nullptr);
}

}  // namespace
