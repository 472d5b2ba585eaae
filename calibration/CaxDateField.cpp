/*
 * Reads typed and stored dates, including ones with an added count of days, weeks or years, and
 * decides what an edit field should do with them. Parse and ParseStored share ParseAs and differ
 * only in how they settle whether the year comes first. OnChange answers each edit and OnLeave the
 * loss of focus; both return the new text and flags instead of acting, and the caller hands the
 * saved text back in on the next call.
 */
#include "calibration/CaxDateField.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/DateText.h"

namespace caxdate {
namespace {

using namespace std::chrono;

constexpr datetext::MonthNames kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 9999;

std::optional<Date> MakeDate(int64_t y, int m, int d) {
    // The range is checked before the narrowing casts; ok() then rejects days the month lacks,
    // such as 31 April.
    if (y < kFirstYear || y > kLastYear || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const Date date{year{static_cast<int>(y)}, month{static_cast<unsigned>(m)},
                    day{static_cast<unsigned>(d)}};
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::optional<Date> ParseAs(std::string_view text, bool yearFirst) {
    const datetext::Fields f = datetext::Scan(text, yearFirst, kMonths);
    if (!f.found)
        return std::nullopt;
    int y = f.year;
    const int m = f.month, d = f.day, count = f.count;
    const char unit = f.unit;
    // Two-digit years turn at 72: 71 becomes 2071 and 72 becomes 1972.
    if (y >= 0 && y < 100)
        y += y < 72 ? 2000 : 1900;
    std::optional<Date> date = MakeDate(y, m, d);
    // The starting date must be valid by itself before a count is added.
    if (!date || count <= 0)
        return date;

    switch (std::toupper(static_cast<unsigned char>(unit))) {
        case 'D':
        case 'W': {
            const int64_t days = static_cast<int64_t>(count) * (unit == 'D' || unit == 'd' ? 1 : 7);
            // Keeps the moved date within what chrono's year can hold; MakeDate below then applies
            // the real limit of 9999.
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
            // 29 February 2024 plus one year gives 28 February 2025.
            return MakeDate(newYear, m, m == 2 && d == 29 && !leap ? 28 : d);
        }
        default:
            return date;
    }
}

}  // namespace

std::optional<Date> Parse(std::string_view text) {
    return ParseAs(text, datetext::StartsWithYear(text));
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
    // The precision stops after three letters, so the month name needs no terminator. The date
    // must be valid, because its month indexes the table.
    std::snprintf(buf, sizeof buf, "%02u-%.3s-%04d", unsigned(date.day()),
                  kMonths[unsigned(date.month()) - 1].data(), static_cast<int>(date.year()));
    return buf;
}

std::string ShownFromStored(std::string_view stored) {
    if (stored.empty())
        return {};
    const std::optional<Date> date = ParseStored(stored);
    // Stored text that does not parse is shown as empty.
    return date ? FormatShown(*date) : std::string();
}

ChangeResult OnChange(std::string_view text, std::string_view saved, Date today) {
    ChangeResult r;
    r.saved = std::string(saved);
    if (datetext::EqualsNoCase(text, "T")) {
        r.replace = true;
        r.text = FormatShown(today);
        r.selStart = r.selEnd = static_cast<int>(r.text.size());
        return r;
    }
    // Without a plus sign only trailing white space is removed; the date itself is not checked
    // until OnLeave.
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
    // A plus or digit at the end means waiting for more; any other character, such as the unit
    // letter, completes the entry.
    if (last == '+' || std::isdigit(static_cast<unsigned char>(last)))
        return r;
    std::string full(text);
    // A leading plus counts from today, so today's date is put in front before parsing.
    if (full.front() == '+')
        full = FormatShown(today) + full;
    r.replace = true;
    if (const std::optional<Date> date = Parse(full)) {
        r.saved = FormatShown(*date);
        r.text = r.saved;
        r.selEnd = static_cast<int>(r.text.size());
        // A shown date has 11 characters, so both ends become 11 and the caret stands at the end.
        r.selStart = std::min(12, r.selEnd);
    } else {
        // An entry that does not parse is replaced by the last saved text.
        r.text = r.saved;
        r.selStart = r.selEnd = static_cast<int>(r.text.size());
    }
    return r;
}

LeaveResult OnLeave(std::string_view text, std::string_view saved, std::string_view stored,
                    Date today) {
    LeaveResult r;
    if (text.empty()) {
        // Clearing the field is stored only if there was a stored date to clear.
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
        // The bad entry gives way to the saved text and the focus stays, with nothing to store.
        r.keepFocus = true;
        return r;
    }
    r.text = FormatShown(*date);
    r.storeText = FormatStored(*date);
    // Compared as text, so a date stored in another format is written again in this one.
    r.store = r.storeText != stored;
    return r;
}

Date Today() {
    const std::time_t now = std::time(nullptr);
    // Uses local time; tm counts years from 1900 and months from 0.
    std::tm tm{};
    localtime_r(&now, &tm);
    return Date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                day{static_cast<unsigned>(tm.tm_mday)}};
}

}  // namespace caxdate
