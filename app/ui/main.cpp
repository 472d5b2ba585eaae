// TROV Manager: the program returns the batch result as its exit code.
#include "app/ui/CTrovShell.h"

int main(int argc, char** argv) {
    return RunTrovManager(argc, argv);
}
