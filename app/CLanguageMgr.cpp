/*
 * Chooses the interface language, loads its string table and converts printed numbers to the
 * user's separators. The constructor reads the language file and works out the system language but
 * loads no texts; SelectLanguage does that and must run before the list and separators can be
 * used. It replaces the string table, then sets the process-wide C locale, and last rebuilds the
 * list, whose names come partly from the table just loaded. OnOK only stores a choice, which
 * StartProgramManager reads at the next start.
 */
#include "app/CLanguageMgr.h"

#include <QCoreApplication>
#include <QFile>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <memory>

#include "core/ShowMessageBox.h"
#include "core/VekCLocale.h"
#include "core/VekStringTable.h"
#include "platform/RegistryStore.h"
#include "platform/SystemLocaleId.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProfileSettingsKey = "SOFTWARE\\ZOM\\TROVManager\\Settings";
constexpr const char* kProfileLanguageValue = "Language";
constexpr const char* kLanguageSection = "Language";
constexpr const char* kSectionPrefix = "Locale_";
constexpr const char* kUnknownName = "Unknown";
constexpr const char* kEnglishCLocale = "english";

constexpr uint32_t kIdsDefault = 9801;
constexpr uint32_t kIdsEnglish = 9802;
constexpr uint32_t kIdsOwnLanguageName = 9800;
constexpr uint32_t kIdsRestartQuestion = 9294;

// 7 gives "Locale_07" and 12 gives "Locale_0c"; RebuildLanguageList parses the same form back into
// a number.
std::string SectionName(int32_t lang) {
    return VekFormat("Locale_%02x", static_cast<unsigned>(lang));
}

// Turns the not-found marker into an empty string, so callers handle absent and empty values with
// one empty() test.
std::string Found(const std::string& value) {
    return value == CIniFile::NotFound ? std::string() : value;
}

std::string ProgramLanguageFile() {
    if (QCoreApplication::instance()) {
        const QString besideProgram =
            QCoreApplication::applicationDirPath() + "/" + CLanguageMgr::kLanguageFileName;
        if (QFile::exists(besideProgram))
            return QFile::encodeName(besideProgram).toStdString();
    }
    const fs::path shipped = VekStringTable::ResourceDir() / CLanguageMgr::kLanguageFileName;
    return shipped.string();
}

// POSIX language and territory of the Windows C-library language names.
struct LanguageName {
    const char* windows;
    const char* posix;
};
constexpr LanguageName kLanguageNames[] = {
    {"english", "en_US"},  {"american", "en_US"},  {"german", "de_DE"},    {"french", "fr_FR"},
    {"spanish", "es_ES"},  {"italian", "it_IT"},   {"dutch", "nl_NL"},     {"portuguese", "pt_PT"},
    {"swedish", "sv_SE"},  {"danish", "da_DK"},    {"finnish", "fi_FI"},   {"norwegian", "nb_NO"},
    {"polish", "pl_PL"},   {"czech", "cs_CZ"},     {"hungarian", "hu_HU"}, {"russian", "ru_RU"},
    {"turkish", "tr_TR"},  {"japanese", "ja_JP"},  {"korean", "ko_KR"},    {"chinese", "zh_CN"},
    {"greek", "el_GR"},    {"slovak", "sk_SK"},    {"romanian", "ro_RO"},  {"slovenian", "sl_SI"},
    {"croatian", "hr_HR"}, {"ukrainian", "uk_UA"}, {"bulgarian", "bg_BG"},
};

}  // namespace

CLanguageMgr::CLanguageMgr()
    : CLanguageMgr(ProgramLanguageFile(), SystemLocaleId(),
                   VekStringTable::ResourceDir() / "strings", VekStringTable::Global()) {}

CLanguageMgr::CLanguageMgr(const std::string& languageIniPath, int32_t threadLocale,
                           fs::path stringsDir, VekStringTable& table)
    : m_stringsDir(std::move(stringsDir)), m_table(table) {
    m_languageFile.SetPath(languageIniPath);
    m_languageFile.ReadFile();
    m_locale = threadLocale;
    m_systemLanguage = PrimaryLanguageOf(m_locale);
    m_bLanguageModuleFound = false;
    // Only on an English system can the file's "Locale" number replace the user's locale. Without
    // that number the system language name stays empty, and RebuildLanguageList then leaves out
    // the entry that would show it.
    if (m_systemLanguage == kEnglish) {
        const int32_t locale = m_languageFile.GetValueI(kLanguageSection, "Locale");
        if (locale != CIniFile::kNoNumber) {
            m_locale = locale;
            m_systemLanguage = PrimaryLanguageOf(locale);
            const std::string name = Found(SectionValue(m_systemLanguage, "Name"));
            m_systemLanguageName = name.empty() ? kUnknownName : name;
        }
    } else {
        const std::string name = Found(SectionValue(m_systemLanguage, "Name"));
        m_systemLanguageName = name.empty() ? kUnknownName : name;
    }
}

