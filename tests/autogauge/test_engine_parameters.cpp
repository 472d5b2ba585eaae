// Engine parameters: the INI file flattened into the parameter table, the look-up by group and
// record id, and the typed readers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "AGTestEngine.h"
#include "core/VekCa2.h"

using agtest::TestEngine;

namespace {

const char* const kGroupFirst =
    "[Primer Group Config]\n"
    "Pattern = P*\n"
    "EchoSPACEWeight = 0.7\n"
    "EchoSIZEWeight:REC7 = 0.2\n"
    "[* Group Config]\n"
    "EchoSPACEWeight = 0.9\n"
    "EchoSIZEWeight = -1\n"
    "EchoSIZEWeight:REC7 = 0.5\n"
    "EchoZEROXWeight = 0.4\n"
    "[XY Group Config]\n"
    "Pattern = Q*\n"
    "EchoSPACEWeight = 0.3\n"
    "[Clear Group Config]\n"
    "EchoSPACEWeight = 0.25\n"
    "[Engine]\n"
    "DiagFiles = yes\n"
    "DataFullScale = 2048\n";

// The same file with the default group's section first.
const char* const kDefaultFirst =
    "[* Group Config]\n"
    "EchoSPACEWeight = 0.9\n"
    "EchoSIZEWeight = -1\n"
    "EchoSIZEWeight:REC7 = 0.5\n"
    "EchoZEROXWeight = 0.4\n"
    "[Primer Group Config]\n"
    "Pattern = P*\n"
    "EchoSPACEWeight = 0.7\n"
    "EchoSIZEWeight:REC7 = 0.2\n"
    "[XY Group Config]\n"
    "Pattern = Q*\n"
    "EchoSPACEWeight = 0.3\n"
    "[Clear Group Config]\n"
    "EchoSPACEWeight = 0.25\n"
    "[Engine]\n"
    "DiagFiles = yes\n"
    "DataFullScale = 2048\n";

void UseRecord(TestEngine& engine, const char* group, const char* recordId) {
    RefPtr<VekCa2Record> record(new VekCa2Record);
    record->SetGroup(group);
    record->SetRecordId(recordId);
    engine.SetCalRecord(RefPtr<VekCaX::Record>(record));
}

}  // namespace

TEST(EngineParameters, LookupByGroupAndRecordId) {
    struct Case {
        const char* group;
        const char* recordId;
        const char* name;
        const char* expected;
    } cases[] = {
        {"PR1", "", "EchoSPACEWeight", "0.7"},        // the matching group first
        {"PR1", "REC7", "EchoSIZEWeight", "0.2"},     // group with the record's qualifier
        {"PR1", "REC9", "EchoSIZEWeight", "-1"},      // qualifier of another record: default
        {"XY", "REC7", "EchoSIZEWeight", "0.5"},      // default group with the qualifier
        {"ZZ", "", "EchoSPACEWeight", "0.9"},         // no pattern matches: default group
        {"XY", "", "EchoSPACEWeight", "0.3"},         // no pattern matches XY: looked up as XY
        {"PR1", "", "EchoZEROXWeight", "0.4"},        // absent in the group: default group
        {"Clear", "", "EchoSPACEWeight", "0.25"},     // no pattern: the group's own name
        {"Clearcoat", "", "EchoSPACEWeight", "0.9"},  // ... matched exactly
        {"pr1", "", "EchoSPACEWeight", "0.9"},        // patterns are case-sensitive
        {"PR1", "", "DiagFiles", ""},                 // plain keys are not group parameters
        {"PR1", "", "Pattern", "P*"},                 // the group's own pattern text
        {"PR1", "", "NoSuchKey", ""},
    };
    for (const char* ini : {kGroupFirst, kDefaultFirst}) {
        TestEngine engine;
        ASSERT_TRUE(engine.LoadIni(ini));
        // The default group takes no number: 0 is Primer whichever section comes first.
        EXPECT_EQ(engine.GetPlainParameter("$Group:0"), "Primer");
        EXPECT_EQ(engine.GetPlainParameter("$Group:1"), "XY");
        EXPECT_EQ(engine.GetPlainParameter("$Group:2"), "Clear");
        EXPECT_EQ(engine.GetPlainParameter("$Group:3"), "");
        EXPECT_EQ(engine.GetPlainParameter("DataFullScale"), "2048");
        for (const Case& c : cases) {
            UseRecord(engine, c.group, c.recordId);
            char buffer[VekAGX::kParamBufferSize];
            EXPECT_EQ(engine.LookupParameter(c.name, buffer), *c.expected != '\0')
                << c.group << " " << c.recordId << " " << c.name;
            EXPECT_STREQ(buffer, c.expected) << c.group << " " << c.recordId << " " << c.name;
        }
    }
}

