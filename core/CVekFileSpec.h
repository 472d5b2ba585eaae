#pragma once
// A path that gives its file's folder and extension, and the folder helpers. Local paths use "/";
// the gauge's paths use "\", so the helpers that also serve them take the separator.

#include <cstdint>
#include <string>
#include <string_view>

class CVekFileSpec {
public:
    CVekFileSpec() = default;
    explicit CVekFileSpec(std::string path, char separator = '/')
        : m_path(std::move(path)), m_separator(separator) {}
    virtual ~CVekFileSpec() = default;

    const std::string& GetPath() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    char GetSeparator() const { return m_separator; }

    // The folder part with its final separator; a path that ends with a separator gives its
    // parent folder. "" when the path has no folder.
    std::string GetFolder() const;
    // The file name's extension with its dot, or "".
    std::string GetExtension() const;
    // The low 32 bits of the size of the (local) file; 0 when there is no such file.
    uint32_t GetFileSize() const;

private:
    std::string m_path;
    char m_separator = '/';
};

// The path without one final separator.
std::string RemoveTrailingBackslash(std::string_view path, char separator = '/');

// Creates a local folder and every missing folder above it (a path without a final "/"). True
// when the folder exists or was created; stops at the first folder that cannot be created.
bool CreateFolderTree(const std::string& path);
