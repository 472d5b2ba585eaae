/*
 * Holds the INI paths and the state that lasts for the whole process, and applies the naming rules
 * for sections and exported files. SetProgramIniPath gives a CIniFile the two paths by which
 * ReadProgramIni later recognises a read left by KeepProgramIniRead. That kept read is guarded by
 * a mutex and the temporary folder is made under call_once; the path strings, device INI and month
 * names have no lock here.
 */
#include "core/ProgramConstants.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/CIniFile.h"

std::string g_strAppIniPath;
std::string g_strAutogaugeIniPath;
std::string g_strAppIniDefaultsPath;
std::string g_strAutogaugeIniDefaultsPath;

void SetProgramIniPath(CIniFile& ini, const std::string& path) {
    ini.SetPath(path);
    // Both globals start empty, so without the emptiness test an empty path would match one not
    // yet set.
    if (!path.empty() && path == g_strAppIniPath)
        ini.SetDefaultsPath(g_strAppIniDefaultsPath);
    else if (!path.empty() && path == g_strAutogaugeIniPath)
        ini.SetDefaultsPath(g_strAutogaugeIniDefaultsPath);
    else
        ini.SetDefaultsPath({});
}

bool IsGroupConfigSection(std::string_view section) {
    // The size test keeps the subtraction from wrapping: an 18-character name is compared from
    // offset 6, the suffix being 12 long.
    return section.size() >= kGroupConfigSuffix.size() &&
           CIniFile::SameName(section.substr(section.size() - kGroupConfigSuffix.size()),
                              kGroupConfigSuffix);
}

namespace {

struct KeptIniRead {
    std::mutex lock;
    std::optional<CIniFile> ini;
    bool read = false;
};

KeptIniRead& KeptRead() {
    static KeptIniRead kept;
    return kept;
}

}  // namespace

bool ReadProgramIni(CIniFile& ini) {
    KeptIniRead& kept = KeptRead();
    {
        const std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.ini && kept.ini->Path() == ini.Path() &&
            kept.ini->DefaultsPath() == ini.DefaultsPath()) {
            std::optional<CIniFile> taken;
            // Emptied before the disk check, so a stale read is dropped too; a read of other paths
            // stays kept.
            taken.swap(kept.ini);
            if (!taken->ChangedOnDisk()) {
                ini = std::move(*taken);
                return kept.read;
            }
        }
    }
    return ini.ReadFile();
}

void KeepProgramIniRead(CIniFile ini, bool read) {
    KeptIniRead& kept = KeptRead();
    const std::lock_guard<std::mutex> hold(kept.lock);
    kept.ini = std::move(ini);
    kept.read = read;
}

CIniFile& TrovDeviceIni() {
    static CIniFile ini;
    return ini;
}

bool IsAllowedFileName(std::string_view name) {
    // An empty name also gives npos here.
    if (name.find_first_not_of('.') == std::string_view::npos)
        return false;
    return name.find_first_not_of(kAllowedFileNameChars) == std::string_view::npos;
}

namespace {

std::string g_tempFolder;

void RemoveTempFolder() {
    if (g_tempFolder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_tempFolder, ec);
}

}  // namespace

const std::string& TrovTempFolder() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (base && *base) ? base : "/tmp";
        if (pattern.back() != '/')
            pattern += '/';
        pattern += "TROV-XXXXXX";
        // mkdtemp fills in the X's in place, so pattern then holds the real name. A failure is not
        // retried.
        if (mkdtemp(pattern.data())) {
            g_tempFolder = pattern;
            std::atexit(RemoveTempFolder);
        }
    });
    return g_tempFolder;
}

std::array<std::string, 12>& TrovMonthNames() {
    static std::array<std::string, 12> names;
    return names;
}