// The group a record's group text chose is kept with the table for the records after it, and
// follows the table: a pattern changed through the table or through its variable, and a group
// added, choose again.
TEST(EngineParameters, TheGroupChoiceFollowsTheTable) {
    TestEngine engine;
    ASSERT_TRUE(engine.LoadIni(kGroupFirst));
    AsciiVar1Table& table = *engine.GetParameters();
    const auto weightFor = [&engine](const char* group) {
        UseRecord(engine, group, "");
        return engine.LookupParameter("EchoSPACEWeight");
    };
    EXPECT_EQ(weightFor("PR1"), "0.7");
    EXPECT_EQ(weightFor("PR1"), "0.7");
    ASSERT_EQ(table.SetString("Primer:Pattern", "Z*"), 2);
    EXPECT_EQ(weightFor("PR1"), "0.9");
    table.Find("Primer:Pattern")->SetString("P*");
    EXPECT_EQ(weightFor("PR1"), "0.7");
    EXPECT_EQ(weightFor("ZZ"), "0.9");
    table.FindOrAdd("$Group:3")->SetString("Any");
    table.FindOrAdd("Any:Pattern")->SetString("Z*");
    table.FindOrAdd("Any:EchoSPACEWeight")->SetString("0.1");
    EXPECT_EQ(weightFor("ZZ"), "0.1");
    EXPECT_EQ(weightFor("PR1"), "0.7");
}

// Section and parameter names are the file's in any letter case: the group sections are
// numbered and their values, the patterns and the plain values read as the run reads them.
TEST(EngineParameters, NamesInAnyLetterCase) {
    struct Case {
        const char* name;
        const char* ini;
        double shapeWeight;
        double spaceWeight;
    } const cases[] = {
        {"default group in upper case", "[* GROUP CONFIG]\nEchoSHAPEWeight = 0\n", 0.0, 1.0},
        {"default group in lower case", "[* group config]\nechoshapeweight = 0\n", 0.0, 1.0},
        {"named group and its pattern",
         "[* Group Config]\nEchoSPACEWeight = 0.9\n"
         "[primer group CONFIG]\nPATTERN = p*\nechoshapeweight = 0\nECHOSPACEWEIGHT = 0.7\n",
         0.0, 0.7},
        {"a group that does not match", "[Clear GROUP Config]\nEchoSHAPEWeight = 0\n", 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine engine;
        ASSERT_TRUE(engine.LoadIni(std::string(c.ini) + "[ENGINE]\nDATAFULLSCALE = 1024\n"));
        UseRecord(engine, "p1", "");
        const AGRunParameters run = AGRunParameters::Read(engine.ParameterReader());
        EXPECT_EQ(run.score.echoSHAPEWeight, c.shapeWeight);
        EXPECT_EQ(run.score.echoSPACEWeight, c.spaceWeight);
        EXPECT_EQ(run.start.dataFullScale, "1024");
        EXPECT_EQ(engine.GetPlainParameter("DataFullScale"), "1024");
    }
}

TEST(EngineParameters, WithoutARecordOrAPatternForEmptyGroups) {
    TestEngine engine;
    ASSERT_TRUE(engine.LoadIni(std::string(kGroupFirst) +
                               "[Any Group Config]\nPattern = **\nEchoSPACEWeight = 0.1\n"));
    // No calibration record: group text and record id are empty; only a pattern of "*"
    // characters matches an empty group text.
    EXPECT_EQ(engine.LookupParameter("EchoSPACEWeight"), "0.1");
    EXPECT_EQ(engine.LookupParameter("EchoSIZEWeight"), "-1");
    UseRecord(engine, "", "REC7");
    EXPECT_EQ(engine.LookupParameter("EchoSIZEWeight"), "0.5");
}

TEST(EngineParameters, TextsAreCutAndLaterNamesWin) {
    const std::string longText(140, 'x');
    TestEngine engine;
    // A name is its characters up to a NUL, so the second EchoSHAPEWeight is the one in force.
    ASSERT_TRUE(
        engine.LoadIni("[A]\nKey = first\n[B]\nKey = second\n[* Group Config]\nLong = " + longText +
                       "\nEchoSHAPEWeight = 1\n" + std::string("EchoSHAPEWeight\0x = 0\n", 22)));
    EXPECT_EQ(engine.GetPlainParameter("Key"), "second");
    EXPECT_EQ(engine.LookupParameter("Long"), std::string(119, 'x'));
    EXPECT_EQ(engine.LookupParameter("EchoSHAPEWeight"), "0");
    EXPECT_EQ(AGRunParameters::Read(engine.ParameterReader()).score.echoSHAPEWeight, 0.0);
}

TEST(EngineParameters, SectionWithoutAGroupName) {
    // "Group Config" alone names no group: its values are plain and it takes no number, which
    // would otherwise end the group search before the groups after it.
    TestEngine engine;
    ASSERT_TRUE(engine.LoadIni(
        "[Group Config]\nX = 1\n[Primer Group Config]\nPattern = P*\nEchoSPACEWeight = 0.7\n"));
    EXPECT_EQ(engine.GetPlainParameter("X"), "1");
    EXPECT_EQ(engine.GetPlainParameter("$Group:0"), "Primer");
    UseRecord(engine, "PR1", "");
    EXPECT_EQ(engine.LookupParameter("EchoSPACEWeight"), "0.7");
}

TEST(EngineParameters, FullTableAndNoTable) {
    TestEngine engine;
    engine.SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(3, 120)));
    EXPECT_FALSE(engine.LoadIni("[Primer Group Config]\nA = 1\nB = 2\nC = 3\nD = 4\n"));
    // The names up to the first that found no slot are in the table.
    EXPECT_EQ(engine.GetPlainParameter("$Group:0"), "Primer");
    EXPECT_EQ(engine.GetPlainParameter("Primer:A"), "1");
    EXPECT_EQ(engine.GetPlainParameter("Primer:B"), "2");
    EXPECT_EQ(engine.GetPlainParameter("Primer:C"), "");

    // A table's byte budget (the size of its stored block) turns no parameter away.
    engine.SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(64, 120)));
    std::string many = "[Engine]\n";
    for (int i = 0; i < 40; ++i)
        many += "Parameter" + std::to_string(i) + " = " + std::to_string(i * 1000) + "\n";
    EXPECT_TRUE(engine.LoadIni(many));
    EXPECT_EQ(engine.GetPlainParameter("Parameter39"), "39000");

    // Without a table nothing loads and every reader keeps its default.
    engine.SetParameters(nullptr);
    EXPECT_FALSE(engine.LoadIni("[Engine]\nDiagFiles = yes\n"));
    bool flag = false;
    engine.GetParamBool("DiagFiles", flag);
    engine.GetGroupParamBool("DiagFiles", flag);
    EXPECT_FALSE(flag);
    double d = 0.025;
    engine.GetParamDouble("DataQualityThreshold", d);
    EXPECT_EQ(d, 0.025);
    int32_t n = 7;
    EXPECT_FALSE(engine.GetGroupParamInt("SuspectAdjacentCalipers", n));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(engine.LookupParameter("EchoSPACEWeight"), "");
}

