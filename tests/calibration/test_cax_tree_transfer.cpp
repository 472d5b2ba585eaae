// Records and guide waves moved through the record tree of real calibration windows, offscreen:
// Copy, Cut and Paste through the clipboard, drags started in a tree and delivered to its own or
// another window's tree as the desktop would deliver them, the drop effects, the drops that
// change nothing, guide waves from the job window's waveform control, the marker adaptation and
// refused payloads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "CalUiTestSupport.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeTransfer.h"
#include "calibration/ui/CCaXTreeView.h"
#include "core/CalTransfer.h"
#include "core/VekStringTable.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/CDocManager.h"

using caxtree::Node;
namespace ct = caltransfer;

namespace {

constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;

QString Mime(const char* type) {
    return QString::fromLatin1(type);
}

RefPtr<Data<short>> Samples(int count) {
    RefPtr<Data<short>> wave(new Data<short>(count));
    wave->interval = 1e-9;
    for (int i = 0; i < count; ++i)
        wave->samples[i] = static_cast<short>(i % 50);
    return wave;
}

// One calibration window over a new file of records "R1", "R2", ... with the given layer counts,
// and guide waves as asked (each with its layers - 1 markers at 10, 20, ...).
struct Window {
    Window(CDocManager& manager, const std::vector<int>& layers, const std::vector<int>& guides) {
        doc.OnNewDocument();
        VekCa2& file = *doc.GetFile();
        file.SetRecordCount(static_cast<int16_t>(layers.size()));
        for (size_t r = 0; r < layers.size(); ++r) {
            auto record = file.GetRecord(static_cast<int32_t>(r));
            record->SetRecordId(("R" + std::to_string(r + 1)).c_str());
            record->SetLayerCount(static_cast<int16_t>(layers[r]));
            const int g = r < guides.size() ? guides[r] : 0;
            record->SetGuideWaveCount(static_cast<int16_t>(g));
            for (int k = 0; k < g; ++k) {
                auto wave = record->GetGuideWave(static_cast<int16_t>(k));
                wave->SetWave(Samples(200 + k));
                wave->SetNsPerDivision(static_cast<uint16_t>(100 + k));
                wave->SetMarkerCount(static_cast<int16_t>(std::max(layers[r] - 1, 0)));
                for (int m = 0; m + 1 < layers[r]; ++m)
                    wave->SetMarkerPositionWide(m, 10 * (m + 1));
            }
        }
        frame.reset(CCaXFrame::Make(manager, doc));
        if (frame)
            caltest::Activate(frame.get());
    }
    ~Window() { frame.reset(); }

    CCaXTreeView& Tree() { return *static_cast<CCaXFrame*>(frame.get())->TreeView(); }
    QTreeWidgetItem* Item(const Node& node) { return Tree().ItemOf(node); }
    QStringList Ids() {
        QStringList ids;
        for (int r = 0; r < doc.GetRecordCount(); ++r)
            ids << QString::fromLatin1(doc.GetRecordId(r));
        return ids;
    }
    // The record items' guide-wave children against the file.
    bool TreeMatchesFile() {
        QTreeWidgetItem* root = Tree().RootItem();
        if (root->childCount() != doc.GetRecordCount())
            return false;
        for (int r = 0; r < root->childCount(); ++r)
            if (root->child(r)->childCount() != doc.GetFile()->GetRecord(r)->GetGuideWaveCount())
                return false;
        return true;
    }
    std::string RecordBytes(int r) { return ct::EncodeCa2Record(*doc.GetFile()->GetCa2Record(r)); }
    bool Run(int command) {
        bool enabled = false;
        if (!Tree().OnUpdateCommand(command, enabled) || !enabled)
            return false;
        return Tree().OnCommand(command);
    }

