/*
 * Reads numbered user texts from "*.strings" files into one map and hands them out, plain or in a
 * form chosen by a count. A load runs from LoadLanguage through LoadFolderLocked, which sorts and
 * reads a folder's files, to LoadTextLocked, which parses the lines and fills m_texts and
 * m_problems. The public loads and getters take m_mutex, and the methods ending in Locked expect
 * it to be held already, since the mutex is not recursive. VekLoadString and VekFormatCount read
 * the process-wide table, which loads English on first use.
 */
#include "core/VekStringTable.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "core/ProgramFiles.h"
#include "core/RegularFile.h"

namespace fs = std::filesystem;

namespace {

// Works in one left-to-right pass in which an escape uses up two characters, so a doubled
// backslash followed by n gives a backslash and an n, not a line break. A single backslash at the
// very end has no partner and is kept.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else {
            // An unknown escape stays as written, backslash included.
            out += '\\';
            out += next;
        }
        ++i;
    }
    return out;
}

// The folder the tables are read from when it is set rather than found (tests).
fs::path& ResourceDirOverride() {
    static fs::path folder;
    return folder;
}

// Lets SetResourceDir tell whether the process-wide table exists without creating it through
// Global().
bool& GlobalLoaded() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

VekStringTable& VekStringTable::Global() {
    // The table is never deleted, so destructors that run at program exit can still fetch texts.
    // The lambda works on t because calling Global() here would re-enter its own initialisation.
    static VekStringTable* table = [] {
        auto* t = new VekStringTable;
        t->LoadLanguage(kBaseLanguage);
        GlobalLoaded() = true;
        return t;
    }();
    return *table;
}

fs::path VekStringTable::ResourceDir() {
    if (!ResourceDirOverride().empty())
        return ResourceDirOverride();
    return programfiles::RunningProgramPlaces().resourceFolder;
}

// The reload passes a copy of the current language, which it must: LoadLanguage resets m_language
// before it is done with its argument.
void VekStringTable::SetResourceDir(const fs::path& folder) {
    ResourceDirOverride() = folder;
    // A table read before the folder was set is read again from it.
    if (GlobalLoaded())
        Global().LoadLanguage(Global().Language());
}

bool VekStringTable::LoadLanguage(std::string_view language) {
    const fs::path resources = ResourceDir();
    std::lock_guard lock(m_mutex);
    m_texts.clear();
    m_problems.clear();
    // English is recorded first and replaced only once the other folder has loaded, so a missing
    // folder leaves Language() at "en".
    m_language = kBaseLanguage;
    // A program that stands in no layout of its own has no texts: it never reads a "strings"
    // folder of whatever folder it was started in.
    if (resources.empty())
        return false;
    const fs::path strings = resources / "strings";
    bool ok = LoadFolderLocked(strings / std::string(kBaseLanguage));
    if (!language.empty() && language != kBaseLanguage) {
        if (LoadFolderLocked(strings / std::string(language)))
            m_language = language;
        else
            ok = false;
    }
    return ok;
}

bool VekStringTable::LoadFolder(const fs::path& folder) {
    std::lock_guard lock(m_mutex);
    return LoadFolderLocked(folder);
}

// The map seen lives for one folder: an id repeated among its files is a problem, while the same
// id in a folder loaded later replaces the text.
bool VekStringTable::LoadFolderLocked(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".strings" && entry.is_regular_file(ec))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting settles which file wins a repeated id, namely the
    // first by name.
    std::sort(files.begin(), files.end());
    std::map<uint32_t, std::string> seen;
    for (const auto& file : files) {
        RegularFileInput in(file.string());
        std::ostringstream text;
        text << in.rdbuf();
        LoadTextLocked(text.str(), file.string(), seen);
    }
    return true;
}

void VekStringTable::LoadText(std::string_view text, std::string_view origin) {
    std::lock_guard lock(m_mutex);
    std::map<uint32_t, std::string> seen;
    LoadTextLocked(text, origin, seen);
}

void VekStringTable::LoadTextLocked(std::string_view text, std::string_view origin,
                                    std::map<uint32_t, std::string>& seen) {
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = std::string(origin) + ":" + std::to_string(lineNumber) + ": ";
        const size_t tab = line.find('\t');
        uint32_t id = 0;
        const char* first = line.data();
        const char* last = line.data() + (tab == std::string_view::npos ? line.size() : tab);
        // The whole part before the tab must be a decimal number that fits 32 bits: "12" gives id
        // 12, while "12 " with a trailing blank, "-1" or an empty part is a problem.
        const auto [ptr, ec] = std::from_chars(first, last, id);
        if (tab == std::string_view::npos || ec != std::errc() || ptr != last) {
            m_problems.push_back(where + "not \"ID<TAB>text\"");
            continue;
        }
        const std::string originText(origin);
        // The first text of an id wins within one seen map; a later one is only reported, with the
        // origin of the first.
        if (auto [it, added] = seen.emplace(id, originText); !added) {
            m_problems.push_back(where + "id " + std::to_string(id) + " also in " + it->second);
            continue;
        }
        m_texts[id] = Unescape(line.substr(tab + 1));
    }
}

void VekStringTable::Clear() {
    std::lock_guard lock(m_mutex);
    m_texts.clear();
    m_problems.clear();
    m_language.clear();
}

// Returns a copy made under the lock, so a later reload cannot change the caller's text.
std::string VekStringTable::Get(uint32_t id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

bool VekStringTable::Has(uint32_t id) const {
    std::lock_guard lock(m_mutex);
    return m_texts.count(id) != 0;
}

bool VekStringTable::IsEmpty() const {
    std::lock_guard lock(m_mutex);
    return m_texts.empty();
}

std::string VekStringTable::Language() const {
    std::lock_guard lock(m_mutex);
    return m_language;
}

std::vector<std::string> VekStringTable::Problems() const {
    std::lock_guard lock(m_mutex);
    return m_problems;
}

std::string VekLoadString(uint32_t id) {
    return VekStringTable::Global().Get(id);
}

// The form is picked from the end of the list: "one|many" gives "one" for 1 and "many" for 0 or 5,
// and "none|one|many" gives "none" for 0. Negative counts take the last form. There is at least
// one part, even for an empty text, so chosen is a valid index.
std::string VekCountPhrase(std::string_view forms, int64_t count) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t bar = forms.find('|', start);
        parts.push_back(forms.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    // With two forms: one, many; with three: none, one, many.
    size_t chosen = parts.size() - 1;
    if (parts.size() >= 3 && count == 0)
        chosen = 0;
    else if (parts.size() >= 2 && count == 1)
        chosen = parts.size() - 2;
    return VekFormatMessage(parts[chosen], count);
}

std::string VekFormatCount(uint32_t id, int64_t count) {
    return VekCountPhrase(VekLoadString(id), count);
}
