/*
 * Splits path text at a separator and asks the file system about sizes and folders. GetFolder and
 * GetExtension work on the text alone; CreateFolderTree is the one function here that changes the
 * disk.
 */
#include "core/CVekFileSpec.h"

#include <sys/stat.h>

std::string CVekFileSpec::GetFolder() const {
    if (m_path.empty())
        return {};
    size_t p = m_path.rfind(m_separator);
    // "/a/b/" gives "/a/". For "/" alone, p - 1 would wrap round and find the same separator
    // again.
    if (p != std::string::npos && p == m_path.size() - 1)
        p = p == 0 ? std::string::npos : m_path.rfind(m_separator, p - 1);
    if (p == std::string::npos)
        return {};
    return m_path.substr(0, p + 1);
}

std::string CVekFileSpec::GetExtension() const {
    const size_t slash = m_path.rfind(m_separator);
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(m_path)
                                      : std::string_view(m_path).substr(slash + 1);
    // Sought after the last separator only, so "a.b/c" has no extension.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

uint32_t CVekFileSpec::GetFileSize() const {
    struct stat st = {};
    if (::stat(m_path.c_str(), &st) != 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
}

std::string RemoveTrailingBackslash(std::string_view path, char separator) {
    if (!path.empty() && path.back() == separator)
        path.remove_suffix(1);
    return std::string(path);
}

bool CreateFolderTree(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    const size_t p = path.rfind('/');
    // Parents come first, as mkdir makes one level; p > 0 ends the recursion at the root.
    if (p != std::string::npos && p > 0) {
        if (!CreateFolderTree(RemoveTrailingBackslash(std::string_view(path).substr(0, p))))
            return false;
    }
    return ::mkdir(path.c_str(), 0777) == 0;
}
