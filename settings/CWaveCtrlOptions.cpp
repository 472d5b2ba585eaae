#include "settings/CWaveCtrlOptions.h"

#include <new>

CWaveCtrlOptions* CWaveCtrlOptions::GetInstance() {
    // Made once, whichever thread asks first; never destroyed, so observers that unsubscribe
    // while the program ends still find it.
    static CWaveCtrlOptions* const s_pInstance = new (std::nothrow) CWaveCtrlOptions;
    return s_pInstance;
}

CWaveCtrlOptions::~CWaveCtrlOptions() = default;
