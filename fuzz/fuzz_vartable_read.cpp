// Reads a variable-table block from arbitrary bytes and writes it back.
#include <cstddef>
#include <cstdint>

#include "core/AsciiVar1.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The low four bits give a capacity of 0 to 15, the high four the second constructor argument,
    // 20 to 260: 0x23 makes 3 and 20 + 2 * 16 = 52.
    const int32_t capacity = data[0] % 16;
    VekIMemStream is(data + 1, static_cast<int32_t>(size - 1));
    AsciiVar1Table table(capacity, 20 + (data[0] >> 4) * 16);
    table.Read(is);
    char buf[64];
    // Slots may be empty, and a capacity of 0 skips the walk.
    for (int32_t i = 0; i < capacity; ++i)
        if (auto v = table.GetSlot(i)) {
            int32_t n;
            float f;
            v->GetInt(&n);
            v->GetFloat(&f);
            v->GetString(buf, sizeof buf);
        }
    VekOMemStream os;
    table.Write(os);
    return 0;
}
