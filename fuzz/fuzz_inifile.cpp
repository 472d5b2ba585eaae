// Loads arbitrary bytes as an INI file and walks everything it holds, as the Autogauge driver does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CIniFile.h"

namespace {

const std::string& FuzzFile() {
    static const std::string path = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/trov-fuzz-ini-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        std::atexit([] { std::remove(FuzzFile().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(FuzzFile().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CIniFile ini;
    ini.SetPath(FuzzFile());
    ini.ReadFile();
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
