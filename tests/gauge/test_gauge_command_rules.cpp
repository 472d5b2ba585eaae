// The rules of the gauge commands that need no window or connection: the import list's filter,
// texts, icons, type entries and order; the export name rule; the firmware sequence's steps,
// percentage, remote name and account settings.
#include <gtest/gtest.h>

#include <map>

#include "gauge/FirmwareUpgrade.h"
#include "gauge/GaugeExport.h"
#include "gauge/GaugeImport.h"
#include "tests/gauge/GaugeTestUtil.h"

using namespace gaugeimport;

// A filter is a list of patterns separated by semicolons, and one match is enough to list the
// name. Empty parts and a blank before a pattern are passed over, letter case is ignored, and
// "*.*" also takes a name without a dot. For "*.wv3" the dot counts, so "wv3" is not listed, while
// ".wv3" is because the star may stand for nothing. An empty filter lists nothing.
TEST(ImportRules, MatchesFilter) {
    struct Case {
        const char* name;
        const char* patterns;
        bool listed;
    };
    const Case cases[] = {
        {"A.wv3", "*.wv3;*.pnl", true},  {"A.WV3", "*.wv3", true},
        {"B.Pnl", "*.wv3;*.pnl", true},  {"C.ca2", "*.wv3;*.pnl", false},
        {"C.ca2", " *.*", true},         {"noext", "*.*", true},
        {"wv3", "*.wv3", false},         {"x.wv3.bak", "*.wv3", false},
        {"Autogage.ini", "*.ini", true}, {"A.wv3", "", false},
        {"A.wv3", ";;*.wv3", true},      {".wv3", "*.wv3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilter(c.name, c.patterns), c.listed) << c.name << " / " << c.patterns;
}

TEST(ImportRules, SizeAndTimeTexts) {
    // Sizes round up to whole KB, so a file of 1 byte does not look empty. 5000000000 / 1024 is
    // 4882812.5, shown as 4882813; that size also needs more than 32 bits.
    const std::map<int64_t, std::string> sizes = {
        {0, "0 KB"},    {1, "1 KB"},        {1024, "1 KB"},
        {1025, "2 KB"}, {102400, "100 KB"}, {5000000000LL, "4882813 KB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(SizeText(bytes), text) << bytes;
    // Time 0 means that no time is known and gives an empty text instead of a date in 1970.
    EXPECT_EQ(ModifiedText(0), "");
    EXPECT_EQ(ModifiedText(trovtest::LocalTime(2024, 1, 15, 22, 30)), "01/15/24 22:30");
    EXPECT_EQ(ModifiedText(trovtest::LocalTime(2009, 12, 1, 7, 5)), "12/01/09 07:05");
}

TEST(ImportRules, IconsByExtension) {
    // Only the last extension decides, in any letter case, so "a.wv3.x" counts as an x file.
    // Unknown and absent extensions share icon 190 with .txt.
    const std::map<std::string, int> icons = {
        {"a.wv2", 129}, {"a.WV3", 130}, {"a.cal", 132}, {"a.Ca2", 133}, {"a.csv", 184},
        {"a.opr", 191}, {"a.pnl", 192}, {"a.txt", 190}, {"noext", 190}, {"a.wv3.x", 190},
    };
    for (const auto& [name, id] : icons)
        EXPECT_EQ(IconIdForName(name), id) << name;
}

TEST(ImportRules, TypeEntriesFromTheMappings) {
    const std::map<std::string, std::string> mappings = {
        {".wv3", "jobs"}, {".pnl", "Panels"}, {".ca2", "cal"}, {".*", ".;jobs;cal;Panels"}};
    // Stands in for the stored mappings. An empty optional means that the key has no mapping,
    // which is different from a mapping to an empty text.
    const auto lookup = [&](const std::string& key) -> std::optional<std::string> {
        auto it = mappings.find(key);
        if (it == mappings.end())
            return std::nullopt;
        return it->second;
    };
    struct Case {
        const char* text;
        const char* description;
        const char* patterns;
        const char* folders;
    };
    // An entry's text is the description, a bar, the patterns and a closing bar. Each pattern
    // without its star is the key looked up: "*.wv3" asks for ".wv3" and gets "jobs", "*.pnl" asks
    // for ".pnl" and gets "Panels", which together give "jobs;panels" in lower case. The blank
    // before "*.ca2" stays in the patterns but does not disturb the lookup.
    const Case cases[] = {
        {"µTROV Files (.wv3;.pnl)|*.wv3;*.pnl|", "µTROV Files (.wv3;.pnl)", "*.wv3;*.pnl",
         "jobs;panels"},
        {"Waveform Files (*.wv3)|*.wv3|", "Waveform Files (*.wv3)", "*.wv3", "jobs"},
        {"Panel Files (*.pnl)|*.pnl|", "Panel Files (*.pnl)", "*.pnl", "panels"},
        {"Cal| *.ca2;*.ca2|", "Cal", " *.ca2;*.ca2", "cal"},  // a folder is listed once
        {"Other|*.xyz|", "Other", "*.xyz", ""},               // no mapping: no folder
        {"All|*.*|", "All", "*.*", ".;jobs;cal;panels"},
    };
    for (const Case& c : cases) {
        const TypeEntry e = BuildTypeEntry(c.text, lookup);
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(e.patterns, c.patterns);
        EXPECT_EQ(e.folders, c.folders) << c.text;
    }
    // A stored index is kept only if it points into the list. With three entries 2 is the last
    // one, while 4 and -1 fall back to the first entry.
    EXPECT_EQ(TypeIndexFromSetting(2, 3), 2);
    EXPECT_EQ(TypeIndexFromSetting(4, 3), 0);
    EXPECT_EQ(TypeIndexFromSetting(-1, 3), 0);
}

TEST(ImportRules, PathsOfEntriesAndDestination) {
    // The initializer gives name, size, time, folder and flag in that order. The folder is joined
    // to the name with a slash, but an empty folder adds none, since a leading slash would turn a
    // relative name into an absolute path.
    EXPECT_EQ(RemotePath({"A.WV3", 1, 0, "/Storage Card/TROV/jobs", 0}),
              "/Storage Card/TROV/jobs/A.WV3");
    EXPECT_EQ(RemotePath({"A.WV3", 1, 0, "", 0}), "A.WV3");
    // One trailing separator is dropped, be it a slash or a backslash. The bare root "/" stays,
    // because without its slash nothing would be left of the path.
    EXPECT_EQ(DestinationFolder("C:\\Data\\"), "C:\\Data");
    EXPECT_EQ(DestinationFolder("/home/u/jobs/"), "/home/u/jobs");
    EXPECT_EQ(DestinationFolder("/"), "/");
}

namespace {
// Takes the entries by value, so the caller's list keeps its order for the next sort. The sort is
// stable: entries that Compare calls equal would stay in input order, so the expected orders also
// show that ties are settled by Compare itself.
std::vector<std::string> Ordered(std::vector<uTROVDir> entries, const SortState& s) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const uTROVDir& a, const uTROVDir& b) { return s.Compare(a, b) < 0; });
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.m_strName);
    return names;
}
}  // namespace

