#pragma once
// Reader of INI files: the whole file is loaded once and answers look-ups by section ("key") and
// value name, both compared without regard to case. Values can be set or added in memory; nothing
// is ever written back to disk.

#include <cstdint>
#include <string>
#include <string_view>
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
    };

    CIniFile();
    virtual ~CIniFile() = default;

    const std::string& Path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    // Last-write time of the file at the last ReadFile; the time of construction before that.
    const CVekTime& FileTime() const { return m_fileTime; }
    const std::string& Delimiter() const { return m_delimiter; }
    const std::string& LocaleName() const { return m_localeName; }
    // The text of the last failure; never cleared.
    const std::string& ErrorText() const { return m_error; }

    // Loads the file named by Path(). False when it does not exist or cannot be opened.
    bool ReadFile();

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
    const key* KeyForIndexLookup(std::string_view keyName, int valueIndex);
    void Clear();

    std::string m_path;
    std::string m_delimiter = "=";
    CVekTime m_fileTime;
    std::string m_localeName = "English_USA.1252";
    std::vector<key> m_keys;
    std::vector<std::string> m_keyNames;
    std::string m_error;
};
