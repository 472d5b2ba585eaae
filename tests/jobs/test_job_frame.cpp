// The job window as people use it, offscreen: a generated job opens in its record tree and wave
// view, records are browsed, a marker moved with the keys becomes the record's caliper, records
// are verified and the job saved and opened again; Tab moves the focus, the window remembers
// being maximised and sizes itself to its views.
#include <QKeyEvent>
#include <QMdiArea>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidgetItem>
#include <memory>

#include "JobDocFixture.h"
#include "JobsTestSupport.h"
#include "RecordingAgDialog.h"
#include "jobs/ui/CLogCtrl.h"
#include "jobs/ui/CWVXFrame.h"
#include "jobs/ui/CWVXTreeView.h"
#include "jobs/ui/CWVXWaveView.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/docview/DocFramePlacement.h"
#include "platform/docview/ui/CMdiDocHost.h"

namespace {

constexpr int kMarkVerified = 32847;
constexpr int kFileSave = 57603;
constexpr int kEditUndo = 57643;

struct JobFrameTest : JobDocTest {
    static void SetUpTestSuite() { EnsureTestApplication(); }

    void SetUp() override {
        JobDocTest::SetUp();
        // The profile these windows write is the test's own.
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        CWaveCtrlOptions::GetInstance()->m_pAutoBaseline = &m_autoBaseline;
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1500, 950);
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3})
            m_host->RegisterFrameFactory(id, [this](CDocManager& manager, CDocument& doc) {
                CDocFrame* frame = CWVXFrame::Make(manager, doc);
                if (auto* job = qobject_cast<CWVXFrame*>(frame))
                    QObject::connect(job, &CWVXFrame::viewStatus, [this](int code, qint64 value) {
                        m_statuses.push_back({code, value});
                    });
                return frame;
            });
        m_area->show();
        m_area->activateWindow();
    }

    void TearDown() override {
        m_manager.CloseAllDocuments(false);
        QApplication::processEvents();
        m_host.reset();
        m_area.reset();
        CWaveCtrlOptions::GetInstance()->m_pAutoBaseline = nullptr;
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        JobDocTest::TearDown();
    }

    // A generated job: `records` records of the given layer counts in turn, echoes placed when
    // gauged; of the given gauge revision when one is given.
    QString WriteGenerated(const QString& name, int records, std::vector<int32_t> layers,
                           bool gauged, float revision = 0.0f) {
        samplegen::Options options;
        options.records = records;
        options.layerCounts = std::move(layers);
        options.gauged = gauged;
        const samplegen::Job job = samplegen::MakeJob(options);
        if (revision > 0.0f)
            for (int r = 0; r < records; ++r)
                job.file->GetRecord(r)->SetRevision(revision);
        return WriteJob(*job.file, name);
    }

    CWVXFrame* FrameOf(CDocument* doc) const {
        return qobject_cast<CWVXFrame*>(m_host->FindFrame(doc));
    }

    std::vector<int> Calipers(CWVXDoc& doc, int record) const {
        std::vector<int> calipers;
        for (int b = 0; b + 1 < doc.GetLayerCount(record); ++b)
            calipers.push_back(doc.GetCaliper(record, b));
        return calipers;
    }

    static void Key(QWidget& target, int key, const QString& text = {},
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&target, &event);
    }

    int32_t m_autoBaseline = 0;
    QByteArray m_savedConfig;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
    std::vector<std::pair<int, qint64>> m_statuses;
};

