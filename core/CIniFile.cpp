/*
 * Loads one or two text layers into vectors kept in file order, with a folded-name index beside
 * them, and answers look-ups from memory. ReadFile drops what was loaded and calls ReadLayer for
 * each layer; ReadLayer notes the file's state through Look and hands each value line to SetValue,
 * so a later layer overwrites an earlier one. ChangedOnDisk compares the states kept in m_seen
 * with fresh ones. Look-ups by name turn names into positions through FindKey and FindValue, and
 * the getters that take a section name leave a message in m_error when they find nothing.
 */
#include "core/CIniFile.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>

#include "core/RegularFile.h"

// ReadLayer drops a value that consists of this text alone, so a file cannot carry a value that
// callers would mistake for absence.
const std::string CIniFile::NotFound = std::string(1, '\x01');

namespace {

// Lines longer than this end the reading.
constexpr size_t kMaxLine = 2047;

bool IsSpace(char c) {
    // The cast matters because std::isspace is undefined for negative values, which bytes above
    // 0x7F have where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    // Independent of the C locale, and bytes of UTF-8 sequences pass through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Section and value names are indexed by this spelling.
std::string Folded(std::string_view name) {
    // Shares Lower with EqualsNoCase, so the indexes and SameName agree on which names are one.
    std::string folded(name);
    for (char& c : folded)
        c = Lower(c);
    return folded;
}

// What editors on another system may put before the first line of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

CIniFile::CIniFile() : m_fileTime(CVekTime::GetCurrentTime()) {}

bool CIniFile::SameName(std::string_view a, std::string_view b) {
    return EqualsNoCase(a, b);
}

void CIniFile::Clear() {
    m_keys.clear();
    m_keyNames.clear();
    m_keyIndex.clear();
}

bool CIniFile::Look(Seen& seen) {
    // Resets every field but the path, so a failed stat leaves time at -1.
    seen = Seen{std::move(seen.path)};
    struct stat st = {};
    if (::stat(seen.path.c_str(), &st) != 0)
        return false;
    seen.time = static_cast<int64_t>(st.st_mtim.tv_sec);
    seen.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    seen.size = static_cast<int64_t>(st.st_size);
    seen.mode = static_cast<uint32_t>(st.st_mode);
    seen.owner = static_cast<uint32_t>(st.st_uid);
    seen.group = static_cast<uint32_t>(st.st_gid);
    seen.device = static_cast<uint64_t>(st.st_dev);
    seen.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool CIniFile::ReadFile() {
    Clear();
    m_overridesProblem.clear();
    m_seen.clear();
    if (m_defaultsPath.empty()) {
        // A lone file is the one that must be there, so here its own result decides. A cut file
        // still counts as read, with the values before the long line kept.
        m_seen.emplace_back();
        const LayerRead read = ReadLayer(m_path, m_seen.back());
        return read == LayerRead::kRead || read == LayerRead::kCut;
    }
    // Sized before any reading, so the references passed to ReadLayer stay valid. Place 0 is the
    // file that must be there, which ChangedOnDisk relies on.
    m_seen.resize(2);
    const LayerRead defaults = ReadLayer(m_defaultsPath, m_seen[0]);
    // Read second so that its values win, and read even when the defaults failed; its outcome goes
    // to m_overridesProblem and not to the return value.
    switch (ReadLayer(m_path, m_seen[1])) {
        case LayerRead::kUnopened:
            m_overridesProblem = "it cannot be opened: " + OpenErrorText(m_openError);
            break;
        case LayerRead::kCut:
            m_overridesProblem = "a line in it is longer than " + std::to_string(kMaxLine) +
                                 " characters, and what follows that line is not read";
            break;
        case LayerRead::kRead:
        case LayerRead::kMissing:
            break;
    }
    return defaults == LayerRead::kRead || defaults == LayerRead::kCut;
}

CIniFile::LayerRead CIniFile::ReadLayer(const std::string& path, Seen& seen) {
    seen = Seen{path};
    // The state is taken before the content is read, so a write that lands during the reading
    // shows up as a change in ChangedOnDisk.
    if (!Look(seen)) {
        // errno still comes from the stat in Look. A missing file or folder sets no error text,
        // because absence is normal for the file over the defaults.
        if (errno == ENOENT || errno == ENOTDIR)
            return LayerRead::kMissing;
        m_openError = errno;
        m_error = "Unable to open ini file.";
        return LayerRead::kUnopened;
    }
    m_fileTime = CVekTime(seen.time);

    RegularFileInput in(path);
    if (!in) {
        m_openError = in.OpenError();
        m_error = "Unable to open ini file.";
        return LayerRead::kUnopened;
    }

    // Values above the first section line go to this section; each layer starts in it afresh.
    std::string keyName = "Default";
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // The mark must go before the line is examined, or a section line behind it would not
        // begin with "[".
        if (first && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
            line.erase(0, kByteOrderMark.size());
        first = false;
        // The file is text: a line may end with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Measured without the CR: 2047 characters pass, 2048 end the reading.
        if (line.size() > kMaxLine)
            return LayerRead::kCut;
        const std::string_view text = Trim(line);
        if (text.empty())
            continue;
        // Tested before the delimiter is sought, so "[a=b]" opens a section named "a=b". Repeated
        // brackets are stripped too: "[[A]]" gives "A".
        if (text.front() == '[' && text.back() == ']') {
            std::string_view name = text;
            while (!name.empty() && name.front() == '[')
                name.remove_prefix(1);
            while (!name.empty() && name.back() == ']')
                name.remove_suffix(1);
            keyName = Trim(name);
            continue;
        }
        // A semicolon opens a comment only at the start of a line; "a=b ; c" gives the value "b ;
        // c".
        if (text.front() == ';')
            continue;
        std::string_view name, value;
        const size_t eq = text.find(m_delimiter);
        // Only the first delimiter splits, so "a=b=c" gives "a" and "b=c". A line without one is a
        // value with an empty name, and the next such line in the section replaces it.
        if (eq == std::string_view::npos) {
            value = text;
        } else {
            name = TrimRight(text.substr(0, eq));
            value = Trim(text.substr(eq + m_delimiter.size()));
        }
        // An empty value is skipped, not stored, so "a=" in the file over the defaults leaves the
        // default in force.
        if (value.empty() || value == NotFound)
            continue;
        SetValue(keyName, name, value, true);
    }
    return LayerRead::kRead;
}

bool CIniFile::ChangedOnDisk() const {
    // Nothing has been read yet, so a first reading is due.
    if (m_seen.empty())
        return true;
    for (size_t i = 0; i < m_seen.size(); ++i) {
        Seen now{m_seen[i].path};
        Look(now);
        // The file that must be there has gone: reading again would lose what was read.
        if (i == 0 && now.time < 0)
            return false;
        // A file absent both then and now compares equal, as both states hold time -1.
        if (!(now == m_seen[i]))
            return true;
    }
    return false;
}

int CIniFile::FindKey(std::string_view keyName) const {
    const auto at = m_keyIndex.find(Folded(keyName));
    return at == m_keyIndex.end() ? -1 : at->second;
}

int CIniFile::FindValue(int keyIndex, std::string_view valueName) const {
    // Also takes the -1 that FindKey gives for an unknown section.
    if (keyIndex < 0 || keyIndex >= GetKeyCount())
        return -1;
    const auto& index = m_keys[static_cast<size_t>(keyIndex)].index;
    const auto at = index.find(Folded(valueName));
    return at == index.end() ? -1 : at->second;
}

std::string CIniFile::GetValue(std::string_view keyName, std::string_view valueName) {
    const int k = FindKey(keyName);
    if (k < 0) {
        m_error = "Unable to locate specified key.";
        return NotFound;
    }
    const int v = FindValue(k, valueName);
    if (v < 0) {
        m_error = "Unable to locate specified value.";
        return NotFound;
    }
    return m_keys[static_cast<size_t>(k)].values[static_cast<size_t>(v)];
}

int32_t CIniFile::GetValueI(std::string_view keyName, std::string_view valueName) {
    const std::string text = GetValue(keyName, valueName);
    if (text == NotFound)
        return kNoNumber;
    // Hexadecimal reading stops at the first other character: "0x1G" gives 1, "0xFFFFFFFF" gives
    // -1, and "0x" alone gives kNoNumber. Past eight digits the last eight remain.
    if (text.size() >= 2 && text[0] == '0' && Lower(text[1]) == 'x') {
        // Hexadecimal, kept to 32 bits as the value is one word.
        size_t p = 2;
        uint32_t value = 0;
        bool any = false;
        for (int d; p < text.size() && (d = HexDigit(text[p])) >= 0; ++p) {
            value = (value << 4) | static_cast<uint32_t>(d);
            any = true;
        }
        return any ? static_cast<int32_t>(value) : kNoNumber;
    }
    // No sign is accepted, so "-5" gives kNoNumber.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return kNoNumber;
    int64_t value = 0;
    for (size_t p = 0; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
        value = value * 10 + (text[p] - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow: "3000000000" gives
        // 2147483647. Text after the digits is ignored, as in "12 mm", which gives 12.
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

int CIniFile::GetValueB(std::string_view keyName, std::string_view valueName) {
    static constexpr std::array<std::string_view, 6> kFalse = {"False", "No",  "N",
                                                               "Off",   "Out", "0"};
    static constexpr std::array<std::string_view, 6> kTrue = {"True", "Yes", "Y", "On", "In", "1"};
    const std::string text = GetValue(keyName, valueName);
    if (text == NotFound)
        return -1;
    // The whole text must match a word; "2" or "yes please" gives -1.
    for (auto word : kFalse)
        if (EqualsNoCase(text, word))
            return 0;
    for (auto word : kTrue)
        if (EqualsNoCase(text, word))
            return 1;
    return -1;
}

std::string CIniFile::GetKeyName(int keyIndex) const {
    if (keyIndex < 0 || keyIndex >= GetKeyCount())
        return {};
    return m_keyNames[static_cast<size_t>(keyIndex)];
}

int CIniFile::GetValueCount(int keyIndex) const {
    if (keyIndex < 0 || keyIndex >= GetKeyCount())
        return 0;
    return static_cast<int>(m_keys[static_cast<size_t>(keyIndex)].names.size());
}

// The pointer leads into m_keys, so it must not be kept across a SetValue that adds a section or
// across a ReadFile.
const CIniFile::key* CIniFile::KeyForIndexLookup(std::string_view keyName, int valueIndex) {
    const int k = FindKey(keyName);
    if (k < 0) {
        m_error = "Unable to locate specified key.";
        return nullptr;
    }
    const key& found = m_keys[static_cast<size_t>(k)];
    if (valueIndex < 0 || static_cast<size_t>(valueIndex) >= found.names.size()) {
        m_error = "Item Number not in range.";
        return nullptr;
    }
    return &found;
}

std::string CIniFile::GetValueName(std::string_view keyName, int valueIndex) {
    const key* k = KeyForIndexLookup(keyName, valueIndex);
    return k ? k->names[static_cast<size_t>(valueIndex)] : NotFound;
}

std::string CIniFile::GetValueByIndex(std::string_view keyName, int valueIndex) {
    const key* k = KeyForIndexLookup(keyName, valueIndex);
    return k ? k->values[static_cast<size_t>(valueIndex)] : NotFound;
}

bool CIniFile::SetValue(std::string_view keyName, std::string_view valueName,
                        std::string_view value, bool create) {
    // Names are stored trimmed, but look-ups do not trim theirs, so callers must ask without
    // surrounding spaces.
    keyName = Trim(keyName);
    valueName = Trim(valueName);
    value = Trim(value);
    int k = FindKey(keyName);
    if (k < 0) {
        if (!create)
            return false;
        // The count before the growth is the new section's place. m_keys, m_keyNames and
        // m_keyIndex must grow together, or places stop matching.
        k = GetKeyCount();
        m_keys.emplace_back();
        m_keyNames.emplace_back(keyName);
        m_keyIndex.emplace(Folded(keyName), k);
    }
    // Taken only after a possible emplace_back, which may move the sections in memory.
    key& target = m_keys[static_cast<size_t>(k)];
    int v = FindValue(k, valueName);
    if (v < 0) {
        if (!create)
            return false;
        v = static_cast<int>(target.names.size());
        target.names.emplace_back(valueName);
        target.values.emplace_back();
        target.index.emplace(Folded(valueName), v);
    }
    // An existing name keeps its place and first spelling; only its text changes.
    target.values[static_cast<size_t>(v)] = value;
    return true;
}
