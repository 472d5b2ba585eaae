#pragma once
// What "--help" and "--version" print: the command line, its batch keys and switches, and every
// exit code of the program.
#include <string>

// The help text; command is the name the program was started by, shown with its control
// characters escaped (a tab or a line end in a file name would break the lines' layout).
std::string CommandLineHelpText(const std::string& command);
// "TROV Manager <version>".
std::string VersionText();
