// The Autogauge parameter file as administrators write it: the group sections and the parameter
// names in any letter case, and a file that begins with a byte-order mark, take effect over the
// shipped defaults whatever those hold, and in a build tree's single file alike.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ProgramConstants.h"
#include "core/VekCa2.h"
#include "jobs/autogauge/AGRunEngine.h"
#include "jobs/autogauge/CAGParameters.h"
#include "tests/support/TempFolder.h"

namespace {

// The program's Autogauge file paths for one test, as the start sets them.
class ProgramIniPaths {
public:
    ProgramIniPaths(std::string path, std::string defaults)
        : m_path(g_strAutogaugeIniPath), m_defaults(g_strAutogaugeIniDefaultsPath) {
        g_strAutogaugeIniPath = std::move(path);
        g_strAutogaugeIniDefaultsPath = std::move(defaults);
    }
    ~ProgramIniPaths() {
        g_strAutogaugeIniPath = m_path;
        g_strAutogaugeIniDefaultsPath = m_defaults;
    }
    ProgramIniPaths(const ProgramIniPaths&) = delete;
    ProgramIniPaths& operator=(const ProgramIniPaths&) = delete;

private:
    std::string m_path;
    std::string m_defaults;
};

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What a run over a record of the group reads for the names, as the dialog's run loads it.
std::vector<std::string> ReadForRun(const std::string& path, const char* group,
                                    const std::vector<const char*>& names) {
    CAGParameters params;
    params.Choose(path);
    params.Refresh();
    RefPtr<VekCa2Record> record(new VekCa2Record);
    record->SetGroup(group);
    const std::unique_ptr<AGRunEngine> engine =
        MakeVekAGRunEngine(RefPtr<VekCaX::Record>(record), params.Table());
    std::vector<std::string> texts;
    if (!engine || !engine->LoadParameters(params.File()))
        return texts;
    for (const char* name : names) {
        std::string text = "<none>";
        engine->LookupParameter(name, text);
        texts.push_back(text);
    }
    return texts;
}

TEST(AGParameterFile, NamesInAnyLetterCaseTakeEffectInBothLayouts) {
    const trovtest::TempFolder folder("trov-agfile");
    ASSERT_TRUE(folder.IsValid());
    const std::string defaultsPath = folder / "defaults.ini";
    const std::string adminPath = folder / "admin.ini";
    const std::string singlePath = folder / "Autogage.ini";

    const struct {
        const char* name;
        const char* text;
    } defaults[] = {
        {"the default group's section without values",
         "; shipped\n[* Group Config]\n[Primer Group Config]\nPattern=P*\n"},
        {"the default group's section with the value",
         "[* Group Config]\nEchoSHAPEWeight=1\nEchoSPACEWeight=1\n"
         "[Primer Group Config]\nPattern=P*\nEchoSPACEWeight=0.5\n"},
        {"no such section", "[Engine]\nDiagFiles=no\n"},
    };
    const struct {
        const char* name;
        const char* text;
    } admins[] = {
        {"upper case",
         "[* GROUP CONFIG]\nEchoSHAPEWeight=0\n[PRIMER GROUP CONFIG]\n"
         "PATTERN=P*\nECHOSPACEWEIGHT=0.7\n"},
        {"lower case",
         "[* group config]\nechoshapeweight=0\n[primer group config]\n"
         "pattern=P*\nechospaceweight=0.7\n"},
        {"a byte-order mark and CR LF",
         "\xEF\xBB\xBF[* Group CONFIG]\r\nEchoShapeWeight=0\r\n"
         "[Primer group Config]\r\nEchoSpaceWeight=0.7\r\n"
         "Pattern=P*\r\n"},
    };
    const std::vector<const char*> names = {"EchoSHAPEWeight", "EchoSPACEWeight"};
    const std::vector<std::string> expected = {"0", "0.7"};
    for (const auto& d : defaults) {
        for (const auto& a : admins) {
            SCOPED_TRACE(std::string(d.name) + ", " + a.name);
            Write(defaultsPath, d.text);
            Write(adminPath, a.text);
            {
                SCOPED_TRACE("installed: the administrator's file over the defaults");
                const ProgramIniPaths paths(adminPath, defaultsPath);
                EXPECT_EQ(ReadForRun(adminPath, "PR1", names), expected);
            }
            {
                SCOPED_TRACE("build tree: one file holding both");
                // A mark is one only at the start of the file.
                const std::string mark = "\xEF\xBB\xBF";
                std::string admin = a.text;
                const bool marked = admin.rfind(mark, 0) == 0;
                if (marked)
                    admin.erase(0, mark.size());
                Write(singlePath, (marked ? mark : std::string()) + d.text + admin);
                const ProgramIniPaths paths(singlePath, {});
                EXPECT_EQ(ReadForRun(singlePath, "PR1", names), expected);
            }
        }
    }
}

// The file is read once for the check at start and the first run after it; a change made in
// between is read all the same.
TEST(AGParameterFile, TheFirstRunTakesTheReadOfTheStart) {
    const trovtest::TempFolder folder("trov-agfile");
    ASSERT_TRUE(folder.IsValid());
    const std::string defaultsPath = folder / "defaults.ini";
    const std::string adminPath = folder / "admin.ini";
    Write(defaultsPath, "[* Group Config]\nEchoSHAPEWeight=1\n");
    Write(adminPath, "[* Group Config]\nEchoSHAPEWeight=0\n");
    const ProgramIniPaths paths(adminPath, defaultsPath);

    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed after the start" : "unchanged");
        CIniFile start;
        SetProgramIniPath(start, adminPath);
        ASSERT_TRUE(start.ReadFile());
        // Marks what the start read, so the run shows whose read it took.
        start.SetValue("* Group Config", "EchoSIZEWeight", "0.25");
        KeepProgramIniRead(std::move(start), true);
        if (changed)
            Write(adminPath, "[* Group Config]\nEchoSHAPEWeight=0.5\n");
        EXPECT_EQ(ReadForRun(adminPath, "", {"EchoSHAPEWeight", "EchoSIZEWeight"}),
                  changed ? (std::vector<std::string>{"0.5", "<none>"})
                          : (std::vector<std::string>{"0", "0.25"}));
        // A later run reads the file itself.
        EXPECT_EQ(ReadForRun(adminPath, "", {"EchoSIZEWeight"}),
                  std::vector<std::string>{"<none>"});
        Write(adminPath, "[* Group Config]\nEchoSHAPEWeight=0\n");
    }
}

}  // namespace
