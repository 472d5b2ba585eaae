#pragma once
// A temporary folder that the user of Unprivileged.h owns and can reach, for a test that runs a
// stretch as that user. TMPDIR may sit inside a folder only its owner may enter, so the folder is
// made in TMPDIR only when every folder above it lets others through, and in /tmp otherwise. It
// is removed by the bytes of its names however the test ends, folders the test locked included.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/Unprivileged.h"

namespace trovtest {

class UnprivilegedFolder {
public:
    UnprivilegedFolder() {
        std::string pattern = Base() + "/trov-unprivileged-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        if (::chmod(m_path.c_str(), 0755) != 0 ||
            ::chown(m_path.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)) != 0)
            Remove();
    }
    ~UnprivilegedFolder() { Remove(); }
    UnprivilegedFolder(const UnprivilegedFolder&) = delete;
    UnprivilegedFolder& operator=(const UnprivilegedFolder&) = delete;

    // The folder's absolute path; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    bool IsValid() const { return !m_path.empty(); }

private:
    // TMPDIR when the user may pass through every folder from the root down to it.
    static std::string Base() {
        const char* tmpdir = std::getenv("TMPDIR");
        char resolved[PATH_MAX];
        if (!tmpdir || !*tmpdir || !::realpath(tmpdir, resolved))
            return "/tmp";
        if (::geteuid() != 0)
            return resolved;
        for (std::filesystem::path folder = resolved;; folder = folder.parent_path()) {
            struct stat st {};
            if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
                return "/tmp";
            if (folder == folder.root_path())
                return resolved;
        }
    }

    // The owner may enter and change every folder below, so that nothing locked stops the
    // removal; links are not followed.
    static void OpenFolders(const std::filesystem::path& folder) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            OpenFolders(it->path());
    }

    void Remove() {
        if (m_path.empty())
            return;
        OpenFolders(m_path);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        m_path.clear();
    }

    std::string m_path;
};

}  // namespace trovtest
