// The calibration-record manager offscreen: selection pairs records, and the mouse drags
// records from the PC list to the gauge list and from the gauge list into the recycle bin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidgetItem>
#include <functional>
#include <set>

#include "core/ShowMessageBox.h"
#include "gauge/ui/CCa2RecListCtrl.h"
#include "gauge/ui/CDlgCalMgr.h"
#include "gauge/ui/CalMgrArt.h"
#include "tests/core/CalRecTestUtil.h"
#include "tests/gauge/ui/GaugeUiFixture.h"
#include "tests/support/Contrast.h"
#include "tests/support/Palettes.h"

using namespace calmgr;
using trovtest::App;
using trovtest::CalRecord;
using trovtest::ScriptedBoxes;

namespace {

// The mouse as the window system delivers it; buttons is the state after the event.
void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
           QPoint pos) {
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
void Press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(w, QEvent::MouseButtonPress, button, button, pos);
}
void MoveHeld(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, pos);
}
void ReleaseLeft(QWidget* w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
}
void Click(QWidget* w, QPoint pos) {
    Press(w, pos);
    ReleaseLeft(w, pos);
}

class CalMgrDialog : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                boxes.push_back(text);
                return kIdOk;
            });
        // PC: 0 alike gauge 0 with another velocity, 1 new, 2 too many layers (limit 5).
        pc.Append(0, "Sedan.ca2", CalRecord("A", "Sedan", 4, 40.f), 0);
        pc.Append(0, "Door.ca2", CalRecord("B", "Door", 4), 0);
        pc.Append(0, "Eight.ca2", CalRecord("C", "Eight", 8), 0);
        gauge.Append(0, "Sedan.ca2", CalRecord("A", "Sedan", 4), 1700000000);
        gauge.Append(1, "Hood.ca2", CalRecord("D", "Hood", 3), 0);
        dialog = std::make_unique<CDlgCalMgr>(pc, gauge, 5);
        dialog->resize(1000, 640);
        dialog->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        dialog.reset();
        SetMessageBoxHandler(m_previous);
    }

    CCa2RecListCtrl* PcList() const { return dialog->List(CDlgCalMgr::kComputerList); }
    CCa2RecListCtrl* GaugeList() const { return dialog->List(CDlgCalMgr::kGaugeList); }

    QPoint RowCentre(CCa2RecListCtrl* list, int entry) const {
        return list->visualItemRect(list->FindItemByEntry(entry)).center();
    }
    // A point of target in the coordinates of from's viewport.
    QPoint Into(QWidget* from, QWidget* target) const {
        return from->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    }

    // Presses on the entry's row, moves past the drag threshold and on to target.
    void DragTo(CCa2RecListCtrl* list, int entry, QWidget* target) {
        QWidget* vp = list->viewport();
        const QPoint start = RowCentre(list, entry);
        Press(vp, start);
        MoveHeld(vp, start + QPoint(8, 0));
        ASSERT_TRUE(list->IsDragging());
        MoveHeld(vp, Into(vp, target));
    }
    void Release(CCa2RecListCtrl* list, QWidget* target) {
        QWidget* vp = list->viewport();
        ReleaseLeft(vp, Into(vp, target));
    }

    CalRecList pc, gauge;
    std::unique_ptr<CDlgCalMgr> dialog;
    std::vector<std::string> boxes;
    MessageBoxHandler m_previous;
};

TEST_F(CalMgrDialog, OpensWithBothListsAndTheFirstStatus) {
    EXPECT_EQ(dialog->windowTitle(), "List Cal Records from uTROV-TS Device");
    EXPECT_EQ(dialog->StatusLine()->text(), "Drag Cals from list on left side");
    EXPECT_EQ(PcList()->topLevelItemCount(), 3);
    EXPECT_EQ(GaugeList()->topLevelItemCount(), 2);
    EXPECT_EQ(PcList()->FindItemByEntry(2)->text(3), "6");
    EXPECT_EQ(dialog->BinPicture(), kPictureBin);
    EXPECT_EQ(pc.GetEntry(2)->stateFlags, kTooManyLayers);
}

