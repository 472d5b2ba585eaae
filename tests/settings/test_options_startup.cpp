// The settings object built with the application INI: locale section, "Com Ports", the options
// file in the user's own folder, the wiring of the option subjects, and saving.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "OptionsTestSupport.h"
#include "core/CIniFile.h"
#include "core/ProgramConstants.h"
#include "platform/RegistryStore.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Every case runs in a private home: the data folder, the application-data folder and the
// settings store all live below it. The folders are remembered for the process, so the home is
// made once, before any test asks for them.
class PrivateHome : public ::testing::Environment {
public:
    // The order matters: the variables point into the new folder before anything asks for a path,
    // and the store entry is written last, so that it lands in the private home.
    void SetUp() override {
        m_folder = std::make_unique<trovtest::TempFolder>("trov-settings");
        // A fatal failure here keeps GoogleTest from running the cases, which would otherwise work
        // on the real home.
        ASSERT_TRUE(m_folder->IsValid());
        home = m_folder->Path();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        // The data folder comes from the settings store when it names one.
        WriteRegistryString("SOFTWARE\\ZOM\\TrovManager", "TROVDataFolder",
                            (home / "Plant Data").string());
    }
    void TearDown() override { m_folder.reset(); }
    static inline fs::path home;

private:
    std::unique_ptr<trovtest::TempFolder> m_folder;
};
// The initialiser registers the environment before main starts the tests. GoogleTest takes
// ownership and deletes it, so the pointer must not be deleted here.
const auto* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes the parent folders first, because the fixture has removed them. The stream is a temporary
// that closes at the end of its statement, so the bytes are written out before the settings object
// is built.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The settings are static and outlive each object, so they are reset both before and after a case.
// What the constructor should meet has to be in place before the COptions is built.
class OptionsStartup : public ::testing::Test {
protected:
    void SetUp() override {
        optest::ResetSettings();
        COptions::CloseFile();
        path = COptions::GetOptionsFilePath();
        ASSERT_FALSE(path.empty());
        fs::remove_all(COptions::GetAppDataFolder());
        g_strAutogaugeIniPath = "/opt/trov/Autogage.ini";
    }
    void TearDown() override {
        // The C locale is process-wide and a CLocale entry changes it, so it goes back to "C" for
        // the cases that follow.
        std::setlocale(LC_ALL, "C");
        optest::ResetSettings();
        COptions::CloseFile();
        g_strAutogaugeIniPath.clear();
    }
    CIniFile ini;
    std::string path;
};

TEST_F(OptionsStartup, LocaleSectionFullNumberFirstThenPrimaryLanguage) {
    struct Case {
        const char* locale;
        std::vector<std::pair<const char*, const char*>> sections;  // section, DateFormat
        const char* dateFormat;
    };
    // Section names carry the locale number in hexadecimal. 1033 is 0x409, so Locale_409 is looked
    // up first and Locale_09, the primary language part, second; 0x407 has no full section here
    // and falls to Locale_07. With no matching section the format is %m/%d/%Y.
    const Case cases[] = {
        {"1033", {{"Locale_409", "%d.%m.%Y"}, {"Locale_09", "%Y"}}, "%d.%m.%Y"},
        {"1033", {{"Locale_09", "%Y"}}, "%Y"},
        {"0x407", {{"Locale_07", "%d/%m/%Y"}}, "%d/%m/%Y"},
        {"7", {{"Locale_07", "%d.%m.%y"}}, "%d.%m.%y"},
        {"7", {{"Locale_09", "%Y"}}, "%m/%d/%Y"},
        {"1033", {}, "%m/%d/%Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.sections.size()));
        CIniFile caseIni;
        caseIni.SetValue("Language", "Locale", c.locale);
        for (const auto& [section, format] : c.sections)
            caseIni.SetValue(section, "DateFormat", format);
        COptions::CloseFile();
        COptions options(&caseIni);
        EXPECT_EQ(options.DateFormat, c.dateFormat);
        EXPECT_EQ(options.CLocale, "");
    }
}

TEST_F(OptionsStartup, CLocaleSetsTheRuntimeLocaleAndTheNumberFormatOfANewFile) {
    ini.SetValue("Language", "Locale", "7");
    ini.SetValue("Locale_07", "CLocale", "de_DE.UTF-8");
    // setlocale returns null for a locale the system lacks. On success it has already switched the
    // process, which is why "C" is put back before the object is built.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // Build the locale privately when the system has none compiled.
        const fs::path locales = PrivateHome::home / "locale";
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        fs::create_directories(locales);
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "no German locale available";
        // glibc looks in LOCPATH when setlocale loads a locale, so the variable stays set for the
        // constructor's use of CLocale too.
        setenv("LOCPATH", locales.c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "no German locale available";
    }
    std::setlocale(LC_ALL, "C");
    COptions options(&ini);
    EXPECT_EQ(options.CLocale, "de_DE.UTF-8");
    EXPECT_EQ(COptions::DecimalComma, 1);
    // Bytes 12 to 15 are the fourth little-endian word, DecimalComma, after the version and two
    // spare words. The length 4 is given because the literal holds zero bytes.
    EXPECT_EQ(ReadFile(path).substr(12, 4), std::string("\x01\0\0\0", 4));
}

TEST_F(OptionsStartup, ComPortsFromTheIniAreOrdered) {
    struct Case {
        const char* minPort;
        const char* maxPort;
        int32_t wantMin;
        int32_t wantMax;
    };
    // The defaults are 1 and 6. A minimum of 0 or one that is no number becomes 1, and the pair is
    // then put in order: "9" without a maximum gives 9 and 6, which ends as 6 to 9.
    const Case cases[] = {
        {"8", "3", 3, 8},     {"2", nullptr, 2, 6},     {nullptr, "9", 1, 9}, {"0", "4", 1, 4},
        {"9", nullptr, 6, 9}, {nullptr, nullptr, 1, 6}, {"x", "5", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wantMin) + "-" + std::to_string(c.wantMax));
        // Ports left by the round before must not pass for defaults, so the static values are
        // reset and the options file is removed below.
        optest::ResetSettings();
        CIniFile caseIni;
        if (c.minPort)
            caseIni.SetValue("Com Ports", "MinComPort", c.minPort);
        if (c.maxPort)
            caseIni.SetValue("Com Ports", "MaxComPort", c.maxPort);
        COptions::CloseFile();
        fs::remove(path);
        COptions options(&caseIni);
        EXPECT_EQ(COptions::MinComPort, c.wantMin);
        EXPECT_EQ(COptions::MaxComPort, c.wantMax);
        EXPECT_EQ(COptions::OptionsChangeMask, 0u);  // cleared once construction is done
    }
}

