#pragma once
// A private temporary folder for a test, gone with the object however the test ends (a failed
// ASSERT included). It is made in TMPDIR (or /tmp) and removed by the bytes of its names, so files
// whose names are not UTF-8 go with it, and so do folders that a test left read-only.
//
// A test that runs a stretch as the unprivileged user (Unprivileged.h) asks for a folder that user
// can reach. TMPDIR may sit inside a folder only its owner may enter (what `mktemp -d` makes for
// a CI job), so such a folder goes into the first of TMPDIR, /tmp, /var/tmp and /dev/shm where
// that user can really reach it, which a child process running as that user tries.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/Unprivileged.h"

namespace trovtest {

class TempFolder {
public:
    enum class Reach {
        kOwner,         // only the user running the test: mode 0700
        kUnprivileged,  // also the user Unprivileged switches to: mode 0755 on a reachable path
    };

    explicit TempFolder(std::string_view stem = "trov-test", Reach reach = Reach::kOwner) {
        if (reach == Reach::kOwner) {
            m_path = Make(Base(), stem, 0700);
            return;
        }
        for (const std::string& base :
             {Base(), std::string("/tmp"), std::string("/var/tmp"), std::string("/dev/shm")}) {
            std::string made = Make(base, stem, 0755);
            if (made.empty())
                continue;
            if (UnprivilegedReaches(made)) {
                m_path = made;
                return;
            }
            Remove(made);
        }
    }
    ~TempFolder() {
        if (!m_path.empty())
            Remove(m_path);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    bool IsValid() const { return !m_path.empty(); }
    std::string operator/(std::string_view name) const { return m_path + '/' + std::string(name); }

private:
    static std::string Base() {
        const char* tmpdir = std::getenv("TMPDIR");
        return tmpdir && *tmpdir ? std::string(tmpdir) : std::string("/tmp");
    }

    static std::string Make(const std::string& base, std::string_view stem, mode_t mode) {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::absolute(base, ec) / (std::string(stem) + "-XXXXXX")).string();
        if (ec || !::mkdtemp(pattern.data()))
            return {};
        if (::chmod(pattern.c_str(), mode) != 0) {
            ::rmdir(pattern.c_str());
            return {};
        }
        return pattern;
    }

    // Whether the unprivileged user may enter and list the folder. Only root switches; anyone
    // else is that user already and owns the folder.
    static bool UnprivilegedReaches(const std::string& path) {
        if (::geteuid() != 0)
            return true;
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            const bool switched = ::setresgid(Unprivileged::kNobody, Unprivileged::kNobody,
                                              Unprivileged::kNobody) == 0 &&
                                  ::setresuid(Unprivileged::kNobody, Unprivileged::kNobody,
                                              Unprivileged::kNobody) == 0;
            ::_exit(switched && ::access(path.c_str(), R_OK | X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Lets the owner into every folder, each before what it holds, so that nothing a test locked
    // stops the removal; links are not followed.
    static void OpenFolders(const std::string& folder) {
        struct stat st = {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if ((st.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            OpenFolders(it->path().string());
    }

    static void Remove(const std::string& folder) {
        OpenFolders(folder);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string m_path;
};

}  // namespace trovtest
