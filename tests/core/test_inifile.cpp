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
        std::ofstream(path, std::ios::binary) << text;
        ini.SetPath(path);
        return ini.ReadFile();
    }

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
    EXPECT_EQ(ini.GetValue("Default", "early"), "before any section");
    EXPECT_EQ(ini.GetValue("NAMES", "port"), "21");  // a second value of one name replaces it
    EXPECT_EQ(ini.GetValue("names", "second"), "continues the first key");
    EXPECT_EQ(ini.GetValue("Names", "Empty"), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValue("Names", "; Comment"), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValue("Names", "# hash"), "is a value");
    EXPECT_EQ(ini.GetValue("Names", ""), "novalue line");
    EXPECT_EQ(ini.GetValue("Other", "a"), "b=c");
    EXPECT_EQ(ini.FindKey("Lonely"), -1);  // a section without values adds no key

    // Keys and values keep their first spelling and their order of first appearance.
    ASSERT_EQ(ini.GetKeyCount(), 3);
    EXPECT_EQ(ini.GetKeyName(0), "Default");
    EXPECT_EQ(ini.GetKeyName(1), "Names");
    EXPECT_EQ(ini.GetKeyName(2), "Other");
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
    EXPECT_EQ(ini.GetValueByIndex("K", 1), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Item Number not in range.");
    EXPECT_EQ(ini.GetValueName("K", -1), CIniFile::NotFound);
    EXPECT_EQ(ini.GetValueName("X", 0), CIniFile::NotFound);
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");
    EXPECT_EQ(ini.GetValue("K", "v"), "1");
    EXPECT_EQ(ini.ErrorText(), "Unable to locate specified key.");  // never cleared
    EXPECT_EQ(CIniFile::NotFound, std::string("\x01"));
}

TEST_F(IniFileTest, NumbersAndBooleans) {
    CIniFile ini;
    ASSERT_TRUE(Load(ini,
                     "[N]\nhex=0x1F\nHEX2=0X1f\ndec=42\nunit=42 ms\nneg=-1\nword=abc\n"
                     "bare=0x\nbig=99999999999\nwide=0xFFFFFFFF\nreal=1.5\n"
                     "[B]\na=yes\nb=ON\nc=in\nd=1\ne=n\nf=OUT\ng=0\nh=maybe\ni=False\n"));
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
    struct utimbuf times {
        1234567890, 1234567890
    };
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    ASSERT_TRUE(ini.ReadFile());
    EXPECT_EQ(ini.FileTime().GetTime(), 1234567890);
}

TEST(IniFile, SetValueInMemory) {
    CIniFile ini;
    EXPECT_EQ(ini.Delimiter(), "=");
    EXPECT_EQ(ini.LocaleName(), "English_USA.1252");
    EXPECT_FALSE(ini.SetValue("Device Info", "Type", "x", false));
    EXPECT_EQ(ini.GetKeyCount(), 0);
    EXPECT_TRUE(ini.SetValue(" Device Info ", " Type ", " uTROV Gen2 ", true));
    EXPECT_EQ(ini.GetValue("device info", "TYPE"), "uTROV Gen2");
    EXPECT_FALSE(ini.SetValue("Device Info", "Other", "y", false));
    EXPECT_TRUE(ini.SetValue("DEVICE INFO", "type", "z", false));
    EXPECT_EQ(ini.GetValue("Device Info", "Type"), "z");
    EXPECT_EQ(ini.GetKeyName(0), "Device Info");
    EXPECT_EQ(ini.GetValueName("Device Info", 0), "Type");
}

}  // namespace
