// The job's record tree as a widget, over generated jobs opened by the document: the images at
// open, the orders, leaving records (automatic marks, taking a mark off), Mark as Verified, the
// keys, the mouse on the top item, the context menu, undo, and the Autogauge dialog's part.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <functional>

#include "JobDocFixture.h"
#include "JobsTestSupport.h"
#include "RecordingAgDialog.h"
#include "jobs/ui/CWVXTreeView.h"
#include "tests/support/Contrast.h"
#include "tools/SampleGen.h"

namespace {

// Chooses a context-menu command instead of showing the menu.
class ScriptedTree : public CWVXTreeView {
public:
    using CWVXTreeView::CWVXTreeView;
    int choose = 0;
    std::vector<std::pair<int, bool>> offered;  // command, enabled

protected:
    QAction* ExecContextMenu(QMenu& menu, const QPoint&) override {
        QAction* chosen = nullptr;
        std::function<void(QMenu&)> walk = [&](QMenu& m) {
            for (QAction* a : m.actions()) {
                if (a->menu()) {
                    walk(*a->menu());
                    continue;
                }
                if (a->isSeparator())
                    continue;
                offered.emplace_back(a->data().toInt(), a->isEnabled());
                if (a->data().toInt() == choose)
                    chosen = a;
            }
        };
        walk(menu);
        return chosen;
    }
};

struct Job {
    Job(int records, bool gauged = false, float revision = 0, std::vector<const char*> panels = {})
        : records(records), gauged(gauged), revision(revision), panels(std::move(panels)) {}
    int records;
    bool gauged;
    float revision;                   // 0: as generated
    std::vector<const char*> panels;  // replaces the generated names in turn
};

class WaveTreeViewTest : public JobDocTest {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }

    void SetUp() override {
        JobDocTest::SetUp();
        CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
        options->m_pAutoMarkVerified = &m_autoMark;
        options->m_pSortWaveRecordsBy = &m_sortSetting;
        m_autogaugeEnabled = COptions::AutogaugeEnabled;
        COptions::AutogaugeEnabled = 1;
        CWVXDoc::SetDialogFactory([this](CWVXDoc&, bool) -> JobAutogaugeDialog* {
            ++m_dialogsOpened;
            return &m_dialog;
        });
    }
    void TearDown() override {
        CloseJob();
        CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
        options->m_pAutoMarkVerified = nullptr;
        options->m_pSortWaveRecordsBy = nullptr;
        COptions::AutogaugeEnabled = m_autogaugeEnabled;
        JobDocTest::TearDown();
    }

    CWVXDoc* OpenJob(const Job& spec) {
        samplegen::Options options;
        options.records = spec.records;
        options.gauged = spec.gauged;
        samplegen::Job job = samplegen::MakeJob(options);
        for (int r = 0; r < spec.records; ++r) {
            if (spec.revision != 0)
                job.file->GetRecord(r)->SetRevision(spec.revision);
            if (!spec.panels.empty())
                job.file->GetRecord(r)->SetPanel(
                    spec.panels[static_cast<size_t>(r) % spec.panels.size()]);
        }
        if (spec.records == 0)
            job.file->SetRecordCount(0);
        m_doc = Open(WriteJob(*job.file, QStringLiteral("tree%1.wv3").arg(++m_jobs)));
        return m_doc;
    }

    // Opens the job in a tree shown on screen, and hears what the tree says.
    ScriptedTree& ShowTree(const Job& spec) {
        EXPECT_NE(OpenJob(spec), nullptr);
        m_tree = std::make_unique<ScriptedTree>(*m_doc);
        QObject::connect(m_tree.get(), &CWVXTreeView::recordSelected,
                         [this](int r) { m_selected.push_back(r); });
        QObject::connect(m_tree.get(), &CWVXTreeView::viewStatus,
                         [this](int code, qint64 value) { m_status.emplace_back(code, value); });
        QObject::connect(m_tree.get(), &CWVXTreeView::chartChar, [this](QChar c) { m_chart += c; });
        QObject::connect(m_tree.get(), &CWVXTreeView::toggleViewFocus, [this] { ++m_toggles; });
        QObject::connect(m_doc, &CWVXDoc::markSelectedItem, m_tree.get(),
                         &CWVXTreeView::OnDocumentModified);
        m_tree->OnInitialUpdate();
        m_tree->resize(260, 400);
        m_tree->show();
        QApplication::processEvents();
        return *m_tree;
    }

