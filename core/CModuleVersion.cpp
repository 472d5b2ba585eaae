/*
 * Serves three named constants: GetValue loads the program's own block when none is loaded, so
 * callers need no earlier call, and names must match in exact case.
 */
#include "core/CModuleVersion.h"

#include "VekVersionInfo.h"

bool CModuleVersion::GetFileVersionInfo(std::string_view moduleName) {
    m_loaded = moduleName.empty() || moduleName == TROV_ORIGINAL_FILENAME;
    return m_loaded;
}

std::string CModuleVersion::GetValue(std::string_view name) {
    if (!m_loaded && !GetFileVersionInfo(""))
        return {};
    if (name == "ProductVersion")
        return TROV_PRODUCT_VERSION;
    if (name == "OriginalFilename")
        return TROV_ORIGINAL_FILENAME;
    if (name == "ProductName")
        return TROV_PRODUCT_NAME;
    return {};
}
