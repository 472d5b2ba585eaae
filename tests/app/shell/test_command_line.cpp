#include <gtest/gtest.h>

#include "app/CTECommandLineInfo.h"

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
