// The log document: ".prn" and ".csv" logs open, answer the record table through the data
// provider, save in their own format byte for byte or convert to the other one, refuse other
// extensions without touching the file, open damaged files with what came before the damage,
// and export only ".csv" logs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <filesystem>

#include "LogDocFixture.h"
#include "core/VekStringTable.h"
#include "jobs/CTextExport.h"
#include "tests/core/LogTestRecords.h"
#include "tools/SampleGen.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The last layer has a time of 0 but a thickness of -1. This is the case in which a conversion to
// ".prn" gives the time up.
const LogLayerSpec kThreeLayers[] = {{"E-Coat", "EC1", "VendA", 2350.0f, 12.5f, 25.4f, 0.9f},
                                     {"Base", "B2", "VendB", 1800.0f, 8.25f, 14.75f, 0.8f},
                                     {"Substrate", "S", "V", 5900.0f, 0.0f, -1.0f, 0.0f}};

// The default counts stay at or below seven layers, so such a log fits a ".csv" line without loss.
RefPtr<VekLoX> SampleLog(bool csv, char separator, int records,
                         std::vector<int32_t> layers = {3, 5, 7}) {
    samplegen::Options options;
    options.records = records;
    options.layerCounts = std::move(layers);
    return samplegen::MakeLog(options, csv, separator);
}

// The byte offsets at which the lines of a text start.
std::vector<size_t> LineStarts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size())
            starts.push_back(i + 1);
    return starts;
}

// Reads a log file back with the core, in the given form and number format.
RefPtr<VekLoX> ReadBack(const QString& path, bool csv, char separator) {
    const std::string bytes = FileBytesOf(path);
    const VekCSVLog current(separator);
    RefPtr<VekLoX> log = csv ? RefPtr<VekLoX>(new VekCSVLog(separator)) : new VekLog;
    std::istringstream in(bytes);
    in.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(separator)));
    log->Read(in);
    return log;
}

// One combination of file form and number format; the name appears in the trace of a failing case.
struct FormatCase {
    const char* name;
    bool csv;
    bool decimalComma;
};
const FormatCase kFormats[] = {{"prn with decimal point", false, false},
                               {"prn with decimal comma", false, true},
                               {"csv with decimal point", true, false},
                               {"csv with decimal comma", true, true}};

}  // namespace

// Compares whole files as bytes, so a changed digit, quote or line end shows up. The plain save
// and the save to a new name are both checked, since each writes the records out.
TEST_F(LogDocTest, OpenThenSaveGivesTheSameBytesInEitherFormatAndNumberFormat) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        // Sets the number format and returns the list separator that goes with it. It comes first
        // because the sample, its bytes and the document opened from them all have to agree on it.
        const char sep = UseDecimalComma(c.decimalComma);
        RefPtr<VekLoX> log = SampleLog(c.csv, sep, 5);
        AppendLogRecord(*log, {});  // a record without layers
        const std::string bytes = LogBytes(*log, sep);
        // The file is in the chosen number format.
        EXPECT_NE(bytes.find(c.decimalComma ? "4,20" : "4.20"), std::string::npos);
        EXPECT_EQ(bytes.find(c.decimalComma ? "4.20" : "4,20"), std::string::npos);
        const QString ext = c.csv ? ".csv" : ".prn";
        const QString path = WriteBytes(QString("log") + (c.decimalComma ? "C" : "P") + ext, bytes);

        CLoXDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetTemplateId(), c.csv ? CLoXDoc::kTemplateCsv : CLoXDoc::kTemplatePrn);
        // The five sample records and the one without layers.
        EXPECT_EQ(doc->GetRecordCount(), 6);
        EXPECT_TRUE(m_boxes.empty());

        ASSERT_TRUE(m_manager.DoSave(*doc, false));
        EXPECT_EQ(FileBytesOf(path), bytes);
        const QString copy = PathOf(QString("copy") + (c.decimalComma ? "C" : "P") + ext);
        ASSERT_TRUE(doc->SaveAs(m_manager, copy));
        EXPECT_EQ(FileBytesOf(copy), bytes);
        EXPECT_EQ(doc->GetPathName(), CDocManager::NormalisePath(copy));
        EXPECT_FALSE(doc->IsModified());
        // Closes the document so that the next format starts with none open.
        m_manager.CloseAllDocuments(false);
    }
}

