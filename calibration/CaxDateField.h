#pragma once
// The expiration-date field of the calibration-record editor, without its window. A record
// stores the date as "2025-03-07"; the field shows it as "07-Mar-2025" (C-locale month names).
// The user may type either form, "T" for today, and a date followed by "+<count><D|W|Y>" (days,
// weeks, years; "+30d" alone counts from today). The arithmetic is on calendar dates, so it
// lands on the right day across clock changes and far past 2038.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace caxdate {

using Date = std::chrono::year_month_day;

// A text in either form with an optional "+<count><unit>"; nothing when it names no valid date
// from 1900 to 9999. Two-digit years below 72 are 20xx, the others 19xx.
std::optional<Date> Parse(std::string_view text);
// The stored form only ("2025-03-07", optionally followed by "+<count><unit>").
std::optional<Date> ParseStored(std::string_view text);

std::string FormatStored(Date date);  // "2025-03-07"
std::string FormatShown(Date date);   // "07-Mar-2025"
// What the field shows for a stored text: empty when it is empty or not a date.
std::string ShownFromStored(std::string_view stored);

// The field after a change of its text.
struct ChangeResult {
    bool replace = false;  // the field's text becomes `text`, with the selection below
    std::string text;
    int selStart = 0;
    int selEnd = 0;
    std::string saved;  // the last accepted text, to restore on a bad entry
};
ChangeResult OnChange(std::string_view text, std::string_view saved, Date today);

// The field when it loses the focus.
struct LeaveResult {
    bool replace = false;
    std::string text;
    bool keepFocus = false;  // the text was no date: restored, and the focus stays
    bool store = false;      // write storeText into the record
    std::string storeText;
};
LeaveResult OnLeave(std::string_view text, std::string_view saved, std::string_view stored,
                    Date today);

// Today's local date.
Date Today();

}  // namespace caxdate
