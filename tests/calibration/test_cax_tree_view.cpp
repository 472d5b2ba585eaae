// The record tree in a real calibration window, offscreen: its items against the file, what
// choosing an item shows, Insert, Add and Delete keeping items and file in step, when the commands
// are enabled, the context menu, the digit keys and the relabel after changes and saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSplitter>

#include "CalUiTestSupport.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeView.h"
#include "calibration/ui/CCaxCtrl.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/CDocManager.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

using caxtree::Node;

namespace {

// Fixture for one calibration window. A test first calls OpenGenerated or OpenRecords, which fill
// doc and then build the frame; Tree, Data, Root and the label helpers dereference that frame, so
// they cannot be used before it or after frame.reset().
struct TreeTest : CalWidgetTest {
    void SetUp() override {
        CalWidgetTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // The window is destroyed while the document and manager it was made from still exist, and
        // before the base class tears down its own part.
        frame.reset();
        CalWidgetTest::TearDown();
    }
    // Opens a generated file: records SAMPLE3, SAMPLE4 and SAMPLE5 of 3, 4 and 5 layers, each
    // with one guide wave of one marker fewer than its layers.
    void OpenGenerated() {
        samplegen::Options options;
        options.layerCounts = {3, 4, 5};
        RefPtr<VekCa2> generated = samplegen::MakeCalibration(options);
        path = dir.filePath("Gen.ca2");
        std::string problem;
        // The generated records go through a real file on disk, so the tree is built from what the
        // document read back and not from the objects in memory.
        ASSERT_TRUE(samplegen::SaveFile(*generated, path.toStdString(), &problem)) << problem;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetPathName(path);
        MakeFrame();
    }
    // A new file of `count` records named R1, R2, ...
    void OpenRecords(int count) {
        doc.OnNewDocument();
        // The loop starts at 1 because a new document already holds one record. With count 9 it
        // inserts eight more, each behind the last, at indexes 1 to 8.
        for (int r = 1; r < count; ++r)
            doc.GetFile()->InsertRecord(static_cast<int16_t>(r));
        for (int r = 0; r < count; ++r)
            doc.SetRecordId(r, ("R" + std::to_string(r + 1)).c_str());
        MakeFrame();
    }
    void MakeFrame() {
        frame.reset(CCaXFrame::Make(manager, doc));
        ASSERT_NE(frame, nullptr);
        caltest::Activate(frame.get());
    }
    // The cast holds because MakeFrame, which fills this pointer, gets its frame from
    // CCaXFrame::Make.
    CCaXFrame& Frame() { return *static_cast<CCaXFrame*>(frame.get()); }
    CCaXTreeView& Tree() { return *Frame().TreeView(); }
    CCaXDataView& Data() { return *Frame().DataView(); }
    QTreeWidgetItem* Root() { return Tree().RootItem(); }
    QStringList Labels() {
        QStringList out;
        for (int r = 0; r < Root()->childCount(); ++r)
            out << Root()->child(r)->text(0);
        return out;
    }
    // The file's records by id, and the tree's record items by guide-wave count.
    std::vector<int> ItemGuides() {
        std::vector<int> out;
        for (int r = 0; r < Root()->childCount(); ++r)
            out.push_back(Root()->child(r)->childCount());
        return out;
    }
    // Counterpart of ItemGuides, read from the file. Equal vectors mean as many record items as
    // records, and under each one as many guide-wave items as its record has guide waves; labels
    // are not compared.
    std::vector<int> FileGuides() {
        std::vector<int> out;
        for (int r = 0; r < doc.GetRecordCount(); ++r)
            out.push_back(doc.GetFile()->GetRecord(r)->GetGuideWaveCount());
        return out;
    }
    // Returns the enabled state that the tree reports and also expects the tree to know the
    // command. It uses EXPECT because the ASSERT macros return without a value and so only fit
    // void functions.
    bool Enabled(int command) {
        bool enabled = false;
        EXPECT_TRUE(Tree().OnUpdateCommand(command, enabled)) << command;
        return enabled;
    }
    // Makes the node's item current, as a click or an arrow key would. Qt signals a change only
    // when another item was current before, so selecting the same node twice triggers nothing the
    // second time.
    void Select(const Node& node) {
        QTreeWidgetItem* item = Tree().ItemOf(node);
        ASSERT_NE(item, nullptr);
        Tree().setCurrentItem(item);
    }

    ReadOnlyOption option{0};
    trovtest::QtTempFolder dir;
    QString path;
    CDocManager manager;
    CCaXDoc doc;
    // Declared last, so it is destroyed before doc and manager even when a test ends without
    // TearDown resetting it.
    std::unique_ptr<CDocFrame> frame;
};

}  // namespace