// Saves each form as the other in both number formats, then reads the result with the core's own
// reader and compares it with the open document. A mistake in the writing cannot hide behind the
// document reading its own output.
TEST_F(LogDocTest, SavingUnderTheOtherExtensionConvertsTheRecords) {
    // Differs from the form the sample dates are stored in, "01/02/2024", so the check for
    // "2024-01-02" proves that a conversion writes dates in the chosen format.
    COptions::GetInstance()->DateFormat = "%Y-%m-%d";
    for (bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal comma" : "decimal point");
        const char sep = UseDecimalComma(decimalComma);
        for (bool fromCsv : {false, true}) {
            SCOPED_TRACE(fromCsv ? "csv to prn" : "prn to csv");
            RefPtr<VekLoX> source =
                fromCsv ? RefPtr<VekLoX>(new VekCSVLog(sep)) : RefPtr<VekLoX>(new VekLog);
            auto first =
                AppendLogRecord(*source, {kThreeLayers[0], kThreeLayers[1], kThreeLayers[2]});
            // A ".prn" record may have no variable table, so "done" is set where there is one.
            // That gives the conversion from ".csv" something to drop.
            if (auto vars = first->GetVarTable()) {
                vars->FindOrAdd("done");
                vars->SetInt("done", 1);
            }
            // A second record without layers, with its own panel name so that mixed-up records
            // would be noticed.
            AppendLogRecord(*source, {})->SetPanel("Roof");
            const QString from =
                WriteBytes(fromCsv ? "source.csv" : "source.prn", LogBytes(*source, sep));
            CLoXDoc* doc = Open(from);
            ASSERT_NE(doc, nullptr);
            // The capital letters check that the target form is chosen without regard to case.
            const QString to = PathOf(fromCsv ? "converted.PRN" : "converted.csv");
            ASSERT_TRUE(doc->SaveAs(m_manager, to));
            EXPECT_TRUE(m_boxes.empty());
            // The document now carries the new name and stays of its family.
            EXPECT_EQ(doc->GetPathName(), CDocManager::NormalisePath(to));
            EXPECT_EQ(doc->GetTemplateId(),
                      fromCsv ? CLoXDoc::kTemplateCsv : CLoXDoc::kTemplatePrn);

            // The file has the opposite form of its source, hence the negated flag, though the
            // document still reports its old template.
            RefPtr<VekLoX> out = ReadBack(to, !fromCsv, sep);
            ASSERT_EQ(out->GetRecordCount(), 2);
            for (int r = 0; r < 2; ++r) {
                auto rec = out->GetRecord(r);
                EXPECT_STREQ(rec->GetDate(), "2024-01-02");
                EXPECT_STREQ(rec->GetTime(), doc->GetTime(r));
                EXPECT_STREQ(rec->GetOperator(), doc->GetOperator(r));
                EXPECT_STREQ(rec->GetJob(), doc->GetJobNumber(r));
                EXPECT_STREQ(rec->GetPanel(), doc->GetPanelName(r));
                EXPECT_STREQ(rec->GetGrade(), "85");
                EXPECT_FLOAT_EQ(rec->GetRevision(), 4.2f);
                EXPECT_EQ(rec->GetAtten(), 3);
                // The converted record carries the layer table but no samples.
                EXPECT_EQ(rec->GetSampleCount(), 0);
                ASSERT_EQ(rec->GetLayerCount(), doc->GetLayerCount(r));
                for (int j = 0; j < rec->GetLayerCount(); ++j) {
                    auto layer = rec->GetLayer(j);
                    EXPECT_STREQ(layer->GetName(), doc->GetLayerName(r, j));
                    EXPECT_STREQ(layer->GetCode(), doc->GetLayerCode(r, j));
                    EXPECT_STREQ(layer->GetVendor(), doc->GetLayerVendor(r, j));
                    EXPECT_NEAR(layer->GetVelocity(), doc->GetLayerVelocity(r, j), 1e-3);
                    // A ".prn" layer without a thickness keeps no time either.
                    const bool timeKept = !fromCsv || doc->GetLayerThickness(r, j) >= 0;
                    // From ".csv" to ".prn" the Substrate layer, with time 0 and thickness -1,
                    // comes back with time -1. The other two layers have a thickness and keep
                    // their times, 12.5 and 8.25.
                    EXPECT_NEAR(layer->GetTime(), timeKept ? doc->GetLayerTime(r, j) : -1.0f, 1e-3);
                    EXPECT_NEAR(layer->GetThickness(), doc->GetLayerThickness(r, j), 1e-3);
                    // Confidences are not carried.
                    EXPECT_EQ(layer->GetConfidence(), 0.0f);
                }
                // Variables are not carried either.
                if (auto vars = rec->GetVarTable()) {
                    // The first record of the ".csv" source had "done" set, so finding it here
                    // would mean that variables had slipped through.
                    EXPECT_EQ(vars->Find("done"), nullptr);
                }
            }
            m_manager.CloseAllDocuments(false);
        }
    }
}

