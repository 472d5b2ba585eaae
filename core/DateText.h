#pragma once
// The reader of the date texts that calibration records carry: "2009-02-28" (year first) or
// "28-Feb-09" (day first), either optionally followed by "+<count><D|W|Y>". The fields are read
// the way the C run time's formatted input reads them (fixed widths, '-' between them), so a text
// the records have always accepted reads the same everywhere. What the fields mean (which years,
// which calendar) is the caller's.

#include <array>
#include <string_view>

namespace datetext {

struct Fields {
    bool found = false;  // day, month and year were all read
    int year = 0;        // as written: two-digit years are left to the caller
    int month = 0;       // 1-12; 0 when a day-first month name is none of the names given
    int day = 0;
    int count = 0;  // "+<count><unit>"; 0 when there is none
    char unit = 0;
};

using MonthNames = std::array<std::string_view, 12>;

// True when the text starts with a year ("2009-..."), not a day ("28-...").
bool StartsWithYear(std::string_view text);

// Reads the text in the order given; day-first month names are matched without regard to case.
Fields Scan(std::string_view text, bool yearFirst, const MonthNames& monthNames);

// The decimal number at the start of a field, as atoi reads it; the fields are short.
int LeadingNumber(std::string_view field);

bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace datetext
