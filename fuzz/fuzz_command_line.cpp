// Takes arbitrary bytes as the program's command line (arguments separated by NUL bytes), as the
// program does with whatever a script, a desktop or another program starts it with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CTECommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    CTECommandLineInfo info;
    info.ParseArguments(arguments);
    return 0;
}
