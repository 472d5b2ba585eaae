/*
 * Keeps a time as seconds since 1970 UTC, with -1 for an invalid one, and converts to and from
 * local calendar dates. Parse lets datetext::Scan split the text, builds local midnight through
 * the calendar constructor, then adds the count of days, weeks or years. That constructor has
 * Ctm::IsValid check the date before mktime sees it. Format reaches the calendar fields through
 * GetLocalTm.
 */
#include "core/CVekTime.h"

#include <cctype>
#include <mutex>

#include "core/DateText.h"
#include "core/ProgramConstants.h"

namespace {

// The last year that the local-time conversion takes.
constexpr int kLastYear = 3000;

bool IsLeapYear(int64_t year) {
    // 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month0 runs from 0 to 11 and is not checked here; IsValid tests it before calling.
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

// The abbreviated month names of the C locale in force at the first day-first date.
const datetext::MonthNames& MonthNames() {
    // The views point into the strings of TrovMonthNames, so those must not change after this
    // single fill, which call_once guards between threads.
    static std::once_flag once;
    static datetext::MonthNames views;
    std::call_once(once, [] {
        auto& names = TrovMonthNames();
        for (size_t m = 0; m < names.size(); ++m) {
            std::tm tm{};
            tm.tm_year = 100;
            tm.tm_mon = static_cast<int>(m);
            tm.tm_mday = 1;
            char buf[64];
            const size_t n = std::strftime(buf, sizeof buf, "%b", &tm);
            names[m].assign(buf, n);
            views[m] = names[m];
        }
    });
    return views;
}

}  // namespace

Ctm::Ctm() : std::tm{} {}

bool Ctm::IsValid() const {
    if (tm_mon < 0 || tm_mon > 11)
        return false;
    // Widened first, so that adding 1900 cannot overflow an int.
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
    // 2009 is stored as 109, and a year given as 109 means 2009 too.
    tm.tm_year = year < 1901 ? year : year - 1900;
    // Lets mktime find out whether summer time applies on that date.
    tm.tm_isdst = -1;
    // Must precede mktime, which would turn 31 April into 1 May instead of refusing it.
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
    // A result that does not fit the buffer makes strftime return 0, which gives an empty text.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

CVekTime CVekTime::Parse(std::string_view text, int format) {
    const bool yearFirst =
        format == kAutomatic ? datetext::StartsWithYear(text) : format != kDayFirst;
    // The locale's month names are looked up only once a day-first text needs them.
    static const datetext::MonthNames kNoNames{};
    const datetext::Fields f = datetext::Scan(text, yearFirst, yearFirst ? kNoNames : MonthNames());
    int year = f.year;
    const int month = f.month, day = f.day, count = f.count;
    const char unit = f.unit;

    // 71 becomes 2071 and 72 becomes 1972. Without this step the constructor would read 9 as 1909,
    // not 2009.
    if (year < 100)
        year += year < 72 ? 2000 : 1900;

    CVekTime result(year, month, day, 0, 0, 0);
    if (!result.IsValid() || count <= 0)
        return result;

    constexpr int64_t kDay = 24 * 3600;
    switch (std::toupper(static_cast<unsigned char>(unit))) {
        case 'D': {
            // Days are a fixed 24 hours, so across a clock change the result is off local midnight
            // by the shift.
            const int64_t t = result.m_time + static_cast<int64_t>(count) * kDay;
            return ConvertsToLocalDate(t) ? CVekTime(t) : CVekTime(-1);
        }
        case 'W': {
            const int64_t t = result.m_time + static_cast<int64_t>(count) * 7 * kDay;
            return ConvertsToLocalDate(t) ? CVekTime(t) : CVekTime(-1);
        }
        case 'Y': {
            // Years move by calendar, not by seconds: 29 February 2008 plus one year gives 28
            // February 2009.
            const int64_t newYear = static_cast<int64_t>(year) + count;
            if (newYear > kLastYear)
                return CVekTime(-1);
            int newDay = day;
            if (month == 2 && day == 29 && !IsLeapYear(newYear))
                newDay = 28;
            return CVekTime(static_cast<int>(newYear), month, newDay, 0, 0, 0);
        }
        default:
            // An unknown unit leaves the date as it was, without the count.
            return result;
    }
}
