// The record table as a widget: the texts of a record copied into its fields and list, stepping
// between done and not-done records, the log check box writing the record's flag, the options
// retitling the confidence column, the size it asks for, and its layout.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <string>
#include <vector>

#include "JobDocFixture.h"
#include "JobsTestSupport.h"
#include "core/AsciiVar1.h"
#include "jobs/ui/CLogCtrl.h"
#include "settings/CLogCtrlOptions.h"

namespace {

// The defaults after the name let a layer be written as {"Air"}, with empty texts and all four
// numbers 0. A layer that has no measured thickness is given -1 there, as the outer layers of
// FourLayers are.
struct FakeLayer {
    FakeLayer(std::string name, std::string code = "", std::string vendor = "", float velocity = 0,
              float time = 0, float thickness = 0, float confidence = 0)
        : name(std::move(name)),
          code(std::move(code)),
          vendor(std::move(vendor)),
          velocity(velocity),
          time(time),
          thickness(thickness),
          confidence(confidence) {}
    std::string name, code, vendor;
    float velocity, time, thickness, confidence;
};

// The defaults make a done, logged record, so a test sets just the fields it is about. The log
// flag is -1 for on and 0 for off. A cut-off of 0 means none is stored.
struct FakeRecord {
    // The control splits this number at 10000: 310001.25 is 31 times 10000 plus 1.25 and shows as
    // "(31) 01.25". A float still holds the quarter exactly at this size.
    float revision = 310001.25f;
    std::string date = "03/14/2026", time = "10:15:30", panel = "Hood", job = "J-7", op = "Ann";
    float lpf = 0;
    int16_t logFlag = -1;
    int done = 1;  // -1: no variable table
    std::vector<FakeLayer> layers;
    RefPtr<AsciiVarTableX> vars;
};

// A document of records held in the test; counts the log-flag writes.
struct FakeProvider : CLogCtrl::DataProvider {
    std::vector<FakeRecord> records;
    // Pairs of record number and flag in the order the control wrote them, so a test can tell a
    // missing write from a repeated one.
    std::vector<std::pair<int, int32_t>> flagWrites;

    // Takes the record by value and gives the copy a variable table of its own, so records added
    // from the same template do not share "done". The returned reference holds until the next Add,
    // which may move the vector's elements.
    FakeRecord& Add(FakeRecord r) {
        if (r.done >= 0) {
            r.vars = RefPtr<AsciiVarTableX>(new AsciiVar1Table(8, 200));
            // The variable has to exist before SetInt gives it a value, so it is added first.
            r.vars->FindOrAdd("done");
            r.vars->SetInt("done", r.done);
        }
        records.push_back(std::move(r));
        return records.back();
    }
    // at() throws for a number outside the vector, so a control that asks for a record or layer
    // that is not there fails the test instead of reading stray memory.
    FakeRecord& R(int r) { return records.at(static_cast<size_t>(r)); }
    const FakeLayer& L(int r, int j) { return R(r).layers.at(static_cast<size_t>(j)); }

