// Reads the options data file "TROVMgr.dat" from arbitrary bytes (any version, damaged or not)
// and writes the settings back, as every start of the program does with the user's file.
#include <cstddef>
#include <cstdint>

#include "core/ShowMessageBox.h"
#include "core/VekStream.h"
#include "settings/COptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static COptions* options = [] {
        // The reader reports a damaged file in a box; here the report is all that is wanted.
        SetMessageBoxHandler([](const std::string&, unsigned, const unsigned*) { return kIdOk; });
        return new COptions(nullptr);
    }();
    VekIMemStream is(data, static_cast<int32_t>(size));
    options->Serialize(is);
    VekOMemStream out;
    options->Serialize(out);
    return 0;
}
