// Exports of a generated, gauged job read back by readers of their own: the ".prn" by Python's
// csv module, the XML validated by xmllint against the shipped DTD and read back field by field
// by Python's XML parser; both number formats, both units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/VekCLocale.h"
#include "jobs/CTextExport.h"
#include "tests/jobs/ExportTestSupport.h"
#include "tools/SampleGen.h"

namespace {

using namespace exporttest;

// Escapes just the quote and the backslash. Other bytes pass through unchanged, so Windows-1252
// letters stay single bytes in the JSON file, and a control character in the text would make the
// JSON invalid.
std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// month/day/year -> day.month.year: a day-first date format of the user's.
std::string DayFirst(const std::string& date) {
    // The slashes stay and the numbers are padded: 3/7/2020 becomes 07/03/2020. The exporter gets
    // this same function as its date format, so both sides turn a date alike.
    int m = 0, d = 0, y = 0;
    // A text that does not give three numbers is returned as it is.
    if (std::sscanf(date.c_str(), "%d/%d/%d", &m, &d, &y) != 3)
        return date;
    return VekFormat("%02d/%02d/%04d", d, m, y);
}

// Differs for each layer as long as a record has no more than ten: record 2, layer 3 gives 23.125.
// The fraction 0.125 is exact in binary, so four printed decimals lose nothing. ExportJob gets
// this function too, which makes the expected times match.
float LayerTime(int32_t record, int32_t layer) {
    return 10.0f * static_cast<float>(record) + static_cast<float>(layer) + 0.125f;
}

// The generated job with a few records made to show the rules: an inner confidence of 0.85 and
// one of 0.4 (below the limit of 50), a record not to be logged and a layer name that XML must
// escape, with Windows-1252 letters.
samplegen::Job MakeJob() {
    samplegen::Options options;
    options.records = 6;
    options.gauged = true;
    samplegen::Job job = samplegen::MakeJob(options);
    RefPtr<VekWVX::Record> r0 = job.file->GetRecord(0);
    r0->GetLayer(1)->SetConfidence(0.85f);
    r0->GetLayer(0)->SetName("A&B <\xE9\x80>");
    job.file->GetRecord(1)->GetLayer(1)->SetConfidence(0.4f);
    job.file->GetRecord(2)->SetLogFlag(0);
    return job;
}

// `decimalComma` 1 asks for a comma and `units` 1 for microns, 0 for a point and mils. The name
// serves as the trace text and as the base name of the files.
struct Format {
    const char* name;
    int32_t decimalComma;
    int32_t units;
};

// What the export must write, worked out from the job itself.
std::string Expectations(const VekWVX& job, const Format& format, const std::string& prn,
                         const std::string& xml, int32_t skip) {
    const char point = format.decimalComma == 1 ? ',' : '.';
    std::string json = "{";
    // An empty path becomes null instead of a string, for a case in which that kind of file was
    // not written.
    json += "\"prn\": " + (prn.empty() ? std::string("null") : JsonText(prn)) + ",";
    json += "\"xml\": " + (xml.empty() ? std::string("null") : JsonText(xml)) + ",";
    // With a decimal comma the fields are separated by semicolons, since a comma would also split
    // the numbers.
    json += VekFormat("\"decimal\": \"%c\", \"separator\": \"%c\",", point,
                      format.decimalComma == 1 ? ';' : ',');
    json += VekFormat("\"units\": \"%s\",", format.units == 1 ? "Microns" : "Mils");
    // These must match what askJobFields fills in Export(). The style is left unset there, so it
    // is expected empty.
    json += "\"fields\": {\"color\": \"Red & Blue\", \"booth\": \"B<2>\", \"style\": \"\"},";
    json += "\"records\": [";
    // Skipped records are left out altogether; a skip equal to the record count gives an empty
    // list.
    for (int32_t r = skip; r < job.GetRecordCount(); ++r) {
        const RefPtr<VekWVX::Record> rec = job.GetRecord(r);
        const bool logged = rec->GetLogFlag() != 0;
        json += r > skip ? "," : "";
        json += "{\"date\": " + JsonText(logged ? DayFirst(rec->GetDate()) : "01/01/2001");
        // The XML carries the record's real date even when the record is not logged, hence a
        // second date beside the one for the ".prn".
        json += ", \"xmlDate\": " + JsonText(DayFirst(rec->GetDate()));
        json += ", \"time\": " + JsonText(logged ? rec->GetTime() : "00:00:00");
        json += VekFormat(", \"revision\": %.1f", rec->GetRevision());
        json += ", \"operator\": " + JsonText(logged ? rec->GetOperator() : "none");
        json +=
            ", \"job\": " + JsonText(rec->GetJob()) + ", \"panel\": " + JsonText(rec->GetPanel());
        json += VekFormat(", \"atten\": %d", logged ? rec->GetGain() : 0);
        const int32_t layers = logged ? rec->GetLayerCount() : 0;
        // The grade is the mean of the inner layers' whole percents, with the fraction cut off: 85
        // and 50 give 135 / 2 = 67.
        double sum = 0;
        for (int32_t j = 1; j < layers - 1; ++j)
            sum += std::lround(rec->GetLayer(j)->GetConfidence() * 100.0f);
        // With fewer than three layers there is no inner layer. The grade is then "0", which also
        // avoids a division by zero or by a negative count.
        json += ", \"grade\": " +
                JsonText(layers < 3 ? "0" : std::to_string(static_cast<int>(sum / (layers - 2))));
        json += ", \"layers\": [";
        for (int32_t j = 0; j < layers; ++j) {
            const RefPtr<VekWVX::Record::Layer> layer = rec->GetLayer(j);
            const bool inner = j > 0 && j < layers - 1;
            // The first and last layers count as 0 percent whatever confidence they hold, so the
            // limit below applies to them too.
            const long percent =
                inner ? std::lround(std::fabs(layer->GetConfidence()) * 100.0f) : 0;
            // Below 50 percent the thickness is replaced by -1: a confidence of 0.4 gives 40 and
            // -1, while 0.85 gives 85 and the real thickness. The 50 must equal
            // minExportConfidence in Export(). One mil is 25.4 microns.
            const double thickness =
                percent < 50 ? -1.0 : layer->GetThickness() * (format.units == 1 ? 25.4 : 1.0);
            json += j > 0 ? "," : "";
            json += "{\"name\": " + JsonText(layer->GetName()) +
                    ", \"code\": " + JsonText(layer->GetCode()) +
                    ", \"vendor\": " + JsonText(layer->GetVendor());
            json += VekFormat(", \"velocity\": %.3f, \"time\": %.4f, \"thickness\": %.6f",
                              layer->GetVelocity(), LayerTime(r, j), thickness);
            // Passed as text because a number with a decimal comma is not valid JSON: 85 becomes
            // "85,000000".
            json += VekFormat(", \"xmlConfidence\": \"%ld%c000000\"}", percent, point);
        }
        json += "]}";
    }
    return json + "]}";
}

class ExportFiles : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so a machine without these tools
        // reports a skip and not a failure.
        if (!std::filesystem::exists(kPython) || !std::filesystem::exists(kXmllint))
            GTEST_SKIP() << "needs " << kPython << " and " << kXmllint;
        // The DTD the program ships, beside the XML files as it is beside the program's exports.
        std::filesystem::copy_file(std::filesystem::path(TROV_SOURCE_DIR) / "res" / "TROVWave.dtd",
                                   Folder() / "TROVWave.dtd");
    }

    void Export(const VekWVX& job, const Format& format, const std::filesystem::path& target,
                int32_t skip) {
        TextExportSettings settings;
        settings.units = format.units;
        settings.decimalComma = format.decimalComma;
        settings.minExportConfidence = 50;
        settings.recordsToSkip = skip;
        settings.formatDate = DayFirst;
        CTextExport exporter = MakeExporter(target, settings);
        // The XML writer has a number format of its own, apart from the setting for the ".prn";
        // both must name the same decimal sign.
        exporter.numberFormat = MakeXmlNumberFormat(format.decimalComma == 1 ? "," : ".");
        // Answers in place of the dialog. The ampersand and angle brackets force escaping in the
        // XML, and returning true lets the export go on.
        exporter.askJobFields = [](XmlJobFields& fields) {
            fields.baseColor = "Red & Blue";
            fields.booth = "B<2>";
            return true;
        };
        // A failed assertion leaves just this helper; the calling test goes on to Check().
        ASSERT_EQ(exporter.ExportJob(job, "/jobs/Line 4.wv3", LayerTime),
                  CTextExport::Outcome::Written);
        EXPECT_TRUE(Messages().empty());
    }

    void Check(const VekWVX& job, const Format& format, const std::filesystem::path& prn,
               const std::filesystem::path& xml, int32_t skip) {
        std::string output;
        // With --valid the file is checked against its DTD, not merely for being well formed, and
        // the exit code is 0 when it passes.
        EXPECT_EQ(RunCommand(std::string(kXmllint) + " --valid --noout " + Quoted(xml), &output), 0)
            << output;
        const auto expect = Folder() / (std::string(format.name) + ".json");
        WriteFile(expect, Expectations(job, format, prn.string(), xml.string(), skip));
        // The script gets the JSON file alone, which names the exported files and says what they
        // must contain.
        EXPECT_EQ(RunCommand(std::string(kPython) + " " +
                                 Quoted(std::filesystem::path(TROV_SOURCE_DIR) / "tests" / "jobs" /
                                        "check_export.py") +
                                 " " + Quoted(expect),
                             &output),
                  0)
            << output;
    }
};

