// trov-readini: prints an INI file of the program as an installed program standing in a given
// folder reads it (its shipped defaults with the administrator's file over them), one
// "[section]" line and its "name=value" lines per section. The program folder may be spelt as a
// person types it: relative to the working folder, with a trailing "/", through links. With
// --root, every folder the program would read is taken below that root, as for a package unpacked
// into a root of its own; the program folder is then a path inside the root (a relative one counts
// from the root's top).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/CIniFile.h"
#include "core/ProgramFiles.h"

namespace {

namespace fs = std::filesystem;

void Usage(FILE* to) {
    std::fputs(
        "usage: trov-readini [--root DIR] PROGRAM_FOLDER NAME\n"
        "Prints NAME (TROVMgr.ini, Autogage.ini) as the installed program in PROGRAM_FOLDER\n"
        "reads it; with --root, PROGRAM_FOLDER is a path inside DIR. Exit 0; 1 when the\n"
        "shipped defaults are missing; 3 when the administrator's file is there but cannot be\n"
        "read whole (said on standard error); 2 for a wrong call.\n",
        to);
}

fs::path Below(const fs::path& root, const fs::path& path) {
    return root.empty() ? path : root / path.relative_path();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root;
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--root") == 0) {
        root = argv[2];
        at = 3;
    }
    if (argc - at != 2) {
        Usage(stderr);
        return 2;
    }
    // Without a root the folder is named as the running program names its own; inside a root,
    // whose links may point anywhere on this system, it is only folded as text.
    const fs::path folder = root.empty() ? programfiles::ResolvedProgramFolder(argv[at])
                                         : (fs::path("/") / argv[at]).lexically_normal();
    const programfiles::ProgramPlaces places = programfiles::PlacesOf(folder);
    if (places.layout != programfiles::Layout::kInstalled) {
        std::fprintf(stderr, "trov-readini: %s is no installed program's folder\n", argv[at]);
        return 2;
    }
    const std::string name = argv[at + 1];
    CIniFile ini;
    ini.SetDefaultsPath(Below(root, programfiles::DefaultsFileOf(places, name)).string());
    ini.SetPath(Below(root, programfiles::ConfigurationFileOf(places, name)).string());
    const bool read = ini.ReadFile();
    for (int k = 0; k < ini.GetKeyCount(); ++k) {
        const std::string section = ini.GetKeyName(k);
        std::printf("[%s]\n", section.c_str());
        for (int v = 0; v < ini.GetValueCount(k); ++v)
            std::printf("%s=%s\n", ini.GetValueName(section, v).c_str(),
                        ini.GetValueByIndex(section, v).c_str());
    }
    if (!read) {
        std::fprintf(stderr, "trov-readini: no defaults at %s\n", ini.DefaultsPath().c_str());
        return 1;
    }
    if (!ini.OverridesProblem().empty()) {
        std::fprintf(stderr, "trov-readini: %s: %s\n", ini.Path().c_str(),
                     ini.OverridesProblem().c_str());
        return 3;
    }
    return 0;
}
