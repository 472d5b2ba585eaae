// The confidence list of a job record with a scripted engine: every tier scored and the best
// kept (an earlier tier wins a tie), the table's titles and "%05.2f" cells, the inner layers'
// confidences from the smaller composite beside them, one window per document, and the refusal
// of a calibration record without a boundary.
#include <QApplication>
#include <QTableWidget>

#include "JobDocFixture.h"
#include "JobsTestSupport.h"
#include "jobs/ConfidenceList.h"
#include "jobs/ui/CConfListDlg.h"

namespace {

// Every boundary gets its composite c and the three scores c, c/2 and c/4, and the tier's
// attributes fall off in the same way from `overall`. A cell thus shows which score and which
// boundary it came from: a composite of 0.9 gives 0.9, 0.45 and 0.225. The ranking equals
// `overall`, so a test sets the winner with that one number.
AGTierScores Tier(std::vector<double> composites, double overall) {
    AGTierScores t;
    for (double c : composites) {
        AGTierScores::Boundary b;
        b.scores = {c, c / 2, c / 4};
        b.composite = c;
        t.boundaries.push_back(b);
    }
    t.attributes = {overall, overall / 2, overall / 4};
    t.overall = overall;
    t.ranking = overall;
    return t;
}

// An engine that answers from a script. Only the answers about the calibration record and the
// tiers matter to these tests; the gauging methods return neutral values.
class ScriptedEngine : public JobAutogaugeEngine {
public:
    struct Script {
        int32_t calLayers = 4;
        std::vector<AGTierScores> tiers;
        // May be null when a test does not look at the order. Otherwise the vector belongs to the
        // test and has to outlive the engine, which writes to it through this pointer.
        std::vector<int32_t>* scored = nullptr;  // tiers in the order asked for
    };
    explicit ScriptedEngine(Script script) : m_script(std::move(script)) {}
    bool HasCalRecord() const override { return true; }
    // One boundary lies between two neighbouring layers, so 4 layers give 3. The clamp keeps a
    // scripted count of 0 layers from giving -1.
    int32_t GetBoundaryCount() const override { return std::max(0, m_script.calLayers - 1); }
    void LoadRecord(int32_t, const RefPtr<VekWVX::Record>&, int32_t, int32_t) override {}
    int32_t Step() override { return 0; }
    int32_t GetCaliper(int32_t) const override { return 0; }
    AGConfidence GetConfidence(int32_t) const override { return {}; }
    int32_t GetCalLayerCount() const override { return m_script.calLayers; }
    // The returned number of tiers sets how many ScoreTier calls the document is expected to make.
    // The argument is checked here because it must follow the calibration record's layers, not the
    // number of tiers.
    int32_t BeginTierScoring(int32_t boundaries) override {
        EXPECT_EQ(boundaries, m_script.calLayers - 1);
        return static_cast<int32_t>(m_script.tiers.size());
    }
    // The request is noted before the lookup, so a tier number out of range is still recorded when
    // at() throws.
    AGTierScores ScoreTier(int32_t tier) override {
        if (m_script.scored)
            m_script.scored->push_back(tier);
        return m_script.tiers.at(static_cast<size_t>(tier));
    }

private:
    Script m_script;
};

// The document's window, recorded instead of shown.
struct RecordingView : JobConfidenceListView {
    int layerCount = 0;
    // One entry for each ShowCells call, then rows, then cells, so a refill of the window shows up
    // as a second entry.
    std::vector<std::vector<std::vector<std::string>>> shown;
    bool closed = false;
    void ShowCells(const std::vector<std::vector<std::string>>& rows) override {
        shown.push_back(rows);
    }
    // Sets a flag and deletes nothing, because the fixture owns the view and reads it after the
    // document has closed it.
    void Close() override { closed = true; }
};

class ConfidenceListTest : public JobDocTest {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }

    void TearDown() override {
        // The documents go before the recorded windows they hold.
        m_manager.CloseAllDocuments(false);
        // The factory set by RecordViews captures this fixture, so it must not stay behind for a
        // later test.
        CWVXDoc::SetConfidenceListFactory({});
        JobDocTest::TearDown();
    }

    void UseEngine(ScriptedEngine::Script script) {
        // The script is captured by value and copied into each engine made; the copies share the
        // test's `scored` vector through the pointer.
        CWVXDoc::SetEngineFactory([script] { return std::make_unique<ScriptedEngine>(script); });
    }
    // The document gets a plain pointer while m_views keeps ownership. The views are held by
    // unique_ptr, so growing the vector does not move one that a document still points to.
    void RecordViews() {
        CWVXDoc::SetConfidenceListFactory([this](CWVXDoc&, int32_t layers) {
            m_views.push_back(std::make_unique<RecordingView>());
            m_views.back()->layerCount = layers;
            return m_views.back().get();
        });
    }