    CCaXDoc doc;
    std::unique_ptr<CDocFrame> frame;
};

// What a drag over a tree's item did: the effect the movement showed and the one the drop ended
// with (IgnoreAction for refused).
struct DragResult {
    Qt::DropAction shown = Qt::IgnoreAction;
    Qt::DropAction dropped = Qt::IgnoreAction;
    bool highlighted = false;
};

// Delivers a drag to the tree's viewport over the item (null: below the items) as the desktop
// does: enter, move, then drop when the move was accepted, else leave.
DragResult Deliver(CCaXTreeView& tree, const QMimeData* data, QTreeWidgetItem* item,
                   Qt::DropActions offered, Qt::KeyboardModifiers mods, bool drop = true) {
    DragResult result;
    const QPoint at = item ? tree.visualItemRect(item).center()
                           : QPoint(tree.viewport()->width() / 2, tree.viewport()->height() - 2);
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(tree.viewport(), &move);
    result.shown = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    result.highlighted = item && item->background(0) == tree.palette().brush(QPalette::Highlight);
    if (!move.isAccepted() || !drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(tree.viewport(), &leave);
        return result;
    }
    QDropEvent dropEvent(at, offered, data, Qt::LeftButton, mods);
    QApplication::sendEvent(tree.viewport(), &dropEvent);
    result.dropped = dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction;
    return result;
}

class TransferTest : public CalWidgetTest {
protected:
    void SetUp() override {
        CalWidgetTest::SetUp();
        m_oldRunner = SetCalTreeDragRunner({});
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        SetCalTreeDragRunner(m_oldRunner);
        CalWidgetTest::TearDown();
    }

    // Presses on the item and moves the pointer away: the tree starts its drag, which the
    // runner delivers to `target` over `onto` with the modifiers given. Returns the delivery.
    DragResult DragItem(Window& from, QTreeWidgetItem* item, Window& target, QTreeWidgetItem* onto,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        DragResult result;
        bool ran = false;
        SetCalTreeDragRunner([&](QDrag& drag, Qt::DropActions offered) {
            ran = true;
            result = Deliver(target.Tree(), drag.mimeData(), onto, offered, mods);
            return result.dropped;
        });
        QWidget* viewport = from.Tree().viewport();
        const QPoint at = from.Tree().visualItemRect(item).center();
        caltest::Mouse(viewport, QEvent::MouseButtonPress, at);
        caltest::Mouse(viewport, QEvent::MouseMove, at + QPoint(0, 40));
        QApplication::processEvents();  // the drag starts from the event loop
        caltest::Mouse(viewport, QEvent::MouseButtonRelease, at + QPoint(0, 40));
        SetCalTreeDragRunner({});
        EXPECT_TRUE(ran);
        return result;
    }

    ReadOnlyOption option{0};
    CDocManager manager;

private:
    CalTreeDragRunner m_oldRunner;
};

}  // namespace