    int16_t GetRecordCount() override { return static_cast<int16_t>(records.size()); }
    int16_t GetLayerCount(int r) override { return static_cast<int16_t>(R(r).layers.size()); }
    float GetRevision(int r) override { return R(r).revision; }
    // The text getters hand out pointers into the record's own strings. They hold until that
    // string changes or another record is added, so a test edits records between calls to the
    // control, not during one.
    const char* GetDate(int r) override { return R(r).date.c_str(); }
    const char* GetTime(int r) override { return R(r).time.c_str(); }
    const char* GetPanelName(int r) override { return R(r).panel.c_str(); }
    const char* GetJobNumber(int r) override { return R(r).job.c_str(); }
    const char* GetOperator(int r) override { return R(r).op.c_str(); }
    float GetLpfCutoff(int r) override { return R(r).lpf; }
    const char* GetLayerName(int r, int j) override { return L(r, j).name.c_str(); }
    const char* GetLayerCode(int r, int j) override { return L(r, j).code.c_str(); }
    const char* GetLayerVendor(int r, int j) override { return L(r, j).vendor.c_str(); }
    float GetLayerVelocity(int r, int j) override { return L(r, j).velocity; }
    float GetLayerTime(int r, int j) override { return L(r, j).time; }
    float GetLayerThickness(int r, int j) override { return L(r, j).thickness; }
    float GetLayerConfidence(int r, int j) override { return L(r, j).confidence; }
    // Notes the write and also stores it, so that a control which reads the flag again after a
    // click gets the new state back from GetLogFlag.
    void SetLogFlag(int r, int32_t flag) override {
        flagWrites.emplace_back(r, flag);
        R(r).logFlag = static_cast<int16_t>(flag);
    }
    int16_t GetLogFlag(int r) override { return R(r).logFlag; }
    // Null for a record added with done = -1, which is how the control meets a record without
    // variables.
    RefPtr<AsciiVarTableX> GetVariables(int r) override { return R(r).vars; }
};

// The two inner layers carry the numbers the tests trace: thicknesses 1.0 and 0.5 add up to a
// total of 1.5, and the confidences 0.5 and -0.42 cover both signs. Air and Steel have no time and
// a thickness of -1, so they must add nothing to the total.
std::vector<FakeLayer> FourLayers() {
    return {{"Air", "", "", 2000, 0, -1, 0},
            {"Clear", "C1", "Vend", 2350, 12.5f, 1.0f, 0.5f},
            {"Base", "B2", "Vend", 2400, 8.25f, 0.5f, -0.42f},
            {"Steel", "", "", 5900, 0, -1, 0}};
}

// The three records are the three cases of "done": record 0 has it at 1, record 1 at 0, and record
// 2 has no variables at all. Tests address them by these numbers.
struct LogCtrlTest : JobsWidgetTest {
    void SetUp() override {
        options = CLogCtrlOptions::GetInstance();
        // The options object is a single shared instance and keeps a pointer to this fixture's
        // variable. A test changes the units by assigning to units, and TearDown must take the
        // pointer out again.
        options->m_pUnits = &units;
        options->m_bShowConfidence = 1;
        FakeRecord done;
        // The hex escape ends at the "g", which is no hex digit, so \xFC stays one byte.
        done.panel = "Kotfl\xFCgel";  // Windows-1252 u-umlaut
        done.layers = FourLayers();
        provider.Add(done);
        FakeRecord notDone;
        notDone.done = 0;
        notDone.lpf = 150;
        notDone.layers = FourLayers();
        // Three layers remain in the not-done record. Its table must stay empty because of "done",
        // not for want of layers.
        notDone.layers.pop_back();
        provider.Add(notDone);
        FakeRecord noVars;
        noVars.done = -1;
        noVars.layers = {{"Air"}, {"Clear", "C", "V", 2000, 1, 2.0f, 1}, {"Steel"}};
        provider.Add(noVars);

        ctrl = std::make_unique<CLogCtrl>();
        ASSERT_TRUE(ctrl->Create());
        ctrl->SetFamily(kFamilyWv3);
        // The records are in place before the provider is set, because the wanted size used just
        // below is worked out from their texts.
        ctrl->SetDataProvider(&provider);
        ctrl->resize(ctrl->WantedWidth(), ctrl->WantedHeight());
        ctrl->show();
    }
    // The control goes first, while the units it may still reach through the options are alive.
    // After that the shared options are put back so that no later test finds a pointer into this
    // fixture.
    void TearDown() override {
        ctrl.reset();
        options->m_pUnits = nullptr;
        options->m_bShowConfidence = 0;
    }
    // A whole row as text, so that one comparison covers all columns. Rows count from 0 and follow
    // the layer numbers; the total comes in the row after the last layer.
    std::vector<QString> Row(int r) {
        std::vector<QString> cells;
        for (int c = 0; c < CLogCtrl::kColumns; ++c)
            cells.push_back(ctrl->CellText(r, c));
        return cells;
    }

