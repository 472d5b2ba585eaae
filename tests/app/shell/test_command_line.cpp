#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/CTECommandLineInfo.h"
#include "app/CommandLineHelp.h"
#include "core/TerminalColumns.h"

namespace {
CTECommandLineInfo Parse(std::vector<std::string> args) {
    CTECommandLineInfo info;
    info.ParseArguments(args);
    return info;
}
}  // namespace

TEST(CommandLine, SwitchesAndKeys) {
    using C = CTECommandLineInfo;
    struct Case {
        std::vector<std::string> args;
        int registration;
        int batch;
        C::ShellCommand shell;
        std::string file, cal, gw, save, log, compare;
        C::InformationRequest information = C::NoInformation;
        bool desktop = false;
    };
    const Case cases[] = {
        {{}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", ""},
        {{"/data/job.wv3"}, C::RegisterNone, 0, C::FileOpen, "/data/job.wv3", "", "", "", "", ""},
        {{"-regfiletypes"}, C::Register, 0, C::FileNothing, "", "", "", "", "", ""},
        {{"-REGFILETYPES"}, C::Register, 0, C::FileNothing, "", "", "", "", "", ""},
        {{"-unRegFileTypes"}, C::Unregister, 0, C::FileNothing, "", "", "", "", "", ""},
        // Registration followed by a job: registers and ends; the file is not opened.
        {{"-regfiletypes", "/d/j.wv3"},
         C::Register,
         0,
         C::FileNothing,
         "/d/j.wv3",
         "",
         "",
         "",
         "",
         ""},
        // "/" marks no switch: it is a path.
        {{"/regfiletypes"}, C::RegisterNone, 0, C::FileOpen, "/regfiletypes", "", "", "", "", ""},
        {{"-regfiletypesX"}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", ""},
        {{"-AutogaugeCalFile=/c/a.ca2", "-AutogaugeCalFile=/c/b.ca2", "/j.wv3"},
         C::RegisterNone,
         1,
         C::FileOpen,
         "/j.wv3",
         "/c/b.ca2",
         "",
         "",
         "",
         ""},
        {{"-AutogaugeCalFile="}, C::RegisterNone, 1, C::FileNew, "", "", "", "", "", ""},
        {{"-autosavefile=/o.wv3"}, C::RegisterNone, 0, C::FileNew, "", "", "", "/o.wv3", "", ""},
        {{"-AUTOGAUGEGWLIST=3, ,5", "-BatchLogfilePath=/l.txt", "-AutogaugeCompareFile=/r.wv3"},
         C::RegisterNone,
         1,
         C::FileNew,
         "",
         "",
         "3, ,5",
         "",
         "/l.txt",
         "/r.wv3"},
        // Without "-" a key is the file to open.
        {{"AutogaugeCalFile=/c.ca2"},
         C::RegisterNone,
         0,
         C::FileOpen,
         "AutogaugeCalFile=/c.ca2",
         "",
         "",
         "",
         "",
         ""},
        // The value keeps everything after "=", "=" included.
        {{"-AutoSaveFile=/a=b.wv3"},
         C::RegisterNone,
         0,
         C::FileNew,
         "",
         "",
         "",
         "/a=b.wv3",
         "",
         ""},
        // Only the first plain parameter is the file.
        {{"/a.wv3", "/b.wv3"}, C::RegisterNone, 0, C::FileOpen, "/a.wv3", "", "", "", "", ""},
        {{"-p", "/a.wv3"}, C::RegisterNone, 0, C::FilePrint, "/a.wv3", "", "", "", "", ""},
        {{"-pt", "/a.wv3", "printer"},
         C::RegisterNone,
         0,
         C::FilePrintTo,
         "/a.wv3",
         "",
         "",
         "",
         "",
         ""},
        {{"-"}, C::RegisterNone, 0, C::FileOpen, "-", "", "", "", "", ""},
        // The program says how it is used, or its version, and ends; "--help" wins wherever it
        // stands. Only these two spellings: "-help" stays the unknown switch it always was.
        {{"--help"}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", "", C::Help},
        {{"--version"}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", "", C::Version},
        {{"--version", "/j.wv3", "--help"},
         C::RegisterNone,
         0,
         C::FileOpen,
         "/j.wv3",
         "",
         "",
         "",
         "",
         "",
         C::Help},
        {{"-help"}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", ""},
        {{"--HELP"}, C::RegisterNone, 0, C::FileNew, "", "", "", "", "", ""},
        // The menu entry's start: the file opens as from any other start.
        {{"-desktop", "/j.wv3"},
         C::RegisterNone,
         0,
         C::FileOpen,
         "/j.wv3",
         "",
         "",
         "",
         "",
         "",
         C::NoInformation,
         true},
        {{"-DESKTOP"},
         C::RegisterNone,
         0,
         C::FileNew,
         "",
         "",
         "",
         "",
         "",
         "",
         C::NoInformation,
         true},
    };
    for (const Case& c : cases) {
        const CTECommandLineInfo info = Parse(c.args);
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(info.m_registrationAction, c.registration);
        EXPECT_EQ(info.m_batchFlag, c.batch);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_calFile, c.cal);
        EXPECT_EQ(info.m_guideWaveList, c.gw);
        EXPECT_EQ(info.m_savePath, c.save);
        EXPECT_EQ(info.m_batchLogPath, c.log);
        EXPECT_EQ(info.m_comparePath, c.compare);
        EXPECT_EQ(info.m_informationRequest, c.information);
        EXPECT_EQ(info.m_desktopStart, c.desktop);
    }
}

namespace {

std::string WithoutSpace(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if (c != ' ' && c != '\n')
            kept += c;
    return kept;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

// "--help" fits a terminal of 80 columns whatever the program is called, measured as the
// terminal draws the name (a wide character takes two columns, a combining mark none), and
// loses nothing: the usage lines hold the name and every argument in order, each argument
// whole, and the rest of the text is as for the usual name.
TEST(CommandLineHelp, FitsEightyColumnsForEveryNameAndLosesNothing) {
    const std::string usual = CommandLineHelpText("trovmanager");
    const std::string rest = usual.substr(usual.find("\n\n"));
    const std::vector<std::vector<std::string>> forms = {
        {"[FILE]"},
        {"FILE", "-AutogaugeCalFile=CAL|-AutogaugeGWList=LIST", "[-AutoSaveFile=OUT]",
         "[-BatchLogfilePath=LOG]", "[-AutogaugeCompareFile=REF]"},
        {"-regfiletypes|-unregfiletypes"},
        {"--help|--version"},
    };
    // The characters names are made of, one after another: ASCII, CJK (two columns each), and
    // a mix with an accented letter, a letter with a combining mark and a fullwidth one.
    const std::vector<std::vector<std::string>> alphabets = {
        {"t", "r", "o", "v", "-", "m", "a", "n", "g", "e", "r"},
        {"\xE6\x97\xA5", "\xE6\x9C\xAC"},
        {"x", "\xE6\x97\xA5", "\xC3\xA9", "e\xCC\x81", "\xEF\xBC\xA1", "9"},
    };
    for (const auto& alphabet : alphabets) {
        std::string name;
        for (size_t length = 1; length <= 200; ++length) {
            name += alphabet[(length - 1) % alphabet.size()];
            SCOPED_TRACE(name);
            const std::string help = CommandLineHelpText(name);
            size_t start = 0;
            for (size_t end = help.find('\n'); end != std::string::npos;
                 start = end + 1, end = help.find('\n', start))
                ASSERT_LE(TerminalColumns(help.substr(start, end - start)), 79u)
                    << help.substr(start, end - start);
            const size_t usageEnd = help.find("\n\n");
            ASSERT_NE(usageEnd, std::string::npos);
            EXPECT_EQ(help.substr(usageEnd), rest);
            const std::string usage = help.substr(0, usageEnd + 1);
            const std::vector<std::string> words = Words(usage);
            std::string expected = "Usage:";
            for (const auto& arguments : forms) {
                expected += name;
                for (const std::string& argument : arguments) {
                    expected += argument;
                    EXPECT_NE(std::find(words.begin(), words.end(), argument), words.end())
                        << argument;
                }
            }
            EXPECT_EQ(WithoutSpace(usage), expected);
        }
    }
}

// A name with control characters (a file name may hold a tab or a line end) shows them escaped:
// a terminal moves to no tab stop and starts no new line, so every line is as wide as counted,
// within 80 columns, and the first usage line holds the whole name.
TEST(CommandLineHelp, ShowsControlCharactersOfTheNameEscaped) {
    // Thirty tabs take the whole first line once escaped.
    std::string escapedTabs;
    for (int i = 0; i < 30; ++i)
        escapedTabs += "\\t";
    const struct {
        std::string name;
        std::string firstLine;
    } cases[] = {
        {"trov\tmanager", "Usage: trov\\tmanager [FILE]"},
        {"trov\r\nmanager", "Usage: trov\\r\\nmanager [FILE]"},
        {"\x1b[2Jtrov", "Usage: \\x1b[2Jtrov [FILE]"},
        {"trovmanager-" + std::string(30, '\t'), "Usage: trovmanager-" + escapedTabs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const std::string help = CommandLineHelpText(c.name);
        EXPECT_EQ(help.substr(0, help.find('\n')), c.firstLine);
        size_t start = 0;
        for (size_t end = help.find('\n'); end != std::string::npos;
             start = end + 1, end = help.find('\n', start)) {
            const std::string line = help.substr(start, end - start);
            EXPECT_LE(TerminalColumns(line), 79u) << line;
            EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) {
                return ch >= 0 && ch < 0x20;
            })) << line;
        }
    }
}
