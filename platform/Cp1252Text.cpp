/*
 * Tries a text against the code page and tells the user which character does not fit.
 */
#include "platform/Cp1252Text.h"

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {
constexpr uint32_t kMsgUnstorableCharacter = 9650;
}

bool CheckCp1252(const QString& text) {
    cp1252::EncodeReport report;
    // The encoded bytes are dropped; only the report matters.
    ToCp1252(text, &report);
    if (report.ok())
        return true;
    // A whole code point, so a character outside the basic plane is shown complete.
    const char32_t bad = report.firstUnmappable;
    const std::string character = QString::fromUcs4(&bad, 1).toStdString();
    ShowMessageBox(VekFormatString(kMsgUnstorableCharacter, text.toStdString(), character), kMbOk);
    return false;
}