TEST_F(TransferTest, EffectsAndHighlightOfDragsFromElsewhere) {
    Window w(manager, {3, 3}, {1, 0});
    auto record = std::make_unique<QMimeData>();
    record->setData(Mime(ct::kCa2RecordMime), QByteArray::fromStdString(w.RecordBytes(1)));
    auto guide = std::make_unique<QMimeData>();
    guide->setData(Mime(ct::kGuideWaveMime),
                   QByteArray::fromStdString(ct::EncodeGuideWave(Samples(50), 100, {5, 9})));
    auto text = std::make_unique<QMimeData>();
    text->setText("R1");

    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Case {
        const char* what;
        const QMimeData* data;
        Node over;
        Qt::DropActions offered;
        Qt::KeyboardModifiers mods;
        Qt::DropAction want;
    };
    const Case cases[] = {
        {"record on the root", record.get(), Node::Root(), both, Qt::NoModifier, Qt::CopyAction},
        {"record on a record, Ctrl", record.get(), Node::Record(0), both, Qt::ControlModifier,
         Qt::MoveAction},
        {"record on a guide wave", record.get(), Node::GuideWave(0, 0), both, Qt::NoModifier,
         Qt::IgnoreAction},
        {"record below the items", record.get(), Node(), both, Qt::NoModifier, Qt::IgnoreAction},
        {"guide wave on a record", guide.get(), Node::Record(1), both, Qt::NoModifier,
         Qt::CopyAction},
        {"guide wave on a guide wave", guide.get(), Node::GuideWave(0, 0), both, Qt::NoModifier,
         Qt::CopyAction},
        {"guide wave on the root", guide.get(), Node::Root(), both, Qt::NoModifier,
         Qt::IgnoreAction},
        {"guide wave offered as a copy only, Ctrl", guide.get(), Node::Record(1), Qt::CopyAction,
         Qt::ControlModifier, Qt::CopyAction},
        {"plain text", text.get(), Node::Record(0), both, Qt::NoModifier, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        QTreeWidgetItem* item = c.over.kind == caxtree::NodeKind::None ? nullptr : w.Item(c.over);
        const DragResult r = Deliver(w.Tree(), c.data, item, c.offered, c.mods, false);
        EXPECT_EQ(r.shown, c.want) << c.what;
        EXPECT_EQ(r.highlighted, c.want != Qt::IgnoreAction) << c.what;
        // The highlight goes when the drag leaves.
        if (item) {
            EXPECT_EQ(item->background(0).style(), Qt::NoBrush) << c.what;
        }
    }

    option.Set(1);  // read-only: nothing lands
    EXPECT_EQ(Deliver(w.Tree(), record.get(), w.Item(Node::Root()), both, Qt::NoModifier).shown,
              Qt::IgnoreAction);
    EXPECT_EQ(w.Ids(), (QStringList{"R1", "R2"}));
    EXPECT_FALSE(w.doc.IsModified());
}

TEST_F(TransferTest, RecordDraggedWithinItsTree) {
    struct Case {
        const char* what;
        int dragged;
        Node onto;
        Qt::KeyboardModifiers mods;
        Qt::DropAction effect;
        QStringList ids;
    };
    const Case cases[] = {
        {"onto the record before it",
         2,
         Node::Record(1),
         Qt::NoModifier,
         Qt::IgnoreAction,
         {"R1", "R2", "R3", "R4", "R5"}},
        {"onto itself",
         2,
         Node::Record(2),
         Qt::NoModifier,
         Qt::IgnoreAction,
         {"R1", "R2", "R3", "R4", "R5"}},
        {"onto record 5",
         2,
         Node::Record(4),
         Qt::NoModifier,
         Qt::MoveAction,
         {"R1", "R2", "R4", "R5", "R3"}},
        {"onto the root",
         2,
         Node::Root(),
         Qt::NoModifier,
         Qt::MoveAction,
         {"R3", "R1", "R2", "R4", "R5"}},
        {"onto record 5 with Ctrl",
         2,
         Node::Record(4),
         Qt::ControlModifier,
         Qt::CopyAction,
         {"R1", "R2", "R3", "R4", "R5", "R3"}},
        {"onto record 1",
         4,
         Node::Record(0),
         Qt::NoModifier,
         Qt::MoveAction,
         {"R1", "R5", "R2", "R3", "R4"}},
    };
    for (const Case& c : cases) {
        Window w(manager, {2, 3, 4, 2, 2}, {0, 0, 2, 0, 0});
        const std::string bytes = w.RecordBytes(c.dragged);
        const DragResult r =
            DragItem(w, w.Item(Node::Record(c.dragged)), w, w.Item(c.onto), c.mods);
        EXPECT_EQ(r.dropped, c.effect) << c.what;
        EXPECT_EQ(w.Ids(), c.ids) << c.what;
        EXPECT_TRUE(w.TreeMatchesFile()) << c.what;
        EXPECT_EQ(w.doc.IsModified(), c.effect != Qt::IgnoreAction) << c.what;
        // The dragged record arrives whole, and the moved one is chosen where it landed.
        const int at = c.ids.indexOf("R" + QString::number(c.dragged + 1),
                                     c.effect == Qt::CopyAction ? c.dragged + 1 : 0);
        EXPECT_EQ(w.RecordBytes(at), bytes) << c.what;
        if (c.effect == Qt::MoveAction) {
            EXPECT_EQ(w.Tree().currentItem(), w.Item(Node::Record(at))) << c.what;
        }
        if (c.effect == Qt::IgnoreAction) {
            EXPECT_EQ(w.Tree().currentItem(), w.Item(Node::Record(c.dragged))) << c.what;
        }
    }
}

TEST_F(TransferTest, GuideWaveDraggedWithinItsTree) {
    // Onto its own item: no question, nothing changes, nothing is lost.
    {
        Window w(manager, {3}, {2});
        const std::string before = w.RecordBytes(0);
        const DragResult r =
            DragItem(w, w.Item(Node::GuideWave(0, 1)), w, w.Item(Node::GuideWave(0, 1)));
        EXPECT_EQ(r.shown, Qt::MoveAction);
        EXPECT_EQ(r.dropped, Qt::IgnoreAction);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(w.RecordBytes(0), before);
        EXPECT_FALSE(w.doc.IsModified());
    }
    // Onto its own record: it moves to the end.
    {
        Window w(manager, {3}, {2});
        const std::string first = ct::EncodeGuideWave(
            static_cast<VekCa2GuideWave&>(*w.doc.GetFile()->GetRecord(0)->GetGuideWave(0)));
        const DragResult r = DragItem(w, w.Item(Node::GuideWave(0, 0)), w, w.Item(Node::Record(0)));
        EXPECT_EQ(r.dropped, Qt::MoveAction);
        auto record = w.doc.GetFile()->GetRecord(0);
        ASSERT_EQ(record->GetGuideWaveCount(), 2);
        EXPECT_EQ(record->GetGuideWave(0)->GetNsPerDivision(), 101);
        EXPECT_EQ(ct::EncodeGuideWave(static_cast<VekCa2GuideWave&>(*record->GetGuideWave(1))),
                  first);
        EXPECT_TRUE(w.TreeMatchesFile());
        EXPECT_TRUE(w.doc.IsModified());
    }
    // Onto another guide wave, answered No, then Yes.
    for (int answerGiven : {kIdNo, kIdYes}) {
        Window w(manager, {3}, {2});
        answer = answerGiven;
        messages.clear();
        const DragResult r =
            DragItem(w, w.Item(Node::GuideWave(0, 0)), w, w.Item(Node::GuideWave(0, 1)));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], VekFormatString(ct::kMsgOverwriteGuideWave, 2));
        auto record = w.doc.GetFile()->GetRecord(0);
        if (answerGiven == kIdNo) {
            EXPECT_EQ(r.dropped, Qt::IgnoreAction);
            EXPECT_EQ(record->GetGuideWaveCount(), 2);
            EXPECT_FALSE(w.doc.IsModified());
        } else {
            // Guide wave 1 took guide wave 0's place, which then went.
            EXPECT_EQ(r.dropped, Qt::MoveAction);
            ASSERT_EQ(record->GetGuideWaveCount(), 1);
            EXPECT_EQ(record->GetGuideWave(0)->GetNsPerDivision(), 100);
            EXPECT_TRUE(w.doc.IsModified());
        }
        EXPECT_TRUE(w.TreeMatchesFile());
    }
}

