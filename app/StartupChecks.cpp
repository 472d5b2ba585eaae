/*
 * Works out what a start needs and returns it as message text, an enum value or pairs of
 * variables; acting on the result is left to the caller. The environment is read only through the
 * lookup passed in, so the same code answers for any set of values. The functions share no state,
 * and none relies on another having run.
 */
#include "app/StartupChecks.h"

#include "core/VekStringTable.h"

namespace startupchecks {
namespace {

// A variable set to empty text counts as not set, so DISPLAY="" is the same as no DISPLAY.
bool IsSet(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    return value && *value;
}

}  // namespace

std::string MissingStringTableMessage(const programfiles::ProgramPlaces& places,
                                      const VekStringTable& table) {
    if (!table.IsEmpty())
        return {};
    std::string text = "TROV Manager cannot start: its texts (the string table) were not found.\n";
    const auto folders = programfiles::StringTableFolders(places);
    if (folders.empty()) {
        text += "No folder was looked in: the program's folder " + places.programFolder.string() +
                " is neither that of an installed program (a folder named " +
                programfiles::InstalledProgramFolder() +
                ") nor that of a build tree (which holds " + programfiles::kBuildTreeMarker + ").";
        return text;
    }
    text += "Looked in (" + programfiles::LayoutName(places) + "):";
    for (const auto& folder : folders)
        text += "\n  " + (folder / std::string(VekStringTable::kBaseLanguage)).string();
    return text;
}

DisplayChoice ChooseDisplay(bool needsWindow, const EnvironmentLookup& environment) {
    // Tested first, so a platform named by the user wins even for a run without a window.
    if (IsSet(environment, "QT_QPA_PLATFORM"))
        return DisplayChoice::kAsConfigured;
    // A crontab's DISPLAY=:0 or an ssh session's forwarded display that is long gone must not
    // keep a run that shows no window from running.
    if (!needsWindow)
        return DisplayChoice::kOffscreen;
    if (IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY"))
        return DisplayChoice::kAsConfigured;
    return DisplayChoice::kNone;
}

std::string NoDisplayLine() {
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and TROV Manager needs one "
           "to show its window (batch mode, -regfiletypes and -unregfiletypes need none)";
}

std::vector<std::pair<std::string, std::string>> Utf8LocaleVariables(
    const EnvironmentLookup& environment) {
    // The character set comes from the first of these that is set, as setlocale finds it.
    std::string ctype = "C";
    // An empty variable is passed over: LC_ALL="" with LANG=de_DE.UTF-8 gives de_DE.UTF-8, and
    // nothing needs setting. With none set, ctype stays "C".
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (IsSet(environment, name)) {
            ctype = environment(name);
            break;
        }
    }
    if (ctype != "C" && ctype != "POSIX")
        return {};
    std::vector<std::pair<std::string, std::string>> variables = {{"LC_CTYPE", "C.UTF-8"}};
    // A set LC_ALL ended the loop above, so here it can only be C or POSIX.
    if (IsSet(environment, "LC_ALL"))
        variables.emplace_back("LC_ALL", "C.UTF-8");
    return variables;
}

}  // namespace startupchecks