TEST(ImportRules, OrdersAndHeaderClicks) {
    // Sizes far apart: a 32-bit difference would overflow and misplace the largest file.
    const std::vector<uTROVDir> entries = {
        {"b.wv3", 3000000000LL, 300, "", 0},
        {"A.wv3", 10, 100, "", 0},
        {"c.wv3", 10, 200, "", 0},
        {"d.wv3", -2147483647LL, 0, "", 0},
    };
    using V = std::vector<std::string>;
    // The setting holds the column plus one, with the direction as its sign, which leaves 0 free
    // for "never stored". Column 2 therefore gives 3 or -3. For Modified the negative value means
    // oldest first, whereas for File and Size the positive value is the ascending one.
    SortState s = SortState::FromSetting(0);  // never chosen: Modified, oldest first
    EXPECT_EQ(s.column, 2);
    EXPECT_EQ(s.SettingValue(), -3);
    EXPECT_EQ(Ordered(entries, s), (V{"d.wv3", "A.wv3", "c.wv3", "b.wv3"}));

    struct Click {
        int column;
        int setting;
        V order;
    };
    // The clicks build on each other through the one SortState, so the rows must stay in this
    // order. A click on another column starts it with a positive setting, and a second click on
    // the same column flips the sign: from -3, Size gives 2 and then -2. The flip also turns the
    // order by name among equal sizes, so c.wv3 then comes before A.wv3.
    const Click clicks[] = {
        {1, 2, {"d.wv3", "A.wv3", "c.wv3", "b.wv3"}},   // Size: smaller first, equal by name
        {1, -2, {"b.wv3", "c.wv3", "A.wv3", "d.wv3"}},  // again: larger first
        {0, 1, {"A.wv3", "b.wv3", "c.wv3", "d.wv3"}},   // File, case ignored
        {0, -1, {"d.wv3", "c.wv3", "b.wv3", "A.wv3"}},
        {2, 3, {"b.wv3", "c.wv3", "A.wv3", "d.wv3"}},  // Modified from another column: newest first
        {2, -3, {"d.wv3", "A.wv3", "c.wv3", "b.wv3"}},
    };
    for (const Click& c : clicks) {
        s.OnHeaderClick(c.column);
        EXPECT_EQ(s.SettingValue(), c.setting);
        EXPECT_EQ(Ordered(entries, s), c.order) << c.column << " " << c.setting;
    }
    // Reading back undoes the coding: -2 has the magnitude 2, less one is column 1, and the sign
    // is the direction.
    const SortState fromStored = SortState::FromSetting(-2);
    EXPECT_EQ(fromStored.column, 1);
    EXPECT_EQ(fromStored.direction, -1);
    // Equal times fall back to the flag and then to the name.
    EXPECT_LT(CompareByTime({"a", 0, 5, "", 0}, {"b", 0, 5, "", 0}, 1), 0);
    // In direction 1 an entry with the flag set comes before one without it, although "a" would
    // come first by name.
    EXPECT_GT(CompareByFlag({"a", 0, 0, "", 0}, {"b", 0, 0, "", 1}, 1), 0);
}

