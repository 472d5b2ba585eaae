#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/RegistryStore.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/SettingsStore.h"
#include "tests/support/SettingsStoreFolders.h"

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(user_.isValid());
        ASSERT_TRUE(machine_.isValid());
    }
    void TearDown() override { trovtest::UseProgramSettingsStore(); }
    // An administrator's preset, as an INI file written by hand.
    void WriteMachineFile(const std::string& text) {
        QDir(machine_.path()).mkpath("ZOM");
        std::ofstream(machine_.filePath("ZOM/TROVManager.ini").toStdString()) << text;
    }
    std::string UserFile() const {
        std::ifstream in(user_.filePath("ZOM/TROVManager.ini").toStdString());
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    trovtest::QtTempFolder user_;
    trovtest::QtTempFolder machine_;
    trovtest::SettingsStoreFolders folders_{user_.path(), machine_.path()};
};

TEST_F(RegistryStoreTest, RoundTripAndAbsentValue) {
    std::string value = "caller's default";
    EXPECT_FALSE(ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value));
    EXPECT_EQ(value, "caller's default");

    const std::string path = "/home/u/TROVData/Cal/Plant 2 é.ca2";
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, path);
    EXPECT_TRUE(ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value));
    EXPECT_EQ(value, path);
    WriteRegistryString(kRegKeyWindowPos, kRegValueMainWndShowCmd, "3");
    EXPECT_TRUE(ReadRegistryString(kRegKeyWindowPos, kRegValueMainWndShowCmd, value));
    EXPECT_EQ(value, "3");
    // Texts that the INI form would otherwise read as something else.
    for (const std::string text : {"", "@Variant(x)", "a;b=c", " padded ", "\\\\server\\share"}) {
        WriteRegistryString(kRegKeyTrovManager, "Odd", text);
        EXPECT_TRUE(ReadRegistryString(kRegKeyTrovManager, "Odd", value));
        EXPECT_EQ(value, text);
    }
}

TEST_F(RegistryStoreTest, KeyAndValueNamesIgnoreCase) {
    WriteRegistryString("SOFTWARE\\ZOM\\TROVManager\\FileDialogInitialFolders",
                        "FileDialogInitialFolder", "/data/jobs/");
    std::string value;
    EXPECT_TRUE(ReadRegistryString("SOFTWARE\\ZOM\\TrovManager\\FileDialogInitialFolders",
                                   "FileDialogInitialFolder", value));
    EXPECT_EQ(value, "/data/jobs/");
    EXPECT_TRUE(ReadRegistryString("software/zom/trovmanager/filedialoginitialfolders",
                                   "FILEDIALOGINITIALFOLDER", value));

    // A second spelling updates the one value and keeps the first spelling.
    WriteRegistryString("Software\\Zom\\TrovManager\\FileDialogInitialFolders",
                        "filedialoginitialfolder", "/data/other/");
    EXPECT_TRUE(ReadRegistryString(kRegKeyFileDialogFolders, kFolderFileOpen, value));
    EXPECT_EQ(value, "/data/other/");
    const std::string file = UserFile();
    EXPECT_NE(
        file.find(
            "ZOM\\TROVManager\\FileDialogInitialFolders\\FileDialogInitialFolder=/data/other/"),
        std::string::npos)
        << file;
    EXPECT_EQ(file.find("filedialoginitialfolder"), std::string::npos) << file;
}

// A store edited by hand may spell one key in two letter cases, each holding its own values: both
// are read as the one key, and a value is written where the store holds it already, or else into
// a spelling the store has, never into a third one.
TEST_F(RegistryStoreTest, AKeySpeltTwiceInTheStoreIsOneKey) {
    QDir(user_.path()).mkpath("ZOM");
    std::ofstream(user_.filePath("ZOM/TROVManager.ini").toStdString())
        << "[software]\n"
           "zom\\trovmanager\\windowpos\\MAINWND_LEFT=10\n"
           "\n"
           "[SOFTWARE]\n"
           "ZOM\\TROVManager\\TROVDataFolder=/srv/TROVData\n";
    std::string value;
    EXPECT_TRUE(ReadRegistryString(kRegKeyWindowPos, kRegValueMainWndLeft, value));
    EXPECT_EQ(value, "10");
    EXPECT_TRUE(ReadRegistryString(kRegKeyDataFolder, kRegValueDataFolder, value));
    EXPECT_EQ(value, "/srv/TROVData");

    WriteRegistryString(kRegKeyWindowPos, kRegValueMainWndLeft, "20");
    WriteRegistryString(kRegKeyWindowPos, kRegValueMainWndTop, "30");
    WriteRegistryString(kRegKeyDataFolder, kRegValueDataFolder, "/home/u/TROVData");
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "/home/u/plant.ca2");
    const struct {
        std::string_view key, name, value;
    } written[] = {
        {kRegKeyWindowPos, kRegValueMainWndLeft, "20"},
        {kRegKeyWindowPos, kRegValueMainWndTop, "30"},
        {kRegKeyDataFolder, kRegValueDataFolder, "/home/u/TROVData"},
        {kRegKeyTrovManager, kRegValueAutogaugeCalFile, "/home/u/plant.ca2"},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(std::string(w.name));
        EXPECT_TRUE(ReadRegistryString(w.key, w.name, value));
        EXPECT_EQ(value, w.value);
    }
    const std::string file = UserFile();
    // The values in place, the new one beside those of its key.
    EXPECT_NE(file.find("zom\\trovmanager\\windowpos\\MAINWND_LEFT=20\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("zom\\trovmanager\\windowpos\\MAINWND_TOP=30\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("ZOM\\TROVManager\\TROVDataFolder=/home/u/TROVData\n"), std::string::npos)
        << file;
    // No spelling the store did not have.
    std::istringstream lines(file);
    std::vector<std::string> sections;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind('[', 0) == 0)
            sections.push_back(line);
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"[SOFTWARE]", "[software]"})) << file;
    for (const char* spelling : {"TrovManager", "WindowPos"})
        EXPECT_EQ(file.find(spelling), std::string::npos) << spelling << "\n" << file;
}

