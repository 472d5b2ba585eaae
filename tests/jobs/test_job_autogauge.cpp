// The job document's side of Autogauge: its own driver gauges a record and the calipers and
// confidences land in the job; the modeless dialog is opened once and asked about its run.
#include "JobDocFixture.h"
#include "tools/SampleGen.h"

namespace {

// A driver that answers with given calipers and confidences after a few steps.
class FakeEngine : public JobAutogaugeEngine {
public:
    // One script describes a whole run. The calipers and confidences need an entry for each
    // boundary, since they are looked up by boundary index. The pointers made and loaded refer to
    // variables of the test and let it observe an engine that the document owns; either may be
    // null.
    struct Script {
        bool hasCalRecord = true;
        int32_t boundaries = 0;
        std::vector<int32_t> calipers;
        std::vector<AGConfidence> confidences;
        int32_t finalResult = 0;
        int32_t steps = 3;
        int* made = nullptr;
        std::vector<const VekWVX::Record*>* loaded = nullptr;
    };
    // Counting constructions shows how often the document asked the factory for a new engine.
    explicit FakeEngine(Script script) : m_script(std::move(script)) {
        if (m_script.made)
            ++*m_script.made;
    }
    bool HasCalRecord() const override { return m_script.hasCalRecord; }
    int32_t GetBoundaryCount() const override { return m_script.boundaries; }
    void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record, int32_t skip,
                    int32_t max) override {
        // The document is expected to pass zero for all three settings when it gauges a record.
        EXPECT_EQ(lpfOverride, 0);
        EXPECT_EQ(skip, 0);
        EXPECT_EQ(max, 0);
        if (m_script.loaded)
            m_script.loaded->push_back(record.Get());
        // Loading a record restarts the countdown, so one engine can gauge several records in
        // turn.
        m_left = m_script.steps;
    }
    // A result of 1 means the run goes on. With three steps the calls return 1, 1 and then
    // finalResult, so the document has to keep stepping until it sees something other than 1.
    int32_t Step() override { return --m_left > 0 ? 1 : m_script.finalResult; }
    int32_t GetCaliper(int32_t b) const override {
        // The at() call throws when the document asks for a boundary the script doesn't have,
        // which makes such a request fail the test.
        return m_script.calipers.at(static_cast<size_t>(b));
    }
    AGConfidence GetConfidence(int32_t b) const override {
        return m_script.confidences.at(static_cast<size_t>(b));
    }

private:
    Script m_script;
    int32_t m_left = 0;
};

// Tests open a job through the document manager and install a FakeEngine through the static
// factory. The document calls the factory only when it needs an engine, so UseEngine may come
// after the document is opened, but must come before the first gauging.
class JobAutogaugeTest : public JobDocTest {
protected:
    // A generated job, not gauged, saved as a ".wv3" file and opened.
    CWVXDoc* OpenGenerated(const samplegen::Options& options, samplegen::Job* jobOut) {
        *jobOut = samplegen::MakeJob(options);
        // The generated job stays with the caller, whose answers and original records serve as the
        // expected values.
        return Open(WriteJob(*jobOut->file, "generated.wv3"));
    }

    void UseEngine(FakeEngine::Script script) {
        // The script is captured by copy, so later changes to the caller's variable have no effect
        // until UseEngine is called again.
        CWVXDoc::SetEngineFactory([script] { return std::make_unique<FakeEngine>(script); });
    }
};

// Mode 0 divides the first number by the second, as in 0.4 / 0.5 = 0.8; modes 1 and 7 divide the
// second by the first, as in 0.5 / 0.4 = 1.25. The entries 1e-64 / 0.5 and 2e-64 / 1.0 have the
// same quotient, yet the first gives 0, so the cut-off applies to the entry's numbers and not to
// the ratio.
TEST(AGConfidenceValue, RatioByModeAndTinyValues) {
    struct Case {
        AGConfidence entry;
        double value;
    } const cases[] = {
        {{0, 0.4, 0.5}, 0.8},   {{1, 0.4, 0.5}, 1.25}, {{7, 2.0, 1.0}, 0.5},
        {{0, 1e-64, 0.5}, 0.0}, {{1, 0.5, 0.0}, 0.0},  {{0, 2e-64, 1.0}, 2e-64},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AGConfidenceValue(c.entry), c.value);
}