TEST_F(CalMgrDialog, SelectingAPairedRecordSelectsItsPartnerAndCompares) {
    Click(PcList()->viewport(), RowCentre(PcList(), 0));
    EXPECT_EQ(dialog->SelectedEntry(kComputer), 0);
    EXPECT_EQ(dialog->SelectedEntry(kGauge), 0);
    EXPECT_EQ(GaugeList()->currentItem(), GaugeList()->FindItemByEntry(0));
    EXPECT_EQ(dialog->PairPicture(), kPictureNotEqual);
    EXPECT_EQ(dialog->Field(1186)->text(), "A");
    EXPECT_EQ(dialog->Field(1194)->text(), "A");
    EXPECT_EQ(dialog->Field(1191)->text(), "2");
    EXPECT_EQ(dialog->Field(1188)->text(), "Sedan.ca2");
    EXPECT_EQ(dialog->Field(CDlgCalMgr::kTimeStamp)->text().size(), 24);
    // The date is shown whole, also at the dialog's smallest size.
    dialog->resize(dialog->minimumSizeHint());
    QApplication::processEvents();
    QLineEdit* stamp = dialog->Field(CDlgCalMgr::kTimeStamp);
    const int frame = stamp->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, stamp);
    EXPECT_GE(stamp->width() - 2 * frame - 4, stamp->fontMetrics().horizontalAdvance(stamp->text()))
        << stamp->text().toStdString();
    EXPECT_EQ(dialog->Field(1186)->palette().color(QPalette::Text), QColor(0, 180, 0));
    EXPECT_EQ(dialog->List(CDlgCalMgr::kComputerLayers)->topLevelItemCount(), 4);
    EXPECT_EQ(dialog->List(CDlgCalMgr::kComputerLayers)->topLevelItem(0)->text(0), "");
}

TEST_F(CalMgrDialog, DragFromThePcListToTheGaugeListCopiesTheRecord) {
    DragTo(PcList(), 1, GaugeList()->viewport());
    EXPECT_EQ(dialog->DragStateNow(), kOverGauge);
    EXPECT_EQ(dialog->DragCursor(), kCursorCopy);
    EXPECT_EQ(dialog->StatusLine()->text(), "Dragging PC Cal Record 'Door'");
    Release(PcList(), GaugeList()->viewport());

    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(gauge.GetCount(), 3);
    EXPECT_EQ(gauge.GetEntry(2)->stateFlags, kNewOnGauge);
    EXPECT_EQ(gauge.GetEntry(2)->name, "Door.ca2");
    EXPECT_EQ(pc.GetEntry(1)->stateFlags, kCopiedToGauge);
    EXPECT_EQ(GaugeList()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog->SelectedEntry(kGauge), 2);
    EXPECT_EQ(dialog->SelectedEntry(kComputer), 1);
    EXPECT_EQ(dialog->StatusLine()->text(), "Dropped PC cal 'Door' on Gauge List");
    EXPECT_EQ(dialog->DragStateNow(), kNoDrag);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Once there, the same record is refused with the warning cursor and the box.
    DragTo(PcList(), 1, GaugeList()->viewport());
    EXPECT_EQ(dialog->DragCursor(), kCursorWarning);
    EXPECT_EQ(dialog->StatusLine()->text(), kTextSimilarWarning);
    Release(PcList(), GaugeList()->viewport());
    EXPECT_EQ(boxes, std::vector<std::string>{kTextSimilarPresent});
    EXPECT_EQ(gauge.GetCount(), 3);
}

TEST_F(CalMgrDialog, AnUnusableRecordCannotBeDropped) {
    DragTo(PcList(), 2, GaugeList()->viewport());
    EXPECT_EQ(dialog->DragCursor(), kCursorNoDrop);
    EXPECT_EQ(dialog->StatusLine()->text(),
              "Warning: Cal Record has 6 layers, too many for this uTROV-ts (Max: 5)");
    Release(PcList(), GaugeList()->viewport());
    EXPECT_EQ(boxes, std::vector<std::string>{kTextUnusableRefused});
    EXPECT_EQ(gauge.GetCount(), 2);
}

