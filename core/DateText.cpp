/*
 * Reads date texts with a small scanner that mimics formatted input: Scan runs a fixed sequence of
 * steps over one Scanner, whose position and stopped flag carry from step to step. After the first
 * misfit the later steps do nothing, and the count of stored fields tells how far the text went.
 * StartsWithYear uses the same scanner to find the order of the fields, which the caller passes on
 * to Scan. The texts cut out are then turned into numbers by LeadingNumber or matched against the
 * month names.
 */
#include "core/DateText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>

namespace datetext {
namespace {

// Each step is one directive of a formatted-input format; a step whose input does not fit stops
// the scan, and the fields read before it stand.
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

    // "%<width>s"
    void Text(size_t width, std::string& out) {
        if (stopped)
            return;
        SkipSpace();
        if (AtEnd()) {
            stopped = true;
            return;
        }
        const size_t start = pos;
        // Only white space or the width ends a field, not '-', and skipped space does not count
        // towards the width.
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
        if (AtEnd() || in[pos] != c) {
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
            // Growth stops once the value passes INT_MAX, so the 64-bit product cannot overflow,
            // yet the remaining digits are still consumed and the next step starts after the
            // number.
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
        // Unlike the text and number steps this one skips no white space, so a space after the
        // count would itself be taken as the unit.
        if (AtEnd()) {
            stopped = true;
            return;
        }
        out = in[pos++];
        ++stored;
    }
};

}  // namespace

// Four characters tell the orders apart: "2009-02-28" gives 2009, while "28-Feb-09" gives "28-F",
// whose leading number is 28. Years up to 100 count as a day.
bool StartsWithYear(std::string_view text) {
    Scanner first{text};
    std::string field;
    first.Text(4, field);
    return first.stored >= 1 && LeadingNumber(field) > 100;
}

Fields Scan(std::string_view text, bool yearFirst, const MonthNames& monthNames) {
    Fields f;
    Scanner s{text};
    std::string first, second, third;
    // "2009-02-28+3W" with the year first yields "2009", "02", "28", 3 and 'W'. Month and day need
    // their leading zero there, since a field of width 2 would otherwise take in the '-' that the
    // next step expects.
    s.Text(yearFirst ? 4 : 2, first);
    s.Literal('-');
    s.Text(yearFirst ? 2 : 3, second);
    s.Literal('-');
    s.Text(yearFirst ? 2 : 4, third);
    s.Literal('+');
    s.Number(f.count);
    s.Char(f.unit);
    // The three texts are required and the suffix is optional, so a scan that stopped at '+' or
    // later still counts as found.
    if (s.stored < 3)
        return Fields{};
    f.found = true;
    if (yearFirst) {
        f.year = LeadingNumber(first);
        f.month = LeadingNumber(second);
        f.day = LeadingNumber(third);
        return f;
    }
    f.day = LeadingNumber(first);
    f.year = LeadingNumber(third);
    // Names must be in calendar order, as the index gives the month: index 1 is month 2.
    for (size_t i = 0; i < monthNames.size(); ++i)
        if (EqualsNoCase(monthNames[i], second)) {
            f.month = static_cast<int>(i) + 1;
            break;
        }
    return f;
}

// A field without leading digits gives 0. The cap at INT_MAX in each round keeps the next
// multiplication within 64 bits.
int LeadingNumber(std::string_view field) {
    size_t p = 0;
    bool negative = false;
    if (p < field.size() && (field[p] == '+' || field[p] == '-'))
        negative = field[p++] == '-';
    int64_t value = 0;
    for (; p < field.size() && std::isdigit(static_cast<unsigned char>(field[p])); ++p)
        value = std::min<int64_t>(value * 10 + (field[p] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter because tolower is undefined for negative values, which a plain char above
    // 0x7F may have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace datetext
