#include "app/StartupChecks.h"

#include "core/VekStringTable.h"

namespace startupchecks {
namespace {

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
    if (IsSet(environment, "QT_QPA_PLATFORM") || IsSet(environment, "DISPLAY") ||
        IsSet(environment, "WAYLAND_DISPLAY"))
        return DisplayChoice::kAsConfigured;
    return needsWindow ? DisplayChoice::kNone : DisplayChoice::kOffscreen;
}

std::string NoDisplayLine() {
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set, and TROV Manager needs one "
           "to show its window (batch mode, -regfiletypes and -unregfiletypes need none)";
}

}  // namespace startupchecks
