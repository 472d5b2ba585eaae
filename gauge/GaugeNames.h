#pragma once
// Names that cross between the gauge and this computer. A name listed by the gauge becomes a
// local file name only through LocalNameFromRemote, which every caller shares; a local file name
// becomes the gauge's name through GaugeSideName.

#include <optional>
#include <string>
#include <string_view>

namespace gaugenames {

// Longest file name accepted from the gauge (the usual limit of local file systems).
constexpr size_t kMaxNameLength = 255;

// True for a plain file name: not empty, not "." or "..", no "/" or "\", no control character,
// at most kMaxNameLength bytes.
bool IsSafeFileName(std::string_view name);

// The local file name for a remote name or path: the part after its last "/" or "\", refused
// (nullopt) when that part is not a safe file name.
std::optional<std::string> LocalNameFromRemote(std::string_view remote);

// The name a local file gets on the gauge: blanks become "_".
std::string GaugeSideName(std::string_view localName);

// The extension of a file name from its last "." (dot included); empty when there is none.
std::string Extension(std::string_view name);

// Case-insensitive comparison of ASCII names, as the gauge compares them.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace gaugenames
