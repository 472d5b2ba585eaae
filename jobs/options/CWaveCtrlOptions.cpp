/*
 * Creates its single shared instance on first request; a failed allocation returns null.
 */
#include "jobs/options/CWaveCtrlOptions.h"

#include <new>

CWaveCtrlOptions* CWaveCtrlOptions::GetInstance() {
    static CWaveCtrlOptions* s_pInstance = nullptr;
    if (!s_pInstance)
        s_pInstance = new (std::nothrow) CWaveCtrlOptions;
    return s_pInstance;
}

CWaveCtrlOptions::~CWaveCtrlOptions() = default;