TEST_F(CalMgrDialog, DragToTheBinMarksGaugeRecordsAndRefusesPcRecords) {
    DragTo(PcList(), 1, dialog->RecycleBin());
    EXPECT_EQ(dialog->DragStateNow(), kOverBin);
    EXPECT_EQ(dialog->BinPicture(), kPictureBinRefused);
    Release(PcList(), dialog->RecycleBin());
    EXPECT_EQ(dialog->BinPicture(), kPictureBin);
    EXPECT_EQ(pc.GetEntry(1)->stateFlags, 0u);

    DragTo(GaugeList(), 0, dialog->RecycleBin());
    EXPECT_EQ(dialog->BinPicture(), kPictureBinLit);
    EXPECT_EQ(dialog->DragCursor(), kCursorDragging);
    Release(GaugeList(), dialog->RecycleBin());
    EXPECT_EQ(gauge.GetCount(), 2);
    EXPECT_EQ(gauge.GetEntry(0)->stateFlags, kMarkedForDeletion);
    EXPECT_EQ(dialog->Model().Image(kGauge, 0), kImageDelete);
    EXPECT_EQ(pc.GetEntry(0)->matchIndex, -1);
    EXPECT_EQ(dialog->BinPicture(), kPictureBin);
    EXPECT_EQ(dialog->StatusLine()->text(),
              "Marking Cal Record 'Sedan' for deletion from the uTROV-ts");

    // Gauge records do not go to the PC.
    DragTo(GaugeList(), 1, PcList()->viewport());
    Release(GaugeList(), PcList()->viewport());
    EXPECT_EQ(boxes, std::vector<std::string>{kTextGaugeToPc});
}

TEST_F(CalMgrDialog, OkIsNotRefusedOverAShownTextTheUserCannotChange) {
    // The record boxes only show the selected records: a file name longer than the box's limit
    // is the record's own and cannot be typed over, so OK goes through.
    const std::string longName = std::string(61, 'x') + ".ca2";  // 65 characters
    pc.Append(3, longName.c_str(), CalRecord("L", "Long", 4), 0);
    CDlgCalMgr wide(pc, gauge, 5);
    wide.show();
    QApplication::processEvents();
    CCa2RecListCtrl* list = wide.List(CDlgCalMgr::kComputerList);
    QDialogButtonBox* buttons = wide.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);

    Click(list->viewport(), list->visualItemRect(list->FindItemByEntry(3)).center());
    ASSERT_EQ(wide.Field(1188)->text().size(), 65);
    ASSERT_TRUE(wide.Field(1188)->isReadOnly());
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(wide.isVisible());
    EXPECT_EQ(wide.result(), QDialog::Accepted);
}

