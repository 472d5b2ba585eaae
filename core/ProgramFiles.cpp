#include "core/ProgramFiles.h"

#include "InstallLayout.h"

namespace fs = std::filesystem;

namespace programfiles {
namespace {

// The program folder is the kernel's name of the executable's folder, with every link resolved,
// so ".." in the relative paths leads where the file system leads and can be folded as text.
fs::path Below(const fs::path& programFolder, const char* relative) {
    return (programFolder / relative).lexically_normal();
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// True when the last components of folder are those of tail (an absolute tail: when folder is
// that folder).
bool EndsWith(const fs::path& folder, const fs::path& tail) {
    if (tail.is_absolute())
        return folder.lexically_normal() == tail.lexically_normal();
    std::vector<fs::path> names;
    for (const fs::path& name : folder.lexically_normal())
        if (!name.empty())
            names.push_back(name);
    std::vector<fs::path> wanted;
    for (const fs::path& name : tail.lexically_normal())
        if (!name.empty())
            wanted.push_back(name);
    if (wanted.empty() || wanted.size() >= names.size())
        return false;
    if (wanted.front() == "..")
        return false;
    return std::equal(wanted.rbegin(), wanted.rend(), names.rbegin());
}

// The prefix an installed program folder stands below; the configured one for a program folder
// configured outside the prefix.
fs::path PrefixOf(const fs::path& programFolder) {
    const fs::path tail = TROV_PROGRAM_IN_PREFIX;
    if (tail.is_absolute())
        return TROV_INSTALL_PREFIX;
    fs::path prefix = programFolder.lexically_normal();
    for (const fs::path& name : tail.lexically_normal())
        if (!name.empty())
            prefix = prefix.parent_path();
    return prefix;
}

// The administrator's folder of a prefix: its own etc/, and the system's /etc for /usr, whose
// configuration lives there.
fs::path ConfigurationFolderOf(const fs::path& prefix) {
    if (prefix.lexically_normal() == "/usr")
        return "/etc/trovmanager";
    return (prefix / "etc/trovmanager").lexically_normal();
}

fs::path WithoutTrailingSeparator(fs::path folder) {
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

}  // namespace

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path ResolvedProgramFolder(const fs::path& given) {
    if (given.empty())
        return {};
    std::error_code ec;
    fs::path folder = fs::absolute(given, ec);
    if (ec)
        return {};
    const fs::path resolved = fs::weakly_canonical(folder, ec);
    return WithoutTrailingSeparator(ec ? folder.lexically_normal() : resolved);
}

ProgramPlaces PlacesOf(const fs::path& given) {
    // "/usr/lib/trovmanager/" ends with an empty name, which would count as one more folder.
    const fs::path programFolder = WithoutTrailingSeparator(given);
    ProgramPlaces places;
    places.programFolder = programFolder;
    if (programFolder.empty() || !programFolder.is_absolute())
        return places;
    // The marker is the program folder's own file (a link planted under its name is none).
    if (IsRegularFile(programFolder / kBuildTreeMarker)) {
        places.layout = Layout::kBuildTree;
        places.resourceFolder = Below(programFolder, "../res");
        places.configurationFolder = programFolder;
    } else if (EndsWith(programFolder, TROV_PROGRAM_IN_PREFIX)) {
        places.layout = Layout::kInstalled;
        places.resourceFolder = Below(programFolder, TROV_PROGRAM_TO_DATA);
        places.defaultsFolder = places.resourceFolder;
        places.configurationFolder = ConfigurationFolderOf(PrefixOf(programFolder));
    }
    return places;
}

const ProgramPlaces& RunningProgramPlaces() {
    static const ProgramPlaces places = PlacesOf(ProgramFolder());
    return places;
}

fs::path ConfigurationFileOf(const ProgramPlaces& places, std::string_view name) {
    const fs::path& folder =
        places.layout == Layout::kNone ? places.programFolder : places.configurationFolder;
    return folder / name;
}

fs::path DefaultsFileOf(const ProgramPlaces& places, std::string_view name) {
    return places.defaultsFolder.empty() ? fs::path() : places.defaultsFolder / name;
}

std::string InstalledProgramFolder() {
    const fs::path folder = TROV_PROGRAM_IN_PREFIX;
    return folder.is_absolute() ? folder.string() : ".../" + folder.string();
}

std::string LayoutName(const ProgramPlaces& places) {
    switch (places.layout) {
        case Layout::kInstalled:
            return "installed";
        case Layout::kBuildTree:
            return "build tree";
        case Layout::kNone:
            break;
    }
    return "neither an installed program nor a build tree";
}

std::vector<fs::path> StringTableFolders(const ProgramPlaces& places) {
    if (places.layout == Layout::kNone)
        return {};
    return {places.resourceFolder / "strings"};
}

}  // namespace programfiles
