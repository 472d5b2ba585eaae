// trov-readini finds the administrator's file from the program folder however a person spells it,
// as the installed program finds its own from where it stands.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "InstallLayout.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// Runs the tool in folder with the given arguments (no quotes of their own), standard error
// joined to its output.
Outcome RunReadIni(const fs::path& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder.string() +
                                "' && '" TROV_BINARY_DIR "/tools/trov-readini' " + arguments +
                                " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(ReadIni, TheAdministratorsFileIsFoundFromAnySpellingOfTheProgramFolder) {
    const fs::path inPrefix = TROV_PROGRAM_IN_PREFIX;
    if (inPrefix.is_absolute())
        GTEST_SKIP() << "the program folder is configured outside the prefix";
    const trovtest::TempFolder folder("trov-readini");
    ASSERT_TRUE(folder.IsValid());
    const fs::path top = fs::path(folder.Path());
    const fs::path prefix = top / "opt/trov";
    const fs::path program = prefix / inPrefix;
    fs::create_directories(program);
    Write((program / TROV_PROGRAM_TO_DATA / "TROVMgr.ini").lexically_normal(),
          "[Ftp Client]\nPort=8021\n");
    Write(prefix / "etc/trovmanager/TROVMgr.ini", "[Ftp Client]\nUpgradePassword=plant\n");
    // A link to the program folder from elsewhere: the folder it names is the real one.
    fs::create_directories(top / "links");
    fs::create_directory_symlink(program, top / "links/program");

    struct Case {
        const char* name;
        fs::path workingFolder;
        std::string programFolder;
    } const cases[] = {
        {"absolute", top, program.string()},
        {"trailing slash", top, program.string() + "/"},
        {"doubled trailing slash", top, program.string() + "//"},
        {"with dot", top, program.string() + "/."},
        {"relative", top, (fs::path("opt/trov") / inPrefix).string()},
        {"relative with trailing slash", top, (fs::path("opt/trov") / inPrefix).string() + "/"},
        {"dot", program, "."},
        {"from below the prefix", prefix / "etc", (fs::path("..") / inPrefix).string()},
        {"through a link", top, (top / "links/program/").string()},
        {"relative through a link", top / "links", "program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.programFolder);
        const Outcome read = RunReadIni(c.workingFolder, "'" + c.programFolder + "' TROVMgr.ini");
        EXPECT_EQ(read.exitCode, 0) << read.out;
        EXPECT_EQ(read.out, "[Ftp Client]\nPort=8021\nUpgradePassword=plant\n");
    }

    // Inside a root, the folder is the path the program has there, spelt either way.
    const std::string inRoot = "/opt/trov/" + inPrefix.string();
    for (const std::string& spelling : {inRoot, inRoot + "/", inRoot.substr(1) + "/"}) {
        SCOPED_TRACE("--root " + spelling);
        const Outcome read =
            RunReadIni("/", "--root '" + top.string() + "' '" + spelling + "' TROVMgr.ini");
        EXPECT_EQ(read.exitCode, 0) << read.out;
        EXPECT_EQ(read.out, "[Ftp Client]\nPort=8021\nUpgradePassword=plant\n");
    }

    // A folder that is no installed program's, however spelt, is refused.
    for (const std::string& spelling : {std::string("opt/trov"), prefix.string() + "/"}) {
        SCOPED_TRACE(spelling);
        const Outcome read = RunReadIni(top, "'" + spelling + "' TROVMgr.ini");
        EXPECT_EQ(read.exitCode, 2) << read.out;
        EXPECT_NE(read.out.find("is no installed program's folder"), std::string::npos) << read.out;
    }
}

}  // namespace