TEST_F(TransferTest, DragsBetweenTwoWindowsCopyOrWithCtrlMove) {
    for (bool ctrl : {false, true}) {
        Window a(manager, {3, 4}, {0, 1});
        Window b(manager, {2}, {});
        const std::string bytes = a.RecordBytes(1);
        const DragResult r = DragItem(a, a.Item(Node::Record(1)), b, b.Item(Node::Root()),
                                      ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(r.dropped, ctrl ? Qt::MoveAction : Qt::CopyAction);
        EXPECT_EQ(b.Ids(), (QStringList{"R2", "R1"}));
        EXPECT_EQ(b.RecordBytes(0), bytes);
        EXPECT_TRUE(b.TreeMatchesFile());
        EXPECT_EQ(b.Tree().currentItem(), b.Item(Node::Record(0)));
        EXPECT_TRUE(b.doc.IsModified());
        EXPECT_EQ(a.Ids(), ctrl ? QStringList{"R1"} : (QStringList{"R1", "R2"}));
        EXPECT_EQ(a.doc.IsModified(), ctrl);
        EXPECT_TRUE(a.TreeMatchesFile());
    }
}

TEST_F(TransferTest, CopyCutAndPasteBetweenTwoWindows) {
    Window a(manager, {3, 4, 2}, {0, 2, 0});
    Window b(manager, {2, 2}, {});
    EXPECT_FALSE(b.Run(kEditPaste));  // nothing of ours on the clipboard

    a.Tree().setCurrentItem(a.Item(Node::Record(1)));
    ASSERT_TRUE(a.Run(kEditCopy));
    const std::string bytes = a.RecordBytes(1);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(Mime(ct::kCa2RecordMime)).toStdString(),
              bytes);
    EXPECT_FALSE(a.doc.IsModified());

    // Pasted after the selected record, twice.
    b.Tree().setCurrentItem(b.Item(Node::Record(0)));
    ASSERT_TRUE(b.Run(kEditPaste));
    ASSERT_TRUE(b.Run(kEditPaste));
    EXPECT_EQ(b.Ids(), (QStringList{"R1", "R2", "R2", "R2"}));
    EXPECT_EQ(b.RecordBytes(1), bytes);
    EXPECT_EQ(b.RecordBytes(2), bytes);
    EXPECT_TRUE(b.TreeMatchesFile());
    EXPECT_EQ(b.Tree().RootItem()->child(2)->text(0), "3: R2");
    EXPECT_TRUE(b.doc.IsModified());

    // Cut takes the record out of its window; a guide wave cut and pasted onto a record.
    a.Tree().setCurrentItem(a.Item(Node::Record(0)));
    ASSERT_TRUE(a.Run(kEditCut));
    EXPECT_EQ(a.Ids(), (QStringList{"R2", "R3"}));
    a.Tree().setCurrentItem(a.Item(Node::GuideWave(0, 1)));
    ASSERT_TRUE(a.Run(kEditCut));
    EXPECT_EQ(a.doc.GetFile()->GetRecord(0)->GetGuideWaveCount(), 1);
    b.Tree().setCurrentItem(b.Item(Node::Record(1)));
    ASSERT_TRUE(b.Run(kEditPaste));
    EXPECT_EQ(b.doc.GetFile()->GetRecord(1)->GetGuideWaveCount(), 3);
    EXPECT_EQ(b.Tree().currentItem(), b.Item(Node::GuideWave(1, 2)));
    EXPECT_TRUE(a.TreeMatchesFile());
    EXPECT_TRUE(b.TreeMatchesFile());

    // Read-only: neither Cut, Copy nor Paste.
    option.Set(1);
    bool enabled = true;
    for (int command : {kEditCut, kEditCopy, kEditPaste}) {
        ASSERT_TRUE(b.Tree().OnUpdateCommand(command, enabled));
        EXPECT_FALSE(enabled) << command;
    }
}

