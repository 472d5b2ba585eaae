// The options data file "TROVMgr.dat": the exact version 14 layout, every older version, unknown
// versions, damaged files and the text length forms.

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "OptionsTestSupport.h"
#include "core/ProgramConstants.h"

using optest::Bytes;

namespace {

// One row of the file layout, in file order: where the setting lives and the first version that
// stores it. Reserved rows have neither.
struct Row {
    const char* name;
    // A file of version v holds exactly the rows whose firstVersion is at most v.
    int firstVersion;
    // Points straight at the static setting, so one loop can fill and check numbers and texts
    // alike. It stays empty for the reserved rows and for the INI list, which is neither a number
    // nor a text.
    std::variant<std::monostate, int32_t*, std::string*> setting;
    // These three flags mark the rows without a pointer; at most one is set in a row, and it
    // selects the bytes FileOfVersion writes.
    bool reservedText = false;
    bool reserved8 = false;
    bool iniList = false;
};

// The order is the byte order in the file, and firstVersion must never decrease from row to row,
// because FileOfVersion stops at the first row that is too new. A row's index also determines its
// test values, so inserting a row shifts the values of those after it.
const std::vector<Row>& Layout() {
    static const std::vector<Row> rows = {
        {"SpareWord1", 1, &COptions::SpareWord1},
        {"SpareWord2", 1, &COptions::SpareWord2},
        {"DecimalComma", 1, &COptions::DecimalComma},
        {"LpfCutoff", 1, &COptions::LpfCutoff},
        {"Units", 1, &COptions::Units},
        {"SpareWord3", 2, &COptions::SpareWord3},
        {"JobsFolder", 3, &COptions::JobsFolder},
        {"ExportToIpqc", 4, &COptions::ExportToIpqc},
        {"DataSourceName", 4, &COptions::DataSourceName},
        {"RecordsToSkip", 5, &COptions::RecordsToSkip},
        {"MinExportConfidence", 5, &COptions::MinExportConfidence},
        {"CalLayerReadOnly", 6, &COptions::CalLayerReadOnly},
        {"AutogaugeEnabled", 6, &COptions::AutogaugeEnabled},
        {"AutoMarkVerified", 6, &COptions::AutoMarkVerified},
        {"AutogaugeAdvancedLayout", 6, &COptions::AutogaugeAdvancedLayout},
        {"AutogaugeThreshold", 6, &COptions::AutogaugeThreshold},
        {"AutogaugeCalPath", 7, &COptions::AutogaugeCalPath},
        {"AutogaugeSourceTab", 7, &COptions::AutogaugeSourceTab},
        {"reserved text", 8, {}, true},
        {"reserved 8 bytes", 8, {}, false, true},
        {"SortWaveRecordsBy", 9, &COptions::SortWaveRecordsBy},
        {"AutoBaseline", 10, &COptions::AutoBaseline},
        {"MinComPort", 11, &COptions::MinComPort},
        {"MaxComPort", 11, &COptions::MaxComPort},
        {"ImportSortColumn", 12, &COptions::ImportSortColumn},
        {"ImportFileType", 12, &COptions::ImportFileType},
        {"GaugeExportFilterIndex", 12, &COptions::GaugeExportFilterIndex},
        {"ShowAutogaugeConfidence", 13, &COptions::ShowAutogaugeConfidence},
        {"AutogaugeIniFiles", 14, {}, false, false, true},
        {"AutogaugeIniIndex", 14, &COptions::AutogaugeIniIndex},
    };
    return rows;
}

// The values before a load start at 1000 and those in the file at 2000, each plus the row index,
// so a skipped, swapped or unread field shows up. Units is row 4: 1004 before, 2004 from the file.
int32_t BeforeValue(size_t row) {
    return 1000 + static_cast<int32_t>(row);
}
int32_t FileValue(size_t row) {
    return 2000 + static_cast<int32_t>(row);
}
std::string BeforeText(size_t row) {
    return "before-" + std::to_string(row);
}
std::string FileText(size_t row) {
    return "file-" + std::to_string(row);
}

// Gives every setting a value that no test file contains, so that a field the file lacks can be
// seen to keep it. Reserved rows match neither pointer type and are passed over.
void SetEveryRowBefore() {
    for (size_t i = 0; i < Layout().size(); ++i) {
        const Row& row = Layout()[i];
        if (auto* n = std::get_if<int32_t*>(&row.setting))
            **n = BeforeValue(i);
        else if (auto* t = std::get_if<std::string*>(&row.setting))
            **t = BeforeText(i);
    }
    // Set apart from the loop, since the list's row carries no pointer.
    COptions::AutogaugeIniFiles = {"before-list"};
}

// A file of the given version with a distinct value in every field it holds.
Bytes FileOfVersion(int version) {
    Bytes b;
    b.I32(version);
    for (size_t i = 0; i < Layout().size(); ++i) {
        const Row& row = Layout()[i];
        // Ending here is right only because the rows are sorted by first version.
        if (row.firstVersion > version)
            break;
        // The rows without a pointer must be handled first, or the final else would write them as
        // texts. The reserved fields get non-zero content, so the reader has to step over them
        // whatever they hold.
        if (row.reservedText)
            b.Text("anything");
        else if (row.reserved8)
            b.Raw("\x01\x02\x03\x04\x05\x06\x07\x08");
        else if (row.iniList)
            b.I32(2).Text("a.ini").Text("b.ini");
        else if (std::holds_alternative<int32_t*>(row.setting))
            b.I32(FileValue(i));
        else
            b.Text(FileText(i));
    }
    return b;
}

class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        optest::ResetSettings();
        // The path the reset after a corrupt file puts into the INI list as its only entry; the
        // cut-file test relies on it.
        g_strAutogaugeIniPath = "/opt/trov/Autogage.ini";
    }
    void TearDown() override {
        optest::ResetSettings();
        g_strAutogaugeIniPath.clear();
    }
    COptions options;  // a bare instance: no INI, no file
};