// A ".csv" line holds seven layers: saving a record of more as ".csv" says what was left out, in
// words that agree with the counts.
TEST_F(LogDocTest, SavingWhatTheCsvFormCannotHoldSaysSoInCountedWords) {
    const char sep = UseDecimalComma(false);
    // The counts are the first two above the limit: 8 - 7 = 1 takes "layer" and "was", 9 - 7 = 2
    // takes "layers" and "were".
    struct Case {
        int layers;
        const char* said;
    } const cases[] = {
        {8,
         "no text had characters replaced, and 1 layer beyond the seventh of a record was "
         "left out."},
        {9,
         "no text had characters replaced, and 2 layers beyond the seventh of a record were "
         "left out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        RefPtr<VekLoX> source(new VekLog);
        auto record = AppendLogRecord(*source, {});
        // The layers have to exist before GetLayer can hand them out to be filled, so the count is
        // set first.
        record->SetLayerCount(static_cast<int16_t>(c.layers));
        // Goes round the three sample layers: layer 3 is E-Coat again.
        for (int l = 0; l < c.layers; ++l)
            SetLogLayer(*record->GetLayer(l), kThreeLayers[l % 3]);
        CLoXDoc* doc = Open(WriteBytes("many.prn", LogBytes(*source, sep)));
        ASSERT_NE(doc, nullptr);
        m_boxes.clear();
        // Leaving layers out is no failure. The save succeeds and the loss is told in a single
        // message.
        ASSERT_TRUE(doc->SaveAs(m_manager, PathOf("many.csv")));
        ASSERT_EQ(m_boxes.size(), 1u);
        // Compares just the end of the message, as its beginning is not what this test is about.
        EXPECT_TRUE(m_boxes[0].ends_with(c.said)) << m_boxes[0];
        m_manager.CloseAllDocuments(false);
    }
}

TEST_F(LogDocTest, AnExtensionOtherThanPrnOrCsvIsRefusedAndTheFileStaysAsItWas) {
    UseDecimalComma(false);
    CLoXDoc* doc = Open(WriteBytes("log.csv", LogBytes(*SampleLog(true, ',', 3), ',')));
    ASSERT_NE(doc, nullptr);
    const std::string precious = "the user's own file\n";
    // Near misses as well as plain ones: in "x.csv.bak" the form stands before the last dot, and
    // "x.prnx" merely begins like a known extension.
    for (const char* name : {"x.txt", "noextension", "x.csv.bak", "x.prnx"}) {
        SCOPED_TRACE(name);
        // The file exists with contents beforehand, so a save that opened it for writing before
        // looking at the extension would be caught with an emptied file.
        const QString path = WriteBytes(name, precious);
        m_boxes.clear();
        EXPECT_FALSE(doc->SaveAs(m_manager, path));
        EXPECT_EQ(FileBytesOf(path), precious);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], VekLoadString(CLoXDoc::kMsgInvalidFileType));
    }
    // Refused saves must not rename the document either.
    EXPECT_EQ(doc->GetPathName(), CDocManager::NormalisePath(PathOf("log.csv")));
}