std::string CLanguageMgr::SectionValue(int32_t lang, const char* valueName) {
    return m_languageFile.GetValue(SectionName(lang), valueName);
}

// A value such as "bin\German.dll" loses its folder and its last extension and yields the
// subfolder "German", if that exists; "a.b.dll" becomes "a.b".
fs::path CLanguageMgr::ModuleFolder(const std::string& dllValue) const {
    // Only a name inside the program's own string tables: a folder part is dropped, so the file
    // can never point the program at texts elsewhere.
    std::string name = dllValue;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    if (name.empty() || name == "." || name == ".." || m_stringsDir.empty())
        return {};
    const fs::path folder = m_stringsDir / name;
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

// English goes in first, so texts missing from the language's folder keep their English wording.
// Clearing removes those of the language loaded before.
void CLanguageMgr::ActivateModule(const fs::path& folder) {
    m_table.Clear();
    m_table.LoadFolder(m_stringsDir / std::string(VekStringTable::kBaseLanguage));
    if (!folder.empty())
        m_table.LoadFolder(folder);
    m_loadedModule = folder;
}

// Tries names in order until the C library accepts one, and returns the name it reports. For
// "German_Germany.1252" these are the name itself, "de_DE.UTF-8", "de_DE.utf8" and "de_DE". The
// change affects the whole process, including what snprintf and localeconv give.
std::string CLanguageMgr::SetCLocale(const std::string& cLocale) {
    std::vector<std::string> candidates;
    // A name with a folder in it would make the C library read locale files from there.
    if (cLocale.find('/') == std::string::npos)
        candidates.push_back(cLocale);
    // "German_Germany.1252", "german", "deu": the language word before "_" or ".".
    std::string word = cLocale.substr(0, cLocale.find_first_of("_."));
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageName& entry : kLanguageNames) {
        if (word == entry.windows) {
            for (const char* suffix : {".UTF-8", ".utf8", ""})
                candidates.push_back(std::string(entry.posix) + suffix);
        }
    }
    for (const std::string& candidate : candidates) {
        // An empty name would make setlocale take the locale from the environment instead of
        // failing.
        if (candidate.empty())
            continue;
        if (const char* set = std::setlocale(LC_ALL, candidate.c_str()))
            return set;
    }
    std::setlocale(LC_ALL, "C");
    return "C";
}

void CLanguageMgr::SelectLanguage(int32_t lang) {
    if (lang == 0)
        lang = m_systemLanguage;
    if (lang == kEnglish) {
        if (m_systemLanguage == kEnglish) {
            m_bLanguageModuleFound = true;
        } else {
            // Whether switching back to the system language is offered: its table must exist.
            m_bLanguageModuleFound =
                !ModuleFolder(Found(SectionValue(m_systemLanguage, "DLL"))).empty();
        }
        ActivateModule({});
        const std::string cLocale = Found(SectionValue(kEnglish, "CLocale"));
        SetCLocale(cLocale.empty() ? kEnglishCLocale : cLocale);
    } else {
        const fs::path module = ModuleFolder(Found(SectionValue(lang, "DLL")));
        m_bLanguageModuleFound = !module.empty();
        ActivateModule(module);
        const std::string cLocale = Found(SectionValue(lang, "CLocale"));
        // Without a "CLocale" value the C locale stays as it was before the call, whereas English
        // falls back to a default name.
        if (!cLocale.empty())
            SetCLocale(cLocale);
    }
    m_currentLanguage = lang;
    RebuildLanguageList(lang);

    // Read only after SetCLocale, and copied because later setlocale or localeconv calls may
    // overwrite these strings. FormatNumber needs them to match what snprintf prints.
    const lconv* conv = std::localeconv();
    m_cDecimalPoint = conv && conv->decimal_point ? conv->decimal_point : ".";
    m_cThousandsSeparator = conv && conv->thousands_sep ? conv->thousands_sep : "";
}