TEST_F(TransferTest, PasteOfAGuideWaveWithTheRootSelectedChangesNothing) {
    Window w(manager, {3, 3}, {1, 0});
    auto data = new QMimeData();
    data->setData(Mime(ct::kGuideWaveMime),
                  QByteArray::fromStdString(ct::EncodeGuideWave(Samples(40), 100, {5, 9})));
    QApplication::clipboard()->setMimeData(data);
    w.Tree().setCurrentItem(w.Item(Node::Root()));
    const std::string before = ct::EncodeCa2Record(*w.doc.GetFile()->GetCa2Record(0));
    EXPECT_TRUE(w.Run(kEditPaste));  // enabled: the clipboard holds a format of ours
    EXPECT_FALSE(w.doc.IsModified());
    EXPECT_EQ(w.RecordBytes(0), before);
    EXPECT_EQ(w.doc.GetFile()->GetRecord(1)->GetGuideWaveCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TransferTest, GuideWaveMarkersFollowTheDestinationsLayers) {
    struct Case {
        int layers;
        std::vector<int> dropped;
        std::vector<int> want;
        uint32_t message;  // 0: none
    };
    const Case cases[] = {
        {3, {40, 80}, {40, 80}, 0},
        {5, {40, 80}, {40, 80, 95, 110}, ct::kMsgFewerMarkers},
        {3, {40, 80, 120, 160}, {40, 80}, ct::kMsgMoreMarkers},
        {2, {40, 80, 120}, {40}, ct::kMsgMoreMarkers},
        {4, {}, {15, 30, 45}, ct::kMsgFewerMarkers},
    };
    for (const Case& c : cases) {
        Window w(manager, {c.layers}, {});
        messages.clear();
        auto data = std::make_unique<QMimeData>();
        data->setData(Mime(ct::kGuideWaveMime),
                      QByteArray::fromStdString(ct::EncodeGuideWave(Samples(300), 250, c.dropped)));
        const DragResult r =
            Deliver(w.Tree(), data.get(), w.Item(Node::Record(0)), Qt::CopyAction, Qt::NoModifier);
        EXPECT_EQ(r.dropped, Qt::CopyAction) << c.layers;
        auto guide = w.doc.GetFile()->GetRecord(0)->GetGuideWave(0);
        ASSERT_TRUE(guide) << c.layers;
        std::vector<int> got;
        for (int m = 0; m < guide->GetMarkerCount(); ++m)
            got.push_back(guide->GetMarkerPositionWide(m));
        EXPECT_EQ(got, c.want) << c.layers;
        EXPECT_EQ(guide->GetNsPerDivision(), 250);
        EXPECT_EQ(guide->GetWave()->count, 300);
        if (c.message == 0) {
            EXPECT_TRUE(messages.empty()) << c.layers;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.layers;
            if (c.message == ct::kMsgMoreMarkers) {
                const std::string kept =
                    c.layers == 2
                        ? "Only the first marker is kept."
                        : "Only the first " + std::to_string(c.layers - 1) + " markers are kept.";
                EXPECT_TRUE(messages[0].ends_with("\n\n" + kept)) << messages[0];
            } else {
                EXPECT_EQ(messages[0], VekLoadString(c.message));
            }
        }
        EXPECT_EQ(w.Tree().currentItem(), w.Item(Node::GuideWave(0, 0)));
        EXPECT_TRUE(w.Item(Node::Record(0))->isExpanded());
        EXPECT_TRUE(w.doc.IsModified());
    }
}

TEST_F(TransferTest, RefusedDropsLeaveTheFileAsItWas) {
    Window w(manager, {0, 3}, {0, 1});
    const std::string wave = ct::EncodeGuideWave(Samples(20), 100, {5, 9});
    std::string pastTheSamples = wave;
    pastTheSamples[4] = 25;  // the first marker's position, past the 20 samples
    // The sample interval follows the time scale, the marker count and the two markers.
    const auto withInterval = [&wave](double interval) {
        std::string bytes = wave;
        std::memcpy(bytes.data() + 4 + 2 * 12, &interval, sizeof interval);
        return bytes;
    };
    const std::string record = w.RecordBytes(1);
    struct Case {
        const char* what;
        const char* type;
        std::string bytes;
        Node onto;
        uint32_t message;
    };
    const Case cases[] = {
        {"guide wave onto a record without layers", ct::kGuideWaveMime, wave, Node::Record(0),
         ct::kMsgRecordHasNoLayers},
        {"guide wave cut short", ct::kGuideWaveMime, wave.substr(0, wave.size() - 1),
         Node::Record(1), ct::kMsgPayloadRefused},
        {"guide wave with a marker past its samples", ct::kGuideWaveMime, pastTheSamples,
         Node::Record(1), ct::kMsgPayloadRefused},
        {"guide wave with a NaN sample interval", ct::kGuideWaveMime, withInterval(std::nan("")),
         Node::Record(1), ct::kMsgPayloadRefused},
        {"guide wave with a zero sample interval", ct::kGuideWaveMime, withInterval(0.0),
         Node::Record(1), ct::kMsgPayloadRefused},
        {"record with a byte over", ct::kCa2RecordMime, record + "x", Node::Root(),
         ct::kMsgPayloadRefused},
        {"text record that is not one", ct::kCalRecordMime, "Primer\r\n", Node::Record(1),
         ct::kMsgPayloadRefused},
    };
    const std::string before0 = w.RecordBytes(0);
    const std::string before1 = w.RecordBytes(1);
    for (const Case& c : cases) {
        messages.clear();
        auto data = std::make_unique<QMimeData>();
        data->setData(Mime(c.type), QByteArray::fromStdString(c.bytes));
        const DragResult r = Deliver(w.Tree(), data.get(), w.Item(c.onto),
                                     Qt::CopyAction | Qt::MoveAction, Qt::NoModifier);
        EXPECT_EQ(r.dropped, Qt::IgnoreAction) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], VekLoadString(c.message)) << c.what;
        EXPECT_EQ(w.doc.GetRecordCount(), 2) << c.what;
        EXPECT_EQ(w.RecordBytes(0), before0) << c.what;
        EXPECT_EQ(w.RecordBytes(1), before1) << c.what;
        EXPECT_TRUE(w.TreeMatchesFile()) << c.what;
        EXPECT_FALSE(w.doc.IsModified()) << c.what;
    }
}

