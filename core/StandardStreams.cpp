/*
 * Goes through descriptors 0 to 2 in ascending order because open returns the lowest free number,
 * which is then normally the closed one just found.
 */
#include "core/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            return;
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}
