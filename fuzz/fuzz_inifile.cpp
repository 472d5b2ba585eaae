// Loads arbitrary bytes as an INI file and walks everything it holds, as the Autogauge driver does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CIniFile.h"

namespace {

// A scratch file in TMPDIR, made for each input and removed once it is read, so that a run
// stopped at any point leaves at most the one file it was reading.
std::string FuzzFile() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/trov-fuzz-ini-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    close(fd);
    return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFile();
    if (path.empty())
        return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::remove(path.c_str());
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CIniFile ini;
    ini.SetPath(path);
    ini.ReadFile();
    std::remove(path.c_str());
    for (int k = 0; k < ini.GetKeyCount(); ++k) {
        const std::string key = ini.GetKeyName(k);
        for (int v = 0; v < ini.GetValueCount(k); ++v) {
            const std::string name = ini.GetValueName(key, v);
            ini.GetValueByIndex(key, v);
            ini.GetValueI(key, name);
            ini.GetValueB(key, name);
        }
    }
    return 0;
}
