#pragma once
// The Windows-1252 codec of the core for Qt text: what windows show of record, layer, job and
// file texts, and what they take back.
#include <QString>
#include <string>

#include "core/Cp1252.h"

inline QString FromCp1252(const std::string& bytes) {
    const std::u16string text = cp1252::Decode(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// report, when given, says which characters the code page could not hold ('?' stands for them).
inline std::string ToCp1252(const QString& text, cp1252::EncodeReport* report = nullptr) {
    return cp1252::Encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<size_t>(text.size())),
                          report);
}

// True when the code page holds every character of text. Otherwise says so (message 9650,
// naming the first character it cannot hold) and returns false, so that a dialog taking a
// record or job text can keep it for correction instead of storing '?'.
bool CheckCp1252(const QString& text);