    // A ".wv3" job of one record of `layers` layers with confidence 0.5 everywhere.
    CWVXDoc* OpenJob(int layers) {
        VekWV3 job;
        job.SetRecordCount(1);
        std::vector<LayerSpec> specs(static_cast<size_t>(layers), {2500.0f, 1.0f, 0.5f, 0});
        // Each layer but the last gets a caliper of its own: four layers give 100, 140 and 180.
        for (int i = 0; i + 1 < layers; ++i)
            specs[static_cast<size_t>(i)].caliper = static_cast<int16_t>(100 + 40 * i);
        FillRecord(*job.GetRecord(0), 100000.0f, specs);
        // The counter gives each job of a test its own file name: conf0.wv3, then conf1.wv3.
        return Open(WriteJob(job, QString("conf%1.wv3").arg(m_jobs++)));
    }

    std::vector<std::unique_ptr<RecordingView>> m_views;
    int m_jobs = 0;
};

TEST(ConfidenceListTable, TitlesCellsAndTheBestTier) {
    // Five layers have four boundaries: an untitled column for the row names, the numbers 1 to 4,
    // then the composite.
    EXPECT_EQ(conflist::ColumnTitles(5),
              (std::vector<std::string>{"", "1", "2", "3", "4", "Composite"}));
    EXPECT_EQ(conflist::ColumnTitles(2), (std::vector<std::string>{"", "1", "Composite"}));

    const AGTierScores t = Tier({0.9, 0.7, 0.8}, 0.5);
    const auto cells = conflist::Cells(t, 3);
    ASSERT_EQ(cells.size(), 4u);
    // Rows are scores and columns are boundaries, with the tier's own value last. The first row
    // repeats the composites because Tier() uses c itself as the first score.
    EXPECT_EQ(cells[0], (std::vector<std::string>{"00.90", "00.70", "00.80", "00.50"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"00.45", "00.35", "00.40", "00.25"}));
    EXPECT_EQ(cells[3], (std::vector<std::string>{"00.90", "00.70", "00.80", "00.50"}));
    // Layer 1 lies between the boundaries with composites 0.9 and 0.7, layer 2 between 0.7 and
    // 0.8. Both take the smaller one, 0.7.
    EXPECT_DOUBLE_EQ(conflist::LayerConfidence(t, 1), 0.7);
    EXPECT_DOUBLE_EQ(conflist::LayerConfidence(t, 2), 0.7);
}

TEST_F(ConfidenceListTest, BestTierSetsTheInnerLayersAndFillsTheWindow) {
    std::vector<int32_t> scored;
    // Tier 1 scores best; tier 2 only ties it and must not replace it.
    UseEngine(
        {4,
         {Tier({0.2, 0.2, 0.2}, 0.2), Tier({0.9, 0.7, 0.8}, 0.75), Tier({0.1, 0.1, 0.1}, 0.75)},
         &scored});
    RecordViews();
    CWVXDoc* doc = OpenJob(4);
    ASSERT_NE(doc, nullptr);
    // Opening must leave the job unmodified, or the check for a modified job further down would
    // prove nothing.
    ASSERT_FALSE(doc->IsModified());

    doc->ShowConfidenceList(0);

    // Tier 2 is scored as well: the search does not stop at the first good tier.
    EXPECT_EQ(scored, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(m_views[0]->layerCount, 4);
    ASSERT_EQ(m_views[0]->shown.size(), 1u);
    // The composite row tells the tied tiers apart. Both end in 00.75, but tier 2 would start with
    // 00.10.
    EXPECT_EQ(m_views[0]->shown[0][3],
              (std::vector<std::string>{"00.90", "00.70", "00.80", "00.75"}));
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 1), 0.7f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 2), 0.7f);
    // The outer layers keep theirs.
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 3), 0.5f);
    EXPECT_TRUE(doc->IsModified());

    // A second request fills the same window again.
    doc->ShowConfidenceList(0);
    EXPECT_EQ(m_views.size(), 1u);
    EXPECT_EQ(m_views[0]->shown.size(), 2u);
    EXPECT_EQ(m_views[0]->shown[1], m_views[0]->shown[0]);

    // Closing the document closes its window.
    m_manager.CloseDocument(doc, false);
    EXPECT_TRUE(m_views[0]->closed);
}

