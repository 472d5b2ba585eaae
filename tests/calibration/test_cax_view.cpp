// The calibration data view with its real record editor and waveform control, offscreen: what a
// record and its guide wave show, marker moves going back into the file, typing into the record
// fields and the layer cells, the read-only option, and the Edit commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSpinBox>

#include "CalUiTestSupport.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaxCtrl.h"
#include "jobs/ui/CWaveCtrl.h"

namespace {

// Record 0: three layers and one guide wave of `samples` samples at 50 ns per division with
// markers at 100 and 300; record 1: two layers and no guide wave.
void BuildFile(CCaXDoc& doc, int samples = 600) {
    // Starting from a new document lets a test call this again on the same doc, as the one with
    // 50000 samples does. The new document already contains record 0.
    doc.OnNewDocument();
    RefPtr<VekCa2> file = doc.GetFile();
    doc.SetRecordId(0, "R0");
    doc.SetLayerCount(0, 3);
    const char* names[] = {"Clear", "Base", "Steel"};
    for (int l = 0; l < 3; ++l) {
        doc.SetLayerName(0, l, names[l]);
        doc.SetLayerVelocity(0, l, 1000.0f * static_cast<float>(l + 1));
    }
    RefPtr<VekCa2Record> rec = file->GetCa2Record(0);
    rec->SetGuideWaveCount(1);
    RefPtr<VekCaX::Record::GuideWave> guide = rec->GetGuideWave(0);
    guide->SetNsPerDivision(50);
    RefPtr<Data<short>> wave(new Data<short>(samples));
    wave->interval = 0.5e-9;
    // A sawtooth that repeats every 40 samples and runs from -400 to 380, for example sample 45
    // gives 5 * 20 - 400 = -300.
    for (int i = 0; i < samples; ++i)
        wave->samples[i] = static_cast<short>((i % 40) * 20 - 400);
    guide->SetWave(wave);
    // The count comes first, since it makes the two positions that the next lines set.
    guide->SetMarkerCount(2);
    guide->SetMarkerPositionWide(0, 100);
    guide->SetMarkerPositionWide(1, 300);
    file->InsertRecord(1);
    doc.SetRecordId(1, "R1");
    doc.SetLayerCount(1, 2);
    // Cleared last, because tests check the flag to see whether the view itself changed anything.
    doc.SetModifiedFlag(false);
}

// Fixture for a data view on its own, without frame or tree. SetUp fills the document and then
// makes the view; tests that need another document reset the view, rebuild doc and call Make
// again.
struct DataViewTest : CalWidgetTest {
    void SetUp() override {
        CalWidgetTest::SetUp();
        BuildFile(doc);
        Make();
    }
    void Make() {
        view = std::make_unique<CCaXDataView>(doc);
        ASSERT_TRUE(view->Create());
        view->OnInitialUpdate();
        // At least 700 by 500, so that the rows and cells the tests click on have room inside the
        // view.
        view->resize(std::max(view->WantedWidth(), 700), std::max(view->WantedHeight(), 500));
        caltest::Activate(view.get());
    }
    CWaveCtrl& Wave() { return view->WaveCtrl(); }
    CCaxCtrl& Cax() { return view->Editor(); }
    // Fetched from the file on each call, so a check through it sees what was really written and
    // not what the chart displays.
    RefPtr<VekCaX::Record::GuideWave> Guide() {
        return doc.GetFile()->GetRecord(0)->GetGuideWave(0);
    }
    QTableWidgetItem* Cell(int r, int c) { return Cax().List()->item(r, c); }
    void DoubleClickCell(int r, int c) {
        CCaxList* list = Cax().List();
        // visualRect is in viewport coordinates, so the double click goes to the viewport and not
        // to the list itself.
        const QRect rect = list->visualRect(list->model()->index(r, c));
        caltest::MouseDClick(list->viewport(), rect.center());
    }
    bool Enabled(int command) {
        bool enabled = false;
        EXPECT_TRUE(view->OnUpdateCommand(command, enabled));
        return enabled;
    }
    // Checks only that the view handles the command, not that it is enabled; tests ask Enabled
    // separately where that matters.
    void Run(int command) { EXPECT_TRUE(view->OnCommand(command)); }

    ReadOnlyOption option{0};
    CCaXDoc doc;
    std::unique_ptr<CCaXDataView> view;
};

}  // namespace