    void CloseJob() {
        m_tree.reset();
        m_manager.CloseAllDocuments(false);
        m_doc = nullptr;
    }
    bool ShowsImage(int record, int image) const {
        return m_tree->RecordItem(record)->icon(0).cacheKey() ==
                   CWVXTreeView::TreeIcon(image).cacheKey() &&
               m_doc->GetRecordImage(record) == image;
    }
    void Key(int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(m_tree.get(), &press);
    }
    void Click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton,
               QEvent::Type type = QEvent::MouseButtonPress) {
        const QPoint at = m_tree->visualItemRect(item).center();
        QMouseEvent event(type, at, m_tree->viewport()->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(m_tree->viewport(), &event);
    }

    int32_t m_autoMark = 1;
    int32_t m_sortSetting = 0;
    int32_t m_autogaugeEnabled = 0;
    int m_jobs = 0;
    int m_dialogsOpened = 0;
    RecordingAgDialog m_dialog;
    CWVXDoc* m_doc = nullptr;
    std::unique_ptr<ScriptedTree> m_tree;
    std::vector<int> m_selected;
    std::vector<std::pair<int, qint64>> m_status;
    QString m_chart;
    int m_toggles = 0;
};

TEST_F(WaveTreeViewTest, ImagesAtOpenFollowTheJob) {
    struct Case {
        const char* what;
        Job job;
        int image;
    };
    const Case cases[] = {
        {"gauged job", {6, true}, CWVXDoc::kImageVerified},
        {"job without calipers", {6, false}, CWVXDoc::kImageNotVerified},
        {"location job", {6, false, 420001.0f, {"L01 R1 X1 P01"}}, CWVXDoc::kImageVerified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_selected.clear();
        CWVXTreeView& tree = ShowTree(c.job);
        ASSERT_EQ(tree.RootItem()->childCount(), 6);
        EXPECT_EQ(tree.RootItem()->text(0), m_doc->GetTitle());
        EXPECT_EQ(tree.RootItem()->icon(0).cacheKey(),
                  CWVXTreeView::TreeIcon(CWVXDoc::kImageWv3Job).cacheKey());
        for (int r = 0; r < 6; ++r)
            EXPECT_TRUE(ShowsImage(r, c.image)) << r;
        // The first record is selected and shown, and not marked by being selected.
        EXPECT_EQ(tree.GetSelectedRecord(), 0);
        EXPECT_EQ(m_selected, std::vector<int>{0});
        EXPECT_EQ(m_status.back(), std::make_pair(CWVXTreeView::kStatusRecordSelected, qint64{0}));
        EXPECT_GT(tree.WantedWidth(),
                  tree.fontMetrics().horizontalAdvance(tree.RootItem()->child(0)->text(0)));
        CloseJob();
    }
}

TEST_F(WaveTreeViewTest, JobWithoutRecordsShowsOnlyTheTopItem) {
    CWVXTreeView& tree = ShowTree({0});
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.RootItem()->childCount(), 0);
    EXPECT_EQ(tree.GetSelectedRecord(), -1);
    EXPECT_TRUE(m_selected.empty());
    EXPECT_FALSE(tree.SelectRecord(0));
    Click(tree.RootItem());
    Key(Qt::Key_Down);
    tree.OnMarkAsVerified();
    tree.OnSortByName();
    EXPECT_EQ(tree.GetSelectedRecord(), -1);
    EXPECT_TRUE(m_selected.empty());
    EXPECT_TRUE(tree.GetRecordsInTreeOrder().empty());
}

