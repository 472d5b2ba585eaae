// TROV Manager: the program returns the batch result as its exit code.
#include "app/ui/CTrovShell.h"
#include "core/StandardStreams.h"

namespace {

// Before any library's initialiser opens a file, and long before Qt does.
void OpenStandardStreamsFirst(int, char**, char**) {
    OpenClosedStandardStreams();
}

}  // namespace

// The executable's pre-initialisers run before those of every shared library it loads.
[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kOpenStandardStreamsFirst)(int, char**,
                                                      char**) = &OpenStandardStreamsFirst;

int main(int argc, char** argv) {
    return RunTrovManager(argc, argv);
}
