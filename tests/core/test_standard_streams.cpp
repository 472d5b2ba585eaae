// The standard streams a program was started without are opened on /dev/null, so that the files
// it opens later never become its standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "core/StandardStreams.h"

namespace {

// Whether fd is open on /dev/null with the given access mode.
bool OnDevNull(int fd, int mode) {
    struct stat device = {};
    struct stat open = {};
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == mode && ::stat("/dev/null", &device) == 0 &&
           ::fstat(fd, &open) == 0 && open.st_rdev == device.st_rdev && S_ISCHR(open.st_mode);
}

// In a child of its own, closes the descriptors in closed (bits 0 to 2), opens the streams and
// a file, and tells by its exit code whether each closed stream is on /dev/null, each open one
// is what it was, and the file took none of them.
int RunWithClosed(unsigned closed) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct stat before[3]{};
        for (int fd = 0; fd <= 2; ++fd)
            if (!(closed & (1u << fd)) && ::fstat(fd, &before[fd]) != 0)
                ::_exit(10);
        for (int fd = 0; fd <= 2; ++fd)
            if (closed & (1u << fd))
                ::close(fd);
        OpenClosedStandardStreams();
        if (::open("/proc/self/exe", O_RDONLY) <= STDERR_FILENO)
            ::_exit(11);
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat now = {};
            if (closed & (1u << fd)) {
                if (!OnDevNull(fd, fd == 0 ? O_RDONLY : O_WRONLY))
                    ::_exit(20 + fd);
            } else if (::fstat(fd, &now) != 0 || now.st_ino != before[fd].st_ino ||
                       now.st_dev != before[fd].st_dev) {
                ::_exit(30 + fd);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAndTheOthersKept) {
    // Every combination: none closed, each alone, the middle one alone between open ones, all.
    for (unsigned closed = 0; closed < 8; ++closed)
        EXPECT_EQ(RunWithClosed(closed), 0) << "closed: " << closed;
}

}  // namespace