TEST_F(TreeTest, ShowsTheFileAndTheFirstRecord) {
    OpenGenerated();
    EXPECT_EQ(Root()->text(0), "Gen.ca2");
    EXPECT_EQ(Labels(),
              (QStringList{"1: SAMPLE3-SAMPLE", "2: SAMPLE4-SAMPLE", "3: SAMPLE5-SAMPLE"}));
    EXPECT_EQ(ItemGuides(), FileGuides());
    EXPECT_EQ(Root()->child(2)->child(0)->text(0), "GuideWave: 1");
    EXPECT_TRUE(Root()->isExpanded());
    EXPECT_TRUE(Root()->child(0)->isExpanded());
    EXPECT_FALSE(Root()->child(1)->isExpanded());
    EXPECT_EQ(Tree().currentItem(), Root()->child(0));
    EXPECT_EQ(doc.SelectedRecord(), 0);
    // Choosing a record leaves the document without a chosen guide wave, which is -1, while the
    // data view still shows the record's first one, index 0.
    EXPECT_EQ(doc.SelectedGuideWave(), -1);
    EXPECT_EQ(Data().CurrentRecord(), 0);
    EXPECT_EQ(Data().CurrentGuide(), 0);
    // The tree's column leaves room for its widest label.
    const int label = Tree().fontMetrics().horizontalAdvance(Labels().at(0));
    EXPECT_GT(Tree().WantedWidth(), label + 2 * Tree().indentation());
    EXPECT_GE(Frame().WantedWidth(), Tree().WantedWidth() + Data().WantedWidth());
    // Building the tree, selecting the first record and filling the data view must not count as a
    // change to the file.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(TreeTest, ChoosingAnItemShowsItsRecordAndGuideWave) {
    OpenGenerated();
    struct Case {
        Node node;
        int selRecord, selGuide;  // what the document keeps as chosen
        int shownRecord, shownGuide;
    };
    // The order matters: each node differs from the one current before it, starting from record 0,
    // so every Select causes a real change. The top item clears the choice in the document to -1,
    // yet the data view shows record 0 with guide wave 0.
    const Case cases[] = {
        {Node::GuideWave(2, 0), 2, 0, 2, 0},
        {Node::Record(1), 1, -1, 1, 0},
        {Node::Root(), -1, -1, 0, 0},
        {Node::GuideWave(1, 0), 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Select(c.node);
        EXPECT_EQ(doc.SelectedRecord(), c.selRecord);
        EXPECT_EQ(doc.SelectedGuideWave(), c.selGuide);
        EXPECT_EQ(Data().CurrentRecord(), c.shownRecord);
        EXPECT_EQ(Data().CurrentGuide(), c.shownGuide);
        // The id is looked up with the shown record, since the chosen one is -1 for the top item
        // and no valid index.
        EXPECT_STREQ(Data().Editor().RecordIdEdit()->text().toLatin1().constData(),
                     doc.GetRecordId(c.shownRecord));
    }
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(TreeTest, AddPastNineRecordsRenumbersWithTwoDigits) {
    OpenRecords(9);
    EXPECT_EQ(Labels().front(), "1: R1");
    EXPECT_EQ(Labels().back(), "9: R9");
    // Add puts the new record behind the chosen one, so from the last of nine, index 8, it lands
    // at index 9.
    Select(Node::Record(8));
    ASSERT_TRUE(Enabled(CCaXTreeView::kEditAdd));
    Tree().OnCommand(CCaXTreeView::kEditAdd);
    EXPECT_EQ(doc.GetRecordCount(), 10);
    // The tenth record widens the number in every label, not just in its own, so all the existing
    // items have to be relabelled. The new record has no id yet and shows only its number.
    EXPECT_EQ(Labels(), (QStringList{"01: R1", "02: R2", "03: R3", "04: R4", "05: R5", "06: R6",
                                     "07: R7", "08: R8", "09: R9", "10: "}));
    EXPECT_EQ(Tree().currentItem(), Root()->child(9));
    EXPECT_EQ(Data().CurrentRecord(), 9);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Root()->text(0), "untitled.ca2 *");

    // Insert before the first record shifts every record down by one.
    Select(Node::Record(0));
    // Insert puts the new record in front of the chosen one and makes it current. R1 moves from
    // index 0 to 1 in both tree and file.
    Tree().OnCommand(CCaXTreeView::kEditInsert);
    EXPECT_EQ(Labels().mid(0, 3), (QStringList{"01: ", "02: R1", "03: R2"}));
    EXPECT_STREQ(doc.GetRecordId(1), "R1");
    EXPECT_EQ(Tree().currentItem(), Root()->child(0));
    EXPECT_EQ(doc.SelectedRecord(), 0);
}

TEST_F(TreeTest, DeleteKeepsItemsAndFileInStep) {
    OpenGenerated();
    // The only guide wave of the second record: its record is chosen afterwards.
    Select(Node::GuideWave(1, 0));
    Tree().OnCommand(CCaXTreeView::kEditDelete);
    ASSERT_EQ(messages.size(), 1u);
    // The question counts guide waves from 1, so index 0 is called guideWave 1.
    EXPECT_EQ(messages[0], "Do you want to delete guideWave 1?");
    EXPECT_EQ(FileGuides(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(ItemGuides(), FileGuides());
    EXPECT_EQ(Tree().currentItem(), Root()->child(1));
    EXPECT_EQ(doc.SelectedRecord(), 1);
    EXPECT_EQ(doc.SelectedGuideWave(), -1);
    EXPECT_EQ(Data().CurrentRecord(), 1);

    // Records one by one from the front; the last one leaves a new empty record.
    for (int left = 3; left > 0; --left) {
        Select(Node::Record(0));
        Tree().OnCommand(CCaXTreeView::kEditDelete);
        // The count goes from 3 to 2 to 1 and then stays at 1: on the last pass left - 1 is 0, and
        // the file never ends up without a record.
        EXPECT_EQ(doc.GetRecordCount(), std::max(1, left - 1));
        EXPECT_EQ(ItemGuides(), FileGuides());
        EXPECT_EQ(Tree().currentItem(), Root()->child(0));
        EXPECT_EQ(Data().CurrentRecord(), 0);
    }
    EXPECT_EQ(Labels(), QStringList{"1: "});
    EXPECT_STREQ(doc.GetRecordId(0), "");
    EXPECT_EQ(doc.GetLayerCount(0), 0);

    // No keeps it; the top item is not deleted.
    answer = kIdNo;
    // The single record is still current here, so this asks about it and the No keeps it.
    Tree().OnCommand(CCaXTreeView::kEditDelete);
    Select(Node::Root());
    Tree().OnCommand(CCaXTreeView::kEditDelete);
    // With the top item chosen Delete only shows this hint. That is why the command can stay
    // enabled there, as the table in the next test expects.
    EXPECT_EQ(messages.back(), "Please select a cal record or guide wave to delete.");
    EXPECT_EQ(Root()->childCount(), 1);
}

TEST_F(TreeTest, CommandsAreEnabledByItemAndReadOnly) {
    OpenGenerated();
    struct Case {
        int readOnly;
        Node node;
        bool insertAdd;
        bool del;
    };
    // Insert and Add need a record item, whereas Delete is enabled on all three kinds of item.
    // Read-only turns all of them off, whichever item is chosen.
    const Case cases[] = {
        {0, Node::Record(1), true, true},        {0, Node::Root(), false, true},
        {0, Node::GuideWave(1, 0), false, true}, {1, Node::Record(1), false, false},
        {1, Node::Root(), false, false},         {1, Node::GuideWave(1, 0), false, false},
    };
    for (const Case& c : cases) {
        option.Set(c.readOnly);
        Select(c.node);
        EXPECT_EQ(Enabled(CCaXTreeView::kEditInsert), c.insertAdd);
        EXPECT_EQ(Enabled(CCaXTreeView::kEditAdd), c.insertAdd);
        EXPECT_EQ(Enabled(CCaXTreeView::kEditDelete), c.del);
    }
    // A disabled command does nothing when it arrives anyway.
    Tree().OnCommand(CCaXTreeView::kEditDelete);
    // The last case left read-only on with a guide wave chosen. The empty list shows that the
    // command stopped before even asking its question.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc.GetRecordCount(), 3);
}

namespace {

// Chooses a context-menu item by command and remembers what the menu offered.
class MenuChoosingTree : public CCaXTreeView {
public:
    using CCaXTreeView::CCaXTreeView;
    // Command of the entry to pick; the test uses 0 for a menu that is closed without a choice.
    int choose = 0;
    QStringList offered;
    std::vector<bool> enabled;

protected:
    // Takes the place of showing the menu, which would wait for a user. Like QMenu::exec it
    // returns the chosen action or null. It appends to both lists, so they must be cleared before
    // a second menu.
    QAction* ExecContextMenu(QMenu& menu, const QPoint&) override {
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            offered << action->text();
            enabled.push_back(action->isEnabled());
            if (action->data().toInt() == choose)
                chosen = action;
        }
        return chosen;
    }
};

}  // namespace

TEST_F(TreeTest, TheContextMenuWorksOnTheItemUnderThePointer) {
    OpenRecords(3);
    // This test brings its own tree on the same document, so the window with the other tree is
    // closed first.
    frame.reset();
    MenuChoosingTree tree(doc);
    tree.OnInitialUpdate();
    // The tree needs a size and has to be shown before visualItemRect can give a position that the
    // event can hit.
    tree.resize(300, 300);
    caltest::Activate(&tree);
    QTreeWidgetItem* third = tree.RecordItem(2);
    const QPoint at = tree.visualItemRect(third).center();
    tree.choose = CCaXTreeView::kEditAdd;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &event);
    EXPECT_EQ(tree.offered, (QStringList{"Insert", "Add", "Delete"}));
    EXPECT_EQ(tree.enabled, (std::vector<bool>{true, true, true}));
    // Add worked on the item under the pointer: the new record stands behind R3, at index 3,
    // although the third item was never selected by the test.
    EXPECT_EQ(doc.GetRecordCount(), 4);
    EXPECT_STREQ(doc.GetRecordId(2), "R3");
    EXPECT_STREQ(doc.GetRecordId(3), "");
    EXPECT_EQ(tree.currentItem(), tree.RecordItem(3));

    // On the top item Insert and Add are not offered as enabled; nothing chosen changes nothing.
    tree.offered.clear();
    tree.enabled.clear();
    tree.choose = 0;
    const QPoint top = tree.visualItemRect(tree.RootItem()).center();
    QContextMenuEvent onRoot(QContextMenuEvent::Mouse, top, tree.viewport()->mapToGlobal(top));
    QApplication::sendEvent(tree.viewport(), &onRoot);
    EXPECT_EQ(tree.enabled, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(doc.GetRecordCount(), 4);
}

TEST_F(TreeTest, ADigitMovesTheFocusToTheChartWhichTakesIt) {
    OpenGenerated();
    Select(Node::Record(1));  // four layers: three markers
    Tree().setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &Tree());
    CWaveChart& chart = Data().WaveCtrl().Chart();
    ASSERT_EQ(chart.GetMarkers().size(), 3u);
    // The key is sent to the tree, but the chart has to end up with both the focus and the digit.
    // Digits count markers from 1, so 3 selects index 2, the last of the three.
    caltest::KeyClick(&Tree(), Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), &chart);
    EXPECT_EQ(chart.Model().SelectedMarker(), 2);
    // Qt's item views search their labels for typed text, and the third record's label starts with
    // "3: ". The current item staying on the second record shows that the digit did not trigger
    // this search.
    EXPECT_EQ(Tree().currentItem(), Root()->child(1));
}