TEST_F(OptionsStartup, AMissingFileIsCreatedForTheUserAloneWithTheDefaults) {
    optest::MessageRecorder messages;
    COptions options(&ini);
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_TRUE(COptions::IsFileOpen());
    // Adding 6 skips "/share" and keeps the slash after it, so the comparison demands that
    // whatever stands before that part is exactly the private home.
    EXPECT_EQ(path, (PrivateHome::home / "share").string() + path.substr(path.find("/share/") + 6));
    EXPECT_TRUE(path.ends_with("/Trov/TROVMgr.dat"));
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps the nine permission bits; octal 0600 is read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string data = COptions::GetDataFolder();
    EXPECT_EQ(data, (PrivateHome::home / "Plant Data").string());
    for (const char* sub : {"Jobs", "Cal", "Log"})
        EXPECT_TRUE(fs::is_directory(data + "/" + sub)) << sub;
    EXPECT_EQ(COptions::JobsFolder, data + "/Jobs");

    // Written at once, before the jobs folder got its default: 119 bytes of defaults.
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), 119u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x0e\0\0\0", 4));
}

TEST_F(OptionsStartup, AnEmptyFileIsFilledWithVersion14) {
    WriteFile(path, "");
    // Set after the fixture's reset and before construction: an empty file is filled from the
    // values in memory, so this 1 must turn up in the file.
    COptions::Units = 1;
    COptions options(&ini);
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 119u);
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\0\0\0", 4));  // the current units
}

TEST_F(OptionsStartup, AVersion1FileGetsTheDefaultJobsFolderAndSavesAsVersion14) {
    optest::Bytes v1;
    // Six words of four bytes: version 1, SpareWord1, SpareWord2, DecimalComma, LpfCutoff, Units.
    // Settings that version 1 does not hold, such as AutogaugeThreshold, keep their start values.
    v1.I32(1).I32(4800).I32(0).I32(1).I32(120).I32(1);
    WriteFile(path, v1.str());
    COptions options(&ini);
    EXPECT_EQ(COptions::SpareWord1, 4800);
    EXPECT_EQ(COptions::SpareWord2, 0);
    EXPECT_EQ(COptions::DecimalComma, 1);
    EXPECT_EQ(COptions::LpfCutoff, 120);
    EXPECT_EQ(COptions::Units, 1);
    EXPECT_EQ(COptions::AutogaugeThreshold, 65);
    EXPECT_EQ(COptions::JobsFolder, COptions::GetDataFolder() + "/Jobs");
    EXPECT_EQ(ReadFile(path), v1.str());  // nothing written by loading
    ASSERT_TRUE(options.Save());
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x0e\0\0\0", 4));
    EXPECT_EQ(saved, optest::Store(options));
}

TEST_F(OptionsStartup, ADamagedFileIsResetButNotRewritten) {
    optest::Bytes cut;
    // The words up to Units are whole, but later a length byte of 20 is followed by only the five
    // characters of "/half". The good values read before that point must not survive: Units is 1
    // in the file and 0 after the reset.
    cut.I32(14).I32(9600).I32(1).I32(0).I32(100).I32(1).I32(0).U8(20).Raw("/half");
    WriteFile(path, cut.str());
    optest::MessageRecorder messages;
    COptions options(&ini);
    EXPECT_TRUE(messages.ShowedOnly(9289));
    EXPECT_EQ(COptions::Units, 0);
    EXPECT_EQ(COptions::LpfCutoff, -2);
    EXPECT_EQ(COptions::AutogaugeIniFiles, std::vector<std::string>{"/opt/trov/Autogage.ini"});
    EXPECT_EQ(COptions::JobsFolder, COptions::GetDataFolder() + "/Jobs");
    EXPECT_EQ(ReadFile(path), cut.str());
}

