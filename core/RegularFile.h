#pragma once
// Files the program reads, appends to or replaces, by their names as the file system holds them
// (bytes, not necessarily UTF-8).
//
// A name given from outside (the command line, a file dialog, another instance, a setting) may
// name a FIFO, a socket or a device: opening one of those for reading or appending can wait for
// ever for a peer that never comes, so every such open goes through OpenRegularFile, which
// refuses anything that is not a regular file without ever blocking.

#include <cerrno>
#include <cstdio>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

// The errno of a file that exists but is not a regular file (a FIFO, a socket, a device).
inline constexpr int kNotRegularFileErrno = EINVAL;
// The text of an errno left by the opens below: "not a regular file" for kNotRegularFileErrno.
std::string OpenErrorText(int error);

// Opens path with the open(2) flags (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, O_RDWR | O_CREAT,
// ...) when it is a regular file, or when it does not exist and O_CREAT makes one. The
// descriptor is blocking, close-on-exec and never a controlling terminal. -1 with errno set
// otherwise; errno is kNotRegularFileErrno for a file that is not a regular file (a directory
// gives EISDIR).
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0666);

// fopen over OpenRegularFile: mode "rb", "r", "ab", "a", "r+b" or "wb"/"w" (truncated only once
// it is known to be a regular file). Null with errno set when it fails.
std::FILE* FopenRegularFile(const std::string& path, const char* mode);

// A binary input stream over a regular file; it is in the failed state (and !stream holds)
// when the file could not be opened or is not a regular file. It can seek like std::ifstream.
class RegularFileInput : public std::istream {
public:
    explicit RegularFileInput(const std::string& path);
    ~RegularFileInput() override;
    RegularFileInput(const RegularFileInput&) = delete;
    RegularFileInput& operator=(const RegularFileInput&) = delete;

    bool is_open() const { return m_buffer != nullptr; }
    // The errno of a failed open; 0 when it opened.
    int OpenError() const { return m_error; }

private:
    std::unique_ptr<std::streambuf> m_buffer;
    int m_error = 0;
};

// Replaces the file at path with data through a temporary file in the same folder renamed over
// it, so a failed save leaves the old file whole. A symbolic link is followed and stays a link,
// also when its target does not exist yet (the target is made); an existing file keeps its
// permission bits, and one without any write bit is not replaced.
// Where the folder takes no new file but the file itself may be written, the file is written in
// place instead (it stays the same file, with its owner, permissions and other names), and only
// when its old content could be read whole: should that writing fail, the old content is put
// back. A file that cannot be read there is not touched.
// The data reach the disk before the rename. A short reason goes to *problem (when given) on
// failure.
enum class FileReplace {
    kDone,
    kNotOpened,   // nothing could be written: no folder, no right, a protected or special file
    kNotWritten,  // the writing, the sync or the rename failed; the old file is as it was
};
FileReplace ReplaceFileContents(const std::string& path, std::string_view data,
                                std::string* problem = nullptr);

// Whether the file exists and is write protected: not writable for this user, or without any
// write bit (which a user whom the bits do not stop is held to as well). ReplaceFileContents
// leaves such a file alone.
bool IsWriteProtectedFile(const std::string& path);

// Whether the two paths name the same file (same device and inode, links followed). False when
// either does not exist.
bool IsSameFile(const std::string& a, const std::string& b);

// The path with its folder resolved through every link in it, as the kernel resolves it (a ".."
// after a linked folder leads out of the folder the link names); the name stays as it is. A
// folder that does not exist stays as written: nothing can be made in it.
std::string WithResolvedFolder(const std::string& path);

// The name of the file a path leads to, whether or not that file exists yet: its folder
// with every link in it resolved, then the links the name ends in followed, as opening or
// replacing the file follows them. Empty for links that go round.
std::string ResolvedFileName(const std::string& path);

// Whether writing to one of the two absolute paths writes to the other: the same file where both
// exist, else the same resolved name.
bool IsSameFileOrResolvedName(const std::string& a, const std::string& b);