TEST(ExportRules, NameRule) {
    // The extensions wv3 and pnl pass in any letter case, but of the ini files only Autogage does.
    // A name may hold one dot, and commas, semicolons, backslashes, control characters and letters
    // outside ASCII are refused. A line end matters most: an FTP command ends there, so the rest
    // of the name would be read as a command of its own.
    const std::map<std::string, bool> cases = {
        {"Job 1.wv3", true},
        {"JOB.WV3", true},
        {"autogage.INI", true},
        {"Autogage.ini", true},
        {"Panel_(2)[x]!#$%@^~+{}&=-.pnl", true},
        {"Job,1.wv3", false},
        {"Job;1.wv3", false},
        {"Job.1.wv3", false},
        {"Data.csv", false},
        {"Other.ini", false},
        {"Job\r\nDELE x.wv3", false},
        {"Job\n.wv3", false},
        {"a\\b.wv3", false},
        {"wv3", false},
        {".wv3", true},
        {"Jöb.wv3", false},
    };
    for (const auto& [name, ok] : cases)
        EXPECT_EQ(gaugeexport::IsExportableName(name), ok) << name;
    // The part after the last slash is the name; a path without a slash is already one.
    EXPECT_EQ(gaugeexport::FileNamePart("/home/u/Job 1.wv3"), "Job 1.wv3");
    EXPECT_EQ(gaugeexport::FileNamePart("Job.wv3"), "Job.wv3");
}