    CLogCtrlOptions* options = nullptr;
    int32_t units = 0;
    FakeProvider provider;
    std::unique_ptr<CLogCtrl> ctrl;
};

// Follows record 0 through the whole control, with units 0 (mils) and the confidence column on, so
// the other tests need to check just what differs.
TEST_F(LogCtrlTest, ShowsTheTextsOfADoneRecord) {
    ctrl->ShowRecord(0);
    EXPECT_EQ(ctrl->CurrentRecord(), 0);
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldPanel), QString::fromUtf8("Kotfl\xC3\xBCgel"));
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldJob), "J-7");
    // Record numbers are counted from 0 in calls and from 1 on screen.
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRecord), "1 / 3");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRevision), "(31) 01.25");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldLpf), "175");  // no cut-off stored, no custom setting
    EXPECT_EQ(ctrl->LabelText(CLogCtrl::kFieldLog), "Log:");
    EXPECT_FALSE(ctrl->IsLabelShown(CLogCtrl::kFieldRobot));
    EXPECT_TRUE(ctrl->LogCheck().isEnabled());
    EXPECT_TRUE(ctrl->LogCheck().isChecked());
    EXPECT_EQ(ctrl->ColumnTitle(6), "Thickness (mils)");
    EXPECT_EQ(ctrl->ColumnTitle(7), "Confidence");
    // Layer 1 traced through its columns: velocity 2350 is padded to six digits, time 12.5 to
    // "012.50", thickness 1.0 gets three decimals, and confidence 0.5 becomes 50 percent.
    EXPECT_EQ(Row(1), (std::vector<QString>{"1", "Clear", "C1", "Vend", "002350", "012.50",
                                            " 1.000 ", " 50"}));
    // A negative confidence shows its size with a remark: -0.42 gives 42 and "Too Thin".
    EXPECT_EQ(Row(2)[7], " 42 Too Thin");
    // The last layer keeps its name but has no number, velocity, time, thickness or confidence,
    // although the provider reports a velocity of 5900 for it.
    EXPECT_EQ(Row(3), (std::vector<QString>{" ", "Steel", "", "", " ", " ", " ", " "}));
    EXPECT_EQ(Row(4)[5], "Total:");
    // 1.0 + 0.5. Adding the -1 of Air and Steel as well would give -0.5.
    EXPECT_EQ(Row(4)[6], " 1.500");
    // Four layers and the total fill rows 0 to 4, which leaves 5 to 7 to be checked as empty.
    EXPECT_EQ(ctrl->RowCount(), 8);
    for (int r = 5; r < ctrl->RowCount(); ++r)
        for (const QString& cell : Row(r))
            EXPECT_EQ(cell, "") << "row " << r;
}

// The control reuses its labels and cells, so what a record does not fill has to be emptied. The
// full record 0 comes first to leave something behind in the places that the not-done record must
// clear.
TEST_F(LogCtrlTest, SteppingBetweenRecordsLeavesNothingOfTheLastOne) {
    ctrl->ShowRecord(0);
    ctrl->ShowRecord(1);  // "done" is 0
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldPanel), "Hood");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldDate), "");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldTime), "");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRevision), "");
    // Panel, record number and cut-off are shown for a not-done record too; date, time and
    // revision are held back.
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRecord), "2 / 3");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldLpf), "150");
    EXPECT_FALSE(ctrl->LogCheck().isEnabled());
    EXPECT_FALSE(ctrl->LogCheck().isChecked());
    for (int r = 0; r < ctrl->RowCount(); ++r)
        for (const QString& cell : Row(r))
            EXPECT_EQ(cell, "") << "row " << r;

    ctrl->ShowRecord(2);  // no variable table: counts as done
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldDate), "03/14/2026");
    EXPECT_EQ(Row(1)[6], " 2.000 ");
    EXPECT_EQ(Row(3)[5], "Total:");
    // Record 2 has three layers, so its total stands in row 3. Row 4 held the total of record 0
    // and must be empty now.
    EXPECT_EQ(Row(4)[5], "");
    EXPECT_TRUE(ctrl->LogCheck().isEnabled());
}

// Counts the list's itemChanged signals, which Qt sends when an item's data changes, so the count
// stands for the cells really rewritten.
TEST_F(LogCtrlTest, WritesOnlyTheCellsThatChange) {
    int writes = 0;
    QObject::connect(&ctrl->List(), &QTableWidget::itemChanged,
                     [&](QTableWidgetItem*) { ++writes; });
    ctrl->ShowRecord(0);
    EXPECT_GT(writes, 20);
    writes = 0;
    ctrl->ShowRecord(0);
    EXPECT_EQ(writes, 0);
    // A changed confidence touches one cell: the thicknesses stay the same and so does the total.
    provider.R(0).layers[1].confidence = 0.75f;
    ctrl->ShowRecord(0);
    EXPECT_EQ(writes, 1);
}

