// Opening files named from outside: only regular files open, and nothing that is not one (a
// FIFO without a writer, a socket, a device) can make an open wait. Replacing a file keeps the
// old one whole on failure and keeps links and permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/RegularFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.IsValid());
        m_dir = m_folder.Path();
    }
    void TearDown() override {
        if (m_socket >= 0)
            ::close(m_socket);
    }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
        return Path(name);
    }
    std::string Fifo(const std::string& name) {
        EXPECT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
        return Path(name);
    }
    std::string Socket(const std::string& name) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path(name).c_str());
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return Path(name);
    }
    std::string Link(const std::string& name, const std::string& target) {
        EXPECT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder's entries besides the given ones: temporary files that a save left behind.
    std::vector<std::string> Others(std::initializer_list<std::string> known) const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (std::find(known.begin(), known.end(), entry.path().filename().string()) ==
                known.end())
                others.push_back(entry.path().filename().string());
        return others;
    }

    // Reachable by the unprivileged user, for the saves that run as that user.
    const trovtest::TempFolder m_folder{"trov-regular", trovtest::TempFolder::Reach::kUnprivileged};
    std::string m_dir;
    int m_socket = -1;
};

}  // namespace

// Each open either gives a descriptor or fails with its errno at once: an open that waited for
// a FIFO's other end would hang the test here.
TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingWaits) {
    const std::string regular = Write("job.wv3", "bytes");
    struct Case {
        const char* what;
        std::function<std::string()> make;
        int flags;
        int error;  // 0: it opens
    };
    const Case cases[] = {
        {"regular file for reading", [&] { return regular; }, O_RDONLY, 0},
        {"regular file for appending", [&] { return regular; }, O_WRONLY | O_APPEND | O_CREAT, 0},
        {"link to a regular file", [&] { return Link("job-link.wv3", regular); }, O_RDONLY, 0},
        {"missing file made by appending", [&] { return Path("new.log"); },
         O_WRONLY | O_APPEND | O_CREAT, 0},
        {"missing file for reading", [&] { return Path("missing.wv3"); }, O_RDONLY, ENOENT},
        {"FIFO for reading", [&] { return Fifo("fifo.wv3"); }, O_RDONLY, kNotRegularFileErrno},
        {"FIFO for appending", [&] { return Fifo("fifo.log"); }, O_WRONLY | O_APPEND | O_CREAT,
         kNotRegularFileErrno},
        {"FIFO for reading and writing", [&] { return Fifo("fifo.cfm"); }, O_RDWR | O_CREAT,
         kNotRegularFileErrno},
        {"link to a FIFO", [&] { return Link("fifo-link.wv3", Fifo("fifo2.wv3")); }, O_RDONLY,
         kNotRegularFileErrno},
        {"socket", [&] { return Socket("socket.wv3"); }, O_RDONLY, kNotRegularFileErrno},
        {"device", [] { return std::string("/dev/null"); }, O_WRONLY | O_APPEND,
         kNotRegularFileErrno},
        {"folder", [&] { return m_dir; }, O_RDONLY, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        errno = 0;
        const int fd = OpenRegularFile(path, c.flags);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << std::strerror(errno);
            // Blocking again, as every reader of the descriptor expects.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
        }
    }
}

TEST_F(RegularFileTest, StreamsAndStdioFilesOverTheCheck) {
    const std::string regular = Write("job.wv3", "0123456789");
    const std::string fifo = Fifo("fifo.wv3");

    RegularFileInput in(regular);
    ASSERT_TRUE(in.is_open());
    in.seekg(4);
    char c = 0;
    EXPECT_TRUE(in.get(c));
    EXPECT_EQ(c, '4');
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.tellg(), std::streampos(10));

    RegularFileInput refused(fifo);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(refused.OpenError(), kNotRegularFileErrno);

    // "w" empties a regular file, and never a FIFO or a device (nor waits on them).
    std::FILE* out = FopenRegularFile(regular, "w");
    ASSERT_NE(out, nullptr);
    std::fputs("new", out);
    std::fclose(out);
    EXPECT_EQ(Read(regular), "new");
    std::FILE* log = FopenRegularFile(regular, "ab");
    ASSERT_NE(log, nullptr);
    std::fputs("+", log);
    std::fclose(log);
    EXPECT_EQ(Read(regular), "new+");
    for (const char* mode : {"r", "ab", "w"}) {
        errno = 0;
        EXPECT_EQ(FopenRegularFile(fifo, mode), nullptr) << mode;
        EXPECT_EQ(errno, kNotRegularFileErrno) << mode;
    }
    EXPECT_EQ(FopenRegularFile("/dev/full", "ab"), nullptr);
}