// Two ways to fail with a valid extension: a folder that does not exist, and an existing file
// without write permission. Both must end in the same message, and the second must leave the old
// contents in place.
TEST_F(LogDocTest, AWriteThatFailsSaysSoAndLeavesTheOldFile) {
    UseDecimalComma(false);
    CLoXDoc* doc = Open(WriteBytes("log.prn", LogBytes(*SampleLog(false, ',', 3), ',')));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->SaveAs(m_manager, PathOf("missing/folder/log.prn")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], VekLoadString(CLoXDoc::kMsgUnableToSave));

    const std::string old = "old log\n";
    const QString locked = WriteBytes("locked.csv", old);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup);
    m_boxes.clear();
    EXPECT_FALSE(doc->SaveAs(m_manager, locked));
    EXPECT_EQ(FileBytesOf(locked), old);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], VekLoadString(CLoXDoc::kMsgUnableToSave));
}

// An independent reader checks the file: the script gets ";" as separator and "," as decimal sign
// and answers in JSON, which is compared field by field with the document.
TEST_F(LogDocTest, PythonsCsvModuleReadsTheSavedCsvWithItsDecimalCommas) {
    if (!std::filesystem::exists(kPython))
        GTEST_SKIP() << kPython << " is not installed";
    const char sep = UseDecimalComma(true);
    // Written as ".prn" and converted, so the numbers are this document's own writing.
    RefPtr<VekLoX> source = SampleLog(false, sep, 4, {3, 7});
    CLoXDoc* doc = Open(WriteBytes("source.prn", LogBytes(*source, sep)));
    ASSERT_NE(doc, nullptr);
    const QString out = PathOf("out.csv");
    ASSERT_TRUE(doc->SaveAs(m_manager, out));
    const std::string bytes = FileBytesOf(out);
    // Shows that the separator is a semicolon and that the panel text is quoted.
    EXPECT_NE(bytes.find(";\"Hood"), std::string::npos);

    QProcess python;
    python.start(kPython,
                 {QString(TROV_SOURCE_DIR) + "/tests/jobs/read_csv_log.py", out, ";", ","});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Checked before the output is parsed, so a failing script shows its own error text and not an
    // empty record list.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray records = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(records.size(), doc->GetRecordCount());
    for (int r = 0; r < records.size(); ++r) {
        SCOPED_TRACE(r);
        const QJsonObject rec = records[r].toObject();
        EXPECT_EQ(rec["panel"].toString().toStdString(), doc->GetPanelName(r));
        EXPECT_EQ(rec["job"].toString().toStdString(), doc->GetJobNumber(r));
        EXPECT_EQ(rec["time"].toString().toStdString(), doc->GetTime(r));
        // The values are floats in the document and doubles in the JSON, so they are compared
        // within a tolerance.
        EXPECT_NEAR(rec["revision"].toDouble(), doc->GetRevision(r), 1e-5);
        EXPECT_EQ(rec["samples"].toInt(), 0);
        EXPECT_EQ(rec["varcount"].toInt(), 0);
        const QJsonArray layers = rec["layers"].toArray();
        ASSERT_EQ(layers.size(), doc->GetLayerCount(r));
        for (int j = 0; j < layers.size(); ++j) {
            const QJsonObject layer = layers[j].toObject();
            EXPECT_EQ(layer["name"].toString().toStdString(), doc->GetLayerName(r, j));
            EXPECT_NEAR(layer["velocity"].toDouble(), doc->GetLayerVelocity(r, j), 1e-3);
            EXPECT_NEAR(layer["time"].toDouble(), doc->GetLayerTime(r, j), 1e-5);
            EXPECT_NEAR(layer["thickness"].toDouble(), doc->GetLayerThickness(r, j), 1e-5);
            EXPECT_EQ(layer["confidence"].toDouble(), 0.0);
        }
    }
    // The inner layers have their echo intervals and thicknesses.
    EXPECT_GT(doc->GetLayerTime(0, 1), 0.0f);
    // Without this, the comparisons above would also pass if the times and thicknesses were
    // missing on both sides.
    EXPECT_GT(doc->GetLayerThickness(0, 1), 0.0f);
}