TEST_F(RegistryStoreTest, MachineWideValuesAreTheFallback) {
    WriteMachineFile(
        "[SOFTWARE]\n"
        "ZOM\\TROVManager\\TROVDataFolder=/srv/TROVData\n"
        "ZOM\\TROVManager\\AutogaugeCalFile=/srv/plant.ca2\n");
    std::string value;
    EXPECT_TRUE(ReadRegistryString(kRegKeyDataFolder, kRegValueDataFolder, value));
    EXPECT_EQ(value, "/srv/TROVData");

    // The user's key exists but lacks the value: the machine's value is read.
    WriteRegistryString(kRegKeyTrovManager, kRegValueMainWndLeft, "10");
    EXPECT_TRUE(ReadRegistryString("SOFTWARE\\ZOM\\TrovManager", kRegValueDataFolder, value));
    EXPECT_EQ(value, "/srv/TROVData");

    // The user's own value wins, and writing never touches the machine's file.
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "/home/u/mine.ca2");
    EXPECT_TRUE(ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value));
    EXPECT_EQ(value, "/home/u/mine.ca2");
    QSettings machine(machine_.filePath("ZOM/TROVManager.ini"), QSettings::IniFormat);
    EXPECT_EQ(machine.value("SOFTWARE/ZOM/TROVManager/AutogaugeCalFile").toString(),
              QString("/srv/plant.ca2"));

    // The machine's folder is the first absolute entry of XDG_CONFIG_DIRS: an empty or relative
    // entry before it is no folder (the file system's root or the current folder would be read).
    for (const QString& dirs : {":" + machine_.path(), "ZOM:" + machine_.path() + ":/etc/xdg"}) {
        SCOPED_TRACE(dirs.toStdString());
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dirs));
        value.clear();
        EXPECT_TRUE(ReadRegistryString(kRegKeyDataFolder, kRegValueDataFolder, value));
        EXPECT_EQ(value, "/srv/TROVData");
    }
}

TEST_F(RegistryStoreTest, RememberedFolders) {
    EXPECT_EQ(ReadRememberedFolder(kFolderCalibration), "");
    RememberFolderOf(kFolderCalibration, "/home/u/TROVData/Cal/line 4.ca2");
    EXPECT_EQ(ReadRememberedFolder(kFolderCalibration), "/home/u/TROVData/Cal/");
    RememberFolder(kFolderGaugeImport, "/home/u/Imports");
    EXPECT_EQ(ReadRememberedFolder(kFolderGaugeImport), "/home/u/Imports/");
    RememberFolder(kFolderGaugeImport, "");  // nothing chosen: the folder stays
    EXPECT_EQ(ReadRememberedFolder(kFolderGaugeImport), "/home/u/Imports/");
    EXPECT_EQ(ReadRememberedFolder(kFolderPrnExport), "");
}

TEST_F(RegistryStoreTest, FailedWriteIsPrinted) {
    // The user's store lies below a plain file, so it cannot be created.
    const QString blocker = user_.filePath("blocker");
    std::ofstream(blocker.toStdString()) << "x";
    trovtest::SettingsStoreFolders::SetUser(blocker);
    testing::internal::CaptureStdout();
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "/x.ca2");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("RegCreateKeyEx failed: ", 0), 0u) << out;
    std::string value;
    EXPECT_FALSE(ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value));
}

// A FIFO in place of the user's store would keep an open of it waiting for a writer for ever: it
// counts as a store that cannot be read. The machine-wide value is read past it, and a write is
// refused with its line and leaves the FIFO as it was.
TEST_F(RegistryStoreTest, AFifoAsTheUsersStoreIsPassedOver) {
    WriteMachineFile("[SOFTWARE]\nZOM\\TROVManager\\TROVDataFolder=/srv/TROVData\n");
    ASSERT_TRUE(QDir(user_.path()).mkpath("ZOM"));
    const std::string fifo = QFile::encodeName(user_.filePath("ZOM/TROVManager.ini")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::string value;
    EXPECT_TRUE(ReadRegistryString(kRegKeyDataFolder, kRegValueDataFolder, value));
    EXPECT_EQ(value, "/srv/TROVData");
    testing::internal::CaptureStdout();
    WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "/x.ca2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "RegCreateKeyEx failed: not a regular file\n");
    struct stat st = {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, value));
}

}  // namespace
