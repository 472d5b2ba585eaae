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

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

fs::path ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path ResourceFolderOf(const fs::path& programFolder) {
    if (programFolder.empty())
        return {};
    for (const char* relative : {TROV_PROGRAM_TO_DATA, "../res"}) {
        const fs::path folder = Below(programFolder, relative);
        if (IsFolder(folder / "strings"))
            return folder;
    }
    return {};
}

fs::path ConfigurationFileOf(const fs::path& programFolder, std::string_view name) {
    const fs::path beside = programFolder / name;
    if (Exists(beside))
        return beside;
    const fs::path installed = Below(programFolder, TROV_PROGRAM_TO_CONFIG) / name;
    return Exists(installed) ? installed : beside;
}

}  // namespace programfiles
