#pragma once
// Numbers in files, INI values and engine parameters always use "." whatever the user's locale.
// These helpers run the C library's formatting and parsing under the "C" locale for the calling
// thread only, so nothing depends on the process locale that a toolkit may have set.

#include <locale.h>

#include <cstdarg>
#include <string>

locale_t VekCLocale();

// Switches the calling thread to the "C" locale for its lifetime.
class VekCLocaleScope {
public:
    VekCLocaleScope() : m_old(uselocale(VekCLocale())) {}
    ~VekCLocaleScope() { uselocale(m_old); }
    VekCLocaleScope(const VekCLocaleScope&) = delete;
    VekCLocaleScope& operator=(const VekCLocaleScope&) = delete;

private:
    locale_t m_old;
};

// printf into a std::string under the "C" locale.
std::string VekFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VekFormatV(const char* format, va_list args);

// strtod/strtol under the "C" locale.
double VekStrToD(const char* text, char** end);
long VekStrToL(const char* text, char** end, int base);
