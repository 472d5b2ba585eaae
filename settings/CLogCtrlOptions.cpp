#include "settings/CLogCtrlOptions.h"

#include <new>

CLogCtrlOptions* CLogCtrlOptions::GetInstance() {
    // Made once, whichever thread asks first; never destroyed, so observers that unsubscribe
    // while the program ends still find it.
    static CLogCtrlOptions* const s_pInstance = new (std::nothrow) CLogCtrlOptions;
    return s_pInstance;
}

CLogCtrlOptions::~CLogCtrlOptions() = default;
