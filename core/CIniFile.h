#pragma once
// Reader of INI files: the whole file is loaded once and answers look-ups by section ("key") and
// value name, both compared without regard to the case of the letters A to Z. Sections and values
// keep the spelling and the order in which they were first read. A UTF-8 byte-order mark at the
// start of a file is no part of its text. Values can be set or added in memory; nothing is ever
// written back to disk.
//
// A file may be read over a file of defaults (SetDefaultsPath): the defaults are loaded first and
// each value the file sets replaces the default of the same section and name, so the file holds
// only what differs. The file over the defaults need not exist.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/CVekTime.h"

class CIniFile {
public:
    // The text that look-ups return for a value that does not exist: one character of code 1.
    static const std::string NotFound;
    // GetValueI's answer for an absent or unreadable value.
    static constexpr int32_t kNoNumber = INT32_MIN;

    struct key {
        std::vector<std::string> names;
        std::vector<std::string> values;
        // Each name in lower case, to its place in names: a look-up costs the same however many
        // values the section holds.
        std::unordered_map<std::string, int> index;
    };

    CIniFile();
    virtual ~CIniFile() = default;
    CIniFile(const CIniFile&) = default;
    CIniFile(CIniFile&&) = default;
    CIniFile& operator=(const CIniFile&) = default;
    CIniFile& operator=(CIniFile&&) = default;

    // True when two section or value names are one name to this reader.
    static bool SameName(std::string_view a, std::string_view b);

    const std::string& Path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    // The file read beneath Path(); empty for none.
    const std::string& DefaultsPath() const { return m_defaultsPath; }
    void SetDefaultsPath(std::string path) { m_defaultsPath = std::move(path); }
    // Last-write time of the file at the last ReadFile (of the defaults when the file over them
    // was not there); the time of construction before that.
    const CVekTime& FileTime() const { return m_fileTime; }
    const std::string& Delimiter() const { return m_delimiter; }
    const std::string& LocaleName() const { return m_localeName; }
    // The text of the last failure; never cleared.
    const std::string& ErrorText() const { return m_error; }

    // Loads the file named by Path(), over the defaults when there are any. False when the file
    // that must be there (the defaults when there are any, else the file itself) does not exist
    // or cannot be opened; the file over the defaults is read all the same.
    bool ReadFile();
    // After ReadFile with defaults: why the file over them, which is there, could not be read to
    // its end (it cannot be opened, or a line is too long); empty when it was read or is absent.
    const std::string& OverridesProblem() const { return m_overridesProblem; }
    // True when the files read at the last ReadFile have changed on disk since (one written,
    // replaced, made, removed, or given another owner or mode).
    bool ChangedOnDisk() const;

    int FindKey(std::string_view keyName) const;
    int FindValue(int keyIndex, std::string_view valueName) const;

    std::string GetValue(std::string_view keyName, std::string_view valueName);
    int32_t GetValueI(std::string_view keyName, std::string_view valueName);
    // 1 true, 0 false, -1 absent or not a boolean word.
    int GetValueB(std::string_view keyName, std::string_view valueName);

    int GetKeyCount() const { return static_cast<int>(m_keys.size()); }
    std::string GetKeyName(int keyIndex) const;
    int GetValueCount(int keyIndex) const;
    std::string GetValueName(std::string_view keyName, int valueIndex);
    std::string GetValueByIndex(std::string_view keyName, int valueIndex);

    bool SetValue(std::string_view keyName, std::string_view valueName, std::string_view value,
                  bool create = true);

private:
    // What tells one state of a file on disk from another; time -1 when it is not there.
    struct Seen {
        std::string path;
        int64_t time = -1;
        int64_t nanoseconds = 0;
        int64_t size = 0;
        // Owner and mode decide whether the file can be read.
        uint32_t mode = 0;
        uint32_t owner = 0;
        uint32_t group = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Seen& other) const = default;
    };
    enum class LayerRead { kRead, kMissing, kUnopened, kCut };

    // Takes the state of the file at seen.path; false, with errno set, when it cannot be told.
    static bool Look(Seen& seen);
    const key* KeyForIndexLookup(std::string_view keyName, int valueIndex);
    void Clear();
    // Reads one file over what is loaded.
    LayerRead ReadLayer(const std::string& path, Seen& seen);

    std::string m_path;
    std::string m_defaultsPath;
    std::string m_overridesProblem;
    int m_openError = 0;
    std::vector<Seen> m_seen;
    std::string m_delimiter = "=";
    CVekTime m_fileTime;
    std::string m_localeName = "English_USA.1252";
    std::vector<key> m_keys;
    std::vector<std::string> m_keyNames;
    // Each section name in lower case, to its place in m_keys.
    std::unordered_map<std::string, int> m_keyIndex;
    std::string m_error;
};