TEST_F(WaveTreeViewTest, ARecordSelectedOutOfViewComesToTheTopAndOneInViewScrollsNothing) {
    m_autoMark = 0;
    CWVXTreeView& tree = ShowTree({120});
    const auto top = [&] { return tree.itemAt(QPoint(1, 1)); };
    const auto inView = [&](int record) {
        const QRect rect = tree.visualItemRect(tree.RecordItem(record));
        return rect.top() >= 0 && rect.bottom() < tree.viewport()->height();
    };
    // A walk from the first record: the tree scrolls only when the next record lies below.
    int scrolls = 0;
    QObject::connect(tree.verticalScrollBar(), &QScrollBar::valueChanged, [&] { ++scrolls; });
    for (int record = 0; record < 120; ++record) {
        const int before = scrolls;
        const bool wasInView = inView(record);
        ASSERT_TRUE(tree.SelectRecord(record));
        EXPECT_TRUE(inView(record)) << record;
        EXPECT_EQ(scrolls - before, wasInView ? 0 : 1) << record;
        // At the top unless the view has reached the end of the records.
        const QScrollBar& bar = *tree.verticalScrollBar();
        if (!wasInView && bar.value() < bar.maximum()) {
            EXPECT_EQ(top(), tree.RecordItem(record)) << record;
        }
    }
    EXPECT_GT(scrolls, 1);
    EXPECT_LT(scrolls, 20);
    // Back to the first record, above the view: it comes to the top as well.
    ASSERT_TRUE(tree.SelectRecord(0));
    EXPECT_TRUE(inView(0));
    // The keys still move the view a row at a time.
    tree.SelectRecord(5);
    const int value = tree.verticalScrollBar()->value();
    for (int i = 0; i < 40; ++i)
        Key(Qt::Key_Down);
    EXPECT_TRUE(inView(tree.GetSelectedRecord()));
    EXPECT_FALSE(inView(5));
    EXPECT_GT(tree.verticalScrollBar()->value(), value);
}

TEST_F(WaveTreeViewTest, SortByNameKeepsEqualLabelsInRecordOrder) {
    m_autoMark = 0;  // a marked record's label carries " *", which sorts after the bare name
    CWVXTreeView& tree = ShowTree({6, false, 0, {"Roof", "Door", "Hood", "Door"}});
    tree.SelectRecord(3);
    tree.OnSortByName();
    EXPECT_EQ(tree.SortCommand(), wavetree::kSortByName);
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{1, 3, 5, 2, 0, 4}));
    // The selection stays with its record; the order holds for the next key press.
    EXPECT_EQ(tree.GetSelectedRecord(), 3);
    Key(Qt::Key_Down);
    EXPECT_EQ(tree.GetSelectedRecord(), 5);
    tree.OnSortByRecord();
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // With the record's data changed its label is "Roof *": after the other "Roof".
    tree.SelectRecord(0);
    tree.MarkItemModified(true);
    tree.OnSortByName();
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{1, 3, 5, 2, 4, 0}));
}

TEST_F(WaveTreeViewTest, SettingSortsLocationJobsByTheirNumbersOnly) {
    m_sortSetting = 3;  // by location
    const Job location = {4, false, 420001.0f, {"L30 R1 X1 P02", "L10 R2 X1 P01", "L20 R1 X2 P03"}};
    CWVXTreeView& tree = ShowTree(location);
    EXPECT_EQ(tree.SortCommand(), wavetree::kSortByLocation);
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{1, 2, 0, 3}));
    EXPECT_EQ(tree.GetSelectedRecord(), 0);  // the first record was selected before sorting
    tree.OnSortByPlacement();
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{1, 0, 3, 2}));
    bool enabled = false, checked = false;
    ASSERT_TRUE(tree.GetCommandState(wavetree::kSortByPlacement, &enabled, &checked));
    EXPECT_TRUE(enabled && checked);

    CloseJob();
    CWVXTreeView& plain = ShowTree({4, false, 0, {"C", "B", "A"}});
    EXPECT_EQ(plain.SortCommand(), wavetree::kSortByRecord);
    EXPECT_EQ(plain.GetRecordsInTreeOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_TRUE(plain.GetCommandState(wavetree::kSortByLocation, &enabled, &checked));
    EXPECT_FALSE(enabled);
    plain.OnCommand(wavetree::kSortByLocation);  // disabled: nothing happens
    EXPECT_EQ(plain.SortCommand(), wavetree::kSortByRecord);
}