// Unchecking writes 0 and checking writes -1. The control then shows the record again from the
// provider, so the cells follow the stored flag and not the box alone.
TEST_F(LogCtrlTest, LogCheckBoxWritesTheRecordsFlag) {
    ctrl->show();
    ctrl->ShowRecord(0);
    ctrl->LogCheck().click();
    ASSERT_EQ(provider.flagWrites.size(), 1u);
    EXPECT_EQ(provider.flagWrites[0], std::make_pair(0, 0));
    // Shown again with the flag off: no time, thickness or confidence, no total.
    EXPECT_FALSE(ctrl->LogCheck().isChecked());
    EXPECT_EQ(Row(1)[5], " ");
    EXPECT_EQ(Row(1)[6], " ");
    EXPECT_EQ(Row(4)[6], " ");
    ctrl->LogCheck().click();
    EXPECT_EQ(provider.flagWrites.back(), std::make_pair(0, -1));
    EXPECT_EQ(Row(1)[6], " 1.000 ");

    // A not-done record's box is disabled: a click writes nothing.
    ctrl->ShowRecord(1);
    ctrl->LogCheck().click();
    EXPECT_EQ(provider.flagWrites.size(), 2u);
}

// The units reach just the kFamilyWv3 title here, and the conversion shows there as well: 1 mil is
// 25.4 µm, hence " 25.40 ". The kFamilyWv2 case keeps "  1.000 " although the units are 1, while
// the kFamilyCsv case turns a units value of 7 into "Unknown Units".
TEST_F(LogCtrlTest, FamilyDecidesLpfCheckBoxAndThicknessColumn) {
    struct Case {
        int family;
        int units;
        bool lpfShown;
        bool checkEnabled;
        const char* title;
        const char* thickness;
    };
    const Case cases[] = {
        {kFamilyWv3, 0, true, true, "Thickness (mils)", " 1.000 "},
        {kFamilyWv3, 1, true, true, "Thickness (\xC2\xB5m)", " 25.40 "},
        {kFamilyWv2, 1, true, true, "Thickness", "  1.000 "},
        {kFamilyPrn, 0, false, false, "Thickness", "  1.000 "},
        {kFamilyCsv, 7, false, false, "Thickness", "Unknown Units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // The options point at this variable, so assigning it is enough to change the units. The
        // family and the record are set afterwards so that title and cells are built from the new
        // value.
        units = c.units;
        ctrl->SetFamily(c.family);
        ctrl->ShowRecord(0);
        EXPECT_EQ(ctrl->IsLabelShown(CLogCtrl::kFieldLpf), c.lpfShown);
        EXPECT_EQ(ctrl->LogCheck().isEnabled(), c.checkEnabled);
        EXPECT_EQ(ctrl->ColumnTitle(6), QString::fromUtf8(c.title));
        EXPECT_EQ(Row(1)[6], QString::fromUtf8(c.thickness));
    }
}

// The numbers in "L12 R2 X1 P7" are spread over two fields: R and X, padded to two digits, give
// "R02 / X01", and L and P give "12 / 7". The revision 420012.5 splits into 42 and 12.50.
TEST_F(LogCtrlTest, RobotRecordShowsLocationFieldsFromItsPanelName) {
    provider.R(0).revision = 420012.5f;
    provider.R(0).panel = "L12 R2 X1 P7";
    provider.R(0).lpf = 175;
    ctrl->ShowRecord(0);
    EXPECT_TRUE(ctrl->IsLabelShown(CLogCtrl::kFieldRobot));
    EXPECT_TRUE(ctrl->IsLabelShown(CLogCtrl::kFieldTemperature));
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRevision), "(42) 12.50");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRobot), "R02 / X01");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldLocation), "12 / 7");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldTemperature), "n/a");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldLpf), "175");
    // Back to an ordinary record: the three labels go and their values empty.
    ctrl->ShowRecord(2);
    EXPECT_FALSE(ctrl->IsLabelShown(CLogCtrl::kFieldLocation));
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldRobot), "");
    EXPECT_EQ(ctrl->ValueText(CLogCtrl::kFieldTemperature), "");
}