TEST_F(DataViewTest, ShowsTheRecordAndItsGuideWave) {
    EXPECT_EQ(view->CurrentRecord(), 0);
    EXPECT_EQ(Cax().RecordIdEdit()->text(), "R0");
    EXPECT_EQ(Cax().FileRevText(), " 1.02");
    EXPECT_EQ(Cell(0, 1)->text(), "Clear");
    // Column 0 numbers the layers from 0, so the second row shows 1.
    EXPECT_EQ(Cell(1, 0)->text(), "1");
    EXPECT_EQ(Cell(1, 4)->text(), " 2000");
    EXPECT_EQ(Wave().m_nTimeBase, 50);
    EXPECT_EQ(Wave().Spin()->value(), 50);
    EXPECT_EQ(Wave().m_nWindowStart, 0);
    EXPECT_EQ(Wave().Chart().GetMarkers(), (std::vector<int>{100, 300}));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DataViewTest, ARecordWithoutGuideWaveShowsTheEmptyChart) {
    view->OnUpdate(1, 0);
    EXPECT_EQ(Cax().RecordIdEdit()->text(), "R1");
    // The empty chart has a time base of 20 while record 0 uses 50, so a value left over from the
    // record shown before would be noticed.
    EXPECT_EQ(Wave().m_nTimeBase, 20);
    EXPECT_EQ(Wave().Spin()->value(), 20);
    EXPECT_EQ(Wave().m_nGain, 0);
    EXPECT_EQ(Wave().m_nWindowStart, 0);
    EXPECT_TRUE(Wave().Chart().GetMarkers().empty());
    // A guide index past the record's guide waves shows the empty chart too.
    view->OnUpdate(0, 3);
    EXPECT_EQ(Wave().m_nTimeBase, 20);
    // The view keeps the index it was asked for, even though the record has only one guide wave.
    EXPECT_EQ(view->CurrentGuide(), 3);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DataViewTest, AMarkerMoveGoesIntoTheGuideWave) {
    CWaveChart& chart = Wave().Chart();
    // Marker 1 is the second one, at 300. Only its position may change in the file; the first has
    // to stay at 100.
    ASSERT_TRUE(chart.SelectMarker(1));
    chart.MoveMarker(350);
    chart.CommitMarker(350);
    EXPECT_EQ(Guide()->GetMarkerPositionWide(1), 350);
    EXPECT_EQ(Guide()->GetMarkerPositionWide(0), 100);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetTitle().endsWith(" *"));
}

TEST_F(DataViewTest, MarkersPastSample32767StayWide) {
    view.reset();
    BuildFile(doc, 50000);
    // 32767 is the largest signed 16-bit value. If a position passed through a short on the way,
    // 40000 would come back as -25536.
    Guide()->SetMarkerPositionWide(1, 40000);
    Make();
    EXPECT_EQ(Wave().Chart().GetMarkers(), (std::vector<int>{100, 40000}));
    // Emitting the signal directly tests the way back into the file without having to drag a
    // marker.
    emit Wave().markersChanged({120, 45000});
    EXPECT_EQ(Guide()->GetMarkerPositionWide(1), 45000);
}

TEST_F(DataViewTest, AChartWithFewerMarkersWritesOnlyThose) {
    // One position arrives for a guide wave with two markers. It replaces the first, and neither
    // the count nor the second marker at 300 is touched.
    emit Wave().markersChanged({111});
    EXPECT_EQ(Guide()->GetMarkerCount(), 2);
    EXPECT_EQ(Guide()->GetMarkerPositionWide(0), 111);
    EXPECT_EQ(Guide()->GetMarkerPositionWide(1), 300);
}