TEST_F(RegularFileTest, ReplacingKeepsTheOldFileLinksAndPermissions) {
    // Through a link: the target gets the bytes, the link stays a link.
    const std::string target = Write("job.wv3", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = Link("link.wv3", "job.wv3");
    EXPECT_EQ(ReplaceFileContents(link, "new"), FileReplace::kDone);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    struct Case {
        const char* what;
        std::function<std::string()> make;
        FileReplace result;
    };
    const Case cases[] = {
        {"new file", [&] { return Path("fresh.wv3"); }, FileReplace::kDone},
        {"folder that does not exist", [&] { return Path("nowhere/job.wv3"); },
         FileReplace::kNotOpened},
        {"write-protected file",
         [&] {
             const std::string path = Write("locked.wv3", "locked");
             ::chmod(path.c_str(), 0444);
             return path;
         },
         FileReplace::kNotOpened},
        {"FIFO", [&] { return Fifo("fifo.wv3"); }, FileReplace::kNotOpened},
        // A relative target is taken from the link's own folder and made there.
        {"link whose target does not exist yet", [&] { return Link("dangling.wv3", "made.wv3"); },
         FileReplace::kDone},
        {"links that go round",
         [&] {
             Link("round-b.wv3", Path("round-a.wv3"));
             return Link("round-a.wv3", "round-b.wv3");
         },
         FileReplace::kNotOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make();
        const fs::file_type type = fs::symlink_status(path).type();
        const bool existed = fs::exists(fs::symlink_status(path));
        std::error_code loop;  // links that go round have no status of their own
        const bool regular = fs::is_regular_file(path, loop);
        const std::string before = regular ? Read(path) : "";
        std::string problem;
        EXPECT_EQ(ReplaceFileContents(path, "written", &problem), c.result);
        // Whatever happened, a link is still a link and nothing else changed its kind.
        if (existed) {
            EXPECT_EQ(fs::symlink_status(path).type(), type);
        }
        if (c.result == FileReplace::kDone) {
            EXPECT_EQ(Read(path), "written");
        } else {
            EXPECT_FALSE(problem.empty());
            if (regular) {
                EXPECT_EQ(Read(path), before);
            }
        }
    }
    EXPECT_EQ(Read(Path("made.wv3")), "written");
    EXPECT_EQ(Others({"job.wv3", "link.wv3", "fresh.wv3", "locked.wv3", "fifo.wv3", "dangling.wv3",
                      "made.wv3", "round-a.wv3", "round-b.wv3"}),
              std::vector<std::string>{});
}

// A folder that takes no new file leaves no room for the temporary file of a replace; a file in
// it that may be written is then written where it stands. It stays the same file (its other
// names, owner and permissions with it), and a write that fails half way puts the old content
// back. A file whose old content cannot be read could not be put back, so it is not written at
// all. Everywhere else the replace goes through a new file as before.
TEST_F(RegularFileTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const std::string folder = Path("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string job = Write("locked/job.wv3", "old bytes");
    const std::string other = Path("locked/other-name.wv3");
    ASSERT_EQ(::link(job.c_str(), other.c_str()), 0);
    const std::string locked = Write("locked/locked.wv3", "locked bytes");
    const std::string writeOnly = Write("locked/write-only.wv3", "unreadable old bytes");
    for (const std::string& file : {job, locked, writeOnly})
        ASSERT_EQ(::chown(file.c_str(), Unprivileged::User(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(job.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0440), 0);
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    struct stat before = {};
    ASSERT_EQ(::stat(job.c_str(), &before), 0);
    const std::string longer(64, 'n');

    FileReplace written = FileReplace::kNotOpened;
    FileReplace cut = FileReplace::kDone;
    FileReplace refused = FileReplace::kDone;
    FileReplace unreadable = FileReplace::kDone;
    FileReplace unreadableCut = FileReplace::kDone;
    std::string problem;
    std::string afterCut;
    {
        const Unprivileged user;
        ASSERT_TRUE(user.Binds());
        // The folder really takes nothing new from this user.
        ASSERT_NE(::access(folder.c_str(), W_OK), 0);
        written = ReplaceFileContents(job, "new bytes, longer than the old");
        refused = ReplaceFileContents(locked, "written");
        unreadable = ReplaceFileContents(writeOnly, "written");
        // A file size limit below the new content stops the write half way.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{16, limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        cut = ReplaceFileContents(job, longer, &problem);
        unreadableCut = ReplaceFileContents(writeOnly, longer);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, oldHandler);
        afterCut = Read(job);
    }
    EXPECT_EQ(written, FileReplace::kDone);
    EXPECT_EQ(refused, FileReplace::kNotOpened);
    EXPECT_EQ(Read(locked), "locked bytes");
    EXPECT_EQ(unreadable, FileReplace::kNotOpened);
    EXPECT_EQ(unreadableCut, FileReplace::kNotOpened);
    EXPECT_EQ(Read(writeOnly), "unreadable old bytes");
    EXPECT_EQ(cut, FileReplace::kNotWritten);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(afterCut, "new bytes, longer than the old");

    struct stat after = {};
    ASSERT_EQ(::stat(job.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, Unprivileged::User());
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(other), "new bytes, longer than the old");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(fs::directory_iterator(folder) == fs::directory_iterator(), false);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"job.wv3", "locked.wv3", "other-name.wv3",
                                               "write-only.wv3"}));

    // A folder that takes new files: the replace goes through one, and the other name keeps the
    // old content.
    EXPECT_EQ(ReplaceFileContents(job, "replaced"), FileReplace::kDone);
    ASSERT_EQ(::stat(job.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(other), "new bytes, longer than the old");
}

TEST_F(RegularFileTest, TheSameFileThroughLinks) {
    const std::string job = Write("job.wv3", "job");
    const std::string other = Write("other.wv3", "job");
    const std::string soft = Link("soft.wv3", job);
    const std::string hard = Path("hard.wv3");
    ASSERT_EQ(::link(job.c_str(), hard.c_str()), 0);
    EXPECT_TRUE(IsSameFile(job, soft));
    EXPECT_TRUE(IsSameFile(hard, soft));
    EXPECT_TRUE(IsSameFile(m_dir + "/./job.wv3", job));
    EXPECT_FALSE(IsSameFile(job, other));  // same bytes, another file
    EXPECT_FALSE(IsSameFile(job, Path("missing.wv3")));
    EXPECT_FALSE(IsSameFile(Path("missing.wv3"), Path("missing.wv3")));
    EXPECT_FALSE(IsSameFile(job, ""));

    // Where one of them is not there yet, the names are the same once the folders' links and the
    // links the names end in are followed, as a write would follow them.
    Link("here", ".");
    Link("to-new.wv3", "here/new.wv3");
    Link("chain.wv3", "to-new.wv3");
    Link("round-a.wv3", "round-b.wv3");
    Link("round-b.wv3", "round-a.wv3");
    struct Case {
        std::string a;
        std::string b;
        bool same;
    } const cases[] = {
        {Path("new.wv3"), Path("here/new.wv3"), true},
        {Path("here/here/new.wv3"), Path("new.wv3"), true},
        {Path("to-new.wv3"), Path("new.wv3"), true},
        {Path("new.wv3"), Path("chain.wv3"), true},
        {Path("here/chain.wv3"), Path("here/to-new.wv3"), true},
        {soft, hard, true},
        {Path("new.wv3"), Path("other-new.wv3"), false},
        {Path("chain.wv3"), Path("here"), false},
        {Path("round-a.wv3"), Path("round-b.wv3"), false},
        {Path("new.wv3"), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameFileOrResolvedName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(IsSameFileOrResolvedName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
    EXPECT_FALSE(fs::exists(Path("new.wv3")));
}
