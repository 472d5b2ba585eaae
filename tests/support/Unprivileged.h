#pragma once
// Runs a stretch of a test as a user whom folder permissions bind. Run as root (as the tests are
// in CI), the real and effective user and group become "nobody" for the object's lifetime and
// root again afterwards (the saved user id stays root for the way back); run as anyone else it
// changes nothing, since the permissions bind that user already.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class Unprivileged {
public:
    static constexpr uid_t kNobody = 65534;

    Unprivileged() {
        if (::geteuid() != 0)
            return;
        m_switched = ::setresgid(kNobody, kNobody, 0) == 0 && ::setresuid(kNobody, kNobody, 0) == 0;
    }
    ~Unprivileged() {
        if (m_switched) {
            [[maybe_unused]] const int user = ::setresuid(0, 0, 0);
            [[maybe_unused]] const int group = ::setresgid(0, 0, 0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether folder permissions now bind this process: false only when running as root failed
    // to switch.
    bool Binds() const { return m_switched || ::geteuid() != 0; }

    // The user the stretch runs as: a file made for it to write is given to that user.
    static uid_t User() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

private:
    bool m_switched = false;
};