TEST_F(ExportFiles, GeneratedGaugedJobInBothNumberFormatsAndUnits) {
    const samplegen::Job job = MakeJob();
    // The last format differs from each of the others in one setting, so a mix-up of decimal sign
    // and unit shows.
    const Format formats[] = {{"point-mils", 0, 0}, {"comma-microns", 1, 1}, {"comma-mils", 1, 0}};
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        const auto prn = Folder() / (std::string(format.name) + ".prn");
        const auto xml = Folder() / (std::string(format.name) + ".xml");
        Export(*job.file, format, prn, 0);
        Export(*job.file, format, xml, 0);
        Check(*job.file, format, prn, xml, 0);
    }
}

TEST_F(ExportFiles, NothingToExportGivesValidEmptyFiles) {
    const samplegen::Job job = MakeJob();
    const Format format = {"empty", 0, 0};
    const auto prn = Folder() / "empty.prn";
    const auto xml = Folder() / "empty.xml";
    // Skipping as many records as the job has leaves nothing to write, yet both files must still
    // be made.
    Export(*job.file, format, prn, job.file->GetRecordCount());
    Export(*job.file, format, xml, job.file->GetRecordCount());
    Check(*job.file, format, prn, xml, job.file->GetRecordCount());

    // A job without records gives the same.
    VekWV3 none;
    Export(none, format, xml, 0);
    // The empty path turns into null in the expectations, as no ".prn" was exported for this job.
    Check(none, format, "", xml, 0);
}