// Cuts or spoils a sound file at known places and checks how many records survive. A record counts
// as read just when it is complete, so a cut anywhere inside it loses that record and keeps the
// ones before.
TEST_F(LogDocTest, ADamagedPrnOpensWithTheRecordsBeforeTheDamageAndSaysWhichLine) {
    for (bool decimalComma : {false, true}) {
        SCOPED_TRACE(decimalComma ? "decimal comma" : "decimal point");
        const char sep = UseDecimalComma(decimalComma);
        const std::string whole = LogBytes(*SampleLog(false, sep, 6), sep);
        // Line 1 is the header, line 2 empty, record r on line r + 3.
        const std::vector<size_t> starts = LineStarts(whole);
        // The header, the empty line and six records. The offsets below depend on this, so the
        // test stops if the layout differs.
        ASSERT_EQ(starts.size(), 8u);
        std::string badStart = whole;
        // starts[2] begins the first record, so starts[5] begins the fourth, and three records
        // come before the damage.
        badStart[starts[5]] = 'X';
        // The names count records from one: "record 2" begins at starts[3] and leaves one record
        // read. Dropping the last two bytes takes the line end and the separator before it, which
        // costs the sixth record; dropping the line end alone costs nothing.
        struct Case {
            const char* name;
            std::string bytes;
            int records;  // read before the damage; 0: the file does not open
            bool damaged;
        } const cases[] = {
            {"cut in the first record", whole.substr(0, starts[2] + 4), 0, true},
            {"cut in a text of record 2", whole.substr(0, starts[3] + 30), 1, true},
            {"cut in a text of record 3", whole.substr(0, starts[4] + 30), 2, true},
            {"cut in the last field of the last record", whole.substr(0, whole.size() - 6), 5,
             true},
            {"cut before the last separator", whole.substr(0, whole.size() - 2), 5, true},
            {"a character where no field begins", badStart, 3, true},
            {"only the last line end missing", whole.substr(0, whole.size() - 1), 6, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The last argument is the line of the first record, 3 after the header and the empty
            // line.
            ExpectOpenUpToTheDamage("damaged.prn", c.bytes, c.records, c.damaged, 3);
        }
    }
}

// The same checks for ".csv", whose records also hold quoted texts and variables where a cut can
// fall. The decimal comma is used, so the separator differs from the decimal sign.
TEST_F(LogDocTest, ADamagedCsvOpensWithTheRecordsBeforeTheDamageAndSaysWhichLine) {
    const char sep = UseDecimalComma(true);
    const std::string whole = LogBytes(*SampleLog(true, sep, 5), sep);
    // Line 1 is the header, record r on line r + 2.
    const std::vector<size_t> starts = LineStarts(whole);
    // The header and five records, with no empty line between them.
    ASSERT_EQ(starts.size(), 6u);
    // Searched from starts[3], where record 2 counted from zero begins, so it finds the variables
    // of that record or a later one. The cut three characters on leaves "don".
    const size_t vars = whole.find("done=1", starts[3]);
    // The last record cut right after the separator that follows its third layer field.
    size_t fieldCut = starts[5];
    // Counts separators outside quotes, as a separator within a text ends no field. The step runs
    // once more after the thirteenth is counted, so fieldCut ends up just behind it.
    for (int separators = 0, inQuotes = 0; fieldCut < whole.size() && separators < 13; ++fieldCut) {
        if (whole[fieldCut] == '"')
            inQuotes = !inQuotes;
        else if (whole[fieldCut] == sep && !inQuotes)
            ++separators;
    }
    // Zero records occur in two ways: a header cut short is damage and the file does not open,
    // while a whole header without its line end is a sound log that happens to be empty.
    struct Case {
        const char* name;
        std::string bytes;
        int records;
        bool damaged;
    } const cases[] = {
        {"cut in the header", whole.substr(0, 40), 0, true},
        {"cut in a text of record 2", whole.substr(0, starts[3] + 5), 2, true},
        {"cut in the variables of record 2", whole.substr(0, vars + 3), 2, true},
        {"cut between the fields of a layer", whole.substr(0, fieldCut), 4, true},
        {"a line end after the last record", whole + "\n", 5, false},
        {"no records", whole.substr(0, starts[1] - 1), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectOpenUpToTheDamage("damaged.csv", c.bytes, c.records, c.damaged, 2);
    }
}

// A log read in part holds less than its file, so saving over that file would lose the rest for
// good. The question is tied to the file that was damaged and not to saving as such.
TEST_F(LogDocTest, SavingOverALogReadInPartAsksFirst) {
    const char sep = UseDecimalComma(false);
    const std::string whole = LogBytes(*SampleLog(false, sep, 4), sep);
    // Ten bytes off the end fall in the last of four records, which leaves three.
    const std::string cut = whole.substr(0, whole.size() - 10);
    const QString path = WriteBytes("part.prn", cut);
    CLoXDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsReadInPart());
    ASSERT_EQ(doc->GetRecordCount(), 3);

    // Drops what opening the damaged file reported, so that just the question is counted.
    m_boxes.clear();
    // Answering no has to stop the save and leave the file with its damaged bytes, not a shortened
    // rewrite.
    m_answers = {kIdNo};
    EXPECT_FALSE(m_manager.DoSave(*doc, false));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], VekFormatString(CLoXDoc::kMsgReplaceReadInPart,
                                          CDocManager::NormalisePath(path).toStdString()));
    EXPECT_EQ(FileBytesOf(path), cut);

    // Elsewhere it saves without asking; over its own file once the user agrees.
    m_boxes.clear();
    ASSERT_TRUE(m_manager.SaveDocumentAs(*doc, PathOf("elsewhere.prn")));
    EXPECT_TRUE(m_boxes.empty());
    // A copy elsewhere does not settle the matter: the first file still holds more than the
    // document.
    ASSERT_TRUE(doc->IsReadInPart());
    m_answers = {kIdYes};
    ASSERT_TRUE(m_manager.SaveDocumentAs(*doc, path));
    // Once the file has been replaced by the three records, document and file agree and the mark
    // goes.
    EXPECT_FALSE(doc->IsReadInPart());
    EXPECT_EQ(ReadBack(path, false, sep)->GetRecordCount(), 3);
}

