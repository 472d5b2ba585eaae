// The temporary folder the tests work in: it goes with everything a test left in it, whatever the
// names and modes, and never follows a link out of it; one made for the unprivileged user is one
// that user reaches, wherever TMPDIR lies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using trovtest::TempFolder;

// TMPDIR set to a folder for the object's lifetime, and back as it was afterwards.
class TmpdirSetTo {
public:
    explicit TmpdirSetTo(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TmpdirSetTo() {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TmpdirSetTo(const TmpdirSetTo&) = delete;
    TmpdirSetTo& operator=(const TmpdirSetTo&) = delete;

private:
    std::optional<std::string> m_old;
};

bool IsEmpty(const std::string& folder) {
    return fs::directory_iterator(folder) == fs::directory_iterator();
}

TEST(TempFolder, GoesWithEverythingInItAndNothingOutsideIt) {
    const TempFolder parent("trov-parent");
    ASSERT_TRUE(parent.IsValid());
    ASSERT_EQ(::mkdir((parent / "outside").c_str(), 0500), 0);
    std::string made;
    {
        const TmpdirSetTo tmpdir(parent.Path());
        const TempFolder folder;
        ASSERT_TRUE(folder.IsValid());
        made = folder.Path();
        EXPECT_EQ(made.rfind(parent.Path() + "/", 0), 0u) << made;
        struct stat st = {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        std::ofstream(folder / "caf\xE9.wv3") << "not UTF-8";
        ASSERT_EQ(::mkdir((folder / "sub\xE9").c_str(), 0700), 0);
        std::ofstream(folder / "sub\xE9/in\xE9.wv3") << "deeper";
        // Folders a test locked: one that takes no new file, one its owner may not even enter.
        ASSERT_EQ(::mkdir((folder / "locked").c_str(), 0700), 0);
        std::ofstream(folder / "locked/job.wv3") << "kept";
        ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);
        ASSERT_EQ(::mkdir((folder / "closed").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((folder / "closed/inner").c_str(), 0700), 0);
        ASSERT_EQ(::chmod((folder / "closed/inner").c_str(), 0500), 0);
        ASSERT_EQ(::chmod((folder / "closed").c_str(), 0), 0);
        // A link to a folder outside: the link goes, the folder and its mode stay.
        ASSERT_EQ(::symlink((parent / "outside").c_str(), (folder / "link").c_str()), 0);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
    struct stat outside = {};
    ASSERT_EQ(::stat((parent / "outside").c_str(), &outside), 0);
    EXPECT_EQ(outside.st_mode & 07777, 0500u);
    ASSERT_EQ(::rmdir((parent / "outside").c_str()), 0);
    EXPECT_TRUE(IsEmpty(parent.Path()));
}

// TMPDIR inside a folder only its owner may enter, as `mktemp -d` makes one: the folder for the
// unprivileged user goes where that user reaches it, and the folders of everyone else stay in
// TMPDIR.
TEST(TempFolder, AFolderForTheUnprivilegedUserIsOneThatUserReaches) {
    const TempFolder locked("trov-locked");
    ASSERT_TRUE(locked.IsValid());
    const std::string tmpdir = locked / "tmp";
    ASSERT_EQ(::mkdir(tmpdir.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(tmpdir.c_str(), 01777), 0);
    std::string made;
    {
        const TmpdirSetTo set(tmpdir);
        const TempFolder owner;
        ASSERT_TRUE(owner.IsValid());
        EXPECT_EQ(owner.Path().rfind(tmpdir + "/", 0), 0u) << owner.Path();

        const TempFolder folder("trov-reached", TempFolder::Reach::kUnprivileged);
        ASSERT_TRUE(folder.IsValid());
        made = folder.Path();
        if (::geteuid() == 0) {
            EXPECT_NE(made.rfind(locked.Path() + "/", 0), 0u) << made;
        }
        std::ofstream(folder / "job.wv3") << "bytes";
        bool reached = false;
        {
            const Unprivileged user;
            ASSERT_TRUE(user.Binds());
            reached = ::access((folder / "job.wv3").c_str(), R_OK) == 0;
        }
        EXPECT_TRUE(reached) << made;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
    EXPECT_TRUE(IsEmpty(tmpdir));
}

}  // namespace