TEST_F(DataViewTest, AFileWithoutRecordsLeavesTheViewAsItIs) {
    view.reset();
    doc.OnNewDocument();
    // A new document has one record, so the count has to be set to 0 to get a file without any.
    doc.GetFile()->SetRecordCount(0);
    Make();
    EXPECT_EQ(view->CurrentRecord(), -1);
    view->OnUpdate(0, 0);
    EXPECT_EQ(view->CurrentRecord(), -1);
    EXPECT_EQ(Wave().m_nTimeBase, 20);
    // Typing with no record shown writes nothing and does not mark the document.
    Cax().RecordIdEdit()->setFocus();
    caltest::KeyClicks(Cax().RecordIdEdit(), "abc");
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DataViewTest, RecordFieldsAreWrittenOnEveryKeystroke) {
    CCaxCtrlEdit* id = Cax().RecordIdEdit();
    id->setFocus();
    id->selectAll();
    caltest::KeyClicks(id, "NEW");
    EXPECT_STREQ(doc.GetRecordId(0), "NEW");
    EXPECT_TRUE(doc.IsModified());
    // Esc puts back what the field held when it got the focus, and writes it.
    caltest::KeyClick(id, Qt::Key_Escape);
    EXPECT_STREQ(doc.GetRecordId(0), "R0");
    // Tab walks Record ID -> Group -> Serial # -> Record ID while the date is not editable.
    caltest::KeyClick(id, Qt::Key_Tab);
    EXPECT_EQ(Cax().m_pActiveField, Cax().GroupEdit());
    // Return and Down move on just as Tab does, and Shift+Tab goes back, wrapping from the first
    // field to the last.
    caltest::KeyClick(Cax().GroupEdit(), Qt::Key_Return);
    EXPECT_EQ(Cax().m_pActiveField, Cax().SerialEdit());
    caltest::KeyClick(Cax().SerialEdit(), Qt::Key_Down);
    EXPECT_EQ(Cax().m_pActiveField, Cax().RecordIdEdit());
    caltest::KeyClick(id, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Cax().m_pActiveField, Cax().SerialEdit());
}

TEST_F(DataViewTest, ASerialNumberPastedWithATabIsStoredWithout) {
    CCaxCtrlEdit* serial = Cax().SerialEdit();
    serial->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("SN-77\t"));
    ASSERT_TRUE(Enabled(CCaXDataView::kEditPaste));
    Run(CCaXDataView::kEditPaste);
    // The tab is dropped from the stored number and from the field's text alike, so the two stay
    // equal.
    EXPECT_STREQ(doc.GetSerialNumber(0), "SN-77");
    EXPECT_EQ(serial->text(), "SN-77");
}

TEST_F(DataViewTest, ARevisionBelowOneDisablesTheFields) {
    doc.SetFileRev(0.5f);
    // The revision was changed directly in the document, so the view is told to read the record
    // again.
    view->OnUpdate(0, 0);
    EXPECT_EQ(Cax().FileRevText(), " 0.50");
    // The casts give the braced list a single element type, which the loop needs.
    for (QLineEdit* e :
         {static_cast<QLineEdit*>(Cax().RecordIdEdit()),
          static_cast<QLineEdit*>(Cax().SerialEdit()), static_cast<QLineEdit*>(Cax().GroupEdit())})
        EXPECT_FALSE(e->isEnabled());
}

TEST_F(DataViewTest, CellEditsCommitAndMoveOn) {
    DoubleClickCell(1, 4);
    ASSERT_TRUE(Cax().IsCellEditorVisible());
    CCaxEdit* editor = Cax().CellEditor();
    EXPECT_EQ(editor->text(), " 2000");
    // The typed text replaces the old value, and the fraction is cut off and not rounded: 1234.9
    // is stored as 1234.
    caltest::KeyClicks(editor, "1234.9");
    caltest::KeyClick(editor, Qt::Key_Return);
    EXPECT_EQ(doc.GetLayerVelocity(0, 1), 1234.0f);
    EXPECT_EQ(Cell(1, 4)->text(), " 1234");
    EXPECT_TRUE(doc.IsModified());
    // Enter moved the editor down one row in the same column; Tab from Velocity goes to the
    // next row's Name.
    ASSERT_TRUE(Cax().IsCellEditorVisible());
    // Row 2 is the last of the three layers, so the Tab below leads to row 3, the empty row behind
    // them.
    EXPECT_EQ(editor->m_nEditRow, 2);
    EXPECT_EQ(editor->m_nEditColumn, 4);
    caltest::KeyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(editor->m_nEditRow, 3);
    EXPECT_EQ(editor->m_nEditColumn, 1);
    // Typing below the last layer grows the record; Esc then leaves the next cell unchanged.
    caltest::KeyClicks(editor, "Top");
    // Down commits the name typed in row 3. No layer 3 existed, so the count grows from 3 to 4.
    caltest::KeyClick(editor, Qt::Key_Down);
    EXPECT_EQ(doc.GetLayerCount(0), 4);
    EXPECT_STREQ(doc.GetLayerName(0, 3), "Top");
    caltest::KeyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(Cax().IsCellEditorVisible());
}

