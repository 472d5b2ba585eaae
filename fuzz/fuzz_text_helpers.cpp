// Typed and translated texts: date texts, wildcard patterns and string-table texts with inserts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CVekTime.h"
#include "core/VekFormatMessage.h"
#include "core/VekStringTable.h"
#include "core/WildcardMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int format = 0; format < 3; ++format)
        CVekTime::Parse(text, format);
    // An odd size gives the second half the extra byte: of 5 bytes, 2 go to the first argument and
    // 3 to the second.
    const size_t half = size / 2;
    WildcardMatch(text.substr(0, half), text.substr(half));
    // One insert of each kind; 4000000000 does not fit a signed 32-bit integer.
    VekFormatMessage(text, "name", -7, 4000000000u, 2.5, 'x');
    VekStringTable table;
    table.LoadText(text, "fuzz");
    return 0;
}