TEST_F(JobAutogaugeTest, GaugingAGeneratedRecordWritesItsKnownCalipers) {
    samplegen::Options options;
    options.records = 4;
    options.layerCounts = {5, 3};
    samplegen::Job generated;
    CWVXDoc* doc = OpenGenerated(options, &generated);
    ASSERT_NE(doc, nullptr);
    const samplegen::RecordAnswer& answer = generated.answers[0];
    ASSERT_EQ(answer.layerCount, 5);
    // The record must start without calipers, or the comparison after gauging would prove nothing.
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE(VekIsPeakPlaced(doc->GetCaliper(0, b)));

    FakeEngine::Script script;
    script.boundaries = 4;
    // The fake engine answers with the generator's own echo peaks, so the thicknesses computed
    // from them can be compared with the generator's.
    for (const samplegen::Echo& echo : answer.echoes)
        script.calipers.push_back(echo.peak);
    // As ratios these are 0.8, 0.6, 0.9 and 0. Layer 1 lies between the first two and gets 0.6,
    // layer 2 gets 0.6 from 0.6 and 0.9, and layer 3 gets 0 from 0.9 and 0.
    script.confidences = {{0, 0.8, 1.0}, {1, 1.0, 0.6}, {0, 0.9, 1.0}, {0, 0.0, 1.0}};
    std::vector<const VekWVX::Record*> loaded;
    script.loaded = &loaded;
    UseEngine(script);

    doc->AutogaugeRecord(0);
    // Comparing pointers proves that the engine was given the document's own record, and that it
    // was loaded once.
    ASSERT_EQ(loaded, (std::vector<const VekWVX::Record*>{doc->GetRecord(0).Get()}));
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(doc->GetCaliper(0, b), answer.echoes[static_cast<size_t>(b)].peak) << b;
    // Layer b takes the smaller confidence of its two boundaries.
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 1), 0.6f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 2), 0.6f);
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 3), 0.0f);
    // The inner layers' thicknesses follow the calipers, as the generator computed them.
    for (int layer = 1; layer <= 3; ++layer) {
        EXPECT_GT(doc->GetLayerThickness(0, layer), 0.0f) << layer;
        EXPECT_NEAR(doc->GetLayerThickness(0, layer), answer.thickness[static_cast<size_t>(layer)],
                    0.01 * answer.thickness[static_cast<size_t>(layer)] + 0.01)
            << layer;
    }
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsRecordChanged(0));
    // The changed state is kept per record, so gauging record 0 must not mark its neighbour.
    EXPECT_FALSE(doc->IsRecordChanged(1));

    // Undo after gauging: the record and the document are as opened.
    doc->RestoreRecord(0);
    EXPECT_FALSE(doc->IsRecordChanged(0));
    EXPECT_FALSE(doc->IsModified());
    // The comparison covers the record's whole serialized form, so leftover confidences or
    // thicknesses would show up as well as calipers.
    EXPECT_TRUE(BytesOf(*doc->GetRecord(0)) == BytesOf(*generated.file->GetRecord(0)));
}

TEST_F(JobAutogaugeTest, RunsThatCannotBeStoredLeaveTheRecordUntouched) {
    samplegen::Options options;
    options.records = 2;
    options.layerCounts = {4};
    samplegen::Job generated;
    CWVXDoc* doc = OpenGenerated(options, &generated);
    ASSERT_NE(doc, nullptr);
    // Every document in this test is written from the same generated job, so these bytes are valid
    // for each fresh copy opened below.
    const std::string before = BytesOf(*doc->GetRecord(0));
    struct Case {
        const char* what;
        int32_t finalResult;
        // A record of four layers has three boundaries. In the second case 50 and 200 would fit,
        // but 40000 is above 32767, and the expected result is that none of the three is stored.
        std::vector<int32_t> calipers;
    } const cases[] = {
        {"engine error", 0x11, {50, 120, 200}},
        {"caliper above 16 bits", 0, {50, 40000, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine::Script script;
        script.boundaries = 3;
        script.calipers = c.calipers;
        script.confidences.assign(3, {0, 1.0, 1.0});
        script.finalResult = c.finalResult;
        UseEngine(script);
        // A document keeps its engine once it has one, so each case opens a new document to get
        // the new script. The final result, 17 or 0, gives each file its own name.
        CWVXDoc* fresh = Open(WriteJob(*generated.file, QString("%1.wv3").arg(c.finalResult)));
        ASSERT_NE(fresh, nullptr);
        fresh->AutogaugeRecord(0);
        EXPECT_TRUE(BytesOf(*fresh->GetRecord(0)) == before);
        EXPECT_FALSE(fresh->IsModified());
    }
}

TEST_F(JobAutogaugeTest, TheEngineGaugesOnlyTheBoundariesOfBothRecords) {
    // A calibration of three layers on a record of five: two boundaries are placed.
    samplegen::Options options;
    options.records = 1;
    options.layerCounts = {5};
    samplegen::Job generated;
    CWVXDoc* doc = OpenGenerated(options, &generated);
    ASSERT_NE(doc, nullptr);
    FakeEngine::Script script;
    // The record has four boundaries, but the engine reports two, and only those two may be asked
    // for.
    script.boundaries = 2;
    script.calipers = {40, 90};
    script.confidences = {{0, 1.0, 1.0}, {0, 0.5, 1.0}};
    UseEngine(script);
    doc->AutogaugeRecord(0);
    EXPECT_EQ(doc->GetCaliper(0, 0), 40);
    EXPECT_EQ(doc->GetCaliper(0, 1), 90);
    EXPECT_FALSE(VekIsPeakPlaced(doc->GetCaliper(0, 2)));
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 1), 0.5f);
    // Layer 2 lies between boundary 1, with 0.5, and boundary 2, which was not gauged and counts
    // as 0; the smaller value wins.
    EXPECT_FLOAT_EQ(doc->GetLayerConfidence(0, 2), 0.0f);
}