TEST(CalMgrDialogBareRecord, ALoneGaugeRecordWithoutLayersCanBeBinnedAndOkClosesTheDialog) {
    App();
    ScriptedBoxes boxes;
    CalRecList pc, gauge;
    pc.Append(0, "Door.ca2", CalRecord("B", "Door", 4), 0);
    gauge.Append(0, "Bare.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    CDlgCalMgr dialog(pc, gauge, 5);
    dialog.resize(1000, 640);
    dialog.show();
    QApplication::processEvents();
    CCa2RecListCtrl* list = dialog.List(CDlgCalMgr::kGaugeList);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->FindItemByEntry(0)->text(3), "0");

    QWidget* vp = list->viewport();
    const QPoint row = list->visualItemRect(list->FindItemByEntry(0)).center();
    Click(vp, row);
    EXPECT_EQ(dialog.Field(1199)->text(), "0");  // # of Layers

    // Into the bin: marked, and selected again.
    Press(vp, row);
    MoveHeld(vp, row + QPoint(8, 0));
    ASSERT_TRUE(list->IsDragging());
    QLabel* bin = dialog.RecycleBin();
    const QPoint binCentre = vp->mapFromGlobal(bin->mapToGlobal(bin->rect().center()));
    MoveHeld(vp, binCentre);
    ReleaseLeft(vp, binCentre);
    EXPECT_EQ(gauge.GetEntry(0)->stateFlags & kMarkedForDeletion, kMarkedForDeletion);
    EXPECT_EQ(dialog.SelectedEntry(kGauge), 0);
    EXPECT_EQ(dialog.Field(1199)->text(), "0");

    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(CalMgrDialogLoad, APcRecordWithoutLayersKeepsTheDialogShut) {
    App();
    ScriptedBoxes boxes;
    CalRecList pc, gauge;
    pc.Append(0, "Door.ca2", CalRecord("B", "Door", 4), 0);
    pc.Append(1, "Empty.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    // A gauge record without layers is shown, marked unusable, with the records after it.
    gauge.Append(0, "Bare.ca2", RefPtr<VekCa2Record>(new VekCa2Record()), 0);
    gauge.Append(1, "Hood.ca2", CalRecord("D", "Hood", 3), 0);
    {
        CDlgCalMgr dialog(pc, gauge, 5);
        EXPECT_TRUE(dialog.ComputerListFailed());
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(boxes.texts,
                  std::vector<std::string>{
                      "Error - could not load cal file due to incomplete or corrupted data."});
    }
    boxes.texts.clear();
    pc.Clear();
    pc.Append(0, "Door.ca2", CalRecord("B", "Door", 4), 0);
    CDlgCalMgr dialog(pc, gauge, 5);
    EXPECT_FALSE(dialog.ComputerListFailed());
    EXPECT_EQ(dialog.List(CDlgCalMgr::kGaugeList)->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.Model().Image(kGauge, 0), kImageUnusable);
}

TEST_F(CalMgrDialog, ARightClickCancelsTheDrag) {
    DragTo(PcList(), 1, GaugeList()->viewport());
    Press(PcList()->viewport(), Into(PcList()->viewport(), GaugeList()->viewport()),
          Qt::RightButton);
    EXPECT_EQ(dialog->DragStateNow(), kNoDrag);
    EXPECT_EQ(gauge.GetCount(), 2);
}

TEST_F(CalMgrDialog, SortingKeepsRowsOnTheirRecords) {
    // Sort the PC list by "Color Name" descending order of insertion: Door, Eight, Sedan.
    PcList()->SortByColumn(0);
    EXPECT_EQ(PcList()->topLevelItem(0)->text(0), "Door");
    EXPECT_EQ(CCa2RecListCtrl::EntryOf(PcList()->topLevelItem(0)), 1);
    DragTo(PcList(), 1, GaugeList()->viewport());
    Release(PcList(), GaugeList()->viewport());
    ASSERT_EQ(gauge.GetCount(), 3);
    EXPECT_EQ(gauge.GetEntry(2)->name, "Door.ca2");
    // The rows were filled anew and are still sorted.
    EXPECT_EQ(PcList()->topLevelItem(0)->text(0), "Door");

    // Layer counts sort as numbers.
    pc.Append(3, "Twelve.ca2", CalRecord("T", "Twelve", 12), 0);
    CDlgCalMgr wide(pc, gauge, 20);
    CCa2RecListCtrl* list = wide.List(CDlgCalMgr::kComputerList);
    list->SortByColumn(3);
    EXPECT_EQ(list->topLevelItem(list->topLevelItemCount() - 1)->text(0), "Twelve");
}

// The record manager on light and dark palettes, with a pair shown whose second layer's velocity
// differs, a second pair listed and a record with too many layers: paired rows in red, compared
// layers and fields in green and red, the outer layers in grey.
class CalMgrDialogPalettes : public CalMgrDialog {
protected:
    void SetUp() override {
        App();
        m_saved = QApplication::palette();
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                boxes.push_back(text);
                return kIdOk;
            });
        RefPtr<VekCa2Record> other = CalRecord("A", "Sedan", 4);
        other->GetLayer(1)->SetVelocity(2500.0f);
        pc.Append(0, "Sedan.ca2", CalRecord("A", "Sedan", 4), 0);
        pc.Append(0, "Door.ca2", CalRecord("B", "Door", 4), 0);
        pc.Append(0, "Eight.ca2", CalRecord("C", "Eight", 8), 0);
        gauge.Append(0, "Sedan.ca2", other, 1700000000);
        gauge.Append(1, "Door.ca2", CalRecord("B", "Door", 4), 0);
    }
    void TearDown() override {
        CalMgrDialog::TearDown();
        QApplication::setPalette(m_saved);
    }

    // Opens the dialog on the palette and shows the first pair.
    void Open(const QPalette& palette) {
        dialog.reset();
        QApplication::setPalette(palette);
        dialog = std::make_unique<CDlgCalMgr>(pc, gauge, 5);
        // Letters whose strokes are whole pixels wide show their colour unblended.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        font.setBold(true);
        dialog->setFont(font);
        dialog->resize(1400, 900);
        dialog->show();
        QApplication::processEvents();
        Click(PcList()->viewport(), RowCentre(PcList(), 0));
        ASSERT_EQ(dialog->PairPicture(), kPictureNotEqual);
        // The style frames the focused list's current row over its texts, whatever their colour:
        // the texts are measured as the dialog draws them, with the focus on its buttons.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->setFocus();
        QApplication::processEvents();
    }

    // A text as the dialog shows it: where it stands, and what should lie behind it there (the
    // area's commonest colour): a list's base, or for a field the dialog itself, nothing lighter
    // than its window. A selected row stands on the highlight.
    struct Text {
        std::string what;
        QRect area;
        QColor base;
        bool field = false;
    };

    // Every cell of the four lists that holds a text, and the compared fields.
    std::vector<Text> Texts() const {
        std::vector<Text> texts;
        for (const int id : {CDlgCalMgr::kComputerList, CDlgCalMgr::kGaugeList,
                             CDlgCalMgr::kComputerLayers, CDlgCalMgr::kGaugeLayers}) {
            CCa2RecListCtrl* list = dialog->List(id);
            const QPoint origin = list->viewport()->mapTo(dialog.get(), QPoint(0, 0));
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = list->topLevelItem(r);
                const QRect row = list->visualItemRect(item);
                for (int c = 0; c < list->columnCount(); ++c) {
                    if (item->text(c).trimmed().isEmpty())
                        continue;
                    QRect cell(list->header()->sectionViewportPosition(c), row.top(),
                               list->header()->sectionSize(c), row.height());
                    // The record's image stands before its first text and is measured apart.
                    if (c == 0 && !item->icon(0).isNull())
                        cell.setLeft(cell.left() + list->iconSize().width() + 4);
                    const QPalette& palette = list->palette();
                    texts.push_back(
                        {"list " + std::to_string(id) + " row " + std::to_string(r) + " column " +
                             std::to_string(c),
                         cell.translated(origin),
                         item->isSelected() ? QColor() : palette.color(QPalette::Base)});
                }
            }
        }
        for (const int id : {1186, 1187, 1189, 1190, 1191, 1194, 1195, 1197, 1198, 1199})
            texts.push_back(FieldText(dialog->Field(id), "field " + std::to_string(id)));
        return texts;
    }

    // A field of a coloured text shows the dialog through it; another one its base.
    Text FieldText(QWidget* field, const std::string& what) const {
        const QRect area(field->mapTo(dialog.get(), QPoint(0, 0)), field->size());
        const QColor base = field->palette().color(QPalette::Base);
        return {what, area.adjusted(3, 3, -3, -3), base.alpha() == 0 ? QColor() : base, true};
    }

    // Checks that the text stands on what it should.
    void CheckBehind(const QImage& shown, const Text& t) const {
        const QColor behind = contrast::Commonest(shown, t.area);
        if (t.base.isValid()) {
            EXPECT_EQ(behind.name().toStdString(), t.base.name().toStdString()) << t.what;
        } else if (t.field) {
            const QColor window = dialog->palette().color(QPalette::Window);
            EXPECT_LE(contrast::Ratio(behind, Qt::black), contrast::Ratio(window, Qt::black))
                << t.what << ": " << behind.name().toStdString() << " on "
                << window.name().toStdString();
        }
    }

    QPalette m_saved;
};