TEST(FirmwareRules, Percentage) {
    struct Case {
        uint64_t done, size;
        int percent;
    };
    // The result is rounded down, so 100 appears only when everything is sent, and a size of 0
    // gives 0 instead of a division by zero. The last row rules out simple arithmetic: done * 100
    // would overflow 64 bits, and as doubles both numbers round to the same value and would give
    // 100.
    const Case cases[] = {
        {25000000, 50000000, 50},
        {50000000, 50000000, 100},
        {0, 0, 0},
        {0, 10, 0},
        {9, 10, 90},
        {1, 3, 33},
        {4294967295ULL, 4294967296ULL, 99},
        {6000000000ULL, 8000000000ULL, 75},
        {UINT64_MAX - 1, UINT64_MAX, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware::ProgressPercent(c.done, c.size), c.percent) << c.done << "/" << c.size;
}

TEST(FirmwareRules, StepsStopAtTheFirstFailure) {
    using firmware::AfterStep;
    struct Case {
        firmware::Step step;
        bool ok;
        firmware::Step next;
        bool ends;
        const char* status;
    };
    // Success moves one step on, and its status names the work that starts next: a completed logon
    // announces the change of directory. Failure keeps the step and ends the sequence with an
    // error text. Reaching kSent ends it as well, so ends alone does not tell success from
    // failure; next does.
    const Case cases[] = {
        {firmware::kNotLoggedOn, true, firmware::kLoggedOn, false,
         "Changing working directory to \"Upgrade\""},
        {firmware::kNotLoggedOn, false, firmware::kNotLoggedOn, true,
         "Error, could not make connection to uTROV-ts"},
        {firmware::kLoggedOn, true, firmware::kInUpgradeFolder, false,
         "Cleaning out old upgrade files"},
        {firmware::kLoggedOn, false, firmware::kLoggedOn, true,
         "Error could not change working dir"},
        {firmware::kInUpgradeFolder, true, firmware::kSending, false,
         "Sending upgrade file to uTROV-ts"},
        {firmware::kSending, true, firmware::kSent, true,
         "File Transfer Complete. View uTROV-ts screen for further upgrade progress."},
        {firmware::kSending, false, firmware::kSending, true,
         "Error - transfer of upgrade data failed."},
    };
    for (const Case& c : cases) {
        const auto t = AfterStep(c.step, c.ok);
        EXPECT_EQ(t.next, c.next) << c.step << c.ok;
        EXPECT_EQ(t.ends, c.ends) << c.step << c.ok;
        EXPECT_STREQ(t.status, c.status);
    }
}

TEST(FirmwareRules, RemoteNameAndAccount) {
    // Only the last part of the local path is sent, with blanks turned into underscores. A line
    // end or a comma is not replaced: the name is refused with an empty optional.
    EXPECT_EQ(firmware::RemoteName("/fw/gauge_2_10.iua"), "gauge_2_10.iua");
    EXPECT_EQ(firmware::RemoteName("/fw/gauge 2.iua"), "gauge_2.iua");
    EXPECT_EQ(firmware::RemoteName("/fw/x\r\nDELE y.iua"), std::nullopt);
    EXPECT_EQ(firmware::RemoteName("/fw/a,b.iua"), std::nullopt);

    std::map<std::string, std::string> ini;
    // Captures ini by reference, so each later assignment to ini changes what the next
    // ReadUpgradeAccount call finds.
    const auto lookup = [&](const std::string& key) -> std::optional<std::string> {
        auto it = ini.find(key);
        if (it == ini.end())
            return std::nullopt;
        return it->second;
    };
    // With nothing stored, the password is the second argument, and user and port take their
    // built-in values.
    firmware::UpgradeAccount a = firmware::ReadUpgradeAccount(lookup, "0000");
    EXPECT_EQ(a.user, "vek");
    EXPECT_EQ(a.password, "0000");
    EXPECT_EQ(a.port, 8021);
    ini = {{"UpgradePassword", "4321"}, {"UpgradePort", "2121"}};
    a = firmware::ReadUpgradeAccount(lookup, "0000");
    EXPECT_EQ(a.password, "4321");
    EXPECT_EQ(a.port, 2121);
    // A stored empty password is a value and wins over the default, unlike an absent key. A port
    // that is not a number falls back to 8021.
    ini = {{"UpgradePassword", ""}, {"UpgradePort", "x"}};
    a = firmware::ReadUpgradeAccount(lookup, "0000");
    EXPECT_EQ(a.password, "");
    EXPECT_EQ(a.port, 8021);
}
