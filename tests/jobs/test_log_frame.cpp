// The log window offscreen: a generated log opens in its record tree and record table, the
// records are browsed, the top item is never selected, a number-format change shows the record
// again, and the log's commands (Save As in either format, Export for ".csv" only) are enabled
// and carried out by the window.
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <memory>

#include "JobsTestSupport.h"
#include "LogDocFixture.h"
#include "jobs/ui/CLoXDataView.h"
#include "jobs/ui/CLoXFrame.h"
#include "jobs/ui/CLoXTreeView.h"
#include "jobs/ui/CLogCtrl.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "settings/CLogCtrlOptions.h"
#include "tests/core/LogTestRecords.h"
#include "tools/SampleGen.h"

namespace {

struct LogFrameTest : LogDocTest {
    static void SetUpTestSuite() { EnsureTestApplication(); }

    void SetUp() override {
        LogDocTest::SetUp();
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1400, 900);
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        for (int id : {CLoXDoc::kTemplatePrn, CLoXDoc::kTemplateCsv})
            m_host->RegisterFrameFactory(id, &CLoXFrame::Make);
        CLogCtrlOptions::GetInstance()->m_pUnits = &m_units;
        m_area->show();
    }

    void TearDown() override {
        m_manager.CloseAllDocuments(false);
        QApplication::processEvents();
        m_host.reset();
        m_area.reset();
        CLogCtrlOptions::GetInstance()->m_pUnits = nullptr;
        CLoXFrame::SetSaveAsChooser({});
        LogDocTest::TearDown();
    }

    CLoXFrame* OpenGenerated(const QString& name, bool csv, int records) {
        const char sep = UseDecimalComma(false);
        samplegen::Options options;
        options.records = records;
        options.layerCounts = {3, 5, 7};
        const QString path =
            WriteBytes(name, LogBytes(*samplegen::MakeLog(options, csv, sep), sep));
        CLoXDoc* doc = Open(path);
        return doc ? qobject_cast<CLoXFrame*>(m_host->FindFrame(doc)) : nullptr;
    }

    // The number-format change as the settings object announces it.
    static void NotifyNumberFormatChanged() {
        CLogCtrlOptions* options = CLogCtrlOptions::GetInstance();
        options->m_dwChanged = CLogCtrlOptions::kNumberFormatChanged;
        options->Notify(CLogCtrlOptions::kNumberFormatChanged);
        options->m_dwChanged = 0;
    }

    int32_t m_units = 0;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
};

}  // namespace