// The expected bytes are spelled out by hand instead of being built from Layout(), so the writer
// is checked independently of that table.
TEST_F(OptionsFile, Version14IsWrittenFieldByFieldInLayoutOrder) {
    COptions::SpareWord1 = 19200;
    COptions::SpareWord2 = 2;
    COptions::DecimalComma = 1;
    COptions::LpfCutoff = 150;
    COptions::Units = 1;
    COptions::SpareWord3 = 3;
    COptions::JobsFolder = "/home/op/TROVData/Jobs";
    COptions::ExportToIpqc = 0;
    COptions::DataSourceName = "DSN";
    COptions::RecordsToSkip = 4;
    COptions::MinExportConfidence = 55;
    COptions::CalLayerReadOnly = 0;
    COptions::AutogaugeEnabled = 0;
    COptions::AutoMarkVerified = 0;
    COptions::AutogaugeAdvancedLayout = 1;
    COptions::AutogaugeThreshold = 70;
    COptions::AutogaugeCalPath = "/cal/x.ca2";
    COptions::AutogaugeSourceTab = 1;
    COptions::SortWaveRecordsBy = 3;
    COptions::AutoBaseline = 0;
    COptions::MinComPort = 2;
    COptions::MaxComPort = 9;
    COptions::ImportSortColumn = -2;
    COptions::ImportFileType = 5;
    COptions::GaugeExportFilterIndex = 6;
    COptions::ShowAutogaugeConfidence = 1;
    // Text lengths count bytes: the second name takes 10, and each \xe9 is written as the single
    // byte it is.
    COptions::AutogaugeIniFiles = {"/opt/trov/Autogage.ini", "/x/\xe9t\xe9.ini"};
    COptions::AutogaugeIniIndex = 1;

    Bytes expected;
    // The version word comes first, then the six words that precede the jobs folder.
    expected.I32(14).I32(19200).I32(2).I32(1).I32(150).I32(1).I32(3);
    expected.Text("/home/op/TROVData/Jobs").I32(0).Text("DSN").I32(4).I32(55);
    expected.I32(0).I32(0).I32(0).I32(1).I32(70).Text("/cal/x.ca2").I32(1);
    expected.U8(0).I32(0).I32(0);  // reserved: empty text and 8 zero bytes
    expected.I32(3).I32(0).I32(2).I32(9).I32(-2).I32(5).I32(6).I32(1);
    // The list is stored as its count, then its texts; the selected index follows as a word of its
    // own.
    expected.I32(2).Text("/opt/trov/Autogage.ini").Text("/x/\xe9t\xe9.ini").I32(1);
    EXPECT_EQ(optest::Store(options), expected.str());
}

