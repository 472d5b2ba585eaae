#pragma once
// What the program checks before it starts anything else: that its texts are where its layout
// keeps them, that a run which shows a window has a display to show it on, and that Qt finds the
// UTF-8 character set it needs. The first two are told in words of their own, built into the
// program, since without the string table there are no others.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ProgramFiles.h"

class VekStringTable;

namespace startupchecks {

// Empty when the table holds the program's texts; otherwise the message that says they are
// missing and names each folder they were looked for in (or why none was looked in).
std::string MissingStringTableMessage(const programfiles::ProgramPlaces& places,
                                      const VekStringTable& table);

enum class DisplayChoice {
    kAsConfigured,  // a platform the user chose, or a display variable for a run with a window:
                    // Qt's own choice stands
    kOffscreen,     // the run shows no window: Qt's offscreen platform, whatever the display
                    // variables say
    kNone,          // no display for a run that shows a window
};

// The environment, by variable name; null or empty when a variable is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// needsWindow: the run shows a window to a person (not batch mode, not the registration).
DisplayChoice ChooseDisplay(bool needsWindow, const EnvironmentLookup& environment);

// The one line a run that needs a window prints when there is no display.
std::string NoDisplayLine();

// The locale variables to set before Qt reads the locale: where the environment gives the C
// (POSIX) locale, whose character set is ASCII, LC_CTYPE becomes "C.UTF-8" (and so does LC_ALL
// where it names C or POSIX, since it wins over LC_CTYPE): Qt needs a UTF-8 locale and would
// switch to that one itself, with a notice on standard error. Every other locale is left as it
// is: empty.
std::vector<std::pair<std::string, std::string>> Utf8LocaleVariables(
    const EnvironmentLookup& environment);

}  // namespace startupchecks
