/*
 * Holds the logic behind a list of the gauge's files: what a file type shows, how each row reads,
 * and how rows are ordered. A type text is split into patterns, and each pattern's suffix serves
 * both as the filter and as the key that looks up remote folders. The comparisons fall through to
 * one another on ties and end at the name, so they share one direction factor. SortState picks
 * among them and converts itself from a stored number.
 */
#include "gauge/GaugeImport.h"

#include <ctime>

#include "gauge/GaugeNames.h"

namespace gaugeimport {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string s) {
    for (auto& c : s)
        c = Lower(c);
    return s;
}

// Empty pieces are kept: "a;;b" gives three, and an empty text gives one empty piece. The result
// therefore has at least one element, which BuildTypeEntry relies on when it reads pieces[0].
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Blanks go first and stars second, so " *.wv3" becomes ".wv3", but a blank after the star would
// stay in the suffix.
std::string PatternSuffix(const std::string& pattern) {
    size_t i = 0;
    while (i < pattern.size() && pattern[i] == ' ')
        ++i;
    while (i < pattern.size() && pattern[i] == '*')
        ++i;
    return pattern.substr(i);
}

int Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int NameOrder(const uTROVDir& a, const uTROVDir& b) {
    const std::string x = LowerText(a.m_strName);
    const std::string y = LowerText(b.m_strName);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

bool MatchesFilter(const std::string& name, const std::string& patterns) {
    for (const std::string& raw : Split(patterns, ';')) {
        const std::string suffix = PatternSuffix(raw);
        // A lone "*" or an empty piece leaves no suffix and is passed over. Without this test an
        // empty suffix would match the end of any name.
        if (suffix.empty())
            continue;
        if (suffix == ".*")
            return true;
        if (suffix.size() <= name.size() &&
            gaugenames::SameNameIgnoringCase(name.substr(name.size() - suffix.size()), suffix))
            return true;
    }
    return false;
}

std::string SizeText(int64_t bytes) {
    // Dividing before rounding keeps the sum from overflowing for sizes near the top of the range.
    // 1025 bytes give 1 + 1 = 2, 1024 give 1, and a negative size reads as 0.
    const int64_t kb = bytes <= 0 ? 0 : bytes / 1024 + (bytes % 1024 ? 1 : 0);
    return std::to_string(kb) + " KB";
}

std::string ModifiedText(int64_t time) {
    if (time == 0)
        return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &tm) == 0)
        return {};
    return text;
}

int IconIdForName(const std::string& name) {
    static const std::pair<const char*, int> kIcons[] = {
        {".wv2", 129}, {".wv3", 130}, {".cal", 132}, {".ca2", 133},
        {".csv", 184}, {".opr", 191}, {".pnl", 192},
    };
    const std::string ext = gaugenames::Extension(name);
    for (const auto& [e, id] : kIcons)
        if (gaugenames::SameNameIgnoringCase(ext, e))
            return id;
    return kDefaultIconId;
}

TypeEntry BuildTypeEntry(
    const std::string& text,
    const std::function<std::optional<std::string>(const std::string&)>& mapping) {
    TypeEntry entry;
    const std::vector<std::string> pieces = Split(text, '|');
    entry.description = pieces[0];
    // The "|" that closes the text only adds an empty last piece, which is ignored. A text without
    // any "|" gives a description and no patterns.
    entry.patterns = pieces.size() > 1 ? pieces[1] : std::string();
    std::vector<std::string> folders;
    for (const std::string& pattern : Split(entry.patterns, ';')) {
        const std::string key = PatternSuffix(pattern);
        // mapping is not asked about an empty key. A missing value and an empty one are treated
        // alike: the pattern adds no folder.
        const std::string value = key.empty() ? std::string() : mapping(key).value_or("");
        if (value.empty())
            continue;
        for (const std::string& folder : Split(value, ';')) {
            const std::string lower = LowerText(folder);
            if (entry.folders.find(lower) != std::string::npos)
                continue;
            if (!entry.folders.empty())
                entry.folders += ';';
            entry.folders += lower;
        }
    }
    return entry;
}

int TypeIndexFromSetting(int32_t stored, int entryCount) {
    return stored >= 0 && stored < entryCount ? stored : 0;
}

std::string RemotePath(const uTROVDir& entry) {
    return entry.m_strFolder.empty() ? entry.m_strName : entry.m_strFolder + "/" + entry.m_strName;
}

std::string DestinationFolder(const std::string& text) {
    // A text of one character is kept, so "/" stays the root. One separator at most is removed:
    // "a//" becomes "a/".
    if (text.size() > 1 && (text.back() == '\\' || text.back() == '/'))
        return text.substr(0, text.size() - 1);
    return text;
}

int CompareByName(const uTROVDir& a, const uTROVDir& b, int direction) {
    // Multiplying by direction swaps the order for -1 and leaves a tie at 0.
    return NameOrder(a, b) * direction;
}

int CompareBySize(const uTROVDir& a, const uTROVDir& b, int direction) {
    if (a.m_nSize == b.m_nSize)
        return CompareByName(a, b, direction);
    // Compared, never subtracted: sizes far apart would overflow a difference.
    return Sign(a.m_nSize < b.m_nSize ? -1 : 1) * direction;
}

int CompareByTime(const uTROVDir& a, const uTROVDir& b, int direction) {
    // Equal times go on to the flag and from there to the name, so two entries compare equal here
    // only when all three agree.
    if (a.m_tTime == b.m_tTime)
        return CompareByFlag(a, b, direction);
    // Direction +1 puts the later time first.
    return (a.m_tTime > b.m_tTime ? -1 : 1) * direction;
}

int CompareByFlag(const uTROVDir& a, const uTROVDir& b, int direction) {
    if (a.m_nFlag == b.m_nFlag)
        return CompareByName(a, b, direction);
    // With direction +1 the larger flag comes first, unlike names and sizes, where the smaller
    // value does.
    return (b.m_nFlag > a.m_nFlag ? 1 : -1) * direction;
}

SortState SortState::FromSetting(int32_t stored) {
    SortState s;
    if (stored == 0) {
        s.column = 2;
        s.direction = -1;
    } else {
        // The stored number is one higher than the column, so that column 0 can carry a sign too:
        // 2 gives column 1 ascending, -1 gives column 0 descending.
        s.column = (stored < 0 ? -stored : stored) - 1;
        s.direction = stored > 0 ? 1 : -1;
    }
    return s;
}

void SortState::OnHeaderClick(int clicked) {
    if (clicked != column) {
        column = clicked;
        direction = 1;
    } else {
        direction = direction <= 0 ? 1 : -1;
    }
}

int SortState::Compare(const uTROVDir& a, const uTROVDir& b) const {
    switch (column) {
        case 0:
            return CompareByName(a, b, direction);
        case 1:
            return CompareBySize(a, b, direction);
        case 2:
            return CompareByTime(a, b, direction);
        // Any column other than 0, 1 or 2 sorts by flag, so an unexpected stored number still
        // yields a usable order.
        default:
            return CompareByFlag(a, b, direction);
    }
}

}  // namespace gaugeimport

namespace gaugeimport {
std::string ConnectFailureText(const std::string& reason) {
    std::string text = "Could not connect to device";
    if (!reason.empty())
        text += "\n\n" + reason;
    return text;
}
}  // namespace gaugeimport