TEST_F(DataViewTest, EditCommandsOnTheLayerRows) {
    caltest::MouseClick(Cax().List()->viewport(),
                        Cax().List()->visualRect(Cax().List()->model()->index(1, 0)).center());
    ASSERT_EQ(Cax().Rows().m_nCurRow, 1);
    EXPECT_TRUE(Enabled(CCaXDataView::kEditInsert));
    EXPECT_TRUE(Enabled(CCaXDataView::kEditCopy));
    EXPECT_FALSE(Enabled(CCaXDataView::kEditUndo));
    Run(CCaXDataView::kEditCopy);
    // A copied layer is one line of text with name, two columns that are empty here, and velocity,
    // separated by commas.
    EXPECT_EQ(QApplication::clipboard()->text(), "Base, , , 2000.0");

    // The new empty layer goes in front of the current row 1, which pushes Base to row 2.
    Run(CCaXDataView::kEditInsert);
    EXPECT_EQ(doc.GetLayerCount(0), 4);
    EXPECT_EQ(Cell(1, 1)->text(), "");
    EXPECT_EQ(Cell(2, 1)->text(), "Base");
    ASSERT_TRUE(Enabled(CCaXDataView::kEditUndo));
    Run(CCaXDataView::kEditUndo);
    EXPECT_EQ(doc.GetLayerCount(0), 3);

    // Delete asks first; No keeps the layer.
    answer = kIdNo;
    Run(CCaXDataView::kEditDelete);
    EXPECT_EQ(doc.GetLayerCount(0), 3);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Delete Layer?");
    answer = kIdYes;
    Run(CCaXDataView::kEditDelete);
    EXPECT_EQ(doc.GetLayerCount(0), 2);
    // Row 1 was Base, so Steel moves up from index 2 to 1.
    EXPECT_STREQ(doc.GetLayerName(0, 1), "Steel");

    // Undo belongs to the record it was made on.
    view->OnUpdate(1, 0);
    EXPECT_FALSE(Enabled(CCaXDataView::kEditUndo));
    view->OnUpdate(0, 0);
    // Showing another record drops the undo step for good; coming back to record 0 does not
    // restore it.
    EXPECT_FALSE(Enabled(CCaXDataView::kEditUndo));
    EXPECT_EQ(doc.GetLayerCount(0), 2);
}

TEST_F(DataViewTest, InsertIntoASevenLayerRecordIsRefusedWithAMessage) {
    doc.SetLayerCount(0, 7);
    // The last layer gets a name so that an insert pushing it off the end would show.
    doc.SetLayerName(0, 6, "Last");
    view->OnUpdate(0, 0);
    Cax().Rows().m_nCurRow = 2;
    // A full record does not disable Insert; the refusal and its message come when the command
    // runs.
    ASSERT_TRUE(Enabled(CCaXDataView::kEditInsert));
    Run(CCaXDataView::kEditInsert);
    EXPECT_EQ(doc.GetLayerCount(0), 7);
    EXPECT_STREQ(doc.GetLayerName(0, 6), "Last");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Delete a layer"), std::string::npos);
}

TEST_F(DataViewTest, ReadOnlyLocksTheChartAndTheRows) {
    option.Set(1);
    // Changing the option reaches a view that is already open, without an OnUpdate call.
    EXPECT_TRUE(Wave().Chart().Model().m_bMarkerLock);
    Cax().Rows().m_nCurRow = 1;
    for (int command :
         {CCaXDataView::kEditUndo, CCaXDataView::kEditCut, CCaXDataView::kEditCopy,
          CCaXDataView::kEditPaste, CCaXDataView::kEditInsert, CCaXDataView::kEditDelete})
        EXPECT_FALSE(Enabled(command)) << command;
    DoubleClickCell(1, 1);
    EXPECT_FALSE(Cax().IsCellEditorVisible());
    // Typed characters do not reach a field.
    Cax().RecordIdEdit()->setFocus();
    caltest::KeyClicks(Cax().RecordIdEdit(), "zz");
    EXPECT_STREQ(doc.GetRecordId(0), "R0");
    // Delete was disabled above with a layer row current; with the Record ID field focused it is
    // reported as enabled although read-only is still on.
    EXPECT_TRUE(Enabled(CCaXDataView::kEditDelete));
    option.Set(0);
    EXPECT_FALSE(Wave().Chart().Model().m_bMarkerLock);
}