// Loads one file of each version over known values. Rows the version holds must take the file's
// value and later rows must keep theirs; the INI list and the two settings corrected after loading
// need their own expectations.
TEST_F(OptionsFile, EveryVersionReadsItsFieldsAndKeepsTheRest) {
    for (int version = 1; version <= 14; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        SetEveryRowBefore();
        // Must be in place before the load, which reports its problems through message boxes.
        optest::MessageRecorder messages;
        optest::LoadBytes(options, FileOfVersion(version).str());
        EXPECT_TRUE(messages.texts.empty());
        for (size_t i = 0; i < Layout().size(); ++i) {
            const Row& row = Layout()[i];
            SCOPED_TRACE(row.name);
            const bool held = row.firstVersion <= version;
            // Loading appends to the list instead of replacing it, so the old entry stays in front
            // of the two from the file.
            if (row.iniList) {
                const std::vector<std::string> expected =
                    held ? std::vector<std::string>{"before-list", "a.ini", "b.ini"}
                         : std::vector<std::string>{"before-list"};
                EXPECT_EQ(COptions::AutogaugeIniFiles, expected);
            } else if (std::string(row.name) == "ExportToIpqc") {
                EXPECT_EQ(COptions::ExportToIpqc, 0);  // fixed up after every load
            } else if (std::string(row.name) == "DataSourceName") {
                // Corrected even when the file does not store the name: in versions 1 to 3 it goes
                // from "before-8" to "DSN".
                EXPECT_EQ(COptions::DataSourceName, "DSN");
            } else if (auto* n = std::get_if<int32_t*>(&row.setting)) {
                EXPECT_EQ(**n, held ? FileValue(i) : BeforeValue(i));
            } else if (auto* t = std::get_if<std::string*>(&row.setting)) {
                EXPECT_EQ(**t, held ? FileText(i) : BeforeText(i));
            }
        }
    }
}

TEST_F(OptionsFile, AnOlderFileIsWrittenBackAsVersion14) {
    optest::LoadBytes(options, FileOfVersion(1).str());
    const std::string stored = optest::Store(options);
    ASSERT_GE(stored.size(), 4u);
    // 14 as a little-endian word. The explicit length is needed because the literal contains zero
    // bytes.
    EXPECT_EQ(stored.substr(0, 4), std::string("\x0e\0\0\0", 4));
    // Puts the defaults back, so the values checked below, 2000 and 2004, can only come from the
    // stored bytes.
    optest::ResetSettings();
    optest::LoadBytes(options, stored);
    EXPECT_EQ(COptions::SpareWord1, FileValue(0));
    EXPECT_EQ(COptions::Units, FileValue(4));
}