// On dark palettes every text reads on what lies behind it, and what lies behind it is the
// list's base or the dialog itself: no lighter band is painted behind a coloured text.
TEST_F(CalMgrDialogPalettes, EveryTextReadsOnADarkPaletteWithNoBandBehindIt) {
    QPalette darkGrey = m_saved;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        darkGrey.setColor(role, QColor(0x20, 0x20, 0x20));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        darkGrey.setColor(role, QColor(0xe0, 0xe0, 0xe0));
    const std::pair<const char*, QPalette> looks[] = {{"dark grey", darkGrey},
                                                      {"mid-dark scheme", palettes::MidDark()},
                                                      {"GTK dark", palettes::GtkDark()}};
    for (const auto& [name, palette] : looks) {
        SCOPED_TRACE(name);
        Open(palette);
        if (HasFatalFailure())
            return;
        const auto check = [this](const QImage& shown, const Text& t) {
            const QColor behind = contrast::Commonest(shown, t.area);
            EXPECT_GE(contrast::Strongest(shown, t.area, behind), 4.5)
                << t.what << " on " << behind.name().toStdString();
            CheckBehind(shown, t);
        };
        const QImage shown = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const Text& t : Texts())
            check(shown, t);

        // A warning in the status line: a record with too many layers picked up.
        CCa2RecListCtrl* list = PcList();
        const QPoint start = RowCentre(list, 2);
        Press(list->viewport(), start);
        MoveHeld(list->viewport(), start + QPoint(8, 0));
        ASSERT_TRUE(dialog->StatusLine()->text().startsWith("Warning:"));
        const QImage warned = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        check(warned, FieldText(dialog->StatusLine(), "status line"));
        ReleaseLeft(list->viewport(), start + QPoint(8, 0));
    }
}

