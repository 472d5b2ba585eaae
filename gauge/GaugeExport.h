#pragma once
// The names the gauge takes: what may be exported to it, and the name a firmware file is sent
// under.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gaugeexport {

// Every character a file name on the gauge may hold (no comma, semicolon, separator or control
// character, so a name can never end an FTP command line or leave its folder).
inline constexpr std::string_view kAllowedCharacters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ=_-()&[]!#$%@^~+ {}.";

// True for a name made only of allowed characters (and not empty).
bool HasOnlyAllowedCharacters(std::string_view name);

// The export rule for a file name (with its extension): ".wv3" or ".pnl" (any case) or exactly
// "Autogage.ini" (any case), one ".", allowed characters only.
bool IsExportableName(std::string_view name);

// The file-name part of a local path (after the last "/").
std::string FileNamePart(std::string_view path);

}  // namespace gaugeexport