// An unknown version is reported with a different message from a corrupt file's, and the settings
// are not reset. The export target and data source name are still corrected, as after a good load.
TEST_F(OptionsFile, UnknownVersionsKeepTheValuesButStillFixUp) {
    for (int32_t version : {0, 15, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(version);
        optest::ResetSettings();
        // Assigned directly, not through the setters, so these lines raise no change bits and the
        // mask checked below comes from the load alone.
        COptions::Units = 1;
        COptions::ExportToIpqc = 1;
        COptions::DataSourceName = "Plant";
        Bytes file = FileOfVersion(14);
        Bytes b;
        // Drops the good version word and keeps the rest of a valid version 14 file, so the
        // version is the only thing wrong with it.
        b.I32(version).Raw(file.str().substr(4));
        optest::MessageRecorder messages;
        optest::LoadBytes(options, b.str());
        EXPECT_TRUE(messages.ShowedOnly(9290));
        EXPECT_EQ(COptions::Units, 1);
        // Still the default; the file's own value for this row is 2000, so none of its fields were
        // taken.
        EXPECT_EQ(COptions::SpareWord1, 9600);
        EXPECT_EQ(COptions::ExportToIpqc, 0);
        EXPECT_EQ(COptions::DataSourceName, "DSN");
        EXPECT_EQ(COptions::OptionsChangeMask,
                  COptions::kExportToIpqcBit | COptions::kDataSourceNameBit);
    }
}

// Any export value other than 0 is corrected, not just 1, and the name is compared with case:
// "dsn" counts as different. Each correction raises its bit only if it changed something.
TEST_F(OptionsFile, LoadFixesUpTheExportTargetAndTheDataSourceName) {
    struct Case {
        int32_t exportToIpqc;
        std::string dsn;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, "DSN", 0},
        {1, "DSN", COptions::kExportToIpqcBit},
        {0, "PlantDB", COptions::kDataSourceNameBit},
        {7, "dsn", COptions::kExportToIpqcBit | COptions::kDataSourceNameBit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        optest::ResetSettings();
        Bytes b;
        // Version 4 ends right after the data source name, which makes this the shortest file that
        // holds both corrected fields.
        b.I32(4)
            .I32(1)
            .I32(1)
            .I32(0)
            .I32(-2)
            .I32(0)
            .I32(0)
            .Text("/j")
            .I32(c.exportToIpqc)
            .Text(c.dsn);
        optest::LoadBytes(options, b.str());
        EXPECT_EQ(COptions::ExportToIpqc, 0);
        EXPECT_EQ(COptions::DataSourceName, "DSN");
        EXPECT_EQ(COptions::OptionsChangeMask &
                      (COptions::kExportToIpqcBit | COptions::kDataSourceNameBit),
                  c.bits);
    }
}

// A length up to 254 takes one byte. From 255 on, the byte 0xff introduces a 16-bit length, used
// up to 65533, and from 65534 on 0xffff in that place introduces a 32-bit one. So 70000, which is
// 0x11170, is written as ff ff ff 70 11 01 00.
TEST_F(OptionsFile, TextLengthFormsAtTheirBoundaries) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xfe"},
        {255, std::string("\xff\xff\x00", 3)},
        {65533, "\xff\xfd\xff"},
        {65534, std::string("\xff\xff\xff\xfe\xff\x00\x00", 7)},
        {70000, std::string("\xff\xff\xff\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        optest::ResetSettings();
        COptions::AutogaugeCalPath = std::string(c.length, 'p');
        const std::string stored = optest::Store(options);
        // The calibration path follows 16 words, the jobs folder and the data-source name.
        const size_t at = 4 * 7 + 1 + 4 + 4 + 4 * 7;
        // The offset is 65: 28 bytes for the version and six words, 1 for the empty jobs folder, 4
        // for the export target, 4 for "DSN" with its length byte, and 28 for seven more words.
        ASSERT_GT(stored.size(), at + c.prefix.size());
        EXPECT_EQ(stored.substr(at, c.prefix.size()), c.prefix);
        // Without this the read-back check would pass even if the load did nothing.
        COptions::AutogaugeCalPath.clear();
        optest::LoadBytes(options, stored);
        EXPECT_EQ(COptions::AutogaugeCalPath, std::string(c.length, 'p'));
    }
}

// Stores a complete file and loads every shorter beginning of it, from no bytes at all to all but
// the last. Each must count as corrupt, whether the cut falls between fields or inside one.
TEST_F(OptionsFile, AFileCutInsideAnyFieldResetsTheSettings) {
    COptions::AutogaugeIniFiles = {"one.ini", "two.ini"};
    COptions::AutogaugeCalPath = "/cal/kept.ca2";
    COptions::AutogaugeSourceTab = 1;
    const std::string full = optest::Store(options);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        optest::ResetSettings();
        // Most values here differ from the defaults, so the checks below can tell that the reset
        // took place.
        COptions::Units = 1;
        COptions::LpfCutoff = 120;
        COptions::CalLayerReadOnly = 0;
        COptions::MaxComPort = 12;
        COptions::DataSourceName = "Other";
        COptions::AutogaugeIniFiles = {"stale.ini"};
        COptions::AutogaugeIniIndex = 3;
        // The reset leaves the calibration path and source tab alone. They are given the same
        // values as in the file, so the result is the same whether or not the cut lets them be
        // read.
        COptions::AutogaugeCalPath = "/cal/kept.ca2";
        COptions::AutogaugeSourceTab = 1;
        optest::MessageRecorder messages;
        optest::LoadBytes(options, full.substr(0, cut));
        EXPECT_TRUE(messages.ShowedOnly(9289));
        EXPECT_EQ(COptions::Units, 0);
        EXPECT_EQ(COptions::LpfCutoff, -2);
        EXPECT_EQ(COptions::CalLayerReadOnly, 1);
        EXPECT_EQ(COptions::MaxComPort, 6);
        EXPECT_EQ(COptions::DataSourceName, "DSN");
        EXPECT_EQ(COptions::JobsFolder, COptions::GetDataFolder() + "/Jobs");
        // Here the list is replaced, not added to: both the stale entry and any names read before
        // the cut are gone.
        EXPECT_EQ(COptions::AutogaugeIniFiles, std::vector<std::string>{"/opt/trov/Autogage.ini"});
        EXPECT_EQ(COptions::AutogaugeIniIndex, 0);
        EXPECT_EQ(COptions::AutogaugeCalPath, "/cal/kept.ca2");
        EXPECT_EQ(COptions::AutogaugeSourceTab, 1);
        // The bit shows a change by the reset: a cut after the units word already read 0.
        const bool unitsRead = cut >= 6 * 4;
        // Units ends at byte 24, after the version and four other words. Cut at 23, the reset
        // itself turns 1 into 0 and raises the bit; cut at 24, the load has already stored the
        // file's 0 and the reset finds nothing to change.
        EXPECT_EQ(COptions::OptionsChangeMask & COptions::kUnitsBit,
                  unitsRead ? 0u : uint32_t{COptions::kUnitsBit});
    }
}