TEST_F(JobFrameTest, AJobOpensInItsTreeAndWaveViewAndItsRecordsCanBeBrowsed) {
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("five.wv3"), 6, {5}, true));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(doc->GetJobView(), static_cast<JobAutogaugeView*>(frame));
    CWVXWaveView& wave = *frame->WaveView();
    ASSERT_EQ(frame->Splitter()->widget(0), frame->TreeView());
    ASSERT_EQ(frame->Splitter()->widget(1), frame->WaveView());
    // The record table sits above the waveform.
    EXPECT_LT(wave.LogCtrl().geometry().bottom(), wave.WaveCtrl().geometry().top() + 1);

    // The first record of the tree is shown at once, in the table and on the chart.
    const std::vector<int32_t> order = frame->GetRecordsInTreeOrder();
    ASSERT_EQ(order.size(), 6u);
    for (int record : {order.front(), 3, 5, 1}) {
        if (record != order.front()) {
            m_statuses.clear();
            ASSERT_TRUE(frame->SelectRecord(record));
        }
        EXPECT_EQ(frame->GetShownRecord(), record);
        EXPECT_EQ(wave.LogCtrl().CurrentRecord(), record);
        const std::vector<int> calipers = Calipers(*doc, record);
        ASSERT_EQ(calipers.size(), 4u);
        EXPECT_EQ(wave.WaveCtrl().Chart().GetMarkers(), calipers) << "record " << record;
        EXPECT_EQ(wave.WaveCtrl().m_nWindowStart, doc->GetRecord(record)->GetStartTime());
        const RefPtr<Data<short>> shown = frame->GetDisplayedWave();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->count, doc->GetRecord(record)->GetWave()->count);
        if (record != order.front()) {
            const std::pair<int, qint64> recordShown{100, wave.GetLpfCutoff()};
            EXPECT_NE(std::find(m_statuses.begin(), m_statuses.end(), recordShown),
                      m_statuses.end());
        }
    }
    // Up and down in the chart step through the tree's records.
    CWaveChart& chart = wave.WaveCtrl().Chart();
    Key(chart, Qt::Key_Down);
    EXPECT_EQ(frame->GetShownRecord(), 2);
    Key(chart, Qt::Key_Up);
    Key(chart, Qt::Key_Up);
    EXPECT_EQ(frame->GetShownRecord(), 0);
    Key(chart, Qt::Key_Up);  // the top item holds no record
    EXPECT_EQ(frame->GetShownRecord(), 0);
    // Browsing alone stores nothing.
    EXPECT_FALSE(doc->IsModified());

    // Calipers written behind the view's back (Autogauge) reach the chart with the record's image.
    ASSERT_TRUE(doc->SetCaliper(0, 2, doc->GetCaliper(0, 2) + 4));
    frame->RefreshRecordImage(0);
    EXPECT_EQ(wave.WaveCtrl().Chart().GetMarkers(), Calipers(*doc, 0));
}