TEST_F(TransferTest, TextRecordPastedGivesItsLayersOnly) {
    Window w(manager, {2}, {});
    const std::string text =
        "Primer          P1              Vendor1 \r\n"
        "Base            B2              Vendor2 \r\n"
        "000.000 +0.000 +0.000 +0.000 002200 00.000 00.000\r\n"
        "end coatings\r\n7\r\nHigh\r\n0\r\n0000\r\nreserved1\r\nreserved2\r\nLinear\r\nend "
        "build\r\n";
    auto data = new QMimeData();
    data->setData(Mime(ct::kCalRecordMime), QByteArray::fromStdString(text));
    QApplication::clipboard()->setMimeData(data);
    w.Tree().setCurrentItem(w.Item(Node::Root()));
    ASSERT_TRUE(w.Run(kEditPaste));
    ASSERT_EQ(w.doc.GetRecordCount(), 2);
    EXPECT_STREQ(w.doc.GetRecordId(0), "");
    EXPECT_EQ(w.doc.GetLayerCount(0), 2);
    EXPECT_STREQ(w.doc.GetLayerName(0, 1), "Base");
    EXPECT_STREQ(w.doc.GetLayerVendor(0, 1), "Vendor2");
    EXPECT_EQ(w.doc.GetLayerVelocity(0, 1), 2200.0f);
    EXPECT_EQ(w.doc.GetFile()->GetRecord(0)->GetGuideWaveCount(), 0);
    EXPECT_TRUE(w.doc.IsModified());
}

