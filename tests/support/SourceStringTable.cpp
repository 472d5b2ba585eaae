// Linked into every test, harness and benchmark program: such a program does not stand in a
// program folder, so its string table is read from the sources' res/.
#include "core/VekStringTable.h"

namespace {

const bool g_sourceStrings = [] {
    VekStringTable::SetResourceDir(TROV_SOURCE_STRINGS_DIR);
    return true;
}();

}  // namespace