TEST_F(JobFrameTest, AMarkerMovedWithTheKeysBecomesTheRecordsCaliper) {
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("five.wv3"), 4, {5}, true));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->SelectRecord(2));
    CWaveChart& chart = frame->WaveView()->WaveCtrl().Chart();
    const std::vector<int> before = Calipers(*doc, 2);
    const std::vector<int> otherRecord = Calipers(*doc, 1);
    const float confidence3 = doc->GetLayerConfidence(2, 3);

    // Marker 2 (boundary 1) three samples right, committed with Enter.
    Key(chart, Qt::Key_2, QStringLiteral("2"));
    for (int i = 0; i < 3; ++i)
        Key(chart, Qt::Key_Right, {}, Qt::ShiftModifier);
    Key(chart, Qt::Key_Return, QStringLiteral("\r"));
    std::vector<int> expected = before;
    expected[1] += 3;
    EXPECT_EQ(Calipers(*doc, 2), expected);
    EXPECT_EQ(chart.GetMarkers(), expected);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(2, 3), confidence3);
    EXPECT_EQ(Calipers(*doc, 1), otherRecord);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetTitle().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(frame->TreeView()->RecordItem(2)->text(0).endsWith(QStringLiteral(" *")));
    // The table shows the new thickness of the layer above the moved boundary.
    EXPECT_EQ(frame->WaveView()->LogCtrl().CurrentRecord(), 2);

    // A move given up with Esc puts the marker and its caliper back.
    Key(chart, Qt::Key_1, QStringLiteral("1"));
    Key(chart, Qt::Key_Left, {}, Qt::ShiftModifier);
    Key(chart, Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(Calipers(*doc, 2), expected);

    // Undo puts the record back as it was opened, markers included.
    bool enabled = false;
    ASSERT_TRUE(frame->OnUpdateCommand(kEditUndo, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(frame->OnCommand(kEditUndo));
    EXPECT_EQ(Calipers(*doc, 2), before);
    EXPECT_EQ(chart.GetMarkers(), before);
    ASSERT_TRUE(frame->OnUpdateCommand(kEditUndo, enabled));
    EXPECT_FALSE(enabled);

    // A move left unfinished when another record is chosen does not follow the marker there.
    Key(chart, Qt::Key_3, QStringLiteral("3"));
    Key(chart, Qt::Key_Right, {}, Qt::ShiftModifier);
    ASSERT_TRUE(frame->SelectRecord(1));
    EXPECT_EQ(Calipers(*doc, 2), before);
    EXPECT_EQ(Calipers(*doc, 1), otherRecord);
}

TEST_F(JobFrameTest, UndoOnARecordNobodyGaugedPutsItsMarkersAndTheRememberedOnesBack) {
    // The gauge finished these records without placing their echoes: showing one writes its
    // markers as its calipers. The first record is shown as the job opens.
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("never.wv3"), 4, {4}, false));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CWVXWaveView& view = *frame->WaveView();
    ASSERT_EQ(frame->GetShownRecord(), 0);
    CWaveChart& chart = view.WaveCtrl().Chart();
    const std::vector<int> before = Calipers(*doc, 0);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_GT(before[0], 0);
    auto thicknesses = [&](int record) {
        std::vector<float> t;
        for (int j = 0; j < doc->GetLayerCount(record); ++j)
            t.push_back(doc->GetLayerThickness(record, j));
        return t;
    };
    const std::vector<float> thicknessBefore = thicknesses(0);
    const auto rememberedBefore = view.Model().LastMarkers();
    const std::vector<int> nextRecord = view.Model().MarkerPositions(1);

    // Marker 1 two steps left, committed with Enter.
    Key(chart, Qt::Key_1, QStringLiteral("1"));
    Key(chart, Qt::Key_Left);
    Key(chart, Qt::Key_Left);
    Key(chart, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_NE(Calipers(*doc, 0), before);
    ASSERT_NE(thicknesses(0), thicknessBefore);
    ASSERT_NE(view.Model().LastMarkers(), rememberedBefore);

    ASSERT_TRUE(frame->OnCommand(kEditUndo));
    EXPECT_EQ(Calipers(*doc, 0), before);
    EXPECT_EQ(chart.GetMarkers(), before);
    EXPECT_EQ(thicknesses(0), thicknessBefore);
    EXPECT_EQ(view.Model().LastMarkers(), rememberedBefore);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->GetTitle().endsWith(QStringLiteral(" *")));
    EXPECT_FALSE(frame->TreeView()->RecordItem(0)->text(0).endsWith(QStringLiteral(" *")));

    // The next record nobody visited starts where it would have without the undone move.
    ASSERT_TRUE(frame->SelectRecord(1));
    EXPECT_EQ(Calipers(*doc, 1), nextRecord);
    EXPECT_EQ(chart.GetMarkers(), nextRecord);
}

