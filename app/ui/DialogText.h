#pragma once
// The texts of a dialog's controls come from the string table under dialog id x 100000 + control
// id (the dialog's caption under control 0), so that they follow the language in use.

#include <QString>

#include "core/VekStringTable.h"

namespace dialogtext {

inline QString Text(int dialogId, int controlId) {
    return QString::fromStdString(VekLoadString(static_cast<uint32_t>(dialogId) * 100000u +
                                                static_cast<uint32_t>(controlId)));
}

}  // namespace dialogtext
