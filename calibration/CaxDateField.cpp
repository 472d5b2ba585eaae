#include "calibration/CaxDateField.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace caxdate {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;

// Reads the text the way the date fields have always been scanned: fixed-width fields
// separated by '-', then '+', a count and a unit letter. Each step stops the scan when its
// input does not fit.
struct Scanner {
    std::string_view in;
    size_t pos = 0;
    int stored = 0;
    bool stopped = false;

    bool AtEnd() const { return pos >= in.size(); }
    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(in[pos])))
            ++pos;
    }
    void Text(size_t width, std::string& out) {
        if (stopped)
            return;
        SkipSpace();
        if (AtEnd()) {
            stopped = true;
            return;
        }
        const size_t start = pos;
        while (!AtEnd() && pos - start < width &&
               !std::isspace(static_cast<unsigned char>(in[pos])))
            ++pos;
        out.assign(in.substr(start, pos - start));
        ++stored;
    }
    void Literal(char c) {
        if (stopped)
            return;
        if (AtEnd() || in[pos] != c) {
            stopped = true;
            return;
        }
        ++pos;
    }
    void Number(int& out) {
        if (stopped)
            return;
        SkipSpace();
        size_t p = pos;
        bool negative = false;
        if (p < in.size() && (in[p] == '+' || in[p] == '-'))
            negative = in[p++] == '-';
        if (p >= in.size() || !std::isdigit(static_cast<unsigned char>(in[p]))) {
            stopped = true;
            return;
        }
        int64_t value = 0;
        while (p < in.size() && std::isdigit(static_cast<unsigned char>(in[p]))) {
            if (value <= INT_MAX)
                value = value * 10 + (in[p] - '0');
            ++p;
        }
        if (value > INT_MAX)
            value = INT_MAX;
        out = static_cast<int>(negative ? -value : value);
        pos = p;
        ++stored;
    }
    void Char(char& out) {
        if (stopped)
            return;
        if (AtEnd()) {
            stopped = true;
            return;
        }
        out = in[pos++];
        ++stored;
    }
};

int LeadingNumber(const std::string& field) {
    size_t p = 0;
    bool negative = false;
    if (p < field.size() && (field[p] == '+' || field[p] == '-'))
        negative = field[p++] == '-';
    int value = 0;
    while (p < field.size() && std::isdigit(static_cast<unsigned char>(field[p])))
        value = value * 10 + (field[p++] - '0');
    return negative ? -value : value;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<Date> MakeDate(int64_t y, int m, int d) {
    if (y < kFirstYear || y > kLastYear || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const Date date{year{static_cast<int>(y)}, month{static_cast<unsigned>(m)},
                    day{static_cast<unsigned>(d)}};
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::optional<Date> ParseAs(std::string_view text, bool yearFirst) {
    int y = 0, m = 0, d = 0, count = 0;
    char unit = 0;
    Scanner s{text};
    if (yearFirst) {
        std::string ys, ms, ds;
        s.Text(4, ys);
        s.Literal('-');
        s.Text(2, ms);
        s.Literal('-');
        s.Text(2, ds);
        s.Literal('+');
        s.Number(count);
        s.Char(unit);
        if (s.stored < 3)
            return std::nullopt;
        y = LeadingNumber(ys);
        m = LeadingNumber(ms);
        d = LeadingNumber(ds);
    } else {
        std::string ds, ms, ys;
        s.Text(2, ds);
        s.Literal('-');
        s.Text(3, ms);
        s.Literal('-');
        s.Text(4, ys);
        s.Literal('+');
        s.Number(count);
        s.Char(unit);
        if (s.stored < 3)
            return std::nullopt;
        for (size_t i = 0; i < kMonths.size(); ++i)
            if (EqualsNoCase(kMonths[i], ms))
                m = static_cast<int>(i) + 1;
        d = LeadingNumber(ds);
        y = LeadingNumber(ys);
    }
    if (y >= 0 && y < 100)
        y += y < 72 ? 2000 : 1900;
    std::optional<Date> date = MakeDate(y, m, d);
    if (!date || count <= 0)
        return date;

    switch (std::toupper(static_cast<unsigned char>(unit))) {
        case 'D':
        case 'W': {
            const int64_t days = static_cast<int64_t>(count) * (unit == 'D' || unit == 'd' ? 1 : 7);
            if (days > 9000LL * 366)
                return std::nullopt;
            const Date moved{sys_days{*date} + std::chrono::days{days}};
            return MakeDate(static_cast<int>(moved.year()),
                            static_cast<int>(unsigned(moved.month())),
                            static_cast<int>(unsigned(moved.day())));
        }
        case 'Y': {
            const int64_t newYear = static_cast<int64_t>(y) + count;
            if (newYear > kLastYear)
                return std::nullopt;
            // 29 February of a year that has none becomes the 28th.
            const bool leap = year{static_cast<int>(newYear)}.is_leap();
            return MakeDate(newYear, m, m == 2 && d == 29 && !leap ? 28 : d);
        }
        default:
            return date;
    }
}

}  // namespace

std::optional<Date> Parse(std::string_view text) {
    Scanner first{text};
    std::string field;
    first.Text(4, field);
    first.Literal('-');
    const bool yearFirst = first.stored >= 1 && LeadingNumber(field) > 100;
    return ParseAs(text, yearFirst);
}

std::optional<Date> ParseStored(std::string_view text) {
    return ParseAs(text, true);
}

std::string FormatStored(Date date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  unsigned(date.month()), unsigned(date.day()));
    return buf;
}

std::string FormatShown(Date date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u-%s-%04d", unsigned(date.day()),
                  kMonths[unsigned(date.month()) - 1], static_cast<int>(date.year()));
    return buf;
}