TEST_F(WaveTreeViewTest, LeavingARecordMarksItAndTakingTheMarkOffSticks) {
    CWVXTreeView& tree = ShowTree({5});
    tree.SelectRecord(1);
    EXPECT_TRUE(ShowsImage(0, CWVXDoc::kImageVerified));
    EXPECT_EQ(m_doc->GetSavedImage(0), CWVXDoc::kImageNotVerified);
    EXPECT_TRUE(ShowsImage(1, CWVXDoc::kImageNotVerified));
    // Status 51 before the change, 50 with the new record after it.
    ASSERT_GE(m_status.size(), 2u);
    EXPECT_EQ(m_status[m_status.size() - 2],
              std::make_pair(CWVXTreeView::kStatusSelectionChanging, qint64{0}));
    EXPECT_EQ(m_status.back(), std::make_pair(CWVXTreeView::kStatusRecordSelected, qint64{1}));
    // The document was changed by the mark: the record left carries " *".
    EXPECT_TRUE(tree.RecordItem(0)->text(0).endsWith(" *"));
    EXPECT_FALSE(tree.RecordItem(1)->text(0).endsWith(" *"));

    tree.OnMarkAsVerified();  // marks 1 and moves on to 2
    EXPECT_TRUE(ShowsImage(1, CWVXDoc::kImageVerified));
    EXPECT_EQ(tree.GetSelectedRecord(), 2);
    tree.OnMarkAsVerified();  // marks 2, moves to 3
    tree.SelectRecord(2);     // 3 is marked on leaving
    tree.OnMarkAsVerified();  // 2 verified: the mark comes off
    EXPECT_TRUE(ShowsImage(2, CWVXDoc::kImageNotVerified));
    EXPECT_EQ(tree.GetSelectedRecord(), 2);
    tree.SelectRecord(4);
    EXPECT_TRUE(ShowsImage(2, CWVXDoc::kImageNotVerified));
    EXPECT_TRUE(ShowsImage(3, CWVXDoc::kImageVerified));

    m_autoMark = 0;
    tree.SelectRecord(0);
    EXPECT_TRUE(ShowsImage(4, CWVXDoc::kImageNotVerified));
    EXPECT_FALSE(m_doc->AreAllRecordsVerified());
}

TEST_F(WaveTreeViewTest, ClickingTheTopItemKeepsTheSelectionButMarksTheRecord) {
    CWVXTreeView& tree = ShowTree({4});
    tree.SelectRecord(2);
    m_selected.clear();
    Click(tree.RootItem());
    EXPECT_EQ(tree.GetSelectedRecord(), 2);
    EXPECT_EQ(tree.currentItem(), tree.RecordItem(2));
    EXPECT_TRUE(tree.RecordItem(2)->isSelected());
    EXPECT_FALSE(tree.RootItem()->isSelected());
    EXPECT_TRUE(m_selected.empty());
    EXPECT_TRUE(ShowsImage(2, CWVXDoc::kImageVerified));
    // Up from the first record reaches the top item: refused the same way.
    tree.SelectRecord(0);
    Key(Qt::Key_Up);
    EXPECT_EQ(tree.GetSelectedRecord(), 0);
    EXPECT_EQ(tree.currentItem(), tree.RecordItem(0));
}

TEST_F(WaveTreeViewTest, DownOnTheLastRecordMarksIt) {
    m_sortSetting = 1;  // by name: the last record by index sits in the middle
    CWVXTreeView& tree = ShowTree({4, false, 0, {"D", "A", "C", "B"}});
    EXPECT_EQ(tree.GetRecordsInTreeOrder(), (std::vector<int32_t>{1, 3, 2, 0}));
    tree.SelectRecord(3);
    Key(Qt::Key_Down);
    EXPECT_TRUE(ShowsImage(3, CWVXDoc::kImageVerified));
    EXPECT_EQ(tree.GetSelectedRecord(), 2);  // one step, not two

    tree.OnSortByRecord();
    tree.SelectRecord(3);     // 2 marked on leaving
    tree.OnMarkAsVerified();  // 3 was verified: mark off, and kept off
    Key(Qt::Key_Down);
    EXPECT_TRUE(ShowsImage(3, CWVXDoc::kImageNotVerified));
    m_doc->SetRecordImage(3, CWVXDoc::kImageNotVerified);
    tree.SelectRecord(0);
    tree.SelectRecord(3);
    Key(Qt::Key_Down);
    EXPECT_TRUE(ShowsImage(3, CWVXDoc::kImageVerified));
    EXPECT_EQ(tree.GetSelectedRecord(), 3);
}

