/*
 * Checks how CIniFile parses sections and values, converts them, reports failures and notices
 * changes on disk. The tests write text into a temporary folder, set the path, call ReadFile() and
 * then look values up; a lookup sees what the last read loaded, not what the disk holds now.
 * LayeredIniTest adds a second path for defaults, which the main file overrides value by value.
 * Two channels report trouble there: the result of ReadFile() speaks for the defaults, and
 * OverridesProblem() for the file laid over them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/CIniFile.h"
#include "tests/support/TempFolder.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.IsValid()); }

    // Writes the text to a file and loads it.
    bool Load(CIniFile& ini, const std::string& text) {
        const std::string path = dir_ + "/test.ini";
        // Binary mode keeps the \r\n pairs of the test texts as written. The unnamed stream is
        // flushed and closed at the end of the statement, before ReadFile() opens the file.
        std::ofstream(path, std::ios::binary) << text;
        ini.SetPath(path);
        return ini.ReadFile();
    }

    // Declared before dir_, whose initialiser reads its path.
    const trovtest::TempFolder folder_{"trov-ini"};
    const std::string dir_ = folder_.Path();
};

TEST_F(IniFileTest, SectionsValuesAndTrimming) {
    CIniFile ini;
    ASSERT_TRUE(Load(ini,
                     "early = before any section\r\n"
                     "[ Names ]\r\n"
                     "  Port = 8021 \r\n"
                     "Empty=\n"
                     "; Comment = no\n"
                     "# hash = is a value\n"
                     "novalue line\n"
                     "[[Names]]\n"
                     "second=continues the first key\n"
                     "PORT=21\n"
                     "[Lonely]\n"
                     "\n"
                     "[Other]\n"
                     "a=b=c\n"));
    // Values above the first header are kept under a section named Default.
    EXPECT_EQ(ini.GetValue("Default", "early"), "before any section");
    EXPECT_EQ(ini.GetValue("NAMES", "port"), "21");  // a second value of one name replaces it
    EXPECT_EQ(ini.GetValue("names", "second"), "continues the first key");
    // A name with nothing after the = is not stored at all, so it reads the same as one that was
    // never written.
    EXPECT_EQ(ini.GetValue("Names", "Empty"), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValue("Names", "; Comment"), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValue("Names", "# hash"), "is a value");
    // A line without = becomes a value whose name is empty.
    EXPECT_EQ(ini.GetValue("Names", ""), "novalue line");
    // The line splits at the first =, and later ones belong to the value.
    EXPECT_EQ(ini.GetValue("Other", "a"), "b=c");
    EXPECT_EQ(ini.FindKey("Lonely"), -1);  // a section without values adds no key

    // Keys and values keep their first spelling and their order of first appearance.
    ASSERT_EQ(ini.GetKeyCount(), 3);
    EXPECT_EQ(ini.GetKeyName(0), "Default");
    EXPECT_EQ(ini.GetKeyName(1), "Names");
    EXPECT_EQ(ini.GetKeyName(2), "Other");
    // The four are Port, # hash, the empty name and second. PORT=21 replaced a value instead of
    // adding one, and [[Names]] reopened the same section, which is why second comes last at index
    // 3.
    ASSERT_EQ(ini.GetValueCount(1), 4);
    EXPECT_EQ(ini.GetValueName("Names", 0), "Port");
    EXPECT_EQ(ini.GetValueByIndex("Names", 0), "21");
    EXPECT_EQ(ini.GetValueName("Names", 3), "second");
}

TEST_F(IniFileTest, LookupFailuresSetTheErrorText) {
    CIniFile ini;
    ASSERT_TRUE(Load(ini, "[K]\nv=1\n"));
    EXPECT_EQ(ini.ErrorText(), "");
    EXPECT_EQ(ini.GetValue("Nope", "v"), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");
    EXPECT_EQ(ini.GetValue("K", "w"), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified value.");
    // K holds one value, so 0 is its only valid index.
    EXPECT_EQ(ini.GetValueByIndex("K", 1), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Item Number not in range.");
    EXPECT_EQ(ini.GetValueName("K", -1), CIniFile::NotFound);
    // An unknown section is reported as such even though an index was passed, so the section is
    // checked as well as the range.
    EXPECT_EQ(ini.GetValueName("X", 0), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");
    EXPECT_EQ(ini.GetValue("K", "v"), "1");
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");  // never cleared
    // The marker is a string of one character, not an empty one: callers have to compare with
    // NotFound, since empty() would take a failed lookup for a value.
    EXPECT_EQ(CIniFile::NotFound, std::string("\x01"));
}

TEST_F(IniFileTest, NumbersAndBooleans) {
    CIniFile ini;
    ASSERT_TRUE(Load(ini,
                     "[N]\nhex=0x1F\nHEX2=0X1f\ndec=42\nunit=42 ms\nneg=-1\nword=abc\n"
                     "bare=0x\nbig=99999999999\nwide=0xFFFFFFFF\nreal=1.5\n"
                     "[B]\na=yes\nb=ON\nc=in\nd=1\ne=n\nf=OUT\ng=0\nh=maybe\ni=False\n"));
    // Decimal text is read up to the first character that does not fit, so "42 ms" gives 42 and
    // "1.5" gives 1. Text that does not start with a digit, "-1" included, gives INT32_MIN, the
    // same result as an absent name. Too large a decimal stops at INT32_MAX, whereas 0xFFFFFFFF
    // fills all 32 bits and comes out as -1.
    const struct {
        const char* name;
        int32_t expected;
    } numbers[] = {
        {"hex", 31},        {"hex2", 31},        {"dec", 42},           {"unit", 42},
        {"neg", INT32_MIN}, {"word", INT32_MIN}, {"bare", INT32_MIN},   {"big", INT32_MAX},
        {"wide", -1},       {"real", 1},         {"absent", INT32_MIN},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(ini.GetValueI("N", c.name), c.expected) << c.name;
    EXPECT_EQ(ini.GetValueI("NoKey", "hex"), INT32_MIN);

    // The result has three states: 1, 0, and -1 for a word it does not know or a name that is
    // absent. Using it directly as a condition would count -1 as true.
    const struct {
        const char* name;
        int expected;
    } booleans[] = {{"a", 1}, {"b", 1}, {"c", 1},  {"d", 1}, {"e", 0},
                    {"f", 0}, {"g", 0}, {"h", -1}, {"i", 0}, {"absent", -1}};
    for (const auto& c : booleans)
        EXPECT_EQ(ini.GetValueB("B", c.name), c.expected) << c.name;
}

TEST_F(IniFileTest, ALongLineEndsTheReading) {
    CIniFile ini;
    // With its name, this line comes to 5 + 2040 = 2045 characters and is accepted. The line named
    // long has 5 + 2043 = 2048, one more than the 2047 allowed. Reading ends there, so it and
    // everything after it are lost, yet ReadFile() still returns true and keeps what came before.
    const std::string fits(2047 - 2, 'x');
    ASSERT_TRUE(Load(ini, "[K]\nfits=" + fits.substr(5) +
                              "\nbefore=1\nlong=" + std::string(2043, 'y') + "\nafter=2\n"));
    EXPECT_EQ(ini.GetValue("K", "before"), "1");
    EXPECT_EQ(ini.GetValue("K", "fits").size(), 2040u);
    EXPECT_EQ(ini.GetValue("K", "long"), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValue("K", "after"), CIniFile::NotFound);
}

TEST_F(IniFileTest, MissingFileLeavesTheObjectEmpty) {
    CIniFile ini;
    ASSERT_TRUE(Load(ini, "[K]\nv=1\n"));
    ini.SetPath(dir_ + "/absent.ini");
    // The failed read also drops what the earlier one had loaded, so the object never shows values
    // of a file it no longer points to. The error text stays empty here; it is the lookup below
    // that sets it.
    EXPECT_FALSE(ini.ReadFile());
    EXPECT_EQ(ini.ErrorText(), "");
    EXPECT_EQ(ini.GetKeyCount(), 0);
    EXPECT_EQ(ini.GetValue("K", "v"), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");
}

TEST_F(IniFileTest, UnreadableFileIsReported) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    CIniFile ini;
    const std::string path = dir_ + "/locked.ini";
    std::ofstream(path) << "[K]\nv=1\n";
    // Mode 0 denies even the owner. The file exists but cannot be opened, and unlike an absent
    // file this sets the error text.
    chmod(path.c_str(), 0);
    ini.SetPath(path);
    EXPECT_FALSE(ini.ReadFile());
    EXPECT_EQ(ini.ErrorText(), "Unable to open ini file.");
}

TEST_F(IniFileTest, FileTimeIsTheLastWriteTime) {
    CIniFile ini;
    const int64_t before = ini.FileTime().GetTime();
    EXPECT_GT(before, 1000000000);  // the time of construction
    ASSERT_TRUE(Load(ini, "[K]\nv=1\n"));
    const std::string path = ini.Path();
    struct utimbuf times = {1234567890, 1234567890};
    // Set after Load(), because writing the file would move its time to now. The second ReadFile()
    // is what picks the new time up.
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.FileTime().GetTime(), 1234567890);
}

// A file an editor began with a UTF-8 byte-order mark reads as the same file without it.
TEST_F(IniFileTest, AByteOrderMarkIsNoText) {
    const struct {
        const char* name;
        const char* text;
        const char* section;
    } cases[] = {
        {"before a section", "\xEF\xBB\xBF[Ftp Client]\r\nPort=9021\r\n", "Ftp Client"},
        {"before a comment", "\xEF\xBB\xBF; ours\n[Ftp Client]\nPort=9021\n", "Ftp Client"},
        {"before a value", "\xEF\xBB\xBFPort=9021\n", "Default"},
        {"before blanks", "\xEF\xBB\xBF  [Ftp Client]\nPort=9021\n", "Ftp Client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIniFile ini;
        ASSERT_TRUE(Load(ini, c.text));
        // A count of 1 shows that the mark left no extra section or stray value behind, which a
        // lookup of Port alone would miss.
        ASSERT_EQ(ini.GetKeyCount(), 1);
        EXPECT_EQ(ini.GetKeyName(0), c.section);
        EXPECT_EQ(ini.GetValueName(c.section, 0), "Port");
        EXPECT_EQ(ini.GetValue(c.section, "Port"), "9021");
    }
    // Only the start of the file holds a mark; elsewhere the bytes are text.
    CIniFile ini;
    // Here the three bytes become part of the name, so plain v is not found.
    ASSERT_TRUE(Load(ini, "[K]\n\xEF\xBB\xBFv=1\n"));
    EXPECT_EQ(ini.GetValue("K", "v"), CIniFile::NotFound);
}

// However many names a file holds, each is found in any letter case, and sections and values
// keep the order and spelling they were first read in, which readers that walk a file rely on.
TEST_F(IniFileTest, ManyNamesAreFoundInAnyCaseInTheOrderRead) {
    constexpr int kCount = 20000;
    std::string text = "[Values]\n";
    for (int i = 0; i < kCount; ++i)
        text += "Name" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 0; i < kCount; ++i)
        text += "[Section " + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
    // The tail reopens sections in other letter case. NAME7 and V replace values in place and keep
    // their index, while name20000 is new and goes to the end, making 20001 values.
    text += "[VALUES]\nNAME7=seven\nname20000=last\n[section 3]\nV=three\n";
    CIniFile ini;
    ASSERT_TRUE(Load(ini, text));
    ASSERT_EQ(ini.GetKeyCount(), kCount + 1);
    ASSERT_EQ(ini.GetValueCount(0), kCount + 1);
    EXPECT_EQ(ini.GetKeyName(0), "Values");
    // Values takes index 0, so Section n sits at n + 1: Section 3 at 4, and the last, Section
    // 19999, at 20000.
    EXPECT_EQ(ini.GetKeyName(4), "Section 3");
    EXPECT_EQ(ini.GetKeyName(kCount), "Section " + std::to_string(kCount - 1));
    EXPECT_EQ(ini.GetValueName("values", 7), "Name7");
    EXPECT_EQ(ini.GetValueByIndex("values", 7), "seven");
    EXPECT_EQ(ini.GetValueName("values", kCount), "name20000");
    EXPECT_EQ(ini.GetValue("vAlUeS", "nAmE12345"), "12345");
    EXPECT_EQ(ini.GetValue("SECTION 3", "v"), "three");
    EXPECT_EQ(ini.GetValue("section 19999", "V"), "19999");
    EXPECT_EQ(ini.FindKey("Section 20000"), -1);
    EXPECT_EQ(ini.FindValue(0, "Name-1"), -1);
}

TEST(IniFile, SetValueInMemory) {
    CIniFile ini;
    EXPECT_EQ(ini.Delimiter(), "=");
    EXPECT_EQ(ini.LocaleName(), "English_USA.1252");
    // The last argument allows creation. With false only an existing pair may change, and a
    // refused call leaves no empty section behind.
    EXPECT_FALSE(ini.SetValue("Device Info", "Type", "x", false));
    EXPECT_EQ(ini.GetKeyCount(), 0);
    EXPECT_TRUE(ini.SetValue(" Device Info ", " Type ", " uTROV Gen2 ", true));
    EXPECT_EQ(ini.GetValue("device info", "TYPE"), "uTROV Gen2");
    // The section exists by now but the value does not, and that is refused as well.
    EXPECT_FALSE(ini.SetValue("Device Info", "Other", "y", false));
    // Names match in any letter case and only the value changes; the stored spelling stays that of
    // the first call.
    EXPECT_TRUE(ini.SetValue("DEVICE INFO", "type", "z", false));
    EXPECT_EQ(ini.GetValue("Device Info", "Type"), "z");
    EXPECT_EQ(ini.GetKeyName(0), "Device Info");
    EXPECT_EQ(ini.GetValueName("Device Info", 0), "Type");
}

}  // namespace

namespace {

// An administrator's file read over the shipped defaults: what the program sees.
class LayeredIniTest : public IniFileTest {
protected:
    void WriteFile(const std::string& name, const std::string& text) {
        // Opening truncates a file that is already there, so a second call replaces the whole
        // text.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Returns an object with both paths set and nothing read, so the caller has to call
    // ReadFile(). Neither file needs to exist yet.
    CIniFile Layered() {
        CIniFile ini;
        ini.SetDefaultsPath(dir_ + "/defaults.ini");
        ini.SetPath(dir_ + "/admin.ini");
        return ini;
    }
};

TEST_F(LayeredIniTest, EachValueOfTheFileWinsOverItsDefault) {
    WriteFile("defaults.ini",
              "; shipped\n[Ftp Client]\nPort=8021\nUser=anonymous\n[WVXDoc]\nAllowSave=0\n");
    // A null password means that no value is expected: the defaults hold none, so only the
    // administrator's file can supply it. The row with AllowSave= relies on empty values not being
    // stored, which leaves the default 0 in place.
    struct Case {
        const char* name;
        const char* admin;  // null: no file
        const char* port;
        const char* user;
        const char* password;
        const char* allowSave;
    } const cases[] = {
        {"no administrator's file", nullptr, "8021", "anonymous", nullptr, "0"},
        {"one key set, in other case", "[ftp client]\nUPGRADEPASSWORD=secret\n", "8021",
         "anonymous", "secret", "0"},
        {"a default replaced and a section added",
         "; ours\n[Ftp Client]\nPort=9021\n[CaxCtrl]\nExpirationDateEditable=1\n", "9021",
         "anonymous", nullptr, "0"},
        {"an empty value leaves the default", "[WVXDoc]\nAllowSave=\n[Ftp Client]\nUser=plant\n",
         "8021", "plant", nullptr, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so the file of the row before must go first. Removing a file
        // that is absent is no error.
        std::filesystem::remove(dir_ + "/admin.ini");
        if (c.admin)
            WriteFile("admin.ini", c.admin);
        CIniFile ini = Layered();
        ASSERT_TRUE(ini.ReadFile());
        // Having no administrator's file at all is normal and counts as no problem.
        EXPECT_EQ(ini.OverridesProblem(), "");
        EXPECT_EQ(ini.GetValue("Ftp Client", "Port"), c.port);
        EXPECT_EQ(ini.GetValue("Ftp Client", "User"), c.user);
        EXPECT_EQ(ini.GetValue("Ftp Client", "UpgradePassword"),
                  c.password ? c.password : CIniFile::NotFound);
        EXPECT_EQ(ini.GetValue("WVXDoc", "AllowSave"), c.allowSave);
    }
}

// The defaults must be there; the administrator's file is read all the same. A file of the
// administrator's that is there but cannot be read to its end is said, never passed over.
TEST_F(LayeredIniTest, MissingDefaultsAndAFaultyAdministratorsFileAreTold) {
    WriteFile("admin.ini", "[Ftp Client]\nUpgradePassword=secret\n");
    CIniFile missing = Layered();
    // False because the defaults are absent, although the other file was read and its values can
    // be used.
    EXPECT_FALSE(missing.ReadFile());
    EXPECT_EQ(missing.GetValue("Ftp Client", "UpgradePassword"), "secret");

    WriteFile("defaults.ini", "[Ftp Client]\nPort=8021\n");
    // The User line has 5 + 2100 = 2105 characters and ends the reading. Port stands before it and
    // overrides the default; the password after it is lost, and OverridesProblem() is the only
    // sign, since ReadFile() returns true.
    WriteFile("admin.ini", "[Ftp Client]\nPort=9021\nUser=" + std::string(2100, 'u') +
                               "\nUpgradePassword=secret\n");
    CIniFile cut = Layered();
    EXPECT_TRUE(cut.ReadFile());
    EXPECT_EQ(cut.GetValue("Ftp Client", "Port"), "9021");
    EXPECT_EQ(cut.GetValue("Ftp Client", "UpgradePassword"), CIniFile::NotFound);
    EXPECT_NE(cut.OverridesProblem().find("longer than 2047 characters"), std::string::npos)
        << cut.OverridesProblem();

    std::filesystem::remove(dir_ + "/admin.ini");
    // A folder under the file's name is there but cannot be read as a file. This needs no
    // permission bits, so it also works when the tests run as root.
    std::filesystem::create_directory(dir_ + "/admin.ini");
    CIniFile folder = Layered();
    EXPECT_TRUE(folder.ReadFile());
    // With the upper file unreadable, the defaults still apply.
    EXPECT_EQ(folder.GetValue("Ftp Client", "Port"), "8021");
    EXPECT_NE(folder.OverridesProblem().find("cannot be opened"), std::string::npos)
        << folder.OverridesProblem();
    // A read that goes well forgets the fault.
    std::filesystem::remove(dir_ + "/admin.ini");
    EXPECT_TRUE(folder.ReadFile());
    EXPECT_EQ(folder.OverridesProblem(), "");
}

// A reader that keeps the file loaded reads it again when either file changed, or the
// administrator's came or went; not when the defaults have gone (nothing would be left).
TEST_F(LayeredIniTest, AChangeToEitherFileIsSeen) {
    WriteFile("defaults.ini", "[K]\nv=1\n");
    CIniFile ini = Layered();
    EXPECT_TRUE(ini.ChangedOnDisk());  // never read
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_FALSE(ini.ChangedOnDisk());
    WriteFile("admin.ini", "[K]\nv=2\n");
    EXPECT_TRUE(ini.ChangedOnDisk());
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_FALSE(ini.ChangedOnDisk());
    // This time lies in the past, so a change means a different time and not merely a later one.
    struct utimbuf times = {1234567890, 1234567890};
    ASSERT_EQ(utime((dir_ + "/defaults.ini").c_str(), &times), 0);
    EXPECT_TRUE(ini.ChangedOnDisk());
    // Each successful read sets the state that later checks compare with; without it the next
    // check would still report the change before.
    ASSERT_TRUE(ini.ReadFile());
    std::filesystem::remove(dir_ + "/admin.ini");
    EXPECT_TRUE(ini.ChangedOnDisk());
    ASSERT_TRUE(ini.ReadFile());
    // With the upper file gone, its 2 is forgotten and the default shows again.
    EXPECT_EQ(ini.GetValue("K", "v"), "1");
    std::filesystem::remove(dir_ + "/defaults.ini");
    EXPECT_FALSE(ini.ChangedOnDisk());
}

// A file replaced within the same second by one of the same size is a change all the same, and
// so is another mode, which decides whether the file can be read.
TEST_F(LayeredIniTest, AFileReplacedAtTheSameTimeOrGivenAnotherModeIsSeen) {
    WriteFile("defaults.ini", "[K]\nv=1\n");
    WriteFile("admin.ini", "[K]\nv=2\n");
    CIniFile ini = Layered();
    ASSERT_TRUE(ini.ReadFile());
    struct stat before = {};
    ASSERT_EQ(::stat((dir_ + "/admin.ini").c_str(), &before), 0);
    WriteFile("admin.new", "[K]\nv=3\n");
    // Access time comes first and modification time second, as utimensat() expects. The new file
    // has the same length too, so neither size nor modification time can tell the two apart.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "/admin.new").c_str(), times, 0), 0);
    // Both files exist at once before the rename, so the new one has an inode number of its own,
    // and that still differs.
    std::filesystem::rename(dir_ + "/admin.new", dir_ + "/admin.ini");
    EXPECT_TRUE(ini.ChangedOnDisk());
    // Reading again accepts the replaced file, so the last check can only be answered by the
    // change of mode.
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.GetValue("K", "v"), "3");
    // Changing the mode leaves content, size and modification time as they were.
    ASSERT_EQ(::chmod((dir_ + "/admin.ini").c_str(), 0600), 0);
    EXPECT_TRUE(ini.ChangedOnDisk());
}

// An administrator's file that begins with a byte-order mark loses none of its sections.
TEST_F(LayeredIniTest, TheAdministratorsByteOrderMarkIsNoText) {
    WriteFile("defaults.ini", "[Ftp Client]\nPort=8021\n");
    WriteFile("admin.ini", "\xEF\xBB\xBF[FTP CLIENT]\r\nUpgradePassword=secret\r\n");
    CIniFile ini = Layered();
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.OverridesProblem(), "");
    // One section in total shows that the header after the mark joined the shipped one despite its
    // capitals, instead of starting a second.
    ASSERT_EQ(ini.GetKeyCount(), 1);
    EXPECT_EQ(ini.GetValue("Ftp Client", "UpgradePassword"), "secret");
    EXPECT_EQ(ini.GetValue("Ftp Client", "Port"), "8021");
}

}  // namespace