// On dark palettes the pair sign ("not equal" here), the recycle bin and the record images read as
// marks where the dialog shows them.
TEST_F(CalMgrDialogPalettes, TheMarksReadWhereTheDialogShowsThemOnADarkPalette) {
    const std::pair<const char*, QPalette> looks[] = {{"mid-dark scheme", palettes::MidDark()},
                                                      {"GTK dark", palettes::GtkDark()}};
    for (const auto& [name, palette] : looks) {
        SCOPED_TRACE(name);
        Open(palette);
        if (HasFatalFailure())
            return;
        const QImage shown = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<std::pair<std::string, QRect>> marks;
        for (const int id : {CDlgCalMgr::kPairSign, CDlgCalMgr::kRecycleBin}) {
            auto* label = dialog->findChild<QLabel*>(QString::number(id));
            ASSERT_NE(label, nullptr);
            marks.emplace_back("label " + std::to_string(id),
                               QRect(label->mapTo(dialog.get(), QPoint(0, 0)), label->size()));
        }
        for (CCa2RecListCtrl* list : {PcList(), GaugeList()}) {
            const QPoint origin = list->viewport()->mapTo(dialog.get(), QPoint(0, 0));
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = list->topLevelItem(r);
                if (item->isSelected())
                    continue;
                const QRect row = list->visualItemRect(item);
                marks.emplace_back(
                    item->text(0).toStdString() + " image",
                    QRect(row.left(), row.top(), list->iconSize().width() + 6, row.height())
                        .translated(origin));
            }
        }
        for (const auto& [what, area] : marks) {
            const QImage mark = shown.copy(area);
            const QColor behind = contrast::Commonest(shown, area);
            EXPECT_GE(contrast::MainColour(mark, behind), 3.0)
                << what << " on " << behind.name().toStdString();
        }
    }
}

// On the light palette the comparison colours are the ones the dialog has always drawn, on the
// list's own base: each coloured text's strongest pixel is one of them or a palette's text.
TEST_F(CalMgrDialogPalettes, TheLightPaletteKeepsTheComparisonColours) {
    Open(m_saved);
    if (HasFatalFailure())
        return;
    const QImage shown = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> drawn;
    for (const Text& t : Texts()) {
        CheckBehind(shown, t);
        const QColor behind = contrast::Commonest(shown, t.area);
        QRgb strongest = behind.rgb();
        double best = 1.0;
        const QRect inside = t.area & shown.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const double ratio = contrast::Ratio(QColor(shown.pixel(x, y)), behind);
                if (ratio > best) {
                    best = ratio;
                    strongest = shown.pixel(x, y);
                }
            }
        drawn.insert(strongest | 0xFF000000u);
    }
    const auto rgb = [](const Rgb& c) { return qRgb(c.r, c.g, c.b); };
    const std::set<QRgb> expected = {rgb(kDarkRed),
                                     rgb(kLightRed),
                                     rgb(kGreen),
                                     rgb(kGrey),
                                     m_saved.color(QPalette::Text).rgb(),
                                     m_saved.color(QPalette::HighlightedText).rgb()};
    for (const QRgb c : drawn)
        EXPECT_TRUE(expected.count(c)) << QColor(c).name().toStdString();
    for (const Rgb& c : {kDarkRed, kLightRed, kGreen, kGrey})
        EXPECT_TRUE(drawn.count(rgb(c))) << QColor(rgb(c)).name().toStdString() << " not drawn";
}

