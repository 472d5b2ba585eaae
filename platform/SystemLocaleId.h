#pragma once
// The user's locale as a Windows-style locale number (primary language in the low 10 bits, the
// sub-language above them), which the INI files of the program use to name their "Locale_%02x"
// sections: English gives 0x409, German 0x407, French 0x40c. Taken from the process's
// LC_MESSAGES/LANG settings through QLocale; a locale this table does not know counts as English.

#include <cstdint>
#include <string>

int32_t SystemLocaleId();

// The primary language of a locale number (its low byte), as the language sections use it.
inline int32_t PrimaryLanguageOf(int32_t localeId) {
    return localeId & 0xFF;
}

// The decimal separator of a locale number's language ("," for German, "." for English and for
// languages this table does not know), at most 4 characters.
std::string LocaleDecimalSeparator(int32_t localeId);
// The list separator: ";" where the decimal separator is a comma, else ",".
std::string LocaleListSeparator(int32_t localeId);
