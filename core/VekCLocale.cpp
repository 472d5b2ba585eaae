/*
 * Gives number formatting and parsing one shared "C" locale object, made on first use and kept for
 * the life of the process.
 */
#include "core/VekCLocale.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

locale_t VekCLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::string VekFormatV(const char* format, va_list args) {
    if (!format)
        return {};
    VekCLocaleScope scope;
    va_list copy;
    // The measuring pass uses up the copy, so args is still unread for the second pass into the
    // larger buffer.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the terminating null: 255 characters still fit in small, 256 need big.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string VekFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VekFormatV(format, args);
    va_end(args);
    return s;
}

double VekStrToD(const char* text, char** end) {
    return strtod_l(text, end, VekCLocale());
}

long VekStrToL(const char* text, char** end, int base) {
    return strtol_l(text, end, base, VekCLocale());
}