TEST_F(OptionsStartup, TheOptionSubjectsAreWiredAndTheOwnSubjectMapsTheMask) {
    // Set before construction because the log options hold the value itself, whereas the pointers
    // checked below refer to the static settings and so follow later changes.
    COptions::ShowAutogaugeConfidence = 1;
    COptions options(&ini);
    EXPECT_EQ(COptions::GetInstance(), &options);
    EXPECT_EQ(CCaxCtrlOptions::Instance()->m_pReadOnly, &COptions::CalLayerReadOnly);
    CWaveCtrlOptions* wave = CWaveCtrlOptions::GetInstance();
    EXPECT_EQ(wave->m_pUnits, &COptions::Units);
    EXPECT_EQ(wave->m_pAutoMarkVerified, &COptions::AutoMarkVerified);
    EXPECT_EQ(wave->m_pLpfCutoff, &COptions::LpfCutoff);
    EXPECT_EQ(wave->m_pSortWaveRecordsBy, &COptions::SortWaveRecordsBy);
    EXPECT_EQ(wave->m_pAutoBaseline, &COptions::AutoBaseline);
    EXPECT_EQ(CLogCtrlOptions::GetInstance()->m_pUnits, &COptions::Units);
    EXPECT_EQ(CLogCtrlOptions::GetInstance()->m_bShowConfidence, 1);

    // What the options dialog does after an OK: set bits, save, notify the settings object.
    optest::SubjectRecorder recorder;
    // The changes travel in the mask, not in the hint, which is 0. Both bits together give one
    // call per subject with flags 2, the wave options first and the log options second.
    COptions::OptionsChangeMask = COptions::kUnitsBit | COptions::kDecimalCommaBit;
    options.Notify(0);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].subject, wave);
    EXPECT_EQ(recorder.calls[0].flags, 2u);
    EXPECT_EQ(recorder.calls[1].subject, CLogCtrlOptions::GetInstance());
    EXPECT_EQ(recorder.calls[1].flags, 2u);
}

TEST_F(OptionsStartup, SaveReplacesTheWholeFileAndKeepsItOnFailure) {
    COptions options(&ini);
    COptions::AutogaugeIniFiles = {std::string(5000, 'a')};
    ASSERT_TRUE(options.Save());
    COptions::AutogaugeIniFiles = {"short.ini"};
    ASSERT_TRUE(options.Save());
    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved, optest::Store(options));  // no stale tail of the longer contents

    // Contents that cannot be written in full leave the file as it was.
    COptions::AutogaugeCalPath = std::string(17 * 1024 * 1024, 'x');
    optest::MessageRecorder messages;
    EXPECT_FALSE(options.Save());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].starts_with("The options settings file could not be saved."));
    EXPECT_EQ(ReadFile(path), saved);
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename(), "TROVMgr.dat");  // no temporary left behind
}

TEST_F(OptionsStartup, AnUnusableFolderLeavesTheFileClosed) {
    // The application-data folder's place is taken by a plain file.
    fs::create_directories(fs::path(COptions::GetAppDataFolder()).parent_path());
    std::ofstream(COptions::GetAppDataFolder()) << "not a folder";
    optest::MessageRecorder messages;
    COptions options(&ini);
    EXPECT_FALSE(COptions::IsFileOpen());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].starts_with("The options settings file cannot be opened."));
    EXPECT_NE(messages.texts[0].find("Trov"), std::string::npos);  // the reason names the place
    EXPECT_FALSE(options.Save());
    EXPECT_EQ(messages.texts.size(), 1u);  // a closed file saves nothing and says nothing more
    EXPECT_EQ(COptions::JobsFolder, COptions::GetDataFolder() + "/Jobs");
    fs::remove(COptions::GetAppDataFolder());
}

TEST_F(OptionsStartup, AutogaugeIniListGetsTheProgramsOwnFileFirst) {
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const std::string own = "/opt/trov/Autogage.ini";
    // The program's own path goes in front only when the exact text is nowhere in the list. Found
    // in third place it stays there, and AUTOGAGE.INI in capitals counts as another file.
    const Case cases[] = {
        {{}, {own}},
        {{"a.ini", "b.ini"}, {own, "a.ini", "b.ini"}},
        {{"a.ini", "b.ini", own}, {"a.ini", "b.ini", own}},
        {{"/opt/trov/AUTOGAGE.INI"}, {own, "/opt/trov/AUTOGAGE.INI"}},
    };
    for (const Case& c : cases) {
        COptions::AutogaugeIniFiles = c.before;
        EXPECT_EQ(COptions::GetAutogaugeIniFiles(), c.after);
        // The getter changes and returns the static list itself, not a copy, so a second call
        // finds the path already there and adds nothing.
        EXPECT_EQ(&COptions::GetAutogaugeIniFiles(), &COptions::AutogaugeIniFiles);
    }
}

}  // namespace