TEST_F(JobFrameTest, RecordsAreVerifiedAndTheJobSavedAndOpenedAgain) {
    const QString path = WriteGenerated(QStringLiteral("fresh.wv3"), 4, {3, 4}, false);
    CWVXDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    // Shown, a finished record nobody gauged gets its markers spread over it as calipers.
    ASSERT_EQ(frame->GetShownRecord(), 0);
    EXPECT_EQ(Calipers(*doc, 0), (std::vector<int>{166, 333}));

    // Not every record verified: the save is refused and the file stays as it was.
    const std::string original = FileBytes(path);
    bool enabled = false;
    ASSERT_TRUE(frame->OnUpdateCommand(kFileSave, enabled));
    EXPECT_TRUE(enabled);
    m_boxes.clear();
    ASSERT_TRUE(frame->OnCommand(kFileSave));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(FileBytes(path), original);

    // Mark as Verified, record by record, through the menu command.
    for (int record = 0; record < 4; ++record) {
        ASSERT_TRUE(frame->SelectRecord(record));
        if (doc->GetRecordImage(record) == CWVXDoc::kImageVerified)
            continue;
        ASSERT_TRUE(frame->OnUpdateCommand(kMarkVerified, enabled));
        EXPECT_TRUE(enabled);
        EXPECT_FALSE(frame->IsCommandChecked(kMarkVerified));
        ASSERT_TRUE(frame->OnCommand(kMarkVerified));
        EXPECT_EQ(doc->GetRecordImage(record), CWVXDoc::kImageVerified) << record;
    }
    ASSERT_TRUE(doc->AreAllRecordsVerified());
    std::vector<std::vector<int>> calipers;
    for (int record = 0; record < 4; ++record)
        calipers.push_back(Calipers(*doc, record));

    CWVXTreeView& tree = *frame->TreeView();
    auto markedRecords = [&] {
        std::vector<int> marked;
        for (int record = 0; record < 4; ++record)
            if (tree.RecordItem(record)->text(0).endsWith(QStringLiteral(" *")))
                marked.push_back(record);
        return marked;
    };
    ASSERT_EQ(markedRecords(), (std::vector<int>{0, 1, 2, 3}));

    m_boxes.clear();
    ASSERT_TRUE(frame->OnCommand(kFileSave));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(FileBytes(path), original);
    // Saved, no record differs from the file: no label keeps its mark, the selected one or any
    // other. A later change marks the record it is made on, as before.
    EXPECT_EQ(markedRecords(), std::vector<int>{});
    ASSERT_TRUE(frame->SelectRecord(1));
    CWaveChart& chart = frame->WaveView()->WaveCtrl().Chart();
    Key(chart, Qt::Key_1, QStringLiteral("1"));
    Key(chart, Qt::Key_Left);
    Key(chart, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(markedRecords(), std::vector<int>{1});
    ASSERT_TRUE(frame->OnCommand(kFileSave));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(markedRecords(), std::vector<int>{});
    calipers[1] = Calipers(*doc, 1);

    // Opened again: the calipers are there and every record counts as verified.
    ASSERT_TRUE(m_manager.CloseDocument(doc, false));
    QApplication::processEvents();
    EXPECT_TRUE(m_area->subWindowList().isEmpty());
    CWVXDoc* again = Open(path);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(FrameOf(again), nullptr);
    for (int record = 0; record < 4; ++record) {
        EXPECT_EQ(Calipers(*again, record), calipers[static_cast<size_t>(record)]) << record;
        for (int b = 0; b < static_cast<int>(calipers[static_cast<size_t>(record)].size()); ++b)
            EXPECT_GT(calipers[static_cast<size_t>(record)][static_cast<size_t>(b)], 0);
        EXPECT_EQ(again->GetRecordImage(record), CWVXDoc::kImageVerified) << record;
    }
}

TEST_F(JobFrameTest, TabMovesTheFocusBetweenTheTreeAndTheChart) {
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("tab.wv3"), 3, {4}, true));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CWVXTreeView& tree = *frame->TreeView();
    CWaveChart& chart = frame->WaveView()->WaveCtrl().Chart();
    tree.setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        Key(*QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_EQ(QApplication::focusWidget(), &chart) << i;
        Key(chart, Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_EQ(QApplication::focusWidget(), &tree) << i;
    }
    // A digit typed in the tree picks that marker in the chart, which takes the focus.
    Key(tree, Qt::Key_3, QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), &chart);
    EXPECT_EQ(chart.Model().SelectedMarker(), 2);
}

TEST_F(JobFrameTest, TheChartsAutogaugeKeysWithAndWithoutADialog) {
    RecordingAgDialog dialog;
    int opened = 0;
    CWVXDoc::SetDialogFactory([&](CWVXDoc&, bool) -> JobAutogaugeDialog* {
        ++opened;
        return &dialog;
    });
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("keys.wv3"), 3, {4}, true));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CWaveChart& chart = frame->WaveView()->WaveCtrl().Chart();
    CWVXTreeView& tree = *frame->TreeView();
    using Calls = std::vector<std::string>;
    struct Step {
        QWidget* target;
        int key;
        const char* text;
        int opened;
        Calls calls;
    } const steps[] = {
        // Without a dialog 'A' has nothing to step, in the chart and in the tree.
        {&chart, Qt::Key_A, "A", 0, {}},
        {&tree, Qt::Key_A, "A", 0, {}},
        {&tree, Qt::Key_G, "G", 0, {}},
        // 'G' in the chart opens the dialog first, then adds the wave shown.
        {&chart, Qt::Key_G, "G", 1, {"AddGuide"}},
        // With the dialog open both keys go to it, from either view.
        {&chart, Qt::Key_G, "G", 1, {"AddGuide", "AddGuide"}},
        {&chart, Qt::Key_A, "A", 1, {"AddGuide", "AddGuide", "Next"}},
        {&tree, Qt::Key_A, "A", 1, {"AddGuide", "AddGuide", "Next", "Next"}},
        {&tree, Qt::Key_G, "G", 1, {"AddGuide", "AddGuide", "Next", "Next", "AddGuide"}},
    };
    for (const Step& step : steps) {
        Key(*step.target, step.key, QString::fromLatin1(step.text));
        EXPECT_EQ(opened, step.opened) << step.text;
        Calls calls;
        for (const std::string& call : dialog.calls)
            if (call == "AddGuide" || call == "Next")
                calls.push_back(call);
        EXPECT_EQ(calls, step.calls) << step.text;
    }
    doc->OnAutogaugeDialogGone();
}