TEST_F(LogCtrlTest, ConfidenceOptionRetitlesAndBlanksTheColumn) {
    ctrl->ShowRecord(0);
    // Changing the option does nothing by itself. The control acts on Notify, and there just when
    // m_dwChanged carries the confidence flag.
    options->m_bShowConfidence = 0;
    options->m_dwChanged = CLogCtrlOptions::kNumberFormatChanged;  // not this control's flag
    options->Notify(0);
    EXPECT_EQ(ctrl->ColumnTitle(7), "Confidence");
    options->m_dwChanged = CLogCtrlOptions::kConfidenceDisplayChanged;
    options->Notify(0);
    // The options outlive the test, so the change flag is cleared again.
    options->m_dwChanged = 0;
    EXPECT_EQ(ctrl->ColumnTitle(7), " ");
    EXPECT_EQ(Row(1)[7], " ");
    EXPECT_EQ(Row(2)[7], " ");
}

// An unbound control must stand being shown a record, measured and clicked without a provider
// behind it. A bound one keeps its current record when given a bad number.
TEST_F(LogCtrlTest, DoesNothingUnboundOrForRecordsOutOfRange) {
    CLogCtrl unbound;
    ASSERT_TRUE(unbound.Create());
    unbound.ShowRecord(0);
    EXPECT_EQ(unbound.CurrentRecord(), -1);
    EXPECT_EQ(unbound.WantedWidth(), 0);
    unbound.LogCheck().click();

    ctrl->ShowRecord(1);
    // One below the first record, one past the last of three, and one far outside.
    for (int bad : {-1, 3, 30000}) {
        ctrl->ShowRecord(bad);
        EXPECT_EQ(ctrl->CurrentRecord(), 1);
    }
    EXPECT_TRUE(provider.flagWrites.empty());
}