TEST_F(TransferTest, TheWaveControlsGuideWaveLandsOnARecord) {
    Window w(manager, {4}, {});
    CWaveCtrl ctrl;
    ASSERT_TRUE(ctrl.Create(QStringLiteral("Wave"), 0));
    Data<double> wave(500);
    wave.interval = 1e-9;
    for (int i = 0; i < wave.count; ++i)
        wave.samples[i] = (i % 100 == 50) ? 1000.0 : 0.0;
    ctrl.LoadWave(wave);
    const int markers[] = {50, 150, 250};
    ctrl.SetMarkers(3, markers);
    ctrl.SetTimeBase(200);

    // The control's drag offers its guide wave as a copy under the type the tree takes.
    auto data = std::make_unique<QMimeData>();
    data->setData(Mime(ct::kGuideWaveMime), ctrl.GuideWavePayload());
    const DragResult r =
        Deliver(w.Tree(), data.get(), w.Item(Node::Record(0)), Qt::CopyAction, Qt::ControlModifier);
    EXPECT_EQ(r.dropped, Qt::CopyAction);
    auto guide = w.doc.GetFile()->GetRecord(0)->GetGuideWave(0);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->GetNsPerDivision(), 200);
    ASSERT_EQ(guide->GetMarkerCount(), 3);
    EXPECT_EQ(guide->GetMarkerPositionWide(2), 250);
    EXPECT_EQ(guide->GetWave()->count, ctrl.GetDisplayedWave()->count);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(w.TreeMatchesFile());
}

TEST_F(TransferTest, AGuideWaveGivenMoreMarkersCanBeCopiedOnAgain) {
    Window w(manager, {5, 5}, {});
    auto data = std::make_unique<QMimeData>();
    data->setData(Mime(ct::kGuideWaveMime),
                  QByteArray::fromStdString(ct::EncodeGuideWave(Samples(100), 250, {90})));
    Deliver(w.Tree(), data.get(), w.Item(Node::Record(0)), Qt::CopyAction, Qt::NoModifier);
    auto guide = w.doc.GetFile()->GetRecord(0)->GetGuideWave(0);
    ASSERT_TRUE(guide);
    ASSERT_EQ(guide->GetMarkerCount(), 4);
    EXPECT_EQ(guide->GetMarkerPositionWide(1), 99);  // not past the wave's last sample
    EXPECT_EQ(guide->GetMarkerPositionWide(3), 99);

    messages.clear();
    w.Tree().setCurrentItem(w.Item(Node::GuideWave(0, 0)));
    ASSERT_TRUE(w.Run(kEditCopy));
    w.Tree().setCurrentItem(w.Item(Node::Record(1)));
    ASSERT_TRUE(w.Run(kEditPaste));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(w.doc.GetFile()->GetRecord(1)->GetGuideWaveCount(), 1);
    EXPECT_EQ(w.doc.GetFile()->GetRecord(1)->GetGuideWave(0)->GetMarkerPositionWide(3), 99);
}
