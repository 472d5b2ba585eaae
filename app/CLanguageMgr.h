#pragma once
// The language of the user interface and the locale of number formatting. The languages other
// than English are listed in "Language.ini": section "Locale_%02x" (the language's primary id in
// two lower-case hex digits) names the language's string table in "DLL" (its file name without
// folder or extension is the folder res/strings/<name>), the C locale in "CLocale" and the
// language's name in "Name" and "Name_%02x". A language whose table is loaded supplies every text
// loaded afterwards; a change chosen in the dialog takes effect after a restart.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CIniFile.h"

class VekStringTable;

class CLanguageMgr {
public:
    static constexpr int32_t kEnglish = 9;
    static constexpr const char* kLanguageFileName = "Language.ini";

    struct Entry {
        std::string name;
        int32_t id = 0;
    };

    // What the dialog's OK asks the program to do.
    enum class Choice { Close, StayOpen, ExitProgram };

    // The program's manager: "Language.ini" beside the executable (else the one shipped in the
    // resource folder), the user's locale and the process-wide string table.
    CLanguageMgr();
    // languageIniPath: the language file (a missing file leaves it empty); threadLocale: the
    // user's locale number; stringsDir: the folder holding one string-table folder per language.
    CLanguageMgr(const std::string& languageIniPath, int32_t threadLocale,
                 std::filesystem::path stringsDir, VekStringTable& table);

    // Loads and activates a language (0: the system language), sets the C locale and rebuilds
    // the language list.
    void SelectLanguage(int32_t lang);

    // The value formatted in the C locale, with the separators of the manager's locale.
    std::string FormatNumber(const char* format, double value) const;

    // The dialog: which list entry the stored language selects, and what OK does with the entry
    // chosen (asks before storing a new language and ending the program).
    int SelectionForStoredLanguage() const;
    Choice OnOK(int selectedEntry) const;

    // Start-up: the program's language manager, made once with the stored language selected;
    // later calls return the same one. It lives as long as the process.
    static CLanguageMgr& StartProgramManager();
    // The program's language manager; null before start-up made it.
    static CLanguageMgr* ProgramManager();

    // The stored choice: profile value "Language" of section "Settings" (0 when absent).
    static int32_t StoredLanguage();
    static void StoreLanguage(int32_t lang);

    const std::vector<Entry>& LanguageList() const { return m_languages; }
    bool IsLanguageModuleFound() const { return m_bLanguageModuleFound; }
    int32_t Locale() const { return m_locale; }
    int32_t SystemLanguage() const { return m_systemLanguage; }
    int32_t CurrentLanguage() const { return m_currentLanguage; }
    const std::string& SystemLanguageName() const { return m_systemLanguageName; }
    // The string-table folder in use; empty for the program's own (English) texts.
    const std::filesystem::path& LoadedModule() const { return m_loadedModule; }
    const std::string& CDecimalPoint() const { return m_cDecimalPoint; }
    const std::string& CThousandsSeparator() const { return m_cThousandsSeparator; }

    // The C library locale for a "CLocale" value: the Windows names ("german", "English_USA.1252")
    // become the matching POSIX locale when it is installed; "C" when none is.
    static std::string SetCLocale(const std::string& cLocale);

private:
    std::string SectionValue(int32_t lang, const char* valueName);
    // The string-table folder a "DLL" value names, or empty when it names none that exists.
    std::filesystem::path ModuleFolder(const std::string& dllValue) const;
    // Replaces the string table with the English texts and, when given, a language's over them.
    void ActivateModule(const std::filesystem::path& folder);
    void RebuildLanguageList(int32_t lang);

    CIniFile m_languageFile;
    std::filesystem::path m_stringsDir;
    VekStringTable& m_table;
    std::filesystem::path m_loadedModule;
    int32_t m_locale = 0;
    std::string m_systemLanguageName;
    int32_t m_systemLanguage = 0;
    int32_t m_currentLanguage = 0;
    bool m_bLanguageModuleFound = false;
    std::vector<Entry> m_languages;
    std::string m_cDecimalPoint;
    std::string m_cThousandsSeparator;
};