// Each case is damaged in its content, not simply cut short, and must end in the same message and
// reset as a cut file.
TEST_F(OptionsFile, DamagedFieldsAreTreatedAsACorruptFile) {
    const Bytes head = [] {
        Bytes b;
        // A version 3 file up to its last field, the jobs folder. The bytes a case appends are
        // therefore read as that text's length prefix; in the third, the announced length is
        // 0x40000000 with no text behind it.
        b.I32(3).I32(1).I32(1).I32(0).I32(-2).I32(1).I32(0);
        return b;
    }();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"wide-text marker", head.str() + std::string("\xff\xfe\xff\x01x", 5)},
        {"64-bit length marker", head.str() + std::string("\xff\xff\xff\xff\xff\xff\xff", 7)},
        {"length past the end", head.str() + std::string("\xff\xff\xff\x00\x00\x00\x40", 7)},
        {"negative list count",
         [] {
             // A version 13 file ends just where version 14 adds the list. Changing its version
             // word to 14 makes the appended -1 the list count and the 0 the index.
             std::string v13 = FileOfVersion(13).str();
             v13.replace(0, 4, std::string("\x0e\0\0\0", 4));
             return Bytes().Raw(v13).I32(-1).I32(0).str();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        optest::ResetSettings();
        // The files hold a non-zero Units as well, so the 0 expected below can only come from the
        // reset.
        COptions::Units = 1;
        optest::MessageRecorder messages;
        optest::LoadBytes(options, c.bytes);
        EXPECT_TRUE(messages.ShowedOnly(9289));
        EXPECT_EQ(COptions::Units, 0);
    }
}

}  // namespace
