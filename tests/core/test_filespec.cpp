/*
 * Checks path splitting, folder creation, file size, wildcard matching, file-name rules, the
 * private temporary folder and the version strings. The table-driven tests print the input that
 * failed, so a new case is just one more row. The folder tests run on a fixture that builds its
 * own TempFolder object for each test and hands its path on as a plain string. Results that depend
 * on file permissions are checked only when the process is not root.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/CModuleVersion.h"
#include "core/CVekFileSpec.h"
#include "core/ProgramConstants.h"
#include "core/WildcardMatch.h"
#include "tests/support/TempFolder.h"

namespace {

// One trailing separator is ignored before the split, so "/home/u/jobs/" gives the folder
// "/home/u/", as a file named jobs would. The extension starts at the last dot of the final name
// alone: ".gz" for x.tar.gz, and nothing for Data.old/job.
TEST(FileSpec, FolderAndExtension) {
    const struct {
        const char* path;
        char separator;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"C:\\Jobs\\Day1\\", '\\', "C:\\Jobs\\", ""},
        {"C:\\Jobs\\a.wv3", '\\', "C:\\Jobs\\", ".wv3"},
        {"a.wv3", '\\', "", ".wv3"},
        {"C:\\Data.old\\job", '\\', "C:\\Data.old\\", ""},
        {"/home/u/Data.old/job", '/', "/home/u/Data.old/", ""},
        {"/home/u/x.tar.gz", '/', "/home/u/", ".gz"},
        {"/home/u/jobs/", '/', "/home/u/", ""},
        {"/file", '/', "/", ""},
        {"/", '/', "", ""},
        {"", '/', "", ""},
        {"\\Storage Card\\jobs\\a.ca2", '\\', "\\Storage Card\\jobs\\", ".ca2"},
        {"dir\\a.wv3", '/', "", ".wv3"},  // the other separator is part of the name
    };
    for (const auto& c : cases) {
        const CVekFileSpec spec(c.path, c.separator);
        EXPECT_EQ(spec.GetFolder(), c.folder) << c.path;
        EXPECT_EQ(spec.GetExtension(), c.extension) << c.path;
    }
    EXPECT_EQ(RemoveTrailingBackslash("/a/b/"), "/a/b");
    EXPECT_EQ(RemoveTrailingBackslash("/a/b"), "/a/b");
    // Just one separator goes, even where two end the path.
    EXPECT_EQ(RemoveTrailingBackslash("C:\\x\\\\", '\\'), "C:\\x\\");
    EXPECT_EQ(RemoveTrailingBackslash(""), "");
}

class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.IsValid()); }
    // Must stay above dir_: members are initialised in the order of declaration, and dir_ reads
    // the path from this one.
    const trovtest::TempFolder folder_{"trov-tree"};
    const std::string dir_ = folder_.Path();
};

TEST_F(FolderTreeTest, CreatesEveryMissingFolder) {
    EXPECT_TRUE(CreateFolderTree(dir_ + "/A/B/C"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/A/B/C"));
    EXPECT_TRUE(CreateFolderTree(dir_ + "/A/B/C"));  // exists
    EXPECT_TRUE(CreateFolderTree(dir_ + "/A/B/D"));
    EXPECT_TRUE(CreateFolderTree(dir_));
}

TEST_F(FolderTreeTest, StopsAtAFileInTheWay) {
    // The unnamed stream closes at the end of the statement, so the file is on disk before the
    // next call.
    std::ofstream(dir_ + "/file") << "x";
    EXPECT_FALSE(CreateFolderTree(dir_ + "/file/B/C"));
    // Finding something under the full name is not enough for success; it has to be a folder.
    EXPECT_FALSE(CreateFolderTree(dir_ + "/file"));
}

TEST_F(FolderTreeTest, StopsAtAParentThatCannotBeCreated) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    std::filesystem::create_directory(dir_ + "/locked");
    // Without the write bit nothing can be created inside, while the execute bit still lets the
    // later exists() call look the name up instead of throwing.
    std::filesystem::permissions(
        dir_ + "/locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(CreateFolderTree(dir_ + "/locked/A/B"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/locked/A"));
}

TEST_F(FolderTreeTest, FileSize) {
    std::ofstream(dir_ + "/five") << "12345";
    EXPECT_EQ(CVekFileSpec(dir_ + "/five").GetFileSize(), 5u);
    // An absent file gives 0, so a size of 0 does not prove that the file exists.
    EXPECT_EQ(CVekFileSpec(dir_ + "/absent").GetFileSize(), 0u);
}

TEST(Wildcard, AgreesWithFnmatch) {
    const char* patterns[] = {"*Base*", "B?se",  "base", "*",   "?",    "",
                              "*a*b",   "a*b*c", "**",   "*?",  "?*?",  "Clear*Coat",
                              "*Coat",  "Cl*",   "a*",   "*.*", "x?y*z"};
    const char* texts[] = {
        "ClearBaseCoat", "Base",          "base", "",     "a",   "ab",   "aXbYc", "acb",
        "ClearCoat",     "ClearBlueCoat", "a.b",  "xayz", "xyz", "aaab", "abab"};
    // fnmatch() serves as the reference and returns 0 on a match. Its brackets and backslashes
    // have a special meaning, so the patterns keep to * and ?. Pairs such as "*a*b" with "abab"
    // need the second star to reach past the first b.
    for (const char* p : patterns)
        for (const char* t : texts)
            EXPECT_EQ(WildcardMatch(p, t), fnmatch(p, t, 0) == 0) << p << " vs " << t;
    EXPECT_TRUE(WildcardMatch("*Base*", "ClearBaseCoat"));
    EXPECT_FALSE(WildcardMatch("base", "Base"));
    EXPECT_TRUE(WildcardMatch("*", ""));
    EXPECT_FALSE(WildcardMatch("?", ""));
}

TEST(ProgramConstants, AllowedFileNames) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"Job 1.wv3", true}, {"a=b_c-(d)&[e]!#$%@^~+{f}.ca2", true},
        {".hidden", true},   {"a/b", false},
        {"a\\b", false},     {"c:x", false},
        {"a*", false},       {"a?", false},
        {"a\"b", false},     {"a<b", false},
        {"a>b", false},      {"a|b", false},
        {"it's", false},     {"a,b", false},
        {"..", false},       {".", false},
        {"...", false},      {"", false},
        {"caf\xe9", false},
    };
    // Names made of dots alone are refused, yet a leading dot is fine. Separators of either
    // platform, the apostrophe, the comma and the non-ASCII byte are refused too.
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedFileName(c.name), c.allowed) << c.name;
    EXPECT_EQ(kSeverityNames[4], "Wararning");
    EXPECT_EQ(kAllGaugeFolders, ".;jobs;cal;Panels;Settings");
}

TEST(ProgramConstants, TemporaryFolderIsPrivate) {
    const std::string& folder = TrovTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(&folder, &TrovTempFolder());  // one per process
    struct stat st = {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file-type bits, leaving the permissions: all for the owner, none for
    // anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST(ModuleVersion, ProgramVersionBlock) {
    CModuleVersion version;
    EXPECT_EQ(version.GetValue("ProductName"), "TROV Manager");
    EXPECT_EQ(version.GetValue("OriginalFilename"), "TROVManager");
    // Only tested for being present, so a new version number does not break the test.
    EXPECT_FALSE(version.GetValue("ProductVersion").empty());
    EXPECT_EQ(version.GetValue("CompanyName"), "");
    EXPECT_TRUE(version.GetFileVersionInfo(""));
    EXPECT_FALSE(version.GetFileVersionInfo("other.dll"));
}

}  // namespace