// At its first size the dialog shows every header, every text of its lists and every field of the
// selected records whole, in the default font and in larger ones: its columns and fields are as
// wide as their texts in the font they are drawn in.
TEST(CalMgrDialogFirstSize, HeadersListTextsAndFieldsAreWholeInAnyFont) {
    App();
    const QFont saved = QApplication::font();
    MessageBoxHandler previous =
        SetMessageBoxHandler([](const std::string&, unsigned, const unsigned*) { return kIdOk; });
    const auto record = [](const char* id, const char* date) {
        RefPtr<VekCa2Record> rec = CalRecord(id, "Bumper", 4);
        rec->SetExpirationDate(date);
        rec->GetLayer(3)->SetName("Galvanized steel");
        return rec;
    };
    CalRecList pc;
    CalRecList gauge;
    pc.Append(0, "Sample.ca2", record("Wide Wine Red", "2099-12-31"), 0);
    pc.Append(0, "WWWWWWWW.ca2", record("Mint", "2088-08-28"), 0);
    gauge.Append(0, "Sample.ca2", record("Wide Wine Red", "2099-12-31"), 1700000000);
    QFont larger(QStringLiteral("DejaVu Sans"));
    larger.setPointSize(14);
    QFont largest(QStringLiteral("DejaVu Sans"));
    largest.setPixelSize(24);
    largest.setBold(true);
    const std::pair<const char*, QFont> fonts[] = {
        {"default", saved}, {"14 points", larger}, {"24 pixels bold", largest}};
    for (const auto& [name, font] : fonts) {
        SCOPED_TRACE(name);
        QApplication::setFont(font);
        CDlgCalMgr dialog(pc, gauge, 5);
        dialog.show();
        QApplication::processEvents();
        const auto whole = [](QTreeWidget* list) {
            const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
            const int headerMargin = list->style()->pixelMetric(QStyle::PM_HeaderMargin);
            const QFontMetrics cells(list->font());
            const QFontMetrics headers(list->header()->font());
            for (int c = 0; c < list->columnCount(); ++c) {
                const QString header = list->headerItem()->text(c);
                EXPECT_GE(list->columnWidth(c),
                          headers.horizontalAdvance(header) + 2 * headerMargin)
                    << "header " << header.toStdString();
                for (int r = 0; r < list->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* item = list->topLevelItem(r);
                    const int image =
                        item->icon(c).isNull() ? 0 : list->iconSize().width() + 2 * margin;
                    EXPECT_GE(list->columnWidth(c),
                              cells.horizontalAdvance(item->text(c)) + 2 * margin + image)
                        << item->text(c).toStdString();
                }
            }
            // The columns lie side by side within the list.
            EXPECT_LE(list->header()->sectionViewportPosition(list->columnCount() - 1) +
                          list->columnWidth(list->columnCount() - 1),
                      list->viewport()->width())
                << list->objectName().toStdString();
        };
        const auto fields = [&dialog](int first) {
            for (int id = first; id <= first + 5; ++id) {
                QLineEdit* field = dialog.Field(id);
                ASSERT_NE(field, nullptr) << id;
                const int frame =
                    field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
                // A line edit keeps 2 pixels on each side of its text.
                EXPECT_GE(field->width() - 2 * frame - 2 * 2,
                          QFontMetrics(field->font()).horizontalAdvance(field->text()))
                    << field->text().toStdString();
            }
        };
        for (const int id : {CDlgCalMgr::kComputerList, CDlgCalMgr::kGaugeList}) {
            CCa2RecListCtrl* list = dialog.List(id);
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                Click(list->viewport(), list->visualItemRect(list->topLevelItem(r)).center());
                QApplication::processEvents();
                whole(list);
                whole(dialog.List(id == CDlgCalMgr::kComputerList ? CDlgCalMgr::kComputerLayers
                                                                  : CDlgCalMgr::kGaugeLayers));
                fields(id == CDlgCalMgr::kComputerList ? 1186 : 1194);
            }
        }
    }
    QApplication::setFont(saved);
    SetMessageBoxHandler(previous);
}

