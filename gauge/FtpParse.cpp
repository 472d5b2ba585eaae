/*
 * Turns FTP text into values and values into command text, without keeping state apart from the
 * pending text of FtpLineCutter. The small scanners at the top take a string_view by reference and
 * cut off what they have read, so the parsers can chain them and give up at the first mismatch.
 * Replies pass through ReplyCode or FirstField, listing lines through ParseListLine, and both
 * kinds of time end in LocalTimeOf. Malformed input is reported as nullopt, an empty value or 0
 * rather than by an exception.
 */
#include "gauge/FtpParse.h"

#include <cctype>
#include <ctime>

namespace nsFtpClient {

namespace {

// Compares plain characters, so the result does not depend on the locale and bytes above 127 are
// harmless.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// A "%d" conversion: leading white space, an optional sign, at least one digit. Values beyond
// what a time field can hold are clamped, so they fail the range checks instead of overflowing.
bool ScanInt(std::string_view& s, int& out) {
    s = TrimLeft(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Blanks and a sign are already consumed when this fails, so a caller must not go on with s
    // after false.
    if (s.empty() || !IsDigit(s.front()))
        return false;
    long long v = 0;
    while (!s.empty() && IsDigit(s.front())) {
        if (v < 1000000000)
            v = v * 10 + (s.front() - '0');
        s.remove_prefix(1);
    }
    out = static_cast<int>(negative ? -v : v);
    return true;
}

// Skips no blanks and leaves s unchanged on a mismatch.
bool ScanLiteral(std::string_view& s, char c) {
    if (s.empty() || s.front() != c)
        return false;
    s.remove_prefix(1);
    return true;
}

// Reads exactly width digits.
bool ScanFixed(std::string_view& s, size_t width, int& out) {
    if (s.size() < width)
        return false;
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
        // A failure leaves s unmoved, since the prefix is removed only after the full width has
        // been read.
        if (!IsDigit(s[i]))
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    s.remove_prefix(width);
    return true;
}

// The second blank-separated field.
std::string_view SecondField(std::string_view line) {
    // Splits at single blanks: two blanks in a row make the second field empty, and a line without
    // a blank has none.
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(blank + 1);
    return rest.substr(0, rest.find(' '));
}

}  // namespace

std::optional<int> ReplyCode(std::string_view line) {
    // The length test comes first so that the three index accesses stay inside the line.
    if (line.size() < 3 || line[0] < '1' || line[0] > '5' || !IsDigit(line[1]) || !IsDigit(line[2]))
        return std::nullopt;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool OpensMultiLine(std::string_view line) {
    // The length is tested again because ReplyCode also accepts a bare "220", which has no fourth
    // character.
    return ReplyCode(line) && line.size() > 3 && line[3] == '-';
}

// Inside a reply opened by "220-", the lines "220-more" and "230 text" do not close it, while "220
// ready" and "220" do.
bool ClosesMultiLine(std::string_view line, int code) {
    const auto c = ReplyCode(line);
    return c && *c == code && (line.size() == 3 || line[3] == ' ');
}

std::vector<LogonStep> LogonRow(int logonType) {
    // The targets count single numbers, three to a step, so 3 is the second step and 6 the third.
    // In row 0, USER answered by class 3 goes to 3, which is PASS; another class 3 goes to 6,
    // which is ACCT; a class 3 there is -1, refused. A class 2 at any of them is -2, logged on.
    // When adding a step, the targets that point behind it must move by 3.
    static const std::vector<LogonStep> rows[kLogonTypes] = {
        {{0, -2, 3}, {1, -2, 6}, {2, -2, -1}},
        {{3, 6, 3}, {4, 6, -1}, {5, -1, 9}, {0, -2, 12}, {1, -2, 15}, {2, -2, -1}},
        {{3, 6, 3}, {4, 6, -1}, {6, -2, 9}, {1, -2, 12}, {2, -2, -1}},
        {{7, 3, 3}, {0, -2, 6}, {1, -2, 9}, {2, -2, -1}},
        {{3, 6, 3}, {4, 6, -1}, {0, -2, 9}, {1, -2, 12}, {2, -2, -1}},
        {{6, -2, 3}, {1, -2, 6}, {2, -2, -1}},
        {{8, 6, 3}, {4, 6, -1}, {0, -2, 9}, {1, -2, 12}, {2, -2, -1}},
        {{9, -1, 3}, {1, -2, 6}, {2, -2, -1}},
        {{10, -2, 3}, {11, -2, 6}, {2, -2, -1}},
    };
    // Guards the array index; callers see an unknown type as an empty row.
    if (logonType < 0 || logonType >= kLogonTypes)
        return {};
    return rows[logonType];
}

// The codes are the first numbers of the steps in LogonRow, so the two must be changed together.
// Codes 6, 8, 9 and 10 carry the target host inside the USER argument, while 11 joins both
// passwords with "@". An unknown code gives an empty line.
std::string LogonCommandLine(int commandCode, const LogonArgs& a) {
    switch (commandCode) {
        case 0:
            return "USER " + a.user;
        case 1:
            return "PASS " + a.password;
        case 2:
            return "ACCT " + a.account;
        case 3:
            return "USER " + a.firewallUser;
        case 4:
            return "PASS " + a.firewallPassword;
        case 5:
            return "SITE " + a.hostText;
        case 6:
            return "USER " + a.user + "@" + a.hostText;
        case 7:
            return "OPEN " + a.hostText;
        case 8:
            return "USER " + a.firewallUser + "@" + a.hostText;
        case 9:
            return "USER " + a.user + "@" + a.hostText + " " + a.firewallUser;
        case 10:
            return "USER " + a.user + "@" + a.firewallUser + "@" + a.hostText;
        case 11:
            return "PASS " + a.password + "@" + a.firewallPassword;
        default:
            return {};
    }
}

std::string LogonHostText(const std::string& host, int port) {
    // With port 8021, host "gauge" becomes "gauge:8021"; with port 21 it stays "gauge".
    return port == 21 ? host : host + ":" + std::to_string(port);
}

std::string MaskedCommandLine(const std::string& line) {
    // Matches the upper-case form that LogonCommandLine builds. The fixed run of stars also hides
    // the password's length.
    if (line.size() >= 5 && (line.compare(0, 5, "PASS ") == 0))
        return "PASS ********";
    return line;
}

std::optional<PasvAddress> ParsePasv(std::string_view reply, PasvError* error) {
    auto fail = [&](PasvError e) -> std::optional<PasvAddress> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    const size_t open = reply.find('(');
    const size_t close = reply.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos)
        return fail(PasvError::NoParentheses);
    // The first ")" may stand before the first "("; without this test the length below would wrap
    // around.
    if (close < open)
        return fail(PasvError::Malformed);
    std::string_view inner = reply.substr(open + 1, close - open - 1);
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        inner = TrimLeft(inner);
        if (inner.empty() || !IsDigit(inner.front()))
            return fail(PasvError::Malformed);
        int v = 0;
        while (!inner.empty() && IsDigit(inner.front())) {
            v = v * 10 + (inner.front() - '0');
            // Tested after each digit, so v never grows past 2559 and a long run of digits cannot
            // overflow.
            if (v > 255)
                return fail(PasvError::Malformed);
            inner.remove_prefix(1);
        }
        numbers[i] = v;
        inner = TrimLeft(inner);
        // A comma is required after the first five numbers only; blanks around the numbers are
        // accepted.
        if (i < 5 && !ScanLiteral(inner, ','))
            return fail(PasvError::Malformed);
    }
    // Rejects a seventh number or other text before the closing parenthesis.
    if (!inner.empty())
        return fail(PasvError::Malformed);
    PasvAddress a;
    for (int i = 0; i < 4; ++i)
        a.host[i] = numbers[i];
    // The port arrives as high and low byte: 31 and 85 give 31 * 256 + 85 = 8021.
    a.port = numbers[4] * 256 + numbers[5];
    if (a.port == 0)
        return fail(PasvError::Malformed);
    if (error)
        *error = PasvError::None;
    return a;
}

// Because 0 stands for failure, years before 1970 are refused too. Callers cannot tell the first
// second of 1970 UTC from an error.
int64_t LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

std::optional<FtpListEntry> ParseListLine(std::string_view line) {
    // The date part is 17 characters plus a blank. Cutting it off first keeps the number scans
    // from running into the size or name.
    const std::string_view date = line.substr(0, 18);
    std::string_view s = date;
    int month, day, year, hour, minute;
    if (!ScanInt(s, month) || !ScanLiteral(s, '-') || !ScanInt(s, day) || !ScanLiteral(s, '-') ||
        !ScanInt(s, year) || !ScanInt(s, hour) || !ScanLiteral(s, ':') || !ScanInt(s, minute))
        return std::nullopt;
    // Two-digit years split at 60: 23 becomes 2023 and 99 becomes 1999. Years 61 to 69 become 1961
    // to 1969, which LocalTimeOf turns into time 0.
    year += year <= 60 ? 2000 : 1900;
    // The half-day marker follows the minutes, directly ("10:30AM", the gauge's layout) or after
    // one blank. 12:xxAM is the first hour of the day, 12:xxPM noon.
    std::string_view marker = s.substr(0, 1) == " " ? s.substr(1, 2) : s.substr(0, 2);
    // 02:15PM becomes hour 14. Without a marker the hour is taken as it stands, so 24-hour times
    // work too.
    if (marker == "PM" && hour < 12)
        hour += 12;
    else if (marker == "AM" && hour == 12)
        hour = 0;

    FtpListEntry e;
    // A line whose numbers do not form a time still names a file: it is kept with time 0.
    e.time = LocalTimeOf(year, month, day, hour, minute, 0);

    // substr throws when its start lies beyond the end, so a line shorter than the date part is
    // replaced by an empty rest.
    std::string_view rest = TrimLeft(line.size() > 18 ? line.substr(18) : std::string_view{});
    if (rest.substr(0, 5) == "<DIR>") {
        std::string name(rest);
        // Removes the marker wherever it occurs, even within the name; each pass shortens the text
        // by five, so the loop ends.
        for (size_t p; (p = name.find("<DIR>")) != std::string::npos;)
            name.erase(p, 5);
        e.type = FtpListEntry::Directory;
        e.size = 0;
        e.name = std::string(TrimLeft(name));
        return e;
    }
    if (rest.empty() || !IsDigit(rest.front()))
        return std::nullopt;
    int64_t size = 0;
    size_t digits = 0;
    while (digits < rest.size() && IsDigit(rest[digits])) {
        // Tested before the multiplication: up to this limit, size * 10 + 9 still fits. A larger
        // number rejects the whole line.
        if (size > (INT64_MAX - 9) / 10)
            return std::nullopt;
        size = size * 10 + (rest[digits] - '0');
        ++digits;
    }
    e.type = FtpListEntry::File;
    e.size = size;
    // Only leading blanks go, so a name with blanks inside stays whole.
    e.name = std::string(TrimLeft(rest.substr(digits)));
    return e;
}

void FtpLineCutter::Append(std::string_view piece) {
    // Going over the limit drops the pending text and the new piece together; exactly kMaxPending
    // bytes are still kept.
    if (m_pending.size() + piece.size() > kMaxPending) {
        m_pending.clear();
        return;
    }
    m_pending.append(piece);
}

std::string_view FirstField(std::string_view line) {
    return line.substr(0, line.find(' '));
}

// Digits are read up to the first other character, and an overflowing number gives 0. A result of
// 0 therefore means either an empty file or no usable size.
int64_t ParseSizeReply(std::string_view reply) {
    if (FirstField(reply) != "213")
        return 0;
    const std::string_view field = SecondField(reply);
    int64_t v = 0;
    for (char c : field) {
        if (!IsDigit(c))
            break;
        if (v > (INT64_MAX - 9) / 10)
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

int64_t ParseMdtmReply(std::string_view reply) {
    if (FirstField(reply) != "213")
        return 0;
    std::string_view s = SecondField(reply);
    int y, mo, d, h, mi, se;
    // Characters after the 14 digits, such as a fraction of a second, are ignored.
    if (!ScanFixed(s, 4, y) || !ScanFixed(s, 2, mo) || !ScanFixed(s, 2, d) || !ScanFixed(s, 2, h) ||
        !ScanFixed(s, 2, mi) || !ScanFixed(s, 2, se))
        return 0;
    return LocalTimeOf(y, mo, d, h, mi, se);
}

std::string FormatMdtmStamp(int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    char buf[32];
    if (tm.tm_year + 1900 < 0 || tm.tm_year + 1900 > 9999)
        return {};
    const size_t n = std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    // A year printed with fewer than four digits would shorten the stamp; such a result is given
    // up rather than sent.
    return n == 14 ? std::string(buf, n) : std::string();
}

bool IsCommandSafe(std::string_view text) {
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace nsFtpClient
