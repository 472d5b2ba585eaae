/*
 * Decides from the name alone whether a local file may go to the gauge. The type is tested first,
 * by extension or by one fixed whole name, then the number of dots, then each character against a
 * closed set. A separate helper cuts the name out of a local path.
 */
#include "gauge/GaugeExport.h"

#include <algorithm>

#include "gauge/GaugeNames.h"

namespace gaugeexport {

bool HasOnlyAllowedCharacters(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c != '\0' && kAllowedCharacters.find(c) != std::string_view::npos;
    });
}

bool IsExportableName(std::string_view name) {
    const std::string ext = gaugenames::Extension(name);
    const bool typeOk = gaugenames::SameNameIgnoringCase(ext, ".wv3") ||
                        gaugenames::SameNameIgnoringCase(ext, ".pnl") ||
                        gaugenames::SameNameIgnoringCase(name, "Autogage.ini");
    // The dot count refuses "a.b.wv3", whose last extension alone would pass.
    return typeOk && std::count(name.begin(), name.end(), '.') == 1 &&
           HasOnlyAllowedCharacters(name);
}

std::string FileNamePart(std::string_view path) {
    // "/a/b/" gives "b", while "/" alone gives an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace gaugeexport
