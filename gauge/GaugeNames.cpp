/*
 * Checks and converts file names on their way between the gauge and local storage. A remote name
 * is cut at its last separator, and only that last part is tested and returned, so no folder from
 * the remote side survives. Comparison folds ASCII letters only and does not depend on the locale.
 */
#include "gauge/GaugeNames.h"

namespace gaugenames {

namespace {
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameLength)
        return false;
    for (const char ch : name) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }
    return true;
}

std::optional<std::string> LocalNameFromRemote(std::string_view remote) {
    const size_t sep = remote.find_last_of("/\\");
    const std::string_view last = sep == std::string_view::npos ? remote : remote.substr(sep + 1);
    // A remote path that ends in a separator leaves an empty part, which is refused here.
    if (!IsSafeFileName(last))
        return std::nullopt;
    return std::string(last);
}

std::string GaugeSideName(std::string_view localName) {
    std::string s(localName);
    for (auto& c : s)
        if (c == ' ')
            c = '_';
    return s;
}

std::string Extension(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

}  // namespace gaugenames