TEST_F(WaveTreeViewTest, KeysReachTheDialogTheChartAndTheFrame) {
    CWVXTreeView& tree = ShowTree({4, false, 0, {"alpha", "gamma", "beta"}});
    Key(Qt::Key_A, "A");
    Key(Qt::Key_G, "G");
    EXPECT_TRUE(m_dialog.calls.empty());  // no dialog yet
    m_doc->OnToolsAutogauge();
    ASSERT_EQ(m_doc->GetAutogaugeDialog(), &m_dialog);
    struct Case {
        int key;
        const char* text;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Qt::Key_A, "A", {"Next"}}, {Qt::Key_G, "G", {"AddGuide"}}, {Qt::Key_A, "a", {}},
        {Qt::Key_G, "g", {}},       {Qt::Key_3, "3", {}},
    };
    for (const Case& c : cases) {
        m_dialog.calls.clear();
        Key(c.key, c.text);
        // Lower-case letters only search the labels, as any other letter.
        std::erase_if(m_dialog.calls, [](const std::string& s) { return s == "Sync"; });
        EXPECT_EQ(m_dialog.calls, c.calls) << c.text;
    }
    EXPECT_EQ(m_chart, "3");
    Key(Qt::Key_Tab);
    EXPECT_EQ(m_toggles, 1);
    m_dialog.calls.clear();
    Click(tree.RecordItem(1), Qt::LeftButton, QEvent::MouseButtonDblClick);
    EXPECT_EQ(m_dialog.calls, std::vector<std::string>{"AddGuide"});
}

TEST_F(WaveTreeViewTest, UsersSelectionStopsAWholeJobRunButTheDialogsOwnDoesNot) {
    CWVXTreeView& tree = ShowTree({5});
    m_doc->OnToolsAutogauge();
    m_dialog.running = true;
    m_dialog.selecting = true;  // the run moves on by itself: no mark, no stop
    tree.SelectRecord(1);
    EXPECT_TRUE(ShowsImage(0, CWVXDoc::kImageNotVerified));
    EXPECT_TRUE(m_dialog.running);
    m_dialog.wrapped = true;  // the run went back to the start
    m_dialog.selecting = false;
    tree.SelectRecord(0);
    EXPECT_FALSE(m_dialog.wrapped);
    EXPECT_TRUE(ShowsImage(1, CWVXDoc::kImageNotVerified));
    EXPECT_FALSE(m_dialog.running);  // the user's selection ended the run
    EXPECT_NE(std::find(m_dialog.calls.begin(), m_dialog.calls.end(), "Stop"),
              m_dialog.calls.end());

    // The document's update lets the dialog follow and moves the tree to the record.
    m_dialog.calls.clear();
    tree.OnUpdate(3);
    EXPECT_EQ(tree.GetSelectedRecord(), 3);
    ASSERT_FALSE(m_dialog.calls.empty());
    EXPECT_EQ(m_dialog.calls.front(), "Sync");
}