std::string ShownFromStored(std::string_view stored) {
    if (stored.empty())
        return {};
    const std::optional<Date> date = ParseStored(stored);
    return date ? FormatShown(*date) : std::string();
}

ChangeResult OnChange(std::string_view text, std::string_view saved, Date today) {
    ChangeResult r;
    r.saved = std::string(saved);
    if (EqualsNoCase(text, "T")) {
        r.replace = true;
        r.text = FormatShown(today);
        r.selStart = r.selEnd = static_cast<int>(r.text.size());
        return r;
    }
    if (text.find('+') == std::string_view::npos) {
        std::string_view trimmed = text;
        while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
            trimmed.remove_suffix(1);
        if (trimmed.size() != text.size()) {
            r.replace = true;
            r.text = std::string(trimmed);
            r.selStart = r.selEnd = static_cast<int>(r.text.size());
        }
        return r;
    }
    // A count is still being typed.
    const char last = text.back();
    if (last == '+' || std::isdigit(static_cast<unsigned char>(last)))
        return r;
    std::string full(text);
    if (full.front() == '+')
        full = FormatShown(today) + full;
    r.replace = true;
    if (const std::optional<Date> date = Parse(full)) {
        r.saved = FormatShown(*date);
        r.text = r.saved;
        r.selEnd = static_cast<int>(r.text.size());
        r.selStart = std::min(12, r.selEnd);
    } else {
        r.text = r.saved;
        r.selStart = r.selEnd = static_cast<int>(r.text.size());
    }
    return r;
}

LeaveResult OnLeave(std::string_view text, std::string_view saved, std::string_view stored,
                    Date today) {
    LeaveResult r;
    if (text.empty()) {
        r.store = !stored.empty();
        return r;
    }
    std::string full(text);
    if (full.front() == '+')
        full = FormatShown(today) + full;
    const std::optional<Date> date = Parse(full);
    r.replace = true;
    if (!date) {
        r.text = std::string(saved);
        r.keepFocus = true;
        return r;
    }
    r.text = FormatShown(*date);
    r.storeText = FormatStored(*date);
    r.store = r.storeText != stored;
    return r;
}

Date Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return Date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                day{static_cast<unsigned>(tm.tm_mday)}};
}

}  // namespace caxdate
