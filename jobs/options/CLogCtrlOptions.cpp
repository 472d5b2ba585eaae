/*
 * Hands out one shared object, made on first use; null if its allocation fails.
 */
#include "jobs/options/CLogCtrlOptions.h"

#include <new>

CLogCtrlOptions* CLogCtrlOptions::GetInstance() {
    static CLogCtrlOptions* s_pInstance = nullptr;
    if (!s_pInstance)
        s_pInstance = new (std::nothrow) CLogCtrlOptions;
    return s_pInstance;
}

CLogCtrlOptions::~CLogCtrlOptions() = default;
