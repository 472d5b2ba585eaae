/*
 * Converts in both directions through one table: from the system's language to a locale number,
 * and from a locale number back to a language whose decimal point Qt supplies. The list separator
 * is derived from the decimal one, so the two never coincide.
 */
#include "platform/SystemLocaleId.h"

#include <QLocale>

namespace {

struct LanguageId {
    QLocale::Language language;
    int32_t primary;
};

constexpr int32_t kSubLanguageDefault = 1;
constexpr int32_t kEnglish = 0x09;

// Each number must fit in one byte, because PrimaryLanguageOf keeps no more when
// LocaleDecimalSeparator looks a language up again.
constexpr LanguageId kLanguageIds[] = {
    {QLocale::Arabic, 0x01},          {QLocale::Bulgarian, 0x02},  {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},         {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
    {QLocale::German, 0x07},          {QLocale::Greek, 0x08},      {QLocale::English, 0x09},
    {QLocale::Spanish, 0x0a},         {QLocale::Finnish, 0x0b},    {QLocale::French, 0x0c},
    {QLocale::Hebrew, 0x0d},          {QLocale::Hungarian, 0x0e},  {QLocale::Italian, 0x10},
    {QLocale::Japanese, 0x11},        {QLocale::Korean, 0x12},     {QLocale::Dutch, 0x13},
    {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
    {QLocale::Romanian, 0x18},        {QLocale::Russian, 0x19},    {QLocale::Croatian, 0x1a},
    {QLocale::Slovak, 0x1b},          {QLocale::Swedish, 0x1d},    {QLocale::Thai, 0x1e},
    {QLocale::Turkish, 0x1f},         {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
    {QLocale::Slovenian, 0x24},       {QLocale::Vietnamese, 0x2a},
};

}  // namespace

int32_t SystemLocaleId() {
    const QLocale::Language language = QLocale::system().language();
    int32_t primary = kEnglish;
    for (const LanguageId& entry : kLanguageIds) {
        if (entry.language == language) {
            primary = entry.primary;
            break;
        }
    }
    // The shift makes 0x400 of the sub-language, so French, 0x0c, becomes 0x40c.
    return (kSubLanguageDefault << 10) | primary;
}

std::string LocaleDecimalSeparator(int32_t localeId) {
    // The sub-language is dropped here: 0x407 and 0x807 both reduce to 0x07 and give the same
    // separator.
    const int32_t primary = PrimaryLanguageOf(localeId);
    for (const LanguageId& entry : kLanguageIds) {
        if (entry.primary == primary)
            return QLocale(entry.language).decimalPoint().left(4).toStdString();
    }
    return ".";
}

std::string LocaleListSeparator(int32_t localeId) {
    return LocaleDecimalSeparator(localeId) == "," ? ";" : ",";
}
