// The texts of one record in the record table: header fields, LPF, the check box, the layer
// rows in every unit and family, confidences and the total row.
#include <gtest/gtest.h>

#include <string>

#include "jobs/LogRecordText.h"

namespace {

// The code is padded with spaces so that a test can see it trimmed: " C1 " must come out as "C1".
// The default confidence of 0.5 is shown as the percentage " 50".
LogRecordLayer Layer(const char* name, double thickness, double confidence = 0.5) {
    LogRecordLayer l;
    l.name = name;
    l.code = " C1 ";
    l.vendor = "V";
    l.velocity = 2350;
    l.time = 12.5;
    l.thickness = thickness;
    l.confidence = confidence;
    return l;
}

// The shared starting record: a done, logged job that each test copies and then changes in one or
// two fields. Air and Steel are the outer layers, whose figures stay blank, so only Clear and Base
// show thicknesses and the total is 1.0 + 0.5 = 1.5.
LogRecordInput FourLayerJob() {
    LogRecordInput in;
    in.family = kFamilyWv3;
    // Records count from zero here and from one in the text, so record 2 of 10 reads "3 / 10".
    in.record = 2;
    in.recordCount = 10;
    // The revision splits at 10000: 310001.25 gives 31 in the brackets and the remainder 1.25,
    // padded to "01.25". Quarters are exact in a float of this size, so the text has no rounding
    // noise.
    in.revision = 310001.25f;
    in.done = 1;
    in.panel = "  Hood ";
    in.job = "J7";
    in.operatorName = "Ann";
    in.date = "12/16/2026";
    in.time = "09:00:00";
    in.logFlag = -1;
    in.showConfidence = true;
    // A negative confidence keeps its size and adds a warning: -0.42 becomes " 42 Too Thin".
    in.layers = {Layer("Air", 0), Layer("Clear", 1.0), Layer("Base", 0.5, -0.42),
                 Layer("Steel", 0)};
    return in;
}

TEST(LogRecordText, HeaderOfADoneRecord) {
    LogRecordText t = FormatLogRecord(FourLayerJob());
    EXPECT_EQ(t.panel, "Hood");
    EXPECT_EQ(t.job, "J7");
    EXPECT_EQ(t.record, "3 / 10");
    EXPECT_EQ(t.date, "12/16/2026");
    EXPECT_EQ(t.revision, "(31) 01.25");
    EXPECT_EQ(FormatRevisionText(420012.50f), "(42) 12.50");
    EXPECT_FALSE(t.robotFieldsShown);
    EXPECT_TRUE(t.checkEnabled);
    EXPECT_EQ(t.checkState, 1);
    EXPECT_EQ(t.thicknessTitle, "Thickness (mils)");
    EXPECT_EQ(t.confidenceTitle, "Confidence");
    EXPECT_EQ(t.rows.size(), 8u);
}

TEST(LogRecordText, LayerRowsAndTotal) {
    LogRecordText t = FormatLogRecord(FourLayerJob());
    // First and last layer: blanks in number, velocity, time, thickness and confidence.
    EXPECT_EQ(t.rows[0][0], " ");
    EXPECT_EQ(t.rows[0][1], "Air");
    EXPECT_EQ(t.rows[0][4], " ");
    EXPECT_EQ(t.rows[0][6], " ");
    EXPECT_EQ(t.rows[3][7], " ");
    EXPECT_EQ(t.rows[1][0], "1");
    EXPECT_EQ(t.rows[1][2], "C1");
    EXPECT_EQ(t.rows[1][4], "002350");
    EXPECT_EQ(t.rows[1][5], "012.50");
    EXPECT_EQ(t.rows[1][6], " 1.000 ");
    EXPECT_EQ(t.rows[1][7], " 50");
    EXPECT_EQ(t.rows[2][7], " 42 Too Thin");
    EXPECT_EQ(t.rows[4][5], "Total:");
    // The total takes the row straight after the last layer, here row 4. Rows left over hold empty
    // strings, unlike the single space that marks a blanked cell in a used row.
    EXPECT_EQ(t.rows[4][6], " 1.500");
    for (size_t r = 5; r < t.rows.size(); ++r)
        for (const auto& cell : t.rows[r])
            EXPECT_EQ(cell, "");

    LogRecordInput in = FourLayerJob();
    // Unit 1 multiplies by 25.4 and shows two decimals instead of three: 1.0 becomes 25.40 and the
    // total of 1.5 becomes 38.10.
    in.units = 1;
    t = FormatLogRecord(in);
    EXPECT_EQ(t.thicknessTitle, "Thickness (\xC2\xB5m)");
    EXPECT_EQ(t.rows[1][6], " 25.40 ");
    EXPECT_EQ(t.rows[4][6], " 38.10");

    // With a unit number that is not known, the title drops its unit and text replaces the
    // figures, in the layer rows and in the total.
    in.units = 7;
    t = FormatLogRecord(in);
    EXPECT_EQ(t.thicknessTitle, "Thickness");
    EXPECT_EQ(t.rows[1][6], "Unknown Units");
    EXPECT_EQ(t.rows[4][6], "Unknown units");

    in = FourLayerJob();
    // This family's title names no unit, and its thicknesses are padded one character wider than
    // those of kFamilyWv3.
    in.family = kFamilyWv2;
    t = FormatLogRecord(in);
    EXPECT_EQ(t.thicknessTitle, "Thickness");
    EXPECT_EQ(t.rows[1][6], "  1.000 ");
    EXPECT_EQ(t.rows[4][6], "  1.500");

    // Confidences switched off, and a record whose log flag is 0.
    in = FourLayerJob();
    in.showConfidence = false;
    // A log flag of 0 blanks time, thickness and total but leaves the velocity. The blank
    // confidence cell has two possible causes here, since confidences are switched off as well.
    in.logFlag = 0;
    t = FormatLogRecord(in);
    EXPECT_EQ(t.confidenceTitle, " ");
    EXPECT_EQ(t.rows[1][4], "002350");
    EXPECT_EQ(t.rows[1][5], " ");
    EXPECT_EQ(t.rows[1][6], " ");
    EXPECT_EQ(t.rows[1][7], " ");
    EXPECT_EQ(t.rows[4][6], " ");
    EXPECT_EQ(t.checkState, 0);
}

TEST(LogRecordText, RecordNotDone) {
    LogRecordInput in = FourLayerJob();
    // A record not done loses its date, time, revision and all its rows, while panel, location and
    // robot are still shown. The check box reads 0 although the log flag is still -1.
    in.done = 0;
    in.revision = 420001.0f;
    in.panel = "L12 R2 X1 P7";
    in.location = CLocation::ParseName(in.panel);
    in.temperature = "n/a";
    LogRecordText t = FormatLogRecord(in);
    EXPECT_EQ(t.date, "");
    EXPECT_EQ(t.time, "");
    EXPECT_EQ(t.revision, "");
    EXPECT_EQ(t.panel, "L12 R2 X1 P7");
    EXPECT_TRUE(t.robotFieldsShown);
    EXPECT_EQ(t.location, "12 / 7");
    EXPECT_EQ(t.robot, "R02 / X01");
    EXPECT_FALSE(t.checkEnabled);
    EXPECT_EQ(t.checkState, 0);
    for (const auto& row : t.rows)
        for (const auto& cell : row)
            EXPECT_EQ(cell, "");
}

// A nonzero cutoff wins over the setting; with a cutoff of 0 the setting is shown, and a setting
// of -2 then gives 175. Revisions from 420000 up to but not including 430000 add the setting in
// brackets when it differs, as in "175 (120)", unless it is -2. The two log families show no
// filter.
TEST(LogRecordText, LowPassFilter) {
    struct Case {
        int family;
        float revision, cutoff;
        int setting;
        const char* lpf;
        bool shown;
    } cases[] = {
        {kFamilyWv3, 310000.f, 0.f, -2, "175", true},
        {kFamilyWv3, 310000.f, 0.f, 120, "120", true},
        {kFamilyWv3, 310000.f, 90.f, 120, "90", true},
        {kFamilyWv3, 420000.f, 175.f, 120, "175 (120)", true},
        {kFamilyWv3, 420000.f, 175.f, -2, "175", true},
        {kFamilyWv3, 429999.f, 120.f, 120, "120", true},
        {kFamilyWv3, 430000.f, 0.f, 120, "120", true},  // not a robot record
        {kFamilyPrn, 310000.f, 0.f, 120, "", false},
        {kFamilyCsv, 310000.f, 0.f, 120, "", false},
    };
    for (const auto& c : cases) {
        LogRecordInput in = FourLayerJob();
        in.family = c.family;
        in.revision = c.revision;
        in.lpfCutoff = c.cutoff;
        in.lpfSetting = c.setting;
        LogRecordText t = FormatLogRecord(in);
        EXPECT_EQ(t.lpf, c.lpf) << c.family << " " << c.revision << " " << c.cutoff;
        EXPECT_EQ(t.lpfShown, c.shown) << c.family;
    }
    LogRecordInput log = FourLayerJob();
    // The same done and logged record has its check box enabled as kFamilyWv3, so the family alone
    // disables it here.
    log.family = kFamilyCsv;
    EXPECT_FALSE(FormatLogRecord(log).checkEnabled);
}

TEST(LogRecordText, MoreLayersThanRows) {
    LogRecordInput in = FourLayerJob();
    in.layers.clear();
    for (int i = 0; i < 12; ++i)
        in.layers.push_back(Layer("L", 1.0));
    LogRecordText t = FormatLogRecord(in, 5);
    // The row count must hold before row 7 is read. Row 0 is the outer layer without a number, so
    // a layer's number equals its row index.
    ASSERT_EQ(t.rows.size(), 8u);
    EXPECT_EQ(t.rows[7][0], "7");  // rows beyond the list are dropped, no total row
}

}  // namespace

