/*
 * Formats, trims and parses the short texts of calibration fields; the helpers share no state and
 * return new values.
 */
#include "calibration/CaxText.h"

#include <cctype>

#include "core/VekCLocale.h"

namespace caxtext {

std::string FormatFixed(double value, int precision) {
    return VekFormat("% *.*f", 5, precision, value);
}

std::string TrimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string StripTrailingCrTab(std::string_view text) {
    // Order matters: "5\t\r" becomes "5", but "5\r\t" loses only its tab.
    while (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    while (!text.empty() && text.back() == '\t')
        text.remove_suffix(1);
    return std::string(text);
}

double ReadNumber(std::string_view text) {
    // The copy supplies the terminating null that a string view need not have.
    const std::string copy(text);
    return VekStrToD(copy.c_str(), nullptr);
}

}  // namespace caxtext