// The record images and the pair signs read on a light list and on a dark one.
TEST(CalMgrArt, TheMarksReadOnALightAndADarkPalette) {
    App();
    const QPalette saved = QApplication::palette();
    struct Case {
        const char* name;
        QColor base;
        QColor text;
    };
    const Case cases[] = {
        {"light", QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00)},
        {"dark", QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0)},
    };
    for (const Case& c : cases) {
        QPalette palette = saved;
        palette.setColor(QPalette::Base, c.base);
        palette.setColor(QPalette::Text, c.text);
        QApplication::setPalette(palette);
        std::vector<std::pair<std::string, QImage>> marks;
        for (int image = kImageComputer; image <= kImageSeparator; ++image)
            marks.emplace_back("record image " + std::to_string(image),
                               calmgrart::RecordIcon(image).pixmap(16).toImage());
        for (int picture :
             {kPictureBin, kPictureBinLit, kPictureBinRefused, kPictureEqual, kPictureNotEqual})
            marks.emplace_back("picture " + std::to_string(picture),
                               calmgrart::Picture(picture).toImage());
        for (const auto& [name, mark] : marks) {
            const QImage shown = contrast::Over(mark, c.base);
            EXPECT_GE(contrast::Strongest(shown, shown.rect(), c.base), 3.0)
                << name << " on the " << c.name << " palette";
        }
    }
    QApplication::setPalette(saved);
}

// Every mark of the dialog is as it always was on a light palette: its colours are made for one
// and are drawn as they are, so it is the same pixels on every light palette, also on a grey one
// on which they read weakly. On a dark palette its main colour reads as a mark where it stands: a
// record image on its list, a picture (the bin, the pair signs, the two icons) on the dialog.
TEST(CalMgrArt, TheMarksStayOnTheLightPaletteAndReadOnDarkOnes) {
    App();
    const QPalette saved = QApplication::palette();
    ASSERT_FALSE(IsDarkPalette(saved));
    struct Mark {
        std::string name;
        std::function<QImage()> draw;
        QPalette::ColorRole behind;
    };
    const auto image = [](int i) {
        return [i] { return calmgrart::RecordIcon(i).pixmap(16).toImage(); };
    };
    const auto picture = [](int id) { return [id] { return calmgrart::Picture(id).toImage(); }; };
    const Mark marks[] = {
        {"computer record", image(kImageComputer), QPalette::Base},
        {"gauge record", image(kImageGauge), QPalette::Base},
        {"new record", image(kImageNew), QPalette::Base},
        {"copied record", image(kImageCopied), QPalette::Base},
        {"deleted record", image(kImageDelete), QPalette::Base},
        {"unusable record", image(kImageUnusable), QPalette::Base},
        {"separator", image(kImageSeparator), QPalette::Base},
        {"bin", picture(kPictureBin), QPalette::Window},
        {"lit bin", picture(kPictureBinLit), QPalette::Window},
        {"refusing bin", picture(kPictureBinRefused), QPalette::Window},
        {"equal", picture(kPictureEqual), QPalette::Window},
        {"not equal", picture(kPictureNotEqual), QPalette::Window},
        {"computer", picture(9860), QPalette::Window},
        {"gauge", picture(9861), QPalette::Window},
    };
    std::vector<QImage> onLight;
    for (const Mark& m : marks)
        onLight.push_back(m.draw());
    // On this grey the marks' reds, blues and greens stand out less than 3:1, which a dark
    // palette's shading would mend; a light palette keeps them. Its texts stay as they were.
    QPalette grey = saved;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        grey.setColor(role, QColor(0xb0, 0xb0, 0xb0));
    ASSERT_FALSE(IsDarkPalette(grey));
    QApplication::setPalette(grey);
    for (size_t i = 0; i < std::size(marks); ++i)
        EXPECT_TRUE(marks[i].draw() == onLight[i]) << marks[i].name;
    const std::pair<const char*, QPalette> looks[] = {{"mid-dark scheme", palettes::MidDark()},
                                                      {"GTK dark", palettes::GtkDark()}};
    for (const auto& [look, palette] : looks) {
        QApplication::setPalette(palette);
        for (const Mark& m : marks)
            EXPECT_GE(contrast::Drawn(m.draw(), palette.color(m.behind)), 3.0)
                << m.name << " on the " << look << " palette";
    }
    QApplication::setPalette(saved);
}

}  // namespace