TEST(EngineParameters, GroupIntegers) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"0x10", 16},
        {"0X1f", 31},
        {"12abc", 12},
        {"  42", 42},
        {"-5", -5},
        {"+8", 8},
        {"abc", 0},
        {"0x", 0},
        {"0xZZ", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"0x7fffffff", INT32_MAX},
    };
    for (const Case& c : cases) {
        TestEngine engine;
        engine.SetParam("*:Count", c.text);
        int32_t value = -1234;
        EXPECT_TRUE(engine.GetGroupParamInt("Count", value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
    TestEngine engine;
    int32_t value = -1234;
    EXPECT_FALSE(engine.GetGroupParamInt("Count", value));
    EXPECT_EQ(value, -1234);
}

TEST(EngineParameters, TruthWords) {
    struct Case {
        const char* text;
        int word;
    } cases[] = {
        {"1", 1},   {"1x", 1},  {"Y", 1},      {"yes", 1},   {"TRUE", 1}, {"On", 1},
        {"in", 1},  {"0", 0},   {"0.5", 0},    {"n", 0},     {"No", 0},   {"false", 0},
        {"OFF", 0}, {"Out", 0}, {"maybe", -1}, {"yes ", -1}, {"", -1},    {"2", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AGTruthWord(c.text), c.word) << c.text;
        for (const bool start : {false, true}) {
            TestEngine engine;
            engine.SetParam("*:Switch", c.text);
            engine.SetParam("Switch", c.text);
            bool group = start;
            bool plain = start;
            engine.GetGroupParamBool("Switch", group);
            engine.GetParamBool("Switch", plain);
            const bool expected = c.word < 0 ? start : c.word == 1;
            EXPECT_EQ(group, expected) << c.text;
            EXPECT_EQ(plain, expected) << c.text;
        }
    }
}

TEST(EngineParameters, PlainAndGroupReadersReadTheirOwnKeys) {
    TestEngine engine;
    ASSERT_TRUE(engine.LoadIni(
        "[* Group Config]\nDiagFiles = yes\nEchoSPACEWeight = 2.5\n"
        "[Engine]\nUndampedDetection = on\nDataQualityThreshold = 0.5e-1\nBad = abc\n"));
    bool diag = false;
    engine.GetParamBool("DiagFiles", diag);
    EXPECT_FALSE(diag) << "DiagFiles in a group section is not the plain key";
    bool undamped = false;
    engine.GetParamBool("UndampedDetection", undamped);
    EXPECT_TRUE(undamped);
    double threshold = 0.025;
    engine.GetParamDouble("DataQualityThreshold", threshold);
    EXPECT_DOUBLE_EQ(threshold, 0.05);
    double bad = 7;
    engine.GetParamDouble("Bad", bad);
    EXPECT_EQ(bad, 0.0) << "a text that is no number reads as 0";
    double absent = 7;
    engine.GetParamDouble("Absent", absent);
    EXPECT_EQ(absent, 7.0);
    double weight = 1.0;
    EXPECT_TRUE(engine.GetGroupParamDouble("EchoSPACEWeight", weight));
    EXPECT_DOUBLE_EQ(weight, 2.5);
    double plainWeight = 1.0;
    engine.GetParamDouble("EchoSPACEWeight", plainWeight);
    EXPECT_EQ(plainWeight, 1.0) << "group keys are not plain keys";
}
