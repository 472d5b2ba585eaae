#pragma once
// Where the program finds the files it reads at run time. Every place is relative to the folder of
// the running executable, never a path of the tree it was built in, so an installed program, and
// a copy of its installed tree moved to another folder or another PC, finds its own files.
//
// The program stands in one of two layouts, told once at start from where the program itself
// stands and never from a file found somewhere above it:
//
//   build tree   the program folder holds the marker file kBuildTreeMarker, which the build
//                writes beside the program and an install never copies:
//                  <program folder>          the program, the cell editor, Language.ini,
//                                            TROVWave.dtd, TROVMgr.ini, Autogage.ini
//                  <program folder>/../res   strings/
//   installed    otherwise, when the program folder's path ends with the folder the program is
//                installed to below the prefix (TROV_PROGRAM_IN_PREFIX, "lib/trovmanager"), so
//                the layout still holds when the whole installed tree is moved:
//                  <program folder>                         the program, the cell editor,
//                                                           Language.ini, TROVWave.dtd
//                  <program folder>/TROV_PROGRAM_TO_DATA    strings/ and the shipped defaults
//                                                           TROVMgr.ini, Autogage.ini
//                                                           (share/trovmanager)
//                  <prefix>/etc/trovmanager                 the administrator's TROVMgr.ini and
//                                                           Autogage.ini, read over the
//                                                           defaults; /etc/trovmanager for the
//                                                           prefix /usr
//
// An installed program thus reads each of its INI files in two layers: the defaults the package
// ships, which change with each release, and beneath nothing the administrator's file of the
// same name, which the package never ships or touches and which holds only the values the
// administrator sets. A build tree reads the one file beside its program.
//
// A program folder that is neither has no string table and no INI files: the program says so
// and ends. A build tree never looks into the folders an installed program reads (two folders
// up from a build tree lies whatever the build tree was put in), and an installed program never
// looks for a build tree's res/.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace programfiles {

// The file the build writes into the program folder of a build tree.
inline constexpr const char* kBuildTreeMarker = "TROVBuildTree.txt";

enum class Layout { kNone, kBuildTree, kInstalled };

// The places of one program folder.
struct ProgramPlaces {
    Layout layout = Layout::kNone;
    std::filesystem::path programFolder;
    // The folder that holds strings/; empty when the layout is none.
    std::filesystem::path resourceFolder;
    // The folder of the shipped TROVMgr.ini and Autogage.ini beneath the administrator's; empty
    // unless the program is installed.
    std::filesystem::path defaultsFolder;
    // The folder of the TROVMgr.ini and Autogage.ini read last (the administrator's, when
    // installed); empty when the layout is none.
    std::filesystem::path configurationFolder;
};

// The folder of the running executable as the kernel names it (links resolved); empty when it
// cannot be told.
std::filesystem::path ProgramFolder();

// A program folder as a person may spell it (relative, ending with "/", through links), named as
// ProgramFolder() names the running program's: absolute, every link resolved.
std::filesystem::path ResolvedProgramFolder(const std::filesystem::path& given);

// The layout of programFolder and the places it gives. The folder is absolute; a trailing "/" is
// no part of it.
ProgramPlaces PlacesOf(const std::filesystem::path& programFolder);

// The places of the running program, told at the first call and kept for the whole run.
const ProgramPlaces& RunningProgramPlaces();

// An INI file of the program in the configuration folder of places (the administrator's, when
// installed); the name beside the program when the layout is none (which a message about a
// missing file then names).
std::filesystem::path ConfigurationFileOf(const ProgramPlaces& places, std::string_view name);

// The shipped defaults read beneath ConfigurationFileOf(places, name); empty unless installed.
std::filesystem::path DefaultsFileOf(const ProgramPlaces& places, std::string_view name);

// The folder an installed program stands in, below the prefix ("lib/trovmanager"), or in full
// when it was configured outside the prefix.
std::string InstalledProgramFolder();

// "installed", "build tree" or "neither an installed program nor a build tree", for messages.
std::string LayoutName(const ProgramPlaces& places);

// What the string-table folder of places is ("<folder>/strings"); none when the layout is none.
std::vector<std::filesystem::path> StringTableFolders(const ProgramPlaces& places);

}  // namespace programfiles