TEST_F(TreeTest, ADoubleClickNeitherExpandsNorCollapses) {
    OpenGenerated();
    // Record 0 starts expanded and record 1 collapsed, and both have a guide wave below them, so
    // the two passes cover collapsing and expanding.
    for (int r : {0, 1}) {
        QTreeWidgetItem* item = Root()->child(r);
        const bool expanded = item->isExpanded();
        caltest::MouseDClick(Tree().viewport(), Tree().visualItemRect(item).center());
        EXPECT_EQ(item->isExpanded(), expanded) << r;
    }
}

TEST_F(TreeTest, ChangesAndSavesRelabel) {
    OpenGenerated();
    Select(Node::Record(1));
    // Typed into the record's id in the data view.
    CCaxCtrlEdit* id = Data().Editor().RecordIdEdit();
    id->setFocus();
    // With the old id selected, the first typed letter replaces it; without this the letters would
    // be added to SAMPLE4.
    id->selectAll();
    caltest::KeyClicks(id, "NEW");
    EXPECT_EQ(Labels().at(1), "2: NEW-SAMPLE");
    EXPECT_EQ(Root()->text(0), "Gen.ca2 *");
    // Selection is left alone by a relabel.
    EXPECT_EQ(Tree().currentItem(), Root()->child(1));
    // Saving under another name has to change the top label twice over: the new file name appears
    // and the star goes.
    ASSERT_TRUE(doc.OnSaveDocument(dir.filePath("Saved.ca2")));
    EXPECT_EQ(Root()->text(0), "Saved.ca2");
}

TEST_F(TreeTest, TheLastInsertedItemIsForgottenWithIt) {
    OpenRecords(3);
    QTreeWidgetItem* second = Tree().RecordItem(1);
    Tree().SetLastInsertedItem(second);
    EXPECT_EQ(Tree().LastInsertedItem(), second);
    // It follows its item when records before it come and go.
    Select(Node::Record(0));
    Tree().OnCommand(CCaXTreeView::kEditInsert);
    // The remembered item is R2's. The insert at the front moves it from row 1 to row 2, and it is
    // still the one returned.
    EXPECT_EQ(Tree().LastInsertedItem(), Tree().RecordItem(2));
    // This removes the record from the file as well, without asking. The file held an empty id,
    // R1, R2 and R3, so index 2 is R3 afterwards.
    Tree().RemoveRecordItem(Tree().RecordItem(2));
    // The item is gone, so a kept pointer to it would dangle.
    EXPECT_EQ(Tree().LastInsertedItem(), nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_STREQ(doc.GetRecordId(2), "R3");
}
