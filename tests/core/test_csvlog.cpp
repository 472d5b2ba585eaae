/*
 * Tests the CSV log form by writing records to text, reading that text into a second log and
 * comparing, and by reading hand-made text. The helpers fill records with known values, spell out
 * the expected header and pass text through memory streams. A line carries no layer count, so a
 * reader that misjudges where one record ends would shift those after it; several cases therefore
 * put a recognisable record behind the one of interest. Layers dropped or texts altered in writing
 * show up in the log's write report, which is read after Write.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/VekCSVLog.h"
#include "core/VekStream.h"
#include "tests/core/LogTestRecords.h"

namespace {

std::string WriteLog(VekCSVLog& log) {
    VekOMemStream os;
    EXPECT_EQ(log.Write(os), 1);
    return std::string(reinterpret_cast<const char*>(os.GetData()), size_t(os.GetLength()));
}

void ReadLog(VekCSVLog& log, const std::string& text) {
    VekIMemStream is(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(log.Read(is), 1);
}

const LogLayerSpec kECoat{"E-Coat", "EC1", "VendA", 2350, 12.5f, 25.25f, 0.75f};

// A record of job `job` with revision 4.5, the variables given and `layers` copies of kECoat,
// each a little faster than the one before; the second without a thickness.
RefPtr<VekLoX::Record> AddRecord(VekCSVLog& log, const char* job, int layers,
                                 std::initializer_list<std::pair<const char*, int>> vars = {}) {
    // Fields not set below keep what AppendLogRecord fills in; the expected lines show them, such
    // as panel Hood, operator Ann, attenuation 3 and 500 samples.
    RefPtr<VekLoX::Record> r = AppendLogRecord(log, {});
    r->SetJob(job);
    r->SetRevision(4.5f);
    for (const auto& [name, value] : vars) {
        auto table = r->GetVarTable();
        table->FindOrAdd(name);
        table->SetInt(name, value);
    }
    r->SetLayerCount(static_cast<int16_t>(layers));
    for (int32_t i = 0; i < layers; ++i) {
        LogLayerSpec spec = kECoat;
        // Velocities run 2350, 2351, 2352 and so on, so a layer read back in the wrong place is
        // noticed.
        spec.velocity += float(i);
        if (i == 1)
            spec.thickness = -1;
        SetLogLayer(*r->GetLayer(i), spec);
    }
    return r;
}

std::string ExpectedHeader(char sep) {
    std::string h;
    for (const char* name : {"Date", "Time", "Grade", "Job", "Panel", "Operator", "Atten",
                             "NSamples", "Revision", "VarCount", "Variables"})
        h += std::string(h.empty() ? "" : std::string(1, sep)) + "\"" + name + "\"";
    // The header names seven layers of seven columns whatever the records hold, so there are 11 +
    // 49 = 60 columns. The parentheses build a string before the separator is added; a char plus a
    // literal would be pointer arithmetic.
    for (int i = 0; i < 7; ++i)
        for (const char* name : {"Coating_Name", "Coating_Code", "Coating_Vendor", "Velocity",
                                 "Interval", "Thickness", "Confidence"})
            h += sep + ("\"" + std::string(name) + "_" + std::to_string(i) + "\"");
    return h;
}

TEST(CsvLog, WritesTheTextFormWithEitherSeparator) {
    struct Case {
        char separator;
        const char* line;
    };
    // The semicolon form also writes a decimal comma, so 4.5 becomes 4,500000. Variables end with
    // a semicolon in both forms, which works only because their block is quoted. Each record
    // begins with its line break, so the text ends without one.
    const Case cases[] = {
        {',',
         "\n\"01/02/2024\",\"12:34:56\",\"85\",\"J-17\",\"Hood\",\"Ann\",3,500,4.500000,"
         "2,\"done=1;log=0;\",\"E-Coat\",\"EC1\",\"VendA\",2350.000000,12.500000,25.250000,0.750000"
         "\n\"01/02/2024\",\"12:34:56\",\"85\",\"J-18\",\"Hood\",\"Ann\",3,500,4.500000,0,\"\""},
        {';',
         "\n\"01/02/2024\";\"12:34:56\";\"85\";\"J-17\";\"Hood\";\"Ann\";3;500;4,500000;"
         "2;\"done=1;log=0;\";\"E-Coat\";\"EC1\";\"VendA\";2350,000000;12,500000;25,250000;0,750000"
         "\n\"01/02/2024\";\"12:34:56\";\"85\";\"J-18\";\"Hood\";\"Ann\";3;500;4,500000;0;\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        VekCSVLog log(c.separator);
        AddRecord(log, "J-17", 1, {{"done", 1}, {"log", 0}});
        AddRecord(log, "J-18", 0);
        const std::string text = WriteLog(log);
        EXPECT_EQ(text, ExpectedHeader(c.separator) + c.line);
        EXPECT_TRUE(log.GetWriteReport().Clean());

        VekCSVLog back(c.separator);
        ReadLog(back, text);
        ASSERT_EQ(back.GetRecordCount(), 2);
        auto r = back.GetRecord(0);
        // Starts at a value that is not in the log, so a GetInt that reports success without
        // storing anything is caught.
        int32_t v = -5;
        EXPECT_EQ(r->GetVarTable()->GetInt("done", &v), 1);
        EXPECT_EQ(v, 1);
        EXPECT_EQ(r->GetVarTable()->GetInt("log", &v), 1);
        EXPECT_EQ(v, 0);
        EXPECT_FLOAT_EQ(r->GetRevision(), 4.5f);
        ASSERT_EQ(r->GetLayerCount(), 1);
        EXPECT_FLOAT_EQ(r->GetLayer(0)->GetConfidence(), 0.75f);
        auto empty = back.GetRecord(1);
        EXPECT_STREQ(empty->GetJob(), "J-18");
        // The cast is unchecked, so the record's table must really be of this type.
        EXPECT_EQ(static_cast<AsciiVar1Table&>(*empty->GetVarTable()).GetCount(), 0);
        EXPECT_EQ(empty->GetLayerCount(), 0);
    }
}

TEST(CsvLog, RoundTripKeepsEveryRecordInStep) {
    for (char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        VekCSVLog log(separator);
        // Full records of seven stand before an empty one and at the very end, and partly filled
        // ones lie between, so the end of the layers is met in different ways. The job name and
        // the variable n both carry the index and show any slip.
        const int layerCounts[] = {3, 7, 0, 1, 7};
        for (int i = 0; i < 5; ++i)
            AddRecord(log, ("J" + std::to_string(i)).c_str(), layerCounts[i], {{"n", i}});
        VekCSVLog back(separator);
        ReadLog(back, WriteLog(log));
        ASSERT_EQ(back.GetRecordCount(), 5);
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            auto r = back.GetRecord(i);
            EXPECT_STREQ(r->GetJob(), ("J" + std::to_string(i)).c_str());
            EXPECT_STREQ(r->GetOperator(), "Ann");
            EXPECT_EQ(r->GetAtten(), 3);
            EXPECT_EQ(r->GetSampleCount(), 500);
            int32_t n = -1;
            EXPECT_EQ(r->GetVarTable()->GetInt("n", &n), 1);
            EXPECT_EQ(n, i);
            ASSERT_EQ(r->GetLayerCount(), layerCounts[i]);
            for (int32_t k = 0; k < layerCounts[i]; ++k) {
                auto l = r->GetLayer(k);
                EXPECT_STREQ(l->GetVendor(), "VendA");
                EXPECT_FLOAT_EQ(l->GetVelocity(), 2350 + float(k));
                EXPECT_FLOAT_EQ(l->GetTime(), 12.5f);  // kept even without a thickness
                EXPECT_FLOAT_EQ(l->GetThickness(), k == 1 ? -1 : 25.25f);
                EXPECT_FLOAT_EQ(l->GetConfidence(), 0.75f);
            }
        }
    }
}

TEST(CsvLog, ReadsFilesOfOtherWriters) {
    const std::string header = ExpectedHeader(',');
    struct Case {
        const char* what;
        std::string text;
        int records;
        int layersOfFirst;
        const char* panelOfFirst;
    };
    // In the three-layer case the third layer has an empty interval and still counts as a layer.
    // In the last case the count says 5 but only a and b are present; the reader must stop at the
    // closing quote instead of taking fields from the p2 line.
    const Case cases[] = {
        {"header only", header, 0, 0, ""},
        {"header and line end", header + "\n", 0, 0, ""},
        {"separator inside quotes",
         header + "\n\"d\",\"t\",\"g\",\"j\",\"Hood, left\",\"o\",1,2,3.5,0,\"\"", 1, 0,
         "Hood, left"},
        {"three layers, then the next line",
         header + "\n\"d\",\"t\",\"g\",\"j\",\"p1\",\"o\",1,2,3.5,1,\"a=b;\""
                  ",\"L1\",\"C\",\"V\",1,2,3,0.5,\"L2\",\"C\",\"V\",1,2,3,0.5,\"L3\",\"C\",\"V\",1,"
                  ",3,0.5"
                  "\n\"d\",\"t\",\"g\",\"j\",\"p2\",\"o\",1,2,3.5,0,\"\"",
         2, 3, "p1"},
        {"an empty vendor ends the layers and the rest reads as a record",
         header + "\n\"d\",\"t\",\"g\",\"j\",\"p1\",\"o\",1,2,3.5,0,\"\""
                  ",\"L1\",\"C\",\"V\",1,2,3,0.5,\"L2\",\"C\",\"\",1,2,3,0.5",
         2, 1, "p1"},
        {"a count above the variables present",
         header +
             "\n\"d\",\"t\",\"g\",\"j\",\"p1\",\"o\",1,2,3.5,5,\"a=1;b=2;\"\n\"d\",\"t\",\"g\","
             "\"j\",\"p2\",\"o\",1,2,3.5,0,\"\"",
         2, 0, "p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekCSVLog log(',');
        ReadLog(log, c.text);
        ASSERT_EQ(log.GetRecordCount(), c.records);
        // Without records there is no record 0 to look at.
        if (c.records == 0)
            continue;
        auto r = log.GetRecord(0);
        EXPECT_STREQ(r->GetPanel(), c.panelOfFirst);
        EXPECT_EQ(r->GetLayerCount(), c.layersOfFirst);
        EXPECT_EQ(r->GetAtten(), 1);
        EXPECT_FLOAT_EQ(r->GetRevision(), 3.5f);
        // The empty vendor case is left out: its second record is made of leftover layer fields,
        // so its panel means nothing.
        if (c.records == 2 && c.layersOfFirst != 1) {
            EXPECT_STREQ(log.GetRecord(1)->GetPanel(), "p2");
        }
    }
}

// Expects bare line feeds; a line end that already has a carriage return would get a second one.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(CsvLog, WindowsLineEndsReadTheSame) {
    VekCSVLog log(';');
    AddRecord(log, "J-1", 0, {{"a", 1}});  // its line ends with the variable block
    AddRecord(log, "J-2", 7);              // ... with the seventh layer
    AddRecord(log, "J-3", 2);              // ... with an unquoted number
    AddRecord(log, "J-4", 0);
    VekCSVLog back(';');
    ReadLog(back, WithCrLf(WriteLog(log)));
    ASSERT_EQ(back.GetRecordCount(), 4);
    const int layers[] = {0, 7, 2, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(back.GetRecord(i)->GetJob(), ("J-" + std::to_string(i + 1)).c_str());
        EXPECT_EQ(back.GetRecord(i)->GetLayerCount(), layers[i]);
    }
    // This is the last field before a carriage return, written as 0,750000, so the return must
    // neither spoil the number nor begin the next field.
    EXPECT_FLOAT_EQ(back.GetRecord(2)->GetLayer(1)->GetConfidence(), 0.75f);
}

TEST(CsvLog, MoreThanSevenLayersAreWrittenAsSevenAndReported) {
    VekCSVLog log(',');
    AddRecord(log, "J-wide", 9);
    AddRecord(log, "J-next", 2);
    const std::string text = WriteLog(log);
    // Nine layers less the seven that have columns. The record behind shows that the two dropped
    // ones left nothing on the line.
    EXPECT_EQ(log.GetWriteReport().nDroppedLayers, 2);
    VekCSVLog back(',');
    ReadLog(back, text);
    ASSERT_EQ(back.GetRecordCount(), 2);
    EXPECT_EQ(back.GetRecord(0)->GetLayerCount(), 7);
    EXPECT_STREQ(back.GetRecord(1)->GetJob(), "J-next");
    EXPECT_EQ(back.GetRecord(1)->GetLayerCount(), 2);
}

TEST(CsvLog, TextsTheFormCannotCarryAreReplacedAndReported) {
    VekCSVLog log(';');
    auto r = AddRecord(log, "J \"7\"", 2, {{"a", 1}});
    // Quotes would end the quoted block and a semicolon would end the variable, so they become
    // apostrophes and a comma.
    r->GetVarTable()->SetString("a", "x;\"y\"");
    r->GetLayer(1)->SetCode("");
    // A vendor read as an empty quoted text ends the layers, as the hand-made case above shows, so
    // the writer has to mark an empty one differently for this layer to survive.
    r->GetLayer(1)->SetVendor("");
    const std::string text = WriteLog(log);
    // Counts texts, not characters: the job is one, and the variable value is one although both
    // its semicolon and its quotes change. The two empty layer texts are not counted.
    EXPECT_EQ(log.GetWriteReport().nAlteredTexts, 2);

    VekCSVLog back(';');
    ReadLog(back, text);
    ASSERT_EQ(back.GetRecordCount(), 1);
    auto b = back.GetRecord(0);
    EXPECT_STREQ(b->GetJob(), "J '7'");
    char value[32];
    // The result is the length of the text, and x,'y' has five characters.
    EXPECT_EQ(b->GetVarTable()->GetString("a", value, sizeof value), 5);
    EXPECT_STREQ(value, "x,'y'");
    // Empty layer texts come back empty, and the layers stay whole.
    ASSERT_EQ(b->GetLayerCount(), 2);
    EXPECT_STREQ(b->GetLayer(1)->GetCode(), "");
    EXPECT_STREQ(b->GetLayer(1)->GetVendor(), "");
}

TEST(CsvLog, VariableTable) {
    const VekCSVLog format(',');  // the format characters are process-wide
    VekLogVarTable t;
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_TRUE(t.FindOrAdd(name));
    EXPECT_FALSE(t.FindOrAdd("e"));  // four slots
    // Asking for a name that is present gives the same entry back and uses no further slot.
    EXPECT_EQ(t.FindOrAdd("b").Get(), t.Find("b").Get());
    EXPECT_TRUE(t.Remove("b"));
    EXPECT_TRUE(t.FindOrAdd("e"));  // takes the freed slot
    EXPECT_EQ(t.GetCount(), 4);

    // A count from the file enlarges the table, but never past the bound, and the variables
    // after the bound are read over so the line stays in step.
    std::string block = "2000000000,\"";
    // Writes v0 to v1028, five more than the bound of 1024. The count in front claims two billion,
    // far more than are there.
    for (int i = 0; i < VekLogVarTable::kMaxVariables + 5; ++i)
        block += "v" + std::to_string(i) + "=" + std::to_string(i) + ";";
    block += "\",\"after\"";
    VekLogVarTable big;
    // This table reads without a log of its own, so the commas in the block rely on the format set
    // at the top of the test.
    VekIMemStream is(block.data(), static_cast<int32_t>(block.size()));
    EXPECT_GT(big.Read(is), 0);
    EXPECT_EQ(big.GetCapacity(), VekLogVarTable::kMaxVariables);
    EXPECT_EQ(big.GetCount(), VekLogVarTable::kMaxVariables);
    int32_t v = 0;
    EXPECT_EQ(big.GetInt("v1023", &v), 1);
    EXPECT_EQ(v, 1023);
    // v1023 is the last variable stored and v1024 the first one read over.
    EXPECT_EQ(big.GetInt("v1024", &v), AsciiVarTableX::kNoSuchName);
    char next[16];
    // Continues on the same stream, so it finds the next field only if the table consumed its
    // whole block, skipped variables included. The limit of 15 leaves room for the terminator in
    // 16 bytes.
    EXPECT_EQ(VekCSVLog::ReadField(is, next, 15), 5);
    EXPECT_STREQ(next, "after");

    // A variable of 255 characters is the longest the reader takes.
    VekLogVarTable longest;
    // 127 for the name, 1 for the equals sign and 127 for the value make 255.
    const std::string name(127, 'n'), value(127, 'v');
    longest.FindOrAdd(name.c_str())->SetString(value.c_str());
    VekOMemStream os;
    longest.Write(os);
    VekLogVarTable back;
    VekIMemStream in(os.GetData(), os.GetLength());
    back.Read(in);
    // Larger than the value, so a shorter result could not be blamed on this buffer.
    char got[200];
    EXPECT_EQ(back.GetString(name.c_str(), got, sizeof got), 127);
}

TEST(CsvLog, StaleLineEndFlagDoesNotCarryIntoTheNextFile) {
    VekCSVLog log(',');
    AddRecord(log, "J-1", 1);
    const std::string text = WriteLog(log);
    // The flag is static and outlives the log that set it. It is set before the second log exists,
    // so constructing that log or its Read has to clear it.
    VekCSVLog::LineEnded = true;  // left over from a file that ended mid-record
    VekCSVLog back(',');
    ReadLog(back, text);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_STREQ(back.GetRecord(0)->GetJob(), "J-1");
}

TEST(CsvLog, StandardStreamsCarryTheSameBytes) {
    VekCSVLog log(',');
    AddRecord(log, "J-1", 2, {{"x", 5}});
    std::ostringstream os;
    log.Write(os);
    // The same log is written a second time through the memory stream, so this also shows that
    // writing leaves the records unchanged.
    EXPECT_EQ(os.str(), WriteLog(log));
    std::istringstream is(os.str());
    VekCSVLog back(',');
    back.Read(is);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_EQ(back.GetRecord(0)->GetLayerCount(), 2);

    // A ".csv" record also has the ".prn" text form.
    std::ostringstream prn;
    back.GetRecord(0)->Write(prn);
    // The 26 characters are the quoted date (12), a comma, the quoted time (10), a comma, a blank
    // and one digit; the rest of the line is not checked.
    EXPECT_EQ(prn.str().substr(0, 26), "\"01/02/2024\",\"12:34:56\", 4");
}

}  // namespace
