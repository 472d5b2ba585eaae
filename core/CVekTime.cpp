#include "core/CVekTime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <mutex>

#include "core/ProgramConstants.h"

namespace {

// The last year that the local-time conversion takes.
constexpr int kLastYear = 3000;

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month0, int64_t year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 == 1 && IsLeapYear(year))
        return 29;
    return kDays[month0];
}

// True when t converts to a local date no later than the last year.
bool ConvertsToLocalDate(int64_t t) {
    if (t < 0)
        return false;
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm))
        return false;
    return tm.tm_year + 1900 <= kLastYear;
}

// The scans read as the C run time's formatted input does. Each step is one directive; the
// result is the number of fields stored, or -1 when the input ended before the first one.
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
    // The result so far when the input ended: -1 before the first stored field.
    void InputFailure() {
        if (stored == 0)
            stored = -1;
        stopped = true;
    }

    // "%<width>s"
    void Text(size_t width, std::string& out) {
        if (stopped)
            return;
        SkipSpace();
        if (AtEnd())
            return InputFailure();
        const size_t start = pos;
        while (!AtEnd() && pos - start < width &&
               !std::isspace(static_cast<unsigned char>(in[pos])))
            ++pos;
        out.assign(in.substr(start, pos - start));
        ++stored;
    }
    // An ordinary character of the format.
    void Literal(char c) {
        if (stopped)
            return;
        if (AtEnd())
            return InputFailure();
        if (in[pos] != c) {
            stopped = true;
            return;
        }
        ++pos;
    }
    // "%d", saturating where the number does not fit.
    void Number(int& out) {
        if (stopped)
            return;
        SkipSpace();
        if (AtEnd())
            return InputFailure();
        size_t p = pos;
        bool negative = false;
        if (in[p] == '+' || in[p] == '-')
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
        if (negative)
            value = -value;
        out = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
        pos = p;
        ++stored;
    }
    // "%c"
    void Char(char& out) {
        if (stopped)
            return;
        if (AtEnd())
            return InputFailure();
        out = in[pos++];
        ++stored;
    }
};

// The decimal number at the start of a field, as atoi reads it (fields are at most 4 characters).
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

// The abbreviated month names of the C locale in force at the first day-first date.
const std::array<std::string, 12>& MonthNames() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& names = TrovMonthNames();
        for (int m = 0; m < 12; ++m) {
            std::tm tm{};
            tm.tm_year = 100;
            tm.tm_mon = m;
            tm.tm_mday = 1;
            char buf[64];
            const size_t n = std::strftime(buf, sizeof buf, "%b", &tm);
            names[static_cast<size_t>(m)].assign(buf, n);
        }
    });
    return TrovMonthNames();
}

}  // namespace

Ctm::Ctm() : std::tm{} {}

bool Ctm::IsValid() const {
    if (tm_mon < 0 || tm_mon > 11)
        return false;
    const int64_t year = static_cast<int64_t>(tm_year) + 1900;
    if (year > kLastYear)
        return false;
    return tm_mday >= 1 && tm_mday <= DaysInMonth(tm_mon, year);
}

CVekTime::CVekTime(int year, int month, int day, int hour, int minute, int second) {
    Ctm tm;
    tm.tm_sec = second;
    tm.tm_min = minute;
    tm.tm_hour = hour;
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year < 1901 ? year : year - 1900;
    tm.tm_isdst = -1;
    if (!tm.IsValid()) {
        m_time = -1;
        return;
    }
    const time_t t = mktime(&tm);
    // The local-time conversion takes no time before 1970 (UTC).
    m_time = t < 0 ? -1 : static_cast<int64_t>(t);
}

CVekTime CVekTime::GetCurrentTime() {
    return CVekTime(static_cast<int64_t>(std::time(nullptr)));
}

bool CVekTime::GetLocalTm(std::tm& out) const {
    if (m_time < 0)
        return false;
    const time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, &out) != nullptr;
}

std::string CVekTime::Format(const char* format) const {
    std::tm tm{};
    if (!format || !GetLocalTm(tm))
        return {};
    char buf[256];
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

CVekTime CVekTime::Parse(std::string_view text, int format) {
    bool yearFirst = format != kDayFirst;
    if (format == kAutomatic) {
        Scanner first{text};
        std::string field;
        first.Text(4, field);
        first.Literal('-');
        yearFirst = first.stored >= 1 && LeadingNumber(field) > 100;
    }

    int year = 0, month = 0, day = 0, count = 0;
    char unit = 0;
    if (yearFirst) {
        Scanner s{text};
        std::string y, m, d;
        s.Text(4, y);
        s.Literal('-');
        s.Text(2, m);
        s.Literal('-');
        s.Text(2, d);
        s.Literal('+');
        s.Number(count);
        s.Char(unit);
        if (s.stored >= 3) {
            year = LeadingNumber(y);
            month = LeadingNumber(m);
            day = LeadingNumber(d);
        }
    } else {
        const auto& names = MonthNames();
        Scanner s{text};
        std::string d, m, y;
        s.Text(2, d);
        s.Literal('-');
        s.Text(3, m);
        s.Literal('-');
        s.Text(4, y);
        s.Literal('+');
        s.Number(count);
        s.Char(unit);
        if (s.stored >= 3) {
            month = 0;
            for (size_t i = 0; i < names.size(); ++i)
                if (EqualsNoCase(names[i], m)) {
                    month = static_cast<int>(i) + 1;
                    break;
                }
            day = LeadingNumber(d);
            year = LeadingNumber(y);
        }
    }

    if (year < 100)
        year += year < 72 ? 2000 : 1900;

    CVekTime result(year, month, day, 0, 0, 0);
    if (!result.IsValid() || count <= 0)
        return result;

    constexpr int64_t kDay = 24 * 3600;
    switch (std::toupper(static_cast<unsigned char>(unit))) {
        case 'D': {
            const int64_t t = result.m_time + static_cast<int64_t>(count) * kDay;
            return ConvertsToLocalDate(t) ? CVekTime(t) : CVekTime(-1);
        }
        case 'W': {
            const int64_t t = result.m_time + static_cast<int64_t>(count) * 7 * kDay;
            return ConvertsToLocalDate(t) ? CVekTime(t) : CVekTime(-1);
        }
        case 'Y': {
            const int64_t newYear = static_cast<int64_t>(year) + count;
            if (newYear > kLastYear)
                return CVekTime(-1);
            int newDay = day;
            if (month == 2 && day == 29 && !IsLeapYear(newYear))
                newDay = 28;
            return CVekTime(static_cast<int>(newYear), month, newDay, 0, 0, 0);
        }
        default:
            return result;
    }
}