TEST_F(LogCtrlTest, SizeFollowsTheWidestValuesAndFieldsDoNotOverlap) {
    const int before = ctrl->WantedWidth();
    const int nameColumn = ctrl->ColumnMinimumWidth(1);
    EXPECT_GT(ctrl->WantedHeight(), ctrl->RowAllowance() * 4);
    // The long texts go into the last record, which is not on display, so the size has to come
    // from all records and not from the one shown.
    provider.R(2).layers[1].name = std::string(60, 'W');
    provider.R(2).job = std::string(40, 'M');
    // The provider has no way to announce a change, so it is set again to have the texts measured
    // anew.
    ctrl->SetDataProvider(&provider);
    EXPECT_GT(ctrl->ColumnMinimumWidth(1), nameColumn + 200);
    EXPECT_GT(ctrl->WantedWidth(), before);

    int columns = 0;
    for (int c = 0; c < CLogCtrl::kColumns; ++c)
        columns += ctrl->ColumnMinimumWidth(c);
    EXPECT_GE(ctrl->WantedWidth(), columns);

    // At its wanted size the three header columns stand apart and the list sits below them.
    ctrl->resize(ctrl->WantedWidth(), ctrl->WantedHeight());
    // Lets the pending resize and layout events run, without which the geometries read below could
    // be the old ones.
    QApplication::processEvents();
    ctrl->ShowRecord(2);
    std::vector<QRect> header;
    // Direct children only, so that labels inside the list do not count as header fields.
    for (QLabel* l : ctrl->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        header.push_back(l->geometry());
    header.push_back(ctrl->LogCheck().geometry());
    for (size_t a = 0; a < header.size(); ++a) {
        EXPECT_LE(header[a].bottom(), ctrl->List().geometry().top());
        // Each pair is compared once. Fields without an area are passed over, as they take no
        // room.
        for (size_t b = a + 1; b < header.size(); ++b)
            if (!header[a].isEmpty() && !header[b].isEmpty()) {
                EXPECT_FALSE(header[a].intersects(header[b])) << a << " and " << b;
            }
    }
    int used = 0;
    for (int c = 0; c < CLogCtrl::kColumns; ++c) {
        EXPECT_GE(ctrl->List().columnWidth(c), 0);
        used += ctrl->List().columnWidth(c);
    }
    EXPECT_LE(used, ctrl->width());
    // The columns share out the width of the control: together they may not exceed it and may fall
    // short by at most 8 pixels.
    EXPECT_GE(used, ctrl->width() - 8);
}

// The wanted height has to allow for the layers plus the total row, so the lower edge of that row
// is measured in the control's own coordinates for several layer counts.
TEST_F(LogCtrlTest, TheTotalRowOfTheLargestRecordIsInSight) {
    for (int layers : {3, 5, 7}) {
        SCOPED_TRACE(layers);
        // Declared before the table, so it is destroyed after the table that points to it.
        FakeProvider many;
        FakeRecord record;
        for (int j = 0; j < layers; ++j)
            record.layers.push_back({"Layer", "C", "V", 2000, 1, 1.0f, 1});
        many.Add(record);
        CLogCtrl table;
        ASSERT_TRUE(table.Create());
        table.SetFamily(kFamilyWv3);
        table.SetDataProvider(&many);
        table.resize(table.WantedWidth(), table.WantedHeight());
        table.show();
        QApplication::processEvents();
        table.ShowRecord(0);
        // Stays -1 if no total is found, which the check below then reports.
        int totalRow = -1;
        for (int r = 0; r < table.List().rowCount(); ++r)
            if (table.CellText(r, 5).trimmed() == "Total:")
                totalRow = r;
        // Layers take rows 0 to layers - 1, so with 3 layers the total cannot stand above row 3.
        ASSERT_GE(totalRow, layers < 8 ? layers : 0);
        const QRect row = table.List().visualRect(table.List().model()->index(totalRow, 5));
        // visualRect answers in viewport coordinates, while the height to compare with belongs to
        // the table widget, so the point is mapped across.
        const QPoint bottom = table.List().viewport()->mapTo(&table, row.bottomLeft());
        EXPECT_LE(bottom.y(), table.height());
    }
}

// Over a job the document opened: the box writes the record's flag into the job and the job
// becomes modified; a generated record shows its layers from the document.
class LogCtrlOnAJob : public JobDocTest {
protected:
    // Widgets need a QApplication before the first of them is made.
    static void SetUpTestSuite() { EnsureTestApplication(); }
};

// The document itself is the provider here, so a click runs from the check box through SetLogFlag
// into the stored job, and the box is then read back from there.
TEST_F(LogCtrlOnAJob, LogCheckBoxChangesTheJob) {
    samplegen::Options options;
    options.records = 3;
    options.gauged = true;
    const samplegen::Job job = samplegen::MakeJob(options);
    CWVXDoc* doc = Open(WriteJob(*job.file, "log.wv3"));
    ASSERT_NE(doc, nullptr);
    CLogCtrl ctrl;
    ASSERT_TRUE(ctrl.Create());
    ctrl.SetFamily(doc->GetTemplateId());
    ctrl.SetDataProvider(doc);
    ctrl.show();
    ctrl.ShowRecord(1);
    EXPECT_EQ(ctrl.ValueText(CLogCtrl::kFieldRecord), "2 / 3");
    EXPECT_EQ(ctrl.ValueText(CLogCtrl::kFieldJob), QString::fromStdString(doc->GetJobNumber(1)));
    EXPECT_EQ(ctrl.CellText(1, 1), QString::fromStdString(doc->GetLayerName(1, 1)));
    ASSERT_TRUE(ctrl.LogCheck().isEnabled());
    // The state the job starts with is not assumed; the checks below work from either one.
    const bool wasChecked = ctrl.LogCheck().isChecked();
    // Opening and showing a job must not mark it as modified, or the check after the click would
    // prove nothing.
    EXPECT_FALSE(doc->IsModified());
    ctrl.LogCheck().click();
    EXPECT_EQ(doc->GetLogFlag(1), wasChecked ? 0 : -1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(ctrl.LogCheck().isChecked(), wasChecked);
    // The control outlives the document, so it lets go of it before the document is closed.
    ctrl.SetDataProvider(nullptr);
    m_manager.CloseAllDocuments(false);
}

}  // namespace