// A log without records is a valid file. It must open without a message, unlike one whose damage
// left no records, and save to the same bytes in all four formats.
TEST_F(LogDocTest, AnEmptyLogOpensWithoutRecordsAndSavesAsItWas) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const char sep = UseDecimalComma(c.decimalComma);
        RefPtr<VekLoX> empty =
            c.csv ? RefPtr<VekLoX>(new VekCSVLog(sep)) : RefPtr<VekLoX>(new VekLog);
        const std::string bytes = LogBytes(*empty, sep);
        const QString path = WriteBytes(c.csv ? "empty.csv" : "empty.prn", bytes);
        m_boxes.clear();
        CLoXDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetRecordCount(), 0);
        EXPECT_TRUE(m_boxes.empty());
        ASSERT_TRUE(m_manager.DoSave(*doc, false));
        EXPECT_EQ(FileBytesOf(path), bytes);
        m_manager.CloseAllDocuments(false);
    }
}

TEST_F(LogDocTest, TheProviderAnswersFromTheStoredRecords) {
    const char sep = UseDecimalComma(false);
    VekCSVLog csv(sep);
    auto first = AppendLogRecord(csv, {kThreeLayers[0], kThreeLayers[1], kThreeLayers[2]});
    first->GetVarTable()->FindOrAdd("done");
    first->GetVarTable()->SetInt("done", 1);
    AppendLogRecord(csv, {});
    CLoXDoc* doc = Open(WriteBytes("provider.csv", LogBytes(csv, sep)));
    ASSERT_NE(doc, nullptr);
    // The calls go through the interface the record table uses, so the test covers what the
    // control would get.
    CLogCtrlDataProvider& p = *doc;
    EXPECT_EQ(p.GetRecordCount(), 2);
    EXPECT_EQ(p.GetLayerCount(0), 3);
    EXPECT_EQ(p.GetLayerCount(1), 0);
    // A record with layers is logged, one without is not; the flag cannot be set.
    EXPECT_EQ(p.GetLogFlag(0), -1);
    EXPECT_EQ(p.GetLogFlag(1), 0);
    // One call tries to switch a flag on and the other to switch one off, since either could slip
    // through alone.
    p.SetLogFlag(1, -1);
    p.SetLogFlag(0, 0);
    EXPECT_EQ(p.GetLogFlag(0), -1);
    EXPECT_EQ(p.GetLogFlag(1), 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(p.GetLpfCutoff(0), 0.0f);
    EXPECT_STREQ(p.GetDate(0), "01/02/2024");
    EXPECT_STREQ(p.GetPanelName(0), "Hood");
    EXPECT_STREQ(p.GetLayerName(0, 1), "Base");
    EXPECT_FLOAT_EQ(p.GetLayerTime(0, 1), 8.25f);
    EXPECT_FLOAT_EQ(p.GetLayerThickness(0, 1), 14.75f);
    EXPECT_FLOAT_EQ(p.GetLayerConfidence(0, 1), 0.8f);
    EXPECT_FLOAT_EQ(p.GetLayerVelocity(0, 2), 5900.0f);
    int32_t done = 0;
    ASSERT_NE(p.GetVariables(0), nullptr);
    // GetInt answers with a negative number when it fails, so its result is checked as well as the
    // value it stores.
    EXPECT_GE(p.GetVariables(0)->GetInt("done", &done), 0);
    EXPECT_EQ(done, 1);
    // Numbers out of range read as nothing.
    EXPECT_STREQ(p.GetPanelName(2), "");
    EXPECT_STREQ(p.GetLayerName(0, 3), "");
    EXPECT_STREQ(p.GetLayerName(-1, 0), "");
    EXPECT_EQ(p.GetLayerCount(7), 0);
    EXPECT_EQ(p.GetVariables(9), nullptr);

    // A ".prn" record has no variables.
    VekLog prn;
    AppendLogRecord(prn, {kThreeLayers[0], kThreeLayers[2]});
    CLoXDoc* prnDoc = Open(WriteBytes("provider.prn", LogBytes(prn, sep)));
    ASSERT_NE(prnDoc, nullptr);
    EXPECT_EQ(prnDoc->GetVariables(0), nullptr);
    // The log flag follows from the layers and needs no variables.
    EXPECT_EQ(prnDoc->GetLogFlag(0), -1);
}

// The document hands the export to a runner, which this test replaces so that it can count the
// calls and see their outcome.
TEST_F(LogDocTest, OnlyCsvLogsExportTheirMeasurementDataThroughTheTextExport) {
    const char sep = UseDecimalComma(false);
    CLoXDoc* prn = Open(WriteBytes("log.prn", LogBytes(*SampleLog(false, sep, 3), sep)));
    CLoXDoc* csv = Open(WriteBytes("log.csv", LogBytes(*SampleLog(true, sep, 3), sep)));
    ASSERT_TRUE(prn && csv);
    EXPECT_FALSE(prn->CanExportMeasurementData());
    EXPECT_TRUE(csv->CanExportMeasurementData());

    const QString target = PathOf("export.prn");
    std::vector<CTextExport::Outcome> outcomes;
    // The runner uses the test's own variables by reference, so it may be called just while they
    // exist.
    CLoXDoc::SetExportRunner([&](CLoXDoc& doc) {
        CTextExport exporter;
        // Answers with a fixed path in place of asking the user for a file.
        exporter.chooseFile = [&](const std::string&, const std::string&, const char*,
                                  const char*) { return target.toStdString(); };
        outcomes.push_back(exporter.ExportLog(*doc.GetLog(), doc.GetPathName().toStdString()));
    });
    COptions::ExportToIpqc = 0;
    prn->OnExportMeasurementData();
    // An empty list shows that the ".prn" log did not reach the runner at all.
    EXPECT_TRUE(outcomes.empty());
    csv->OnExportMeasurementData();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], CTextExport::Outcome::Written);
    // The export of a ".csv" log is itself in the ".prn" form, so it is read back as such, with
    // all three records.
    EXPECT_EQ(ReadBack(target, false, sep)->GetRecordCount(), 3);
    // With the plant database as the export target a log exports nothing.
    COptions::ExportToIpqc = 1;
    csv->OnExportMeasurementData();
    // Still the one outcome from before, so the second command never reached the runner.
    EXPECT_EQ(outcomes.size(), 1u);
}

// Neither form is offered for a new file, and asking for one directly through its template yields
// no document.
TEST_F(LogDocTest, LogsAreOpenedNeverCreatedNew) {
    EXPECT_TRUE(m_manager.GetNewFileTemplates().empty());
    EXPECT_EQ(m_manager.OpenNewDocument(m_manager.FindTemplate(CLoXDoc::kTemplatePrn)), nullptr);
    EXPECT_EQ(m_manager.OpenNewDocument(m_manager.FindTemplate(CLoXDoc::kTemplateCsv)), nullptr);
    // A log needs a file name with an extension and a file that can be read.
    EXPECT_EQ(Open(PathOf("missing.prn")), nullptr);
}