// SelectionForStoredLanguage relies on the order of the first entries: 0 is the default, 1
// English, and 2 the language in use or, under English, the system language if its name is known.
void CLanguageMgr::RebuildLanguageList(int32_t lang) {
    m_languages.clear();
    m_languages.push_back({m_table.Get(kIdsDefault), 0});
    m_languages.push_back({m_table.Get(kIdsEnglish), kEnglish});
    Entry third = lang != kEnglish ? Entry{m_table.Get(kIdsOwnLanguageName), lang}
                                   : Entry{m_systemLanguageName, m_systemLanguage};
    if (!third.name.empty())
        m_languages.push_back(third);

    for (int k = 0; k < m_languageFile.GetKeyCount(); ++k) {
        const std::string section = m_languageFile.GetKeyName(k);
        if (section.rfind(kSectionPrefix, 0) != 0)
            continue;
        // Takes at most two hex digits after the prefix, so "Locale_0c" gives 12. Checking them
        // first keeps stoul from throwing on other text.
        const std::string digits =
            section.substr(std::char_traits<char>::length(kSectionPrefix), 2);
        if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
            (digits.size() > 1 && !std::isxdigit(static_cast<unsigned char>(digits[1]))))
            continue;
        const int32_t id = static_cast<int32_t>(std::stoul(digits, nullptr, 16));
        // English and lang are handled above, and the system language is reachable through id 0,
        // which SelectLanguage resolves to it.
        if (id == kEnglish || id == lang || id == m_systemLanguage)
            continue;
        if (ModuleFolder(Found(m_languageFile.GetValue(section, "DLL"))).empty())
            continue;
        // Prefers the name written for the language in use, such as "Name_07" while lang is 7,
        // then the plain "Name"; with neither, the language is left out.
        std::string name = Found(
            m_languageFile.GetValue(section, VekFormat("Name_%02x", static_cast<unsigned>(lang))));
        if (name.empty())
            name = Found(m_languageFile.GetValue(section, "Name"));
        if (!name.empty())
            m_languages.push_back({name, id});
    }
}

// Uses D and T as placeholders because swapping directly would mix the separators up. If C uses
// "." and "," and the two Locale calls return "," and ".", "1,234.5" becomes "1T234D5" and then
// "1.234,5".
std::string CLanguageMgr::FormatNumber(const char* format, double value) const {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string text = buffer;
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        // The "C" locale has no thousands separator, and an empty search text would match at every
        // position, so the loop would never end.
        if (from.empty())
            return;
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replaceAll(m_cDecimalPoint, "D");
    replaceAll(m_cThousandsSeparator, "T");
    replaceAll("D", LocaleDecimalSeparator(m_locale));
    replaceAll("T", LocaleListSeparator(m_locale));
    return text;
}

int CLanguageMgr::SelectionForStoredLanguage() const {
    const int32_t stored = StoredLanguage();
    int index = stored == 0 ? 0 : stored == kEnglish ? 1 : 2;
    return index < static_cast<int>(m_languages.size()) ? index : 0;
}

// Compares with the stored language, not the one in use, so picking the stored one closes without
// a question. Any answer but Yes stores nothing and keeps the dialog open, as does an index
// outside the list.
CLanguageMgr::Choice CLanguageMgr::OnOK(int selectedEntry) const {
    if (selectedEntry < 0 || selectedEntry >= static_cast<int>(m_languages.size()))
        return Choice::StayOpen;
    const Entry& chosen = m_languages[static_cast<size_t>(selectedEntry)];
    if (chosen.id == StoredLanguage())
        return Choice::Close;
    const std::string question = VekFormatString(kIdsRestartQuestion, chosen.name);
    if (ShowMessageBox(question, kMbYesNo | kMbIconQuestion) != kIdYes)
        return Choice::StayOpen;
    StoreLanguage(chosen.id);
    return Choice::ExitProgram;
}

namespace {
std::unique_ptr<CLanguageMgr>& ProgramManagerSlot() {
    static std::unique_ptr<CLanguageMgr> s_manager;
    return s_manager;
}
}  // namespace

CLanguageMgr& CLanguageMgr::StartProgramManager() {
    std::unique_ptr<CLanguageMgr>& manager = ProgramManagerSlot();
    if (!manager) {
        manager = std::make_unique<CLanguageMgr>();
        manager->SelectLanguage(StoredLanguage());
    }
    return *manager;
}

CLanguageMgr* CLanguageMgr::ProgramManager() {
    return ProgramManagerSlot().get();
}

// Gives 0, the system language, for a missing value, for text without a leading number and for
// numbers outside 0 to 1023: "7" gives 7, "1024" gives 0.
int32_t CLanguageMgr::StoredLanguage() {
    std::string text;
    if (!ReadRegistryString(kProfileSettingsKey, kProfileLanguageValue, text))
        return 0;
    char* end = nullptr;
    const long value = VekStrToL(text.c_str(), &end, 10);
    return end != text.c_str() && value >= 0 && value <= 0x3FF ? static_cast<int32_t>(value) : 0;
}

void CLanguageMgr::StoreLanguage(int32_t lang) {
    WriteRegistryString(kProfileSettingsKey, kProfileLanguageValue, std::to_string(lang));
}