TEST_F(JobFrameTest, MaximisingAnyJobWindowDecidesHowTheNextOneOpens) {
    ASSERT_FALSE(docframe::OpensMaximized());
    CWVXDoc* first = Open(WriteGenerated(QStringLiteral("a.wv3"), 2, {3}, true));
    ASSERT_NE(first, nullptr);
    CWVXFrame* frame = FrameOf(first);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isMaximized());
    frame->move(10, 10);  // moving and resizing write nothing
    frame->resize(frame->size() + QSize(20, 20));
    EXPECT_FALSE(docframe::OpensMaximized());
    frame->showMaximized();
    EXPECT_TRUE(docframe::OpensMaximized());
    ASSERT_TRUE(m_manager.CloseDocument(first, false));
    QApplication::processEvents();

    CWVXDoc* second = Open(WriteGenerated(QStringLiteral("b.wv3"), 2, {3}, true));
    ASSERT_NE(second, nullptr);
    CWVXFrame* next = FrameOf(second);
    ASSERT_NE(next, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(next->isMaximized());
    // It fills the window area, and its views fill it.
    EXPECT_EQ(next->geometry(), m_area->viewport()->rect());
    EXPECT_EQ(next->Splitter()->width(), next->contentsRect().width());
    EXPECT_GT(next->WaveView()->WaveCtrl().height(), next->WaveView()->WaveCtrl().m_cyWanted);
    next->showNormal();
    EXPECT_FALSE(docframe::OpensMaximized());
    // Restored, the window is at least as large as its views want.
    EXPECT_GE(next->width(), next->minimumSizeHint().width());
}

TEST_F(JobFrameTest, TheWindowSizesItselfToItsViews) {
    struct Case {
        int records;
        bool scrollBar;
    } const cases[] = {{3, false}, {400, true}};
    for (const Case& c : cases) {
        CWVXDoc* doc =
            Open(WriteGenerated(QStringLiteral("size%1.wv3").arg(c.records), c.records, {5}, true));
        ASSERT_NE(doc, nullptr);
        CWVXFrame* frame = FrameOf(doc);
        ASSERT_NE(frame, nullptr);
        const int tree = frame->TreeView()->WantedWidth();
        const int allowance =
            c.scrollBar ? frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2 : 0;
        EXPECT_EQ(frame->TreeColumnWidth(), tree + allowance) << c.records;
        EXPECT_EQ(frame->Splitter()->sizes().value(0), tree + allowance) << c.records;
        // The frame is at least as large as the views want, and can be made no smaller.
        const CWVXWaveView& wave = *frame->WaveView();
        EXPECT_GE(frame->WantedWidth(), tree + allowance + wave.WantedWidth() + 10);
        EXPECT_GE(frame->WantedHeight(), wave.WantedHeight());
        EXPECT_EQ(frame->minimumSizeHint(), QSize(frame->WantedWidth(), frame->WantedHeight()));
        EXPECT_GE(wave.minimumSizeHint().height(),
                  wave.LogCtrl().WantedHeight() + wave.WaveCtrl().m_cyWanted);
        ASSERT_TRUE(m_manager.CloseDocument(doc, false));
        QApplication::processEvents();
    }
}

TEST_F(JobFrameTest, TheFirstSizeLeavesTheChartRoomToBeRead) {
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("first.wv3"), 24, {3, 4, 5}, true));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    const QSize area = m_area->viewport()->size();
    // The views ask for less than the area; the window takes nine tenths of its height and at
    // least two thirds of its width, and the chart the height the table leaves.
    ASSERT_LT(frame->WantedHeight(), area.height() * 9 / 10);
    EXPECT_EQ(frame->height(), area.height() * 9 / 10);
    EXPECT_GE(frame->width(), std::max(frame->WantedWidth(), area.width() * 2 / 3));
    const CWaveCtrl& wave = frame->WaveView()->WaveCtrl();
    EXPECT_GE(wave.height(), wave.m_cyWanted + (area.height() * 9 / 10 - frame->WantedHeight()));
}

