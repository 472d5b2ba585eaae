/*
 * Exercises CLanguageMgr, which loads the string table of a selected language, builds the list of
 * languages on offer and switches the C library's locale. The fixture writes small tables and a
 * "Language.ini" into a temporary folder; a test builds a manager for some system locale, selects
 * a language and reads texts back from the table it passed in. Selecting 0 means the system's own
 * language. The stored language and the C locale outlive a single test, so the fixture resets
 * both.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "OptionsDialogTestSupport.h"
#include "app/CLanguageMgr.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {

namespace fs = std::filesystem;
using dlgtest::WriteFile;

// The low bits of a locale number hold the language: 0x409 gives 9 and 0x407 gives 7. These are
// the ids in the language list and, in hex, the digits in the "Locale_" section names.
constexpr int32_t kEnglishLocale = 0x409;
constexpr int32_t kGermanLocale = 0x407;

// A program folder of its own: "Language.ini" and string tables for English and two languages.
class LanguageManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
        // Text 9802 is only in the English table, so a test can see the fallback for a text that
        // another table lacks.
        WriteFile(root / "strings/en/a.strings",
                  "9295\tSelect Language:\n9800\tEnglish\n9801\tDefault\n9802\tEnglish\n");
        WriteFile(root / "strings/de/a.strings", "9295\tSprache:\n9800\tDeutsch\n9801\tStandard\n");
        WriteFile(root / "strings/fr/a.strings", "9800\tFrançais\n");
        CLanguageMgr::StoreLanguage(0);
    }
    // Selecting a language can change the C locale of the whole process, so "C" is put back for
    // the next test.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    // An empty ini writes nothing and leaves a file from an earlier call in place. The managers
    // made in one test share the same table, so its texts come from the latest selection.
    CLanguageMgr Make(const std::string& ini, int32_t locale) {
        if (!ini.empty())
            WriteFile(root / "Language.ini", ini);
        return CLanguageMgr((root / "Language.ini").string(), locale, root / "strings", table);
    }

    static std::vector<std::pair<std::string, int32_t>> List(const CLanguageMgr& manager) {
        std::vector<std::pair<std::string, int32_t>> list;
        for (const auto& entry : manager.LanguageList())
            list.emplace_back(entry.name, entry.id);
        return list;
    }

    fs::path root;
    VekStringTable table;

private:
    trovtest::QtTempFolder m_dir;
};

using Entries = std::vector<std::pair<std::string, int32_t>>;

// Answers every message box with one button and keeps what was asked.
struct Answer {
    // The handler captures this, so the object must stay where it is until its destructor puts the
    // previous handler back.
    explicit Answer(int button) {
        previous = SetMessageBoxHandler(
            [this, button](const std::string& text, unsigned type, const unsigned*) {
                asked.emplace_back(text, type);
                return button;
            });
    }
    ~Answer() { SetMessageBoxHandler(previous); }
    std::vector<std::pair<std::string, unsigned>> asked;
    MessageBoxHandler previous;
};

TEST_F(LanguageManager, AnEnglishSystemWithoutLanguageFileOffersDefaultAndEnglish) {
    CLanguageMgr manager = Make("", kEnglishLocale);
    // 0 resolves to the system's language, here 9. The English texts need no module, so the module
    // path stays empty and the module still counts as found.
    manager.SelectLanguage(0);
    EXPECT_EQ(List(manager), (Entries{{"Default", 0}, {"English", 9}}));
    EXPECT_TRUE(manager.IsLanguageModuleFound());
    EXPECT_EQ(manager.CurrentLanguage(), 9);
    EXPECT_TRUE(manager.LoadedModule().empty());
    EXPECT_EQ(table.Get(9295), "Select Language:");
}

TEST_F(LanguageManager, AGermanSystemLoadsItsTableAndListsTheOtherLanguages) {
    // The extension in "de.dll" is dropped to reach strings/de. The lower-case section, the one
    // whose table folder does not exist and the one without a DLL stay out of the list. Ids are
    // read from the hex digits, so "Locale_16" becomes 0x16.
    const std::string ini =
        "[Locale_07]\nDLL=de.dll\nName=Deutsch\n"
        "[Locale_0c]\nDLL=fr\nName=French\nName_07=Franz\xc3\xb6sisch\n"
        "[locale_0b]\nDLL=fr\nName=lower-case section\n"
        "[Locale_10]\nDLL=it\nName=Italian (no table)\n"
        "[Locale_13]\nName=Dutch (no DLL)\n"
        "[Locale_16]\nDLL=../../etc/de\nName=Outside the tables\n";
    CLanguageMgr manager = Make(ini, kGermanLocale);
    EXPECT_EQ(manager.SystemLanguage(), 7);
    EXPECT_EQ(manager.SystemLanguageName(), "Deutsch");
    manager.SelectLanguage(0);
    EXPECT_TRUE(manager.IsLanguageModuleFound());
    EXPECT_EQ(manager.LoadedModule(), root / "strings/de");
    // The third entry is the loaded table's own name for its language; Name_07 is preferred.
    // The last section names "de" through a folder: only its name counts.
    EXPECT_EQ(List(manager), (Entries{{"Standard", 0},
                                      {"English", 9},
                                      {"Deutsch", 7},
                                      {"Franz\xc3\xb6sisch", 0x0c},
                                      {"Outside the tables", 0x16}}));
    EXPECT_EQ(table.Get(9295), "Sprache:");
    EXPECT_EQ(table.Get(9802), "English");  // missing in the German table: the English text

    // English on a German system: only whether the German table exists decides the command.
    manager.SelectLanguage(9);
    EXPECT_TRUE(manager.IsLanguageModuleFound());
    EXPECT_TRUE(manager.LoadedModule().empty());
    EXPECT_EQ(table.Get(9295), "Select Language:");
    EXPECT_EQ(List(manager)[2], (std::pair<std::string, int32_t>{"Deutsch", 7}));

    // A language whose table is missing keeps the English texts.
    manager.SelectLanguage(0x10);
    EXPECT_FALSE(manager.IsLanguageModuleFound());
    EXPECT_EQ(table.Get(9295), "Select Language:");
    // The third entry joins the name from the table in force, now the English one, with the
    // selected id 0x10.
    EXPECT_EQ(List(manager)[2], (std::pair<std::string, int32_t>{"English", 0x10}));
}

TEST_F(LanguageManager, TheLocaleOverrideCountsOnlyOnAnEnglishSystem) {
    const std::string ini = "[Language]\nLocale=0x407\n[Locale_07]\nDLL=de\nName=Deutsch\n";
    CLanguageMgr english = Make(ini, kEnglishLocale);
    // The override makes the manager treat this English system as German, so the language is 7 and
    // its name comes from [Locale_07].
    EXPECT_EQ(english.Locale(), kGermanLocale);
    EXPECT_EQ(english.SystemLanguage(), 7);
    EXPECT_EQ(english.SystemLanguageName(), "Deutsch");

    // 1031 is 0x407 in decimal, yet the French locale stays as given. No section describes
    // language 0x0c, which gives "Unknown", while the English system further down gets an empty
    // name.
    CLanguageMgr french = Make("[Language]\nLocale=1031\n", 0x40c);
    EXPECT_EQ(french.Locale(), 0x40c);
    EXPECT_EQ(french.SystemLanguageName(), "Unknown");

    CLanguageMgr plain = Make("[Language]\n", kEnglishLocale);
    EXPECT_EQ(plain.SystemLanguageName(), "");
}

TEST_F(LanguageManager, NumbersTakeTheSeparatorsOfTheManagersLocale) {
    std::setlocale(LC_ALL, "C");
    CLanguageMgr german = Make("[Locale_07]\nName=Deutsch\n", kGermanLocale);
    german.SelectLanguage(7);
    // FormatNumber() goes by the manager's locale, so the result must not depend on whether the
    // host has a German C locale. The decimal sign changes, but -1234,25 gets no thousands
    // separator.
    EXPECT_EQ(german.FormatNumber("%f", 1.5), "1,500000");
    EXPECT_EQ(german.FormatNumber("%.2f", -1234.25), "-1234,25");
    CLanguageMgr english = Make("", kEnglishLocale);
    // The German selection may have changed the process locale, so it is set back first. The ini
    // file is still the German one, since Make() wrote nothing for the empty text.
    std::setlocale(LC_ALL, "C");
    english.SelectLanguage(9);
    EXPECT_EQ(english.FormatNumber("%f", 1.5), "1.500000");
}

TEST_F(LanguageManager, OkAsksBeforeStoringANewLanguageAndEndingTheProgram) {
    CLanguageMgr manager = Make("[Locale_07]\nDLL=de\nName=Deutsch\n", kGermanLocale);
    manager.SelectLanguage(9);
    // The rows are the default, English and German, so row 2 below is language 7 and row 1 is
    // language 9.
    ASSERT_EQ(manager.LanguageList().size(), 3u);
    EXPECT_EQ(manager.SelectionForStoredLanguage(), 0);
    {
        Answer boxes(kIdOk);
        EXPECT_EQ(manager.OnOK(0), CLanguageMgr::Choice::Close);  // the stored language
        EXPECT_TRUE(boxes.asked.empty());
    }
    {
        Answer boxes(kIdNo);
        // Refusing keeps the dialog open and the stored language at 0. After Yes, 7 is stored and
        // the caller is told to end the program.
        EXPECT_EQ(manager.OnOK(2), CLanguageMgr::Choice::StayOpen);
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_NE(boxes.asked[0].first.find("the language to Deutsch"), std::string::npos)
            << boxes.asked[0].first;
        EXPECT_EQ(boxes.asked[0].second, kMbYesNo | kMbIconQuestion);
        EXPECT_EQ(CLanguageMgr::StoredLanguage(), 0);
    }
    {
        Answer boxes(kIdYes);
        EXPECT_EQ(manager.OnOK(2), CLanguageMgr::Choice::ExitProgram);
        EXPECT_EQ(CLanguageMgr::StoredLanguage(), 7);
        EXPECT_EQ(manager.SelectionForStoredLanguage(), 2);
    }
    CLanguageMgr::StoreLanguage(9);
    EXPECT_EQ(manager.SelectionForStoredLanguage(), 1);
}

// The C library's locale for the languages: a German locale is built privately when the system
// has none compiled.
bool GermanLocaleAvailable() {
    // A successful setlocale() also switches the process, so the caller has to go back to "C"
    // before it checks what a selection does.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    const fs::path locales = fs::path(dlgtest::Environment::home) / "locale";
    fs::create_directories(locales);
    // The output is discarded because the exit status alone decides; a failure leads to a skipped
    // test, not a failed one.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return false;
    // glibc searches LOCPATH for compiled locales, so the second setlocale() can find the one just
    // built.
    setenv("LOCPATH", locales.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST_F(LanguageManager, SwitchingTheShippedLanguageSwitchesTextsAndDecimalPoint) {
    if (!GermanLocaleAvailable())
        GTEST_SKIP() << "no German locale available";
    std::setlocale(LC_ALL, "C");
    const fs::path res = fs::path(TROV_SOURCE_DIR) / "res";
    CLanguageMgr manager((res / "Language.ini").string(), kEnglishLocale, res / "strings", table);

    manager.SelectLanguage(7);
    EXPECT_TRUE(manager.IsLanguageModuleFound());
    EXPECT_EQ(table.Get(9295), "Sprache w\xc3\xa4hlen:");
    EXPECT_EQ(table.Get(2), "Abbrechen");
    EXPECT_EQ(manager.LanguageList()[2].name, "Deutsch");
    EXPECT_EQ(manager.CDecimalPoint(), ",");
    char text[32];
    // The plain snprintf shows that the switch reached the C library itself and not only the
    // manager's record of the decimal point.
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    EXPECT_STREQ(text, "2,5");

    manager.SelectLanguage(9);
    EXPECT_EQ(table.Get(9295), "Select Language:");
    EXPECT_EQ(table.Get(2), "Cancel");
    EXPECT_EQ(manager.CDecimalPoint(), ".");
    // The English system lists German by its English name.
    EXPECT_EQ(manager.LanguageList().back().name, "German");
    EXPECT_TRUE(table.Problems().empty());
}

// SetCLocale() returns the name that took effect. An unknown name, one with a path in it and an
// empty one all give "C"; to setlocale() itself an empty name would mean the locale of the
// environment.
TEST(LanguageManagerLocale, WindowsLocaleNamesBecomePosixOnesOrC) {
    EXPECT_EQ(CLanguageMgr::SetCLocale("C"), "C");
    EXPECT_EQ(CLanguageMgr::SetCLocale("no such language"), "C");
    EXPECT_EQ(CLanguageMgr::SetCLocale("/tmp/de_DE.UTF-8"), "C");
    EXPECT_EQ(CLanguageMgr::SetCLocale(""), "C");
    // Whether en_US is installed depends on the host, so the fallback "C" is accepted too.
    const std::string english = CLanguageMgr::SetCLocale("English_USA.1252");
    EXPECT_TRUE(english == "C" || english.rfind("en_US", 0) == 0) << english;
    std::setlocale(LC_ALL, "C");
}

}  // namespace
