#pragma once
// What the program checks before it starts anything else: that its texts are where its layout
// keeps them, and that a run which shows a window has a display to show it on. Both are told in
// words of their own, built into the program, since without the string table there are no
// others.
#include <functional>
#include <string>

#include "core/ProgramFiles.h"

class VekStringTable;

namespace startupchecks {

// Empty when the table holds the program's texts; otherwise the message that says they are
// missing and names each folder they were looked for in (or why none was looked in).
std::string MissingStringTableMessage(const programfiles::ProgramPlaces& places,
                                      const VekStringTable& table);

enum class DisplayChoice {
    kAsConfigured,  // a display variable or a platform the user chose: Qt's own choice stands
    kOffscreen,     // no display, and the run shows no window: Qt's offscreen platform
    kNone,          // no display for a run that shows a window
};

// The environment, by variable name; null or empty when a variable is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// needsWindow: the run shows a window to a person (not batch mode, not the registration).
DisplayChoice ChooseDisplay(bool needsWindow, const EnvironmentLookup& environment);

// The one line a run that needs a window prints when there is no display.
std::string NoDisplayLine();

}  // namespace startupchecks
