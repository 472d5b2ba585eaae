#pragma once
// The string table: the program's user texts keyed by numeric ids, one folder per language under
// res/strings/<language>/, each holding several files "<area>.strings". A line is "ID<TAB>text"
// with the escapes \n \t \\ ; blank lines and lines starting with "#" are ignored. All files of a
// language are loaded together. The English texts are the program's own: another language is
// loaded over them, so an id it lacks keeps its English text.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/VekFormatMessage.h"

class VekStringTable {
public:
    // The language whose texts are the program's own.
    static constexpr std::string_view kBaseLanguage = "en";

    // The process-wide table. On first use it loads the English texts from ResourceDir().
    static VekStringTable& Global();

    // The folder that holds strings/: the installed data folder or the build tree's res/, as the
    // layout the program stands in says (ProgramFiles.h). Empty when it stands in neither.
    static std::filesystem::path ResourceDir();
    // Makes ResourceDir() the given folder, for a program that is not one of the program's own
    // (a test program); the tables loaded later are read from there.
    static void SetResourceDir(const std::filesystem::path& folder);

    // Replaces the table with the English texts and, unless language is English or empty, the
    // texts of res/strings/<language> over them. False when a named folder is missing; the
    // English texts are kept then.
    bool LoadLanguage(std::string_view language);
    // Loads the files "*.strings" of one folder over the current texts (files in name order).
    bool LoadFolder(const std::filesystem::path& folder);
    // Loads one file's text over the current texts; origin names it in problems.
    void LoadText(std::string_view text, std::string_view origin);
    void Clear();

    // The text of an id; "" when the table has none.
    std::string Get(uint32_t id) const;
    bool Has(uint32_t id) const;
    // True when the table holds no text at all.
    bool IsEmpty() const;
    std::string Language() const;

    // Lines that could not be read and ids given twice within one language, as
    // "<origin>:<line>: <problem>".
    std::vector<std::string> Problems() const;

private:
    void LoadTextLocked(std::string_view text, std::string_view origin,
                        std::map<uint32_t, std::string>& seen);
    bool LoadFolderLocked(const std::filesystem::path& folder);

    mutable std::mutex m_mutex;
    std::map<uint32_t, std::string> m_texts;
    std::vector<std::string> m_problems;
    std::string m_language;
};

// The text of a string-table id from the process-wide table.
std::string VekLoadString(uint32_t id);

// A phrase that agrees with a count, from a text that holds its forms separated by "|": "one|many"
// or "none|one|many" ("%1!d!" in a form is the count). A text without "|" serves every count.
std::string VekCountPhrase(std::string_view forms, int64_t count);
// The same from a string-table text.
std::string VekFormatCount(uint32_t id, int64_t count);

// Loads a string-table text and fills its inserts.
template <class... Args>
std::string VekFormatString(uint32_t id, const Args&... args) {
    return VekFormatMessage(VekLoadString(id), args...);
}