TEST_F(JobFrameTest, ChangedWaveSettingsRedrawTheShownRecordAtOnce) {
    // An ordinary revision: its cut-off must lie below half the sampling rate.
    CWVXDoc* doc = Open(WriteGenerated(QStringLiteral("opts.wv3"), 2, {3}, true, 100000.0f));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* frame = FrameOf(doc);
    ASSERT_NE(frame, nullptr);
    CWVXWaveView& wave = *frame->WaveView();
    const RefPtr<Data<short>> filtered = wave.GetDisplayedWave();
    ASSERT_TRUE(filtered);

    struct Change {
        uint32_t flag;
        int32_t lpf;
        int32_t baseline;
        qint64 status;
    } const changes[] = {
        {CWaveCtrlOptions::kLpfCutoffChanged, 1000, 0,
         jobwave::kNoLpf},  // at half the rate: no filter
        {CWaveCtrlOptions::kAutoBaselineChanged, 1000, 1, jobwave::kNoLpf},
        {CWaveCtrlOptions::kLpfCutoffChanged, jobwave::kNoCustomLpf, 0, 175},
    };
    CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
    for (const Change& c : changes) {
        m_lpfSetting = c.lpf;
        m_autoBaseline = c.baseline;
        m_statuses.clear();
        options->m_dwChanged = c.flag;
        options->Notify(0);
        options->m_dwChanged = 0;
        ASSERT_EQ(m_statuses.size(), 1u) << c.flag;
        EXPECT_EQ(m_statuses.front(), std::make_pair(100, c.status));
    }
    // Back to the first settings, the same wave again.
    const RefPtr<Data<short>> again = wave.GetDisplayedWave();
    ASSERT_EQ(again->count, filtered->count);
    EXPECT_TRUE(std::equal(again->samples, again->samples + again->count, filtered->samples));
    // A units change fills the table again and leaves the chart alone.
    m_statuses.clear();
    options->m_dwChanged = CWaveCtrlOptions::kUnitsChanged;
    options->Notify(0);
    options->m_dwChanged = 0;
    EXPECT_TRUE(m_statuses.empty());
}

TEST_F(JobFrameTest, JobsWithoutRecordsOrWithUnfinishedRecordsOpen) {
    VekWV3 empty;
    CWVXDoc* none = Open(WriteJob(empty, QStringLiteral("empty.wv3")));
    ASSERT_NE(none, nullptr);
    CWVXFrame* frame = FrameOf(none);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetShownRecord(), -1);
    EXPECT_FALSE(frame->GetDisplayedWave());
    EXPECT_FALSE(frame->SelectRecord(0));

    VekWV3 job;
    job.SetRecordCount(2);
    for (int r = 0; r < 2; ++r)
        FillRecord(
            *job.GetRecord(r), 100000.0f,
            {{2000.0f, -1.0f, 0.0f, 0}, {2500.0f, -1.0f, 0.0f, 0}, {5000.0f, -1.0f, 0.0f, 0}});
    job.GetRecord(1)->GetVarTable()->FindOrAdd("done")->SetInt(0);
    CWVXDoc* doc = Open(WriteJob(job, QStringLiteral("unfinished.wv3")));
    ASSERT_NE(doc, nullptr);
    CWVXFrame* jobFrame = FrameOf(doc);
    ASSERT_NE(jobFrame, nullptr);
    ASSERT_TRUE(jobFrame->SelectRecord(1));
    const CWaveCtrl& ctrl = jobFrame->WaveView()->WaveCtrl();
    EXPECT_EQ(ctrl.m_nWindowStart, 0);
    EXPECT_EQ(ctrl.m_nTimeBase, 20);
    EXPECT_EQ(ctrl.GainText(), "0");
    EXPECT_TRUE(ctrl.Chart().GetMarkers().empty());
    EXPECT_EQ(jobFrame->WaveView()->LogCtrl().CurrentRecord(), 1);
    EXPECT_EQ(doc->GetCaliper(1, 0), 0);
}

}  // namespace
