// The calibration-data form's rules without a window: how records split into samples, the
// samples made from a source, the cell texts, the focus moves in the grid, and the units rule
// applied when the setting changes.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/CCalFormDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/CalFormNavigation.h"
#include "core/VekStringTable.h"
#include "platform/grid/GridKeys.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"
#include "tests/calibration/CalFormTestSupport.h"

namespace {

// Checks the calculations behind the form through tables of cases, each with a text that names the
// failing row. Static functions of CalFormModel are called directly with a fake provider or plain
// values, while the edit and units tests go through a real document whose samples the fixture sets
// by hand. The navigation functions take a cell, a key and a grid shape and return where the focus
// goes and what happens there, so they need no grid. The units setting is global, and the fixture
// puts it back after each test.
TEST(CalFormTrials, RecordsSplitIntoSamplesOnlyEvenly) {
    struct Case {
        const char* what;
        int records, trials;
        bool ok;
        int samples;
    };
    // 258 records would divide evenly by 129, so that row fails on the limit of 128 alone. 40000
    // is more than a signed 16-bit count can hold. No records is a valid split into 0 samples,
    // whereas 2 records of 3 trials is refused.
    const Case cases[] = {
        {"12 records of 3 trials make 4 samples", 12, 3, true, 4},
        {"10 records do not split into 3s", 10, 3, false, 3},
        {"one trial per record", 5, 1, true, 5},
        {"the most trials", 256, 128, true, 2},
        {"no records make no samples", 0, 3, true, 0},
        {"fewer records than trials", 2, 3, false, 0},
        {"no trials are no trials", 12, 0, false, 0},
        {"more than 128 trials are refused", 129 * 2, 129, false, 0},
        {"a record count above 16 bits", 40000, 4, true, 10000},
    };
    for (const Case& c : cases) {
        const CalFormModel::TrialsSplit split = CalFormModel::SplitRecords(c.records, c.trials);
        EXPECT_EQ(split.ok, c.ok) << c.what;
        // The sample count is compared for accepted splits only, so the number given in a refused
        // row has no effect.
        if (c.ok) {
            EXPECT_EQ(split.samples, c.samples) << c.what;
        }
    }
}

TEST(CalFormSamples, EachSampleTakesTheLayersOfItsFirstTrialLessTheBoundaries) {
    // Three trials per sample. Sample 1's first record has 5 layers, sample 2's 4 (its later
    // trials more: they do not count), sample 3's a single layer and sample 4's none at all.
    FakeProvider provider({5, 5, 5, 4, 6, 6, 1, 1, 1, 0, 0, 0});
    std::vector<CalSample> samples;
    const int layers = CalFormModel::BuildSamples(provider, 4, 3, CalSample::kMicrons, samples);
    EXPECT_EQ(layers, 3);
    ASSERT_EQ(samples.size(), 4u);
    // With three trials per sample the first trials are records 0, 3, 6 and 9, with 5, 4, 1 and 0
    // layers. Less the two boundaries that is 3 and 2, and the last two stop at 0 instead of going
    // negative.
    const int expected[] = {3, 2, 0, 0};
    for (size_t s = 0; s < samples.size(); ++s) {
        EXPECT_EQ(samples[s].layerCount, expected[s]) << "sample " << s + 1;
        EXPECT_EQ(samples[s].thickness, std::vector<float>(static_cast<size_t>(expected[s]), 0.0f))
            << "sample " << s + 1;
        EXPECT_EQ(samples[s].enabled, 1);
        EXPECT_EQ(samples[s].units, CalSample::kMicrons);
    }
    // The grid has a column per layer of the widest record, the check and "Sample" included.
    EXPECT_EQ(CalFormModel::GridColumnsOf(provider), 6);
    // The 6 above comes from a later trial with 6 layers, which no sample took its layers from: 6
    // less 2 boundaries plus 2 fixed columns. Without records just the check and "Sample" remain.
    FakeProvider empty({});
    EXPECT_EQ(CalFormModel::GridColumnsOf(empty), 2);
}

TEST(CalFormCells, ThicknessesShowInTheirUnitsAndNothingAsABlank) {
    struct Case {
        float value;
        int32_t units;
        const char* shown;
    };
    // Mils show three decimals and microns two, padded with zeros to six characters and rounded,
    // so 123.4567 reads 123.457. Zero, negative and not-a-number values give a single space, not
    // an empty string.
    const Case cases[] = {
        {1.5f, CalSample::kMils, "01.500"},
        {1.0f, CalSample::kMils, "01.000"},
        {123.4567f, CalSample::kMils, "123.457"},
        {12.5f, CalSample::kMicrons, "012.50"},
        {25.4f, CalSample::kMicrons, "025.40"},
        {0.0f, CalSample::kMils, " "},
        {0.0f, CalSample::kMicrons, " "},
        {-0.1f, CalSample::kMils, " "},
        {NAN, CalSample::kMils, " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalFormModel::FormatThickness(c.value, c.units).toStdString(), c.shown)
            << c.value << " in units " << c.units;
}

TEST(CalFormCells, TypedTextIsReadAsANumberOrZero) {
    struct Case {
        const char* typed;
        float value;
    };
    // Leading blanks and text after the number are ignored. A negative number is read as typed and
    // not turned into 0; it is FormatThickness that shows such a value as a blank.
    const Case cases[] = {{"12.5", 12.5f}, {" 3.25", 3.25f}, {"1.1 mils", 1.1f},
                          {"abc", 0.0f},   {"", 0.0f},       {"-2", -2.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CalFormModel::ParseThickness(QString::fromLatin1(c.typed)), c.value)
            << c.typed;
}

// A form document whose samples are set by hand (no source).
class CalFormModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldUnits = COptions::Units;
        CalFormData& data = doc_.Form().Data();
        // The fields are layer count, enabled, units and thicknesses. The thickness list has one
        // entry per layer, and 0 means not entered, as in the second layer of sample 1.
        data.samples = {{2, 1, CalSample::kMils, {1.0f, 0.0f}},
                        {1, 1, CalSample::kMils, {2.5f}},
                        {0, 1, CalSample::kMils, {}}};
        // The samples were put in directly, so the sample and layer counts must be brought up to
        // date before a test asks for them.
        doc_.Form().UpdateCounts();
        doc_.SetTitle(QStringLiteral("door12.cfm"));
    }
    void TearDown() override { COptions::Units = m_oldUnits; }

    // Tells the form what the options dialog tells it when the units setting changed.
    void ChangeUnits(int32_t units, uint32_t flags = CWaveCtrlOptions::kUnitsChanged) {
        COptions::Units = units;
        CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
        int32_t* old = options->m_pUnits;
        // The setting, the pointer to it and the change flags must all be in place before Notify,
        // because the tests look at the converted cells as soon as it returns.
        options->m_pUnits = &COptions::Units;
        options->m_dwChanged = flags;
        options->Notify(0);
        // The options object is shared by the whole process, so the flags and the old pointer are
        // put back for whatever uses it next.
        options->m_dwChanged = 0;
        options->m_pUnits = old;
    }
    QString Cell(int row, int column) const { return doc_.Form().CellText(row, column); }

    CCalFormDoc doc_;
    int32_t m_oldUnits = 0;
};

TEST_F(CalFormModelTest, CellsShowSampleNumbersAndTheSamplesOwnLayers) {
    EXPECT_EQ(doc_.Form().GetSampleCount(), 3);
    EXPECT_EQ(doc_.Form().GetLayerCount(), 2);
    // Three samples still give eight rows, so rows 3 to 7 have no sample and their cells read as
    // blanks.
    EXPECT_EQ(doc_.Form().GetGridRowCount(), 8);
    // The check column has no text of its own, even for a sample that is switched on.
    EXPECT_EQ(Cell(0, 0), " ");
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(2, 1), "3");
    EXPECT_EQ(Cell(0, 2), "01.000");
    EXPECT_EQ(Cell(0, 3), " ");  // not entered
    EXPECT_EQ(Cell(1, 3), " ");  // sample 2 has one layer only
    EXPECT_EQ(Cell(2, 2), " ");  // sample 3 has none
    EXPECT_EQ(Cell(3, 1), " ");  // a row past the samples
    EXPECT_EQ(Cell(-1, 2), " ");
}

TEST_F(CalFormModelTest, EditsMarkTheDocumentModifiedOnlyWhenStoredDataChanges) {
    CalFormModel& form = doc_.Form();
    // The result tells whether the stored number changed, not whether the text was valid: "1.0" is
    // read as 1.0, which is already there.
    EXPECT_FALSE(form.SetCellText(0, 2, QStringLiteral("1.0")));  // the same value
    EXPECT_FALSE(doc_.IsModified());
    EXPECT_FALSE(form.SetCellText(1, 3, QStringLiteral("4")));  // no such layer
    EXPECT_FALSE(form.SetCellText(5, 2, QStringLiteral("4")));  // no such sample
    EXPECT_FALSE(form.SetCellText(0, 1, QStringLiteral("4")));  // the sample number
    EXPECT_FALSE(doc_.IsModified());

    EXPECT_TRUE(form.SetCellText(0, 3, QStringLiteral("abc")) == false);  // 0 stays 0
    // The same text that changed nothing in the empty cell is an edit here, because it replaces
    // 1.0 by 0.
    EXPECT_TRUE(form.SetCellText(0, 2, QStringLiteral("abc")));
    EXPECT_EQ(Cell(0, 2), " ");
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_EQ(doc_.GetTitle(), "door12.cfm *");
    doc_.SetModifiedFlag(false);
    EXPECT_EQ(doc_.GetTitle(), "door12.cfm");

    // Switching a sample off or on, clearing and the comments are stored data as well.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool modifies;
    };
    // The steps build on each other. The first switches sample 2 off, and the first clearing
    // switches it on again and sets its 2.5 to 0, which leaves the second clearing nothing to
    // change.
    const Step steps[] = {
        {"toggle a sample", [&] { form.ToggleSample(1); }, true},
        {"toggle a row past the samples", [&] { form.ToggleSample(4); }, false},
        {"clear all", [&] { form.ClearAll(); }, true},
        {"clear all again", [&] { form.ClearAll(); }, false},
        {"comments", [&] { form.SetComments(QStringLiteral("Door 12")); }, true},
        {"the same comments", [&] { form.SetComments(QStringLiteral("Door 12")); }, false},
    };
    for (const Step& s : steps) {
        // The flag is reset before each step so that a change is put down to that step, while the
        // data carries over.
        doc_.SetModifiedFlag(false);
        s.act();
        EXPECT_EQ(doc_.IsModified(), s.modifies) << s.what;
    }
    EXPECT_EQ(form.Data().samples[1].enabled, 1);
    EXPECT_EQ(form.Data().samples[0].thickness, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(form.Data().comments, "Door 12");
}

TEST_F(CalFormModelTest, UnitsSettingConvertsEverySampleAndTheCaption) {
    CalFormModel& form = doc_.Form();
    int shown = 0;
    QObject::connect(&form, &CalFormModel::dataChanged, [&shown] { ++shown; });
    ChangeUnits(CalSample::kMicrons);
    // 1.0 mil times 25.4 is 25.40 microns, and 2.5 mils is 63.50. Sample 3 has no thickness to
    // convert, but its units must follow too.
    EXPECT_EQ(Cell(0, 2), "025.40");
    EXPECT_EQ(Cell(1, 2), "063.50");
    EXPECT_EQ(form.Data().samples[2].units, CalSample::kMicrons);
    EXPECT_EQ(CalFormModel::UnitsCaption(COptions::Units).toStdString(),
              "Measurement thickness values in units of microns (\u00b5m):");
    // One signal covers the whole conversion, not one for each of the three samples.
    EXPECT_EQ(shown, 1);
    // Another setting changing leaves the values alone.
    ChangeUnits(CalSample::kMils, CWaveCtrlOptions::kLpfCutoffChanged);
    // The global setting already says mils here, so the cell shows that the units stored in the
    // sample decide its format.
    EXPECT_EQ(Cell(0, 2), "025.40");
    ChangeUnits(CalSample::kMils);
    EXPECT_EQ(Cell(0, 2), "01.000");
    // Going to 63.5 microns and back may cost a little float precision, hence a tolerance in place
    // of an exact comparison.
    EXPECT_NEAR(form.Data().samples[1].thickness[0], 2.5f, 1e-6f);
    EXPECT_EQ(CalFormModel::UnitsCaption(CalSample::kMils).toStdString(),
              "Measurement thickness values in units of mils:");
    EXPECT_EQ(CalFormModel::UnitsCaption(7).toStdString(),
              "Measurement thickness values in units of Unknown Units:");
    // The conversion is no edit of the user's.
    EXPECT_FALSE(doc_.IsModified());
}

TEST_F(CalFormModelTest, WithoutASourceNothingIsComputedOrRead) {
    CalFormModel& form = doc_.Form();
    EXPECT_FALSE(form.IsSourceOpen());
    // -1 tells a missing source from one that is open but has 0 records.
    EXPECT_EQ(form.SourceRecordCount(), -1);
    EXPECT_FALSE(form.ComputeVelocities());
    EXPECT_EQ(form.GetLayerTime(0, 1), 0.0f);
    EXPECT_EQ(form.GetStdDev(0), 0.0f);
}

TEST(CalFormNavigation, FocusStaysInTheSampleRowsAndLayerColumns) {
    using namespace gridkeys;
    // Four samples shown in eight rows; three layers (columns 2 to 4).
    const calformnav::Shape shape{4, 8, 5};
    struct Case {
        const char* what;
        int row, column;
        short key;
        calformnav::Step expected;
    };
    // A Step lists row, column, openEditor and toggleSample. Right wraps within its own row, from
    // column 4 to column 2, while Tab stays at column 4 and opens no editor.
    const Case cases[] = {
        {"Down in the last sample goes to the first", 3, 3, kDown, {0, 3, true, false}},
        {"Down goes to the next sample", 1, 3, kDown, {2, 3, true, false}},
        {"Up in the first sample goes to the last", 0, 2, kUp, {3, 2, true, false}},
        {"Up goes to the sample before", 2, 2, kUp, {1, 2, true, false}},
        {"Right in the last layer goes to the first layer", 2, 4, kRight, {2, 2, true, false}},
        {"Right goes to the next layer", 2, 2, kRight, {2, 3, true, false}},
        {"Left in the first layer edits the last layer", 2, 2, kLeft, {2, 4, true, false}},
        {"Left goes to the layer before", 2, 3, kLeft, {2, 2, true, false}},
        {"F2 edits the focus cell", 1, 3, kF2, {1, 3, true, false}},
        {"Enter edits the focus cell", 1, 2, kReturn, {1, 2, true, false}},
        {"Tab moves right without editing", 1, 2, kTab, {1, 3, false, false}},
        {"Tab stops at the last layer", 1, 4, kTab, {1, 4, false, false}},
        {"an arrow from the sample number onto the check switches the sample",
         1,
         1,
         kLeft,
         {1, 0, false, true}},
        {"Escape does nothing", 1, 3, kEscape, {1, 3, false, false}},
    };
    for (const Case& c : cases) {
        const calformnav::Step got = calformnav::Navigate(c.row, c.column, c.key, shape);
        EXPECT_EQ(got.row, c.expected.row) << c.what;
        EXPECT_EQ(got.column, c.expected.column) << c.what;
        EXPECT_EQ(got.openEditor, c.expected.openEditor) << c.what;
        EXPECT_EQ(got.toggleSample, c.expected.toggleSample) << c.what;
    }
}

TEST(CalFormNavigation, EnterInTheEditorGoesOnAtTheNextSample) {
    const calformnav::Shape shape{4, 8, 5};
    struct Case {
        const char* what;
        int row, column;
        calformnav::Step expected;
    };
    // Unlike Right in the grid, which returns to the first layer of the same sample, Enter in the
    // last layer moves down a row: from row 1, column 4 to row 2, column 2. After row 3 it starts
    // again at row 0.
    const Case cases[] = {
        {"the last layer of sample 2 goes on at sample 3's first", 1, 4, {2, 2, true, false}},
        {"the last layer of the last sample goes on at sample 1", 3, 4, {0, 2, true, false}},
        {"another layer goes on to the right", 1, 2, {1, 3, true, false}},
    };
    for (const Case& c : cases) {
        const calformnav::Step got = calformnav::CommitWithEnter(c.row, c.column, shape);
        EXPECT_EQ(got.row, c.expected.row) << c.what;
        EXPECT_EQ(got.column, c.expected.column) << c.what;
        EXPECT_EQ(got.openEditor, c.expected.openEditor) << c.what;
    }
}

TEST(CalFormNavigation, LandingPastTheSamplesGoesBackToTheFirstRow) {
    using namespace gridkeys;
    const calformnav::Shape shape{4, 8, 5};
    struct Case {
        const char* what;
        int row, column;
        short lastKey;
        bool clicked;
        calformnav::Landing expected;
    };
    // A Landing lists toggleSample before openEditor, the reverse of a Step, so rows must not be
    // copied between the tables. From a blank row the focus returns to row 0 without editing; F2
    // on column 2 also moves back to column 1, the sample number.
    const Case cases[] = {
        {"a click on a blank row", 6, 3, 0, true, {0, 3, false, false}},
        {"F2 on the first layer of a blank row", 5, 2, kF2, false, {0, 1, false, false}},
        {"a click on a thickness cell edits it", 2, 3, 0, true, {2, 3, false, true}},
        {"a click on the sample number does not", 2, 1, 0, true, {2, 1, false, false}},
        {"a click on the check switches the sample", 2, 0, 0, true, {2, 0, true, false}},
        {"a move by Tab does not edit", 2, 3, kTab, false, {2, 3, false, false}},
    };
    for (const Case& c : cases) {
        // The last key and the click flag are both passed because the same cell behaves
        // differently: row 2, column 3 opens its editor after a click but not after Tab.
        const calformnav::Landing got =
            calformnav::OnSelect(c.row, c.column, c.lastKey, c.clicked, shape);
        EXPECT_EQ(got.row, c.expected.row) << c.what;
        EXPECT_EQ(got.column, c.expected.column) << c.what;
        EXPECT_EQ(got.toggleSample, c.expected.toggleSample) << c.what;
        EXPECT_EQ(got.openEditor, c.expected.openEditor) << c.what;
    }
}

}  // namespace