TEST_F(LogFrameTest, ALogOpensInItsTreeAndTableAndItsRecordsCanBeBrowsed) {
    CLoXFrame* frame = OpenGenerated("Line 4.csv", true, 8);
    ASSERT_NE(frame, nullptr);
    auto* doc = qobject_cast<CLoXDoc*>(frame->GetDocument());
    ASSERT_NE(doc, nullptr);
    CLoXTreeView& tree = *frame->TreeView();
    CLoXDataView& data = *frame->DataView();
    ASSERT_EQ(frame->Splitter()->widget(0), &tree);
    ASSERT_EQ(frame->Splitter()->widget(1), &data);

    // The top item carries the title and holds the records, "number - panel".
    QTreeWidgetItem* root = tree.RootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Line 4.csv");
    EXPECT_FALSE(root->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 8);
    const char* panels[] = {"Hood",      "Roof",      "Door LF",   "Door RF",
                            "Fender LR", "Fender RR", "Trunk lid", "Hood"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(root->child(i)->text(0), QString("%1 - %2").arg(i + 1).arg(panels[i]));
    EXPECT_EQ(CLoXTreeView::RecordLabel(11, "Door \xC4"), QString::fromUtf8("12 - Door Ä"));

    // Record 0 is shown once the table is bound.
    EXPECT_EQ(tree.GetSelectedRecord(), 0);
    EXPECT_EQ(data.CurrentRecord(), 0);
    CLogCtrl& table = data.LogCtrl();
    EXPECT_EQ(table.CurrentRecord(), 0);
    EXPECT_EQ(table.ValueText(CLogCtrl::kFieldPanel), "Hood");
    // A log record with layers counts as logged.
    EXPECT_TRUE(table.LogCheck().isChecked());

    for (int record : {5, 2, 7}) {
        ASSERT_TRUE(tree.SelectRecord(record));
        EXPECT_EQ(data.CurrentRecord(), record);
        EXPECT_EQ(table.CurrentRecord(), record);
        EXPECT_EQ(table.ValueText(CLogCtrl::kFieldPanel), panels[record]);
    }

    // The top item is never selected: the table keeps its record.
    tree.setCurrentItem(root);
    EXPECT_EQ(tree.GetSelectedRecord(), 7);
    EXPECT_EQ(tree.currentItem(), root->child(7));
    EXPECT_EQ(table.CurrentRecord(), 7);
    EXPECT_TRUE(tree.selectedItems().value(0) == root->child(7));

    // The window is as wide as its two views want and tall enough for the table and its rows.
    EXPECT_GE(frame->WantedWidth(), tree.WantedWidth() + data.WantedWidth());
    EXPECT_GE(frame->WantedHeight(), data.WantedHeight() + data.RowAllowance());
    EXPECT_EQ(tree.WantedHeight(), 0);
}

TEST_F(LogFrameTest, ANumberFormatChangeShowsTheRecordAgain) {
    // The units setting applies to ".csv" logs (".prn" thicknesses are shown as stored).
    CLoXFrame* frame = OpenGenerated("units.csv", true, 6);
    ASSERT_NE(frame, nullptr);
    CLogCtrl& table = frame->DataView()->LogCtrl();
    ASSERT_TRUE(frame->TreeView()->SelectRecord(5));
    // Record 5 has three layers; its middle layer's thickness is in the table's row 1.
    int column = -1;
    for (int c = 0; c < CLogCtrl::kColumns && column < 0; ++c)
        if (table.ColumnTitle(c).contains("Thick", Qt::CaseInsensitive))
            column = c;
    ASSERT_GE(column, 0);
    const QString inMils = table.CellText(1, column);
    m_units = 1;
    EXPECT_EQ(table.CellText(1, column), inMils);  // nothing told the table yet
    NotifyNumberFormatChanged();
    EXPECT_EQ(table.CurrentRecord(), 5);
    EXPECT_NE(table.CellText(1, column), inMils);
}

TEST_F(LogFrameTest, AnEmptyLogShowsOnlyItsTopItem) {
    const char sep = UseDecimalComma(false);
    VekLog empty;
    CLoXDoc* doc = Open(WriteBytes("empty.prn", LogBytes(empty, sep)));
    ASSERT_NE(doc, nullptr);
    auto* frame = qobject_cast<CLoXFrame*>(m_host->FindFrame(doc));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->TreeView()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->TreeView()->RootItem()->childCount(), 0);
    EXPECT_EQ(frame->TreeView()->GetSelectedRecord(), -1);
    EXPECT_EQ(frame->DataView()->CurrentRecord(), -1);
    EXPECT_EQ(frame->DataView()->LogCtrl().CurrentRecord(), -1);
    NotifyNumberFormatChanged();
    EXPECT_EQ(frame->DataView()->LogCtrl().CurrentRecord(), -1);
    EXPECT_GT(frame->TreeView()->WantedWidth(), 0);
}

TEST_F(LogFrameTest, TheWindowCarriesTheLogsCommands) {
    CLoXFrame* prn = OpenGenerated("a.prn", false, 3);
    CLoXFrame* csv = OpenGenerated("b.csv", true, 3);
    ASSERT_TRUE(prn && csv);
    struct Case {
        CLoXFrame* frame;
        int command;
        bool enabled;
    } const cases[] = {
        {prn, CLoXFrame::kCmdFileSave, true},
        {prn, CLoXFrame::kCmdFileSaveAs, true},
        {prn, CLoXFrame::kCmdExportMeasurementData, false},
        {csv, CLoXFrame::kCmdExportMeasurementData, true},
    };
    for (const Case& c : cases) {
        bool enabled = !c.enabled;
        EXPECT_TRUE(c.frame->OnUpdateCommand(c.command, enabled)) << c.command;
        EXPECT_EQ(enabled, c.enabled) << c.command;
    }
    bool enabled = false;
    EXPECT_FALSE(prn->OnUpdateCommand(32847, enabled));  // Mark as Verified is a job's

    // Save As offers both formats, the log's own first, and converts.
    EXPECT_EQ(CLoXFrame::SaveAsFilters(*qobject_cast<CLoXDoc*>(prn->GetDocument())),
              (QStringList{"Log Files (*.prn)", "CSV Files (*.csv)"}));
    EXPECT_EQ(CLoXFrame::SaveAsFilters(*qobject_cast<CLoXDoc*>(csv->GetDocument())),
              (QStringList{"CSV Files (*.csv)", "Log Files (*.prn)"}));
    const QString target = PathOf("a-as.csv");
    CLoXFrame::SetSaveAsChooser([&](CLoXDoc&, QWidget*) { return target; });
    EXPECT_TRUE(prn->OnCommand(CLoXFrame::kCmdFileSaveAs));
    EXPECT_EQ(FileBytesOf(target).rfind("\"Date\",\"Time\",\"Grade\"", 0), 0u);
    EXPECT_EQ(prn->GetDocument()->GetTitle(), "a-as.csv");

    int exports = 0;
    CLoXDoc::SetExportRunner([&](CLoXDoc&) { ++exports; });
    COptions::ExportToIpqc = 0;
    EXPECT_TRUE(csv->OnCommand(CLoXFrame::kCmdExportMeasurementData));
    EXPECT_EQ(exports, 1);
}