TEST(XmlLines, Builders) {
    EXPECT_EQ(CXMLData::DeclarationLine(), "<?xml version = \"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(CXMLData::DocTypeLine(), "<!DOCTYPE TROVWave SYSTEM \"TROVWave.dtd\" >\n");
    EXPECT_EQ(CXMLData::StartTag("Layers"), "<Layers>\n");
    EXPECT_EQ(CXMLData::EndTag("Layers"), "</Layers>\n");
    // An empty text gives one self-closing element instead of a start and an end tag.
    EXPECT_EQ(CXMLData::TextElement("Booth", ""), "<Booth />\n");
    EXPECT_EQ(CXMLData::TextElement("LayerName", "A&B <x>"),
              "<LayerName>A&amp;B &lt;x&gt;</LayerName>\n");
    // Windows-1252 letters become UTF-8; control characters XML cannot carry are left out.
    EXPECT_EQ(CXMLData::ToElementText("\xE9\x80\x01\tx"), "\xC3\xA9\xE2\x82\xAC\tx");
    // Numbers have six decimals and the decimal sign of the format passed in, the form that
    // Expectations() builds for the confidence.
    EXPECT_EQ(CXMLData::NumberElement("Confidence", 85.0, MakeXmlNumberFormat(",")),
              "<Confidence>85,000000</Confidence>\n");
    EXPECT_EQ(CXMLData::NumberElement("LayerVelocity", -2.5, MakeXmlNumberFormat(".")),
              "<LayerVelocity>-2.500000</LayerVelocity>\n");
}

TEST(XmlLines, TheWriterIsReusedForASecondExport) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    // The writer is a single shared object, so anything left over from the first file would show
    // in the second.
    CXMLData& writer = CXMLData::GetInstance();
    EXPECT_EQ(&writer, &CXMLData::GetInstance());
    VekLog log;
    for (const char* name : {"/one.xml", "/two.xml"}) {
        const std::string path = dir.path().toStdString() + name;
        ASSERT_TRUE(writer.Open(path));
        // Unit 1 writes "Microns", the text looked for below.
        EXPECT_TRUE(writer.WriteExport(log, 1, {}, MakeXmlNumberFormat(".")));
        // The file is read after Close() because closing is what puts it in place under its name.
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_NE(ReadFile(path).find("<MeasurementUnits>Microns</MeasurementUnits>"),
                  std::string::npos);
    }
    // Nothing open: nothing to put in place.
    EXPECT_FALSE(writer.Close());
}

}  // namespace