TEST_F(JobAutogaugeTest, TheDriverIsKeptOnlyWithACalibrationRecord) {
    CWVXDoc* doc = Open(WriteSimpleJob("engine.wv3"));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->EnsureEngine());  // nobody can make one

    int made = 0;
    FakeEngine::Script cancelled;
    // An engine without a calibration record stands for a user who cancelled the choice. The
    // document drops it, so the next request makes another.
    cancelled.hasCalRecord = false;
    cancelled.made = &made;
    UseEngine(cancelled);
    EXPECT_FALSE(doc->EnsureEngine());
    doc->AutogaugeRecord(0);  // asks again, silently gives up
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(doc->IsModified());

    FakeEngine::Script chosen;
    chosen.made = &made;
    UseEngine(chosen);
    EXPECT_TRUE(doc->EnsureEngine());
    EXPECT_TRUE(doc->EnsureEngine());
    // The counter carries on from the two discarded engines. The first call makes the third one
    // and the second call reuses it.
    EXPECT_EQ(made, 3);  // kept for the life of the document
}

// Only the run state and the cancel count matter here; the remaining overrides do nothing or
// return empty answers because the interface requires them.
class FakeDialog : public JobAutogaugeDialog {
public:
    // The same command starts and stops a run, which is why the test below can call AutogaugeJob
    // twice to get back to idle.
    void OnAutogaugeAll() override { running = !running; }
    bool IsAutogaugeAllRunning() const override { return running; }
    void OnCancel() override { ++cancelled; }
    void StopAutogaugeAll() override { running = false; }
    void OnNext() override {}
    void OnAddGuideWave() override {}
    void OnRemoveGuideWave() override {}
    void SyncToCurrentRecord() override {}
    bool IsSelectingRecord() const override { return false; }
    bool IsWrapped() const override { return false; }
    void ClearWrapped() override {}
    bool GuideListContains(const std::string&) const override { return false; }
    void ShowSourcePage(int32_t) override {}
    void SetCalibrationFilePath(const std::string&) override {}
    bool IsCalibrationFileRead() const override { return false; }
    std::vector<JobAutogaugeMessage> TakeBatchMessages() override { return {}; }
    bool running = false;
    int cancelled = 0;
};

TEST_F(JobAutogaugeTest, TheDialogIsOpenedOnceAndAnswersForTheRun) {
    CWVXDoc* doc = Open(WriteSimpleJob("dialog.wv3"));
    ASSERT_NE(doc, nullptr);
    doc->AutogaugeJob();  // no dialog: nothing happens
    EXPECT_FALSE(doc->IsAutogaugeRunning());

    FakeDialog dialog;
    int opened = 0;
    bool batch = false;
    CWVXDoc::SetDialogFactory([&](CWVXDoc&, bool isBatch) {
        ++opened;
        batch = isBatch;
        // The document receives a plain pointer to a local of this test, so it has to be closed
        // while that dialog still exists.
        return &dialog;
    });
    // The flag is passed to the factory when the dialog is created, so it must be set before the
    // tool is first used.
    doc->m_bBatch = 1;
    doc->OnToolsAutogauge();
    doc->OnToolsAutogauge();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(batch);
    EXPECT_EQ(doc->GetAutogaugeDialog(), &dialog);
    // The document keeps no run state of its own to check here: the call reaches the dialog, and
    // the answer follows the dialog's running flag.
    doc->AutogaugeJob();
    EXPECT_TRUE(doc->IsAutogaugeRunning());
    doc->AutogaugeJob();
    EXPECT_FALSE(doc->IsAutogaugeRunning());

    m_manager.CloseDocument(doc, false);
    // Closing the document cancels its open dialog exactly once.
    EXPECT_EQ(dialog.cancelled, 1);
}

}  // namespace
