#pragma once
// Where the program finds the files it reads at run time. Every place is relative to the folder of
// the running executable, never a path of the tree it was built in, so an installed program, and
// a copy of its installed tree moved to another folder or another PC, finds its own files:
//
//   <program folder>                    the program, the cell editor, Language.ini, TROVWave.dtd
//                                       (and, in a build tree, TROVMgr.ini and Autogage.ini)
//   <program folder>/TROV_PROGRAM_TO_DATA    strings/ (installed: share/trovmanager)
//   <program folder>/../res                  strings/ in a build tree
//   <program folder>/TROV_PROGRAM_TO_CONFIG  TROVMgr.ini, Autogage.ini (installed: etc/trovmanager)
#include <filesystem>
#include <string_view>

namespace programfiles {

// The folder of the running executable as the kernel names it (links resolved); empty when it
// cannot be told.
std::filesystem::path ProgramFolder();

// The first of the folders above, relative to programFolder, that holds a "strings" folder;
// empty when none does.
std::filesystem::path ResourceFolderOf(const std::filesystem::path& programFolder);

// An administrator's file of the program: beside the program when it is there, else in the
// installed configuration folder when it is there, else the name beside the program (which a
// message about a missing file then names).
std::filesystem::path ConfigurationFileOf(const std::filesystem::path& programFolder,
                                          std::string_view name);

}  // namespace programfiles
