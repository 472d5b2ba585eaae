/*
 * Holds the conversions between dialog text, job data and the rows of film measurements, without
 * touching a database or a window itself. Ids and time stamps are parsed from text and refused as
 * a whole when out of range; film rows are planned from the job's records and layers; list items
 * are built in a form that ParseIPQCId and the search helpers can read back.
 */
#include "jobs/IPQCPlan.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Reads one to `maxDigits` digits; nullopt when there is none or something else follows where a
// digit or the separator is expected.
std::optional<int> ReadNumber(std::string_view& text, size_t maxDigits) {
    size_t digits = 0;
    int value = 0;
    // Reading stops at maxDigits and leaves the rest in the text, so "123" with a limit of 2
    // yields 12 and the remaining "3" makes the caller's separator or end check fail.
    while (digits < text.size() && digits < maxDigits && text[digits] >= '0' &&
           text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

// Consumes the character only when it matches; otherwise the text is unchanged.
bool Expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Three numbers joined by `separator`, the whole text: one or two digits each, the last up to
// lastDigits.
std::optional<std::array<int, 3>> ReadFields(std::string_view text, char separator,
                                             size_t lastDigits) {
    std::array<int, 3> fields{};
    for (size_t i = 0; i < 3; ++i) {
        // For "12/31/2024" the fields become 12, 31 and 2024. A separator is required after the
        // first two only, and anything left after the third refuses the text.
        const auto value = ReadNumber(text, i == 2 ? lastDigits : 2);
        if (!value || (i < 2 && !Expect(text, separator)))
            return std::nullopt;
        fields[i] = *value;
    }
    if (!text.empty())
        return std::nullopt;
    return fields;
}

bool IsLeapYear(int year) {
    // So 2000 is a leap year and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table directly.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

IPQCId ParseIPQCId(std::string_view text, int64_t minimum, int64_t maximum) {
    // Reads back the form IPQCIdNameItem writes: "07 (Blue)" gives 7. Only the part before the
    // first parenthesis counts.
    const size_t open = text.find('(');
    if (open == std::string_view::npos)
        return {IPQCId::kNoParenthesis, 0};
    std::string_view number = text.substr(0, open);
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
        number.remove_prefix(1);
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    // Saturates far outside any column's range, so an overlong number is refused, not wrapped.
    int64_t value = 0;
    for (char c : number) {
        // The first other character ends the number, which is how the blank before the parenthesis
        // is passed over. Without any digit the value stays 0 and is refused below, so 0 can't be
        // used as an id.
        if (c < '0' || c > '9')
            break;
        // The cap applies at each digit, so the multiplication stays far below the 64-bit limit
        // however long the text is.
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(1) << 40);
    }
    if (negative)
        value = -value;
    // The limits must lie within 32 bits, because the accepted value is narrowed to int32_t.
    if (value == 0 || value < minimum || value > maximum)
        return {IPQCId::kInvalid, 0};
    return {IPQCId::kOk, static_cast<int32_t>(value)};
}

int32_t IPQCFilmType(int32_t layer, const IPQCDialogValues& values) {
    // The order decides when one layer is named for several roles: base wins over clear, and clear
    // over prime. Other layers get their number less one, so layer 3 gives 2.
    if (layer == values.baseLayer)
        return kBaseCoat;
    if (layer == values.clearLayer)
        return kClearCoat;
    if (layer == values.primeLayer)
        return kPrime;
    return layer - 1;
}

std::optional<OdbcTimestamp> ParseIPQCTimeStamp(std::string_view date, std::string_view time) {
    const auto dateFields = ReadFields(date, '/', 4);
    const auto timeFields = ReadFields(time, ':', 2);
    if (!dateFields || !timeFields)
        return std::nullopt;
    const auto [month, day, year] = *dateFields;
    const auto [hour, minute, second] = *timeFields;
    // The month is checked before DaysInMonth is called, which relies on it. "02/29/2023" is
    // refused and "02/29/2024" passes.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return OdbcTimestamp{year, month, day, hour, minute, second};
}

std::vector<int32_t> IPQCPointsWithFilms(const IPQCJobSource& job) {
    std::vector<int32_t> points;
    for (int record = 0; record < job.GetRecordCount(); ++record)
        if (job.GetLayerCount(record) >= 3)
            points.push_back(record + 1);
    return points;
}

std::vector<IPQCFilmRow> PlanIPQCFilmRows(const IPQCJobSource& job, const IPQCDialogValues& values,
                                          const std::vector<int32_t>& sensorLocationIds) {
    std::vector<IPQCFilmRow> rows;
    for (int record = 0; record < job.GetRecordCount(); ++record) {
        const int32_t point = record + 1;
        const int layers = job.GetLayerCount(record);
        // The first and last layers get no row: five layers give rows for layers 1, 2 and 3, and
        // two layers give none.
        for (int layer = 1; layer <= layers - 2; ++layer) {
            IPQCFilmRow row;
            row.point = point;
            // A record beyond the end of the id list gets -1 as its location instead of reading
            // past the list.
            row.sensorLocationId = static_cast<size_t>(record) < sensorLocationIds.size()
                                       ? sensorLocationIds[record]
                                       : -1;
            row.type = IPQCFilmType(layer, values);
            row.thickness = static_cast<double>(job.GetLayerThickness(record, layer));
            rows.push_back(row);
        }
    }
    return rows;
}

std::string IPQCIdNameItem(int32_t id, std::string_view name) {
    // The longest 32-bit number takes 11 characters, so with the blank, the parenthesis and the
    // terminator 14 bytes are used.
    char number[16];
    std::snprintf(number, sizeof(number), "%02d (", static_cast<int>(id));
    return std::string(number) + std::string(name) + ")";
}

std::string IPQCColorItem(int32_t id, std::string_view plantColorCode, std::string_view name) {
    // Id 7, code "12" and name "Blue" give "07 (12 - Blue)".
    return IPQCIdNameItem(id, std::string(plantColorCode) + " - " + std::string(name));
}

std::string IPQCBaseColorSearch(std::string_view layerCode) {
    // The parenthesis ties the code to the place right after the id: "(12" finds "03 (12 - Red)"
    // but not "12 (45 - Red)".
    return "(" + std::string(layerCode);
}

std::optional<std::string> IPQCClearColorSearch(std::string_view name) {
    // A blank that is not found counts as position 0, and so does one at the very start.
    size_t first = name.find(' ');
    if (first == std::string_view::npos)
        first = 0;
    // For "Gloss Clear Coat" the blanks are at 5 and 11, so the words tested are "Gloss" and
    // "Clear" and the result is "Clear". Later words are not looked at.
    size_t second = first == 0 ? std::string_view::npos : name.find(' ', first + 1);
    if (second == std::string_view::npos)
        second = 0;
    const std::string_view firstWord = first == 0 ? name : name.substr(0, first);
    std::string_view secondWord;
    if (first != 0)
        secondWord =
            second == 0 ? name.substr(first + 1) : name.substr(first + 1, second - first - 1);
    // The match is case-sensitive and returns the whole word, so "ClearCoat 2" gives "ClearCoat".
    // With no blank after the start, the entire name is the first word.
    if (firstWord.find("Clear") != std::string_view::npos)
        return std::string(firstWord);
    if (secondWord.find("Clear") != std::string_view::npos)
        return std::string(secondWord);
    return std::nullopt;
}

int IPQCFindItemContaining(const std::vector<std::string>& items, std::string_view search) {
    // The first match wins, so list order matters when several items contain the text. An empty
    // search matches the first item.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].find(search) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}
