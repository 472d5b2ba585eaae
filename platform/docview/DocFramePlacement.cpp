#include "platform/docview/DocFramePlacement.h"

#include <string>

#include "platform/RegistryStore.h"

namespace docframe {

bool OpensMaximized() {
    std::string text;
    if (!ReadRegistryString(kPlacementKey, kMaximizedValue, text))
        return false;
    // A profile integer: leading digits count, anything unreadable is 0.
    long value = 0;
    try {
        value = std::stol(text);
    } catch (...) {
        value = 0;
    }
    return value != 0;
}

void RememberMaximized(bool maximized) {
    WriteRegistryString(kPlacementKey, kMaximizedValue, maximized ? "1" : "0");
}

}  // namespace docframe
