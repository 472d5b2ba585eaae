// Reads a gauge's "CalRecords.blob" from arbitrary bytes as the transfer does (the entry count,
// then that many entries), compares the entries and writes the list back.
#include <cstddef>
#include <cstdint>

#include "core/CalRecList.h"
#include "core/VekStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VekIMemStream is(data, static_cast<int32_t>(size));
    CalRecList list;
    try {
        CalRecBlobField count;
        count.Read(CalRecBlobField::kEntryCount, is);
        for (int32_t i = 0; i < count.GetInt32(); ++i)
            list.ReadEntry(is);
    } catch (const ExceptionCalRec&) {
    }
    CalRecList copies;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        (void)list.GetDisplayName(i);
        (void)list.HasSeparatorChars(i);
        const int32_t c = copies.CopyEntry(list, i);
        (void)list.IsSameRecord(i, copies, c);
        (void)list.IsSimilarRecord(i, copies, c);
    }
    VekOMemStream os;
    try {
        for (int32_t i = 0; i < list.GetCount(); ++i)
            list.WriteEntry(i, os);
    } catch (const ExceptionCalRec&) {
    }
    return 0;
}
