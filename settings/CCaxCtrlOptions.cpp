#include "settings/CCaxCtrlOptions.h"

#include <new>

CCaxCtrlOptions* CCaxCtrlOptions::Instance() {
    // Made once, whichever thread asks first; never destroyed, so observers that unsubscribe
    // while the program ends still find it.
    static CCaxCtrlOptions* const s_pInstance = new (std::nothrow) CCaxCtrlOptions;
    return s_pInstance;
}

CCaxCtrlOptions::~CCaxCtrlOptions() = default;