TEST_F(WaveTreeViewTest, ContextMenuCommands) {
    ScriptedTree& tree = ShowTree({5, false, 0, {"Hood", "Roof"}});
    // The right button selects the item under it, then the chosen command runs.
    tree.choose = CWVXTreeView::kCmdMarkVerifiedContext;
    Click(tree.RecordItem(2), Qt::RightButton);
    EXPECT_TRUE(ShowsImage(0, CWVXDoc::kImageVerified));  // left by the right click
    EXPECT_TRUE(ShowsImage(2, CWVXDoc::kImageVerified));
    EXPECT_EQ(tree.GetSelectedRecord(), 3);
    const auto offeredEnabled = [&](int command) {
        for (const auto& [c, enabled] : tree.offered)
            if (c == command)
                return enabled;
        ADD_FAILURE() << command << " not offered";
        return false;
    };
    EXPECT_FALSE(offeredEnabled(CWVXTreeView::kCmdRemoveGuideWave));  // no dialog
    EXPECT_TRUE(offeredEnabled(CWVXTreeView::kCmdQuickAutogauge));
    EXPECT_FALSE(offeredEnabled(wavetree::kSortByLocation));

    // Quick Autogauge without a dialog: opened, used and closed again.
    tree.choose = CWVXTreeView::kCmdQuickAutogauge;
    tree.ShowContextMenu({});
    EXPECT_EQ(m_dialogsOpened, 1);
    EXPECT_EQ(m_dialog.calls, (std::vector<std::string>{"AddGuide", "Next", "Cancel"}));

    // The dialog went with its cancel; opened again for good.
    m_doc->OnAutogaugeDialogGone();
    m_doc->OnToolsAutogauge();
    EXPECT_EQ(m_dialogsOpened, 2);
    // With the dialog open; removing needs the shown record's name in the guide list.
    m_dialog.calls.clear();
    tree.choose = CWVXTreeView::kCmdRemoveGuideWave;
    tree.offered.clear();
    tree.ShowContextMenu({});
    EXPECT_TRUE(m_dialog.calls.empty());
    m_dialog.guides = {"roof"};  // record 3 is "Roof"
    tree.ShowContextMenu({});
    EXPECT_EQ(m_dialog.calls, std::vector<std::string>{"RemoveGuide"});
    tree.choose = CWVXTreeView::kCmdAddGuideWave;
    COptions::AutogaugeEnabled = 0;
    tree.ShowContextMenu({});
    EXPECT_EQ(m_dialog.calls.size(), 1u);
    COptions::AutogaugeEnabled = 1;
    tree.choose = wavetree::kSortByName;
    tree.ShowContextMenu({});
    EXPECT_EQ(tree.SortCommand(), wavetree::kSortByName);
}

TEST_F(WaveTreeViewTest, UndoPutsTheRecordBackAndItsImage) {
    CWVXTreeView& tree = ShowTree({3});
    EXPECT_FALSE(tree.CanUndo());
    const int16_t caliper = m_doc->GetCaliper(0, 0);
    ASSERT_TRUE(m_doc->SetCaliper(0, 0, caliper + 40));
    m_doc->SetModifiedFlag(true);
    EXPECT_TRUE(tree.RecordItem(0)->text(0).endsWith(" *"));
    EXPECT_TRUE(tree.CanUndo());
    tree.OnMarkAsVerified();
    tree.SelectRecord(0);
    m_selected.clear();
    tree.OnCommand(CWVXTreeView::kCmdEditUndo);
    EXPECT_EQ(m_doc->GetCaliper(0, 0), caliper);
    EXPECT_FALSE(tree.RecordItem(0)->text(0).endsWith(" *"));
    EXPECT_TRUE(ShowsImage(0, CWVXDoc::kImageNotVerified));  // the job had no calipers at open
    EXPECT_EQ(m_selected, std::vector<int>{0});              // the views show it again
    EXPECT_FALSE(tree.CanUndo());
    // Undo left the record unverified: leaving it does not mark it.
    tree.SelectRecord(1);
    EXPECT_TRUE(ShowsImage(0, CWVXDoc::kImageNotVerified));
}

// Every record image reads on a light tree and on a dark one: a bare mark is of a colour that
// stands out from both, a sheet or circle by its own white.
TEST(WaveTreeIcons, EachReadsOnALightAndADarkTree) {
    EnsureTestApplication();
    for (const QColor& base : {QColor(0xff, 0xff, 0xff), QColor(0x20, 0x20, 0x20)})
        for (int image = 0; image < 7; ++image) {
            const QImage shown =
                contrast::Over(CWVXTreeView::TreeIcon(image).pixmap(16).toImage(), base);
            EXPECT_GE(contrast::Strongest(shown, shown.rect(), base), 3.0)
                << "image " << image << " on " << base.name().toStdString();
        }
}

}  // namespace
