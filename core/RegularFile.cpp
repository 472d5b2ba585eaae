#include "core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <random>

namespace {

constexpr size_t kInputBufferBytes = 64 * 1024;

FileReplace Fail(std::string* problem, FileReplace result, const std::string& why) {
    if (problem)
        *problem = why;
    return result;
}

// Writes all of data; false (errno set) when the file takes less.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix)
        c = kDigits[random() % (sizeof kDigits - 1)];
    return suffix;
}

// Reads the whole regular file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    bytes->clear();
    char buffer[kInputBufferBytes];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes data over the file from its start and cuts it to that length; errno, or 0.
int OverwriteFile(int fd, std::string_view data) {
    if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, data) ||
        ::ftruncate(fd, static_cast<off_t>(data.size())) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

// The file rewritten where it stands, for a folder that takes no temporary file: it stays the
// same file (owner, permissions, other names). The old content is read whole first, so that a
// write that fails half way can put it back; a file that cannot be read is left alone, since
// nothing could restore it.
FileReplace ReplaceInPlace(const std::string& target, std::string_view data, std::string* problem) {
    std::string old;
    if (!ReadWholeFile(target, &old))
        return Fail(problem, FileReplace::kNotOpened,
                    "the folder takes no new file and the file cannot be read back");
    const int fd = OpenRegularFile(target, O_WRONLY);
    if (fd < 0)
        return Fail(problem, FileReplace::kNotOpened, std::strerror(errno));
    const int error = OverwriteFile(fd, data);
    if (error)
        OverwriteFile(fd, old);
    // Whatever was written is on the disk once the sync has answered.
    ::close(fd);
    if (error)
        return Fail(problem, FileReplace::kNotWritten, std::strerror(error));
    return FileReplace::kDone;
}

}  // namespace

std::string WithResolvedFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved))
        return path;
    std::string result(resolved);
    if (result.back() != '/')
        result += '/';
    return result + name;
}

std::string OpenErrorText(int error) {
    return error == kNotRegularFileErrno ? "not a regular file" : std::strerror(error);
}

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Looked at before opening, so a device is never opened at all (opening some has effects).
    struct stat st = {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFileErrno;
        return -1;
    }
    // Non-blocking while it is opened: should the name have become a FIFO since, the open
    // returns at once (or fails with ENXIO for writing without a reader) instead of waiting.
    const int fd =
        ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFileErrno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::FILE* FopenRegularFile(const std::string& path, const char* mode) {
    const std::string_view m(mode ? mode : "");
    const bool plus = m.find('+') != std::string_view::npos;
    int flags = 0;
    bool truncate = false;
    const char* fdMode = mode;
    switch (m.empty() ? '\0' : m[0]) {
        case 'r':
            flags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT;
            break;
        case 'w':
            // Truncated after the check: a FIFO or a device is neither waited on nor emptied.
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
            truncate = true;
            break;
        default:
            errno = EINVAL;
            return nullptr;
    }
    const int fd = OpenRegularFile(path, flags);
    if (fd < 0)
        return nullptr;
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, fdMode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

RegularFileInput::RegularFileInput(const std::string& path) : std::istream(nullptr) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        m_error = errno;
        setstate(std::ios::failbit);
        return;
    }
    // The buffer owns the descriptor and closes it.
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary,
                                                                kInputBufferBytes);
    rdbuf(m_buffer.get());
}

RegularFileInput::~RegularFileInput() {
    rdbuf(nullptr);
}

FileReplace ReplaceFileContents(const std::string& path, std::string_view data,
                                std::string* problem) {
    if (path.empty())
        return Fail(problem, FileReplace::kNotOpened, "no file name");
    // A link stays a link: its target is what is replaced, or made when it does not exist yet.
    const std::string target = ResolvedFileName(path);
    if (target.empty())
        return Fail(problem, FileReplace::kNotOpened, std::strerror(errno));
    struct stat st = {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return Fail(problem, FileReplace::kNotOpened,
                    OpenErrorText(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFileErrno));
    if (exists && IsWriteProtectedFile(target))
        return Fail(problem, FileReplace::kNotOpened, "the file is write protected");

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Cut so that a long name still leaves room for the suffix.
        temp = folder + "/." + name.substr(0, 200) + "." + RandomSuffix();
        // A new file gets the user's usual permissions (the umask applies); an existing one
        // keeps its own, set below.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    exists ? 0600 : 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM) && exists &&
            ::access(target.c_str(), W_OK) == 0)
            return ReplaceInPlace(target, data, problem);
        if (fd < 0 && errno != EEXIST)
            return Fail(problem, FileReplace::kNotOpened, std::strerror(errno));
    }
    if (fd < 0)
        return Fail(problem, FileReplace::kNotOpened, std::strerror(EEXIST));
    int error = 0;
    if (exists && ::fchmod(fd, st.st_mode & 07777) != 0)
        error = errno;
    if (!error && !WriteAll(fd, data))
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (!error)
        return FileReplace::kDone;
    ::unlink(temp.c_str());
    return Fail(problem, FileReplace::kNotWritten, std::strerror(error));
}

bool IsWriteProtectedFile(const std::string& path) {
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    return ::access(path.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa = {};
    struct stat sb = {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string ResolvedFileName(const std::string& path) {
    constexpr int kMaxLinks = 40;
    std::string current = WithResolvedFolder(path);
    for (int followed = 0; followed < kMaxLinks; ++followed) {
        struct stat st = {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return current;
        target.resize(static_cast<size_t>(length));
        // A relative link is read from its own folder, which is resolved already.
        if (target.front() != '/')
            target = current.substr(0, current.rfind('/') + 1) + target;
        current = WithResolvedFolder(target);
    }
    errno = ELOOP;
    return {};
}

bool IsSameFileOrResolvedName(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    if (a == b || IsSameFile(a, b))
        return true;
    const std::string resolved = ResolvedFileName(a);
    return !resolved.empty() && resolved == ResolvedFileName(b);
}