TEST_F(ConfidenceListTest, NoTierAboveZeroGivesZerosEverywhere) {
    UseEngine({5, {Tier({0, 0, 0, 0}, 0.0), Tier({0, 0, 0, 0}, 0.0)}, nullptr});
    RecordViews();
    CWVXDoc* doc = OpenJob(5);
    ASSERT_NE(doc, nullptr);
    doc->ShowConfidenceList(0);
    ASSERT_EQ(m_views.size(), 1u);
    ASSERT_EQ(m_views[0]->shown.size(), 1u);
    // Five layers give four boundary columns and the composite, five cells in each row.
    for (const auto& row : m_views[0]->shown[0]) {
        EXPECT_EQ(row.size(), 5u);
        for (const std::string& cell : row)
            EXPECT_EQ(cell, "00.00");
    }
    // The three inner layers were opened with 0.5, so a zero shows that the confidences were
    // overwritten and not just left alone.
    for (int j = 1; j <= 3; ++j)
        EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, j), 0.0f) << j;
}

TEST_F(ConfidenceListTest, ACalibrationRecordWithoutABoundaryIsRefused) {
    // Both counts come to zero boundaries, by 1 - 1 and by the clamp in GetBoundaryCount.
    for (int32_t calLayers : {1, 0}) {
        SCOPED_TRACE(calLayers);
        std::vector<int32_t> scored;
        UseEngine({calLayers, {Tier({0.5}, 0.5)}, &scored});
        RecordViews();
        CWVXDoc* doc = OpenJob(3);
        ASSERT_NE(doc, nullptr);
        const std::string before = BytesOf(*doc->GetJobFile());
        // The fixture's message list lasts through both passes, so it is emptied before the call
        // whose single message is counted.
        m_boxes.clear();

        doc->ShowConfidenceList(0);

        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].type, kMbOk | kMbIconExclamation);
        EXPECT_NE(m_boxes[0].text.find("fewer than two layers"), std::string::npos);
        // The refusal comes before any scoring and before a window is made, so neither list has an
        // entry.
        EXPECT_TRUE(scored.empty());
        EXPECT_TRUE(m_views.empty());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(BytesOf(*doc->GetJobFile()), before);
        m_manager.CloseDocument(doc, false);
    }
}

TEST_F(ConfidenceListTest, WithoutAnEngineNothingHappens) {
    // A factory that returns null stands for a program without an engine: the request ends with no
    // window, no message and no change to the job.
    CWVXDoc::SetEngineFactory([] { return std::unique_ptr<JobAutogaugeEngine>(); });
    RecordViews();
    CWVXDoc* doc = OpenJob(3);
    ASSERT_NE(doc, nullptr);
    doc->ShowConfidenceList(0);
    EXPECT_TRUE(m_views.empty());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ConfidenceListTest, TheWindowKeepsItsFirstColumnsAndGoesWithItsDocument) {
    UseEngine({5, {Tier({0.9, 0.7, 0.8, 0.6}, 0.7)}, nullptr});
    CWVXDoc::SetConfidenceListFactory(&CConfListDlg::Make);
    CWVXDoc* doc = OpenJob(5);
    ASSERT_NE(doc, nullptr);
    doc->ShowConfidenceList(0);
    auto* dialog = dynamic_cast<CConfListDlg*>(doc->GetConfidenceListView());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Confidence Data");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    // The row names, four boundaries and the composite make six columns.
    ASSERT_EQ(dialog->List().columnCount(), 6);
    const char* titles[] = {"", "1", "2", "3", "4", "Composite"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(dialog->ColumnTitle(c), titles[c]);
    const char* rows[] = {"Shape", "Size", "Space", "Composite"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(dialog->CellText(r, 0), rows[r]);
    EXPECT_EQ(dialog->CellText(3, 1), "00.90");
    // The last column holds the tier's overall score of 0.7, not a boundary's composite.
    EXPECT_EQ(dialog->CellText(3, 5), "00.70");
    EXPECT_EQ(dialog->CellText(0, 2), "00.70");

    // Closing the window tells the document; the next request makes a new one.
    QPointer<CConfListDlg> guard(dialog);
    dialog->reject();
    // No event loop runs in the test, so a deletion posted by the window has to be delivered by
    // hand before the guard can turn null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(doc->GetConfidenceListView(), nullptr);

    doc->ShowConfidenceList(0);
    guard = dynamic_cast<CConfListDlg*>(doc->GetConfidenceListView());
    ASSERT_FALSE(guard.isNull());
    m_manager.CloseDocument(doc, false);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
