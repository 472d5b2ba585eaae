/*
 * Creates the single options object on first request; a failed allocation is retried next time.
 */
#include "calibration/options/CCaxCtrlOptions.h"

#include <new>

CCaxCtrlOptions* CCaxCtrlOptions::Instance() {
    static CCaxCtrlOptions* s_pInstance = nullptr;
    if (!s_pInstance)
        s_pInstance = new (std::nothrow) CCaxCtrlOptions;
    return s_pInstance;
}

CCaxCtrlOptions::~CCaxCtrlOptions() = default;
