#pragma once
// The program's version block: "ProductVersion", "OriginalFilename" and "ProductName", fixed when
// the program is built.

#include <string>
#include <string_view>

class CModuleVersion {
public:
    CModuleVersion() = default;
    virtual ~CModuleVersion() = default;

    // Loads the version block of a module; "" is the program, the only module that carries one.
    bool GetFileVersionInfo(std::string_view moduleName);
    // A value of the block, or "".
    std::string GetValue(std::string_view name);

private:
    bool m_loaded = false;
};
