// Which files the program reads is told from where the program stands, and from nothing found
// above it: a build tree kept in a folder everyone can write reads neither the data folder nor
// the configuration folder an installed program would read two folders up; an installed tree
// moved as a whole still finds its own files; a program folder of neither layout finds none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "InstallLayout.h"
#include "core/ProgramFiles.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using programfiles::Layout;

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x\n";
}

// An installed folder's name below a moved root ("/usr/local/share" -> root + that).
fs::path Under(const fs::path& root, const char* installed) {
    return root / fs::path(installed).relative_path();
}

TEST(ProgramFiles, TheLayoutIsToldByWhereTheProgramStands) {
    const trovtest::TempFolder folder("trov-layout");
    ASSERT_TRUE(folder.IsValid());
    // Two folders below the test's own, so that what is planted two folders up stays in it.
    const fs::path shared = fs::path(folder.Path()) / "shared";

    // What a hostile neighbour plants around every candidate program folder: the installed data
    // and configuration folders two folders up, and a res/ beside.
    const auto plant = [&](const fs::path& programFolder) {
        Touch(programFolder / "../../share/trovmanager/strings/en/shell.strings");
        Touch(programFolder / "../../etc/trovmanager/TROVMgr.ini");
        Touch(programFolder / "../res/strings/en/shell.strings");
    };

    const fs::path buildTree = shared / "b/app";
    Touch(buildTree / programfiles::kBuildTreeMarker);
    const fs::path installed = Under(shared / "moved", TROV_TEST_INSTALL_PROGRAMDIR);
    fs::create_directories(installed);
    // The mark beside an installed program's folder makes it a build tree's.
    const fs::path markedInstalled = Under(shared / "marked", TROV_TEST_INSTALL_PROGRAMDIR);
    Touch(markedInstalled / programfiles::kBuildTreeMarker);
    const fs::path lone = shared / "lone";
    fs::create_directories(lone);
    // A link planted under the mark's name is no mark.
    const fs::path linked = shared / "linked/app";
    fs::create_directories(linked);
    fs::create_symlink(buildTree / programfiles::kBuildTreeMarker,
                       linked / programfiles::kBuildTreeMarker);
    // A folder named like the installed one inside a build tree's program folder is not it.
    const fs::path nested = shared / "x/app/lib";
    fs::create_directories(nested);

    // The administrator's folder of a prefix: its etc/, but /etc for /usr.
    const bool relative = fs::path(TROV_PROGRAM_IN_PREFIX).is_relative();
    const fs::path system = fs::path("/usr") / TROV_PROGRAM_IN_PREFIX;
    const fs::path other = fs::path("/opt/trov") / TROV_PROGRAM_IN_PREFIX;

    struct Case {
        const char* name;
        fs::path programFolder;
        Layout layout;
        fs::path resources;
        fs::path configuration;
    } const cases[] = {
        {"build tree", buildTree, Layout::kBuildTree, shared / "b/res", buildTree},
        {"installed tree moved", installed, Layout::kInstalled,
         Under(shared / "moved", TROV_TEST_INSTALL_DATADIR "/trovmanager"),
         Under(shared / "moved", TROV_TEST_INSTALL_PREFIX) / "etc/trovmanager"},
        {"installed below /usr", system, Layout::kInstalled,
         relative ? fs::path("/usr/share/trovmanager") : fs::path(),
         relative ? fs::path("/etc/trovmanager") : fs::path()},
        {"installed below another prefix", other, Layout::kInstalled,
         relative ? fs::path("/opt/trov/share/trovmanager") : fs::path(),
         relative ? fs::path("/opt/trov/etc/trovmanager") : fs::path()},
        {"marked installed folder", markedInstalled, Layout::kBuildTree,
         markedInstalled.parent_path() / "res", markedInstalled},
        {"lone program", lone, Layout::kNone, {}, {}},
        {"linked mark", linked, Layout::kNone, {}, {}},
        {"nested name", nested, Layout::kNone, {}, {}},
        {"no folder", {}, Layout::kNone, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A program folder configured outside the prefix is known by its full name alone.
        if (!relative && (c.programFolder == system || c.programFolder == other))
            continue;
        if (!c.programFolder.empty() && c.programFolder != system && c.programFolder != other)
            plant(c.programFolder);
        const programfiles::ProgramPlaces places = programfiles::PlacesOf(c.programFolder);
        EXPECT_EQ(places.layout, c.layout);
        EXPECT_EQ(places.resourceFolder, c.resources.lexically_normal());
        EXPECT_EQ(places.configurationFolder, c.configuration.lexically_normal());
        const fs::path ini = programfiles::ConfigurationFileOf(places, "TROVMgr.ini");
        EXPECT_EQ(ini, (c.layout == Layout::kNone ? c.programFolder
                                                  : c.configuration.lexically_normal()) /
                           "TROVMgr.ini");
        // Only an installed program reads shipped defaults beneath the administrator's file.
        EXPECT_EQ(programfiles::DefaultsFileOf(places, "TROVMgr.ini"),
                  c.layout == Layout::kInstalled ? c.resources.lexically_normal() / "TROVMgr.ini"
                                                 : fs::path());
        const auto folders = programfiles::StringTableFolders(places);
        if (c.layout == Layout::kNone) {
            EXPECT_TRUE(folders.empty());
        } else {
            EXPECT_EQ(folders, std::vector<fs::path>{c.resources.lexically_normal() / "strings"});
        }
    }
}

}  // namespace