#include "core/AsciiVar1.h"
#include "jobs/CLogCtrlDataProvider.h"

namespace {

// One robot record of three layers whose location sits in "L", and one without variables.
struct TwoRecords : CLogCtrlDataProvider {
    RefPtr<AsciiVarTableX> vars{new AsciiVar1Table(8, 200)};
    TwoRecords() {
        vars->FindOrAdd("L");
        vars->SetString("L", "0/...");
        vars->FindOrAdd("T");
        vars->SetString("T", "1f");
        vars->FindOrAdd("done");
        // Record 0 must be marked done here, or its date and layer rows would come out empty.
        vars->SetInt("done", 1);
    }
    int16_t GetRecordCount() override { return 2; }
    int16_t GetLayerCount(int) override { return 3; }
    float GetRevision(int r) override { return r == 0 ? 420001.f : 310000.f; }
    const char* GetDate(int) override { return " 2026-12-16 "; }
    const char* GetTime(int) override { return "09:00"; }
    // Read as a location, this name would give "R02 / X01", so the test can tell whether "L" or
    // the panel name was used.
    const char* GetPanelName(int) override { return "L12 R2 X1 P7"; }
    // A null job number must come out as an empty text.
    const char* GetJobNumber(int) override { return nullptr; }
    const char* GetOperator(int) override { return "Ann"; }
    float GetLpfCutoff(int) override { return 0; }
    const char* GetLayerName(int, int) override { return "Coat"; }
    const char* GetLayerCode(int, int) override { return ""; }
    const char* GetLayerVendor(int, int) override { return ""; }
    float GetLayerVelocity(int, int) override { return 2000; }
    float GetLayerTime(int, int) override { return 10; }
    float GetLayerThickness(int, int) override { return 2; }
    float GetLayerConfidence(int, int) override { return 1; }
    void SetLogFlag(int, int32_t) override {}
    int16_t GetLogFlag(int) override { return -1; }
    RefPtr<AsciiVarTableX> GetVariables(int r) override { return r == 0 ? vars : nullptr; }
};

// Reversing makes both the conversion and its order visible: had the spaces not been trimmed
// first, they would still surround the reversed date.
std::string Reverse(const std::string& date, const void*) {
    return std::string(date.rbegin(), date.rend());
}

TEST(LogRecordText, ReadThroughTheProvider) {
    TwoRecords p;
    LogRecordSettings s;
    s.formatDate = &Reverse;
    LogRecordText robot = FormatLogRecord(ReadLogRecord(p, 0, kFamilyWv3, s));
    EXPECT_EQ(robot.robot, "R01 / X03");  // from "L", not the panel name
    EXPECT_EQ(robot.location, "0 / 64");
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(robot.temperature,
              "23.5 \xC2\xB0"
              "C");
    EXPECT_EQ(robot.date, "61-21-6202");  // trimmed, then converted
    EXPECT_EQ(robot.job, "");
    EXPECT_EQ(robot.rows[1][6], " 2.000 ");
    EXPECT_EQ(robot.rows[3][5], "Total:");

    LogRecordText plain = FormatLogRecord(ReadLogRecord(p, 1, kFamilyPrn, s));
    EXPECT_EQ(plain.record, "2 / 2");
    EXPECT_EQ(plain.rows[1][6], "  2.000 ");  // no variables: counts as done
    EXPECT_FALSE(plain.checkEnabled);
}

}  // namespace
