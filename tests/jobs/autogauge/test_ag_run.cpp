// The Autogauge dialog's runs without its window: which record "Next", "Current" and
// "Autogauge All" gauge, what a finished, failed or stopped run writes into the job, and the
// boxes (or batch messages) on the way.
#include "tests/jobs/autogauge/AGRunTestSupport.h"

namespace {

// Three-layer records: two boundaries, one coating layer.
void ScriptTwoBoundaries(EngineScript& script, int32_t a = 40, int32_t b = 90, double ca = 0.8,
                         double cb = 0.7) {
    script.calipers = {a, b};
    script.confidences = {ca, cb};
}

TEST_F(AGRunTest, NextAndCurrentChooseTheRecordToGauge) {
    CAGRunController& run = Bind(WriteSimpleJob("next.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int32_t> loaded;  // all records loaded so far
        int32_t shown;
    } const steps[] = {
        {"Next right after opening gauges the record on display", [&] { run.OnNext(); }, {0}, 0},
        {"a second Next moves on and gauges the following record",
         [&] { run.OnNext(); },
         {0, 1},
         1},
        {"Current gauges the last gauged record again", [&] { run.OnCurrent(); }, {0, 1, 1}, 1},
        {"after a hand-made selection Next gauges the selected record",
         [&] {
             m_view.SelectRecord(0);
             run.OnNext();
         },
         {0, 1, 1, 0},
         0},
        {"moving on to the last record",
         [&] {
             m_view.SelectRecord(2);
             run.OnNext();
         },
         {0, 1, 1, 0, 2},
         2},
        {"Next on the last record outside the walk gauges nothing",
         [&] { run.OnNext(); },
         {0, 1, 1, 0, 2},
         2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        WaitForRun();
        EXPECT_EQ(m_script.loaded, s.loaded);
        EXPECT_EQ(m_view.shown, s.shown);
        EXPECT_EQ(run.GetLastGaugedRecord(), s.shown);
    }
    // Every gauged record holds the engine's calipers and is marked gauged.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m_doc->GetCaliper(r, 0), 40) << r;
        EXPECT_EQ(m_doc->GetCaliper(r, 1), 90) << r;
        EXPECT_FLOAT_EQ(m_doc->GetLayerConfidence(r, 1), 0.7f) << r;
        EXPECT_TRUE(m_doc->GetRecord(r)->IsGauged()) << r;
        EXPECT_EQ(m_doc->GetRecordImage(r), CWVXDoc::kImageGaugedConfidenceHidden) << r;
    }
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AGRunTest, AutogaugeAllWalksTheTreeOneRecordPerTick) {
    CAGRunController& run = Bind(WriteSimpleJob("walk.wv3"), {2, 0, 1});
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    m_view.shown = 1;

    run.OnAutogaugeAll();
    EXPECT_TRUE(run.IsAutogaugeAllRunning());
    // The walk goes on from the event loop: the call itself starts the first record only.
    EXPECT_LE(m_script.loaded.size(), 1u);
    WaitForWalk();
    EXPECT_EQ(m_script.loaded, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_FALSE(run.IsAutogaugeAllRunning());
    // The end: back on the tree's first record, which the tree is told not to mark.
    EXPECT_EQ(m_view.shown, 2);
    EXPECT_TRUE(run.IsWrapped());
    EXPECT_EQ(run.GetLastGaugedRecord(), -1);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m_doc->GetCaliper(r, 1), 90) << r;
    EXPECT_TRUE(m_boxes.empty());

    // A tree that refuses the next record ends the walk instead of gauging the same record again.
    m_view.refused = {0};
    const size_t before = m_script.loaded.size();
    run.OnAutogaugeAll();
    WaitForWalk();
    RunEventsUntil([] { return false; }, 300);
    EXPECT_EQ(m_script.loaded.size(), before + 1);
    EXPECT_FALSE(run.IsAutogaugeAllRunning());
    m_view.refused.clear();

    // Stopping a walk: the record in progress finishes, no further one starts.
    m_script.steps = 400;
    run.OnAutogaugeAll();
    run.OnAutogaugeAll();
    WaitForRun();
    EXPECT_FALSE(run.IsAutogaugeAllRunning());
    RunEventsUntil([] { return false; }, 300);
    EXPECT_EQ(m_script.loaded.size(), 5u);
}

// In batch mode no record's message replaces another's: each waits, with the record that raised
// it, until batch mode takes them all, however many records were gauged meanwhile.
TEST_F(AGRunTest, BatchMessagesOfAWalkAreKeptWithTheirRecords) {
    CAGRunController& run = Bind(WriteSimpleJob("batchwalk.wv3"), {2, 0, 1});
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    m_script.result = 0x30;
    run.SetBatchMode(true);
    run.OnAutogaugeAll();
    WaitForWalk();
    EXPECT_TRUE(m_boxes.empty());
    const std::string poor = VekLoadString(9323);
    using Taken = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(TakeBatchMessages(run), (Taken{{2, poor}, {0, poor}, {1, poor}}));
    EXPECT_EQ(TakeBatchMessages(run), Taken{});
}

TEST_F(AGRunTest, BoxesDuringTheWalkOfferIgnoreAndCancel) {
    struct Case {
        const char* what;
        std::vector<int> answers;
        size_t boxes;
        size_t gauged;
    } const cases[] = {
        {"OK continues and asks again", {kIdYes, kIdYes, kIdYes}, 3, 3},
        {"Ignore continues without asking again", {kIdNo}, 1, 3},
        {"Cancel ends the walk", {kIdCancel}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        m_answers.assign(c.answers.begin(), c.answers.end());
        m_script = {};
        m_script.result = 0x30;
        ScriptTwoBoundaries(m_script);
        CAGRunController& run =
            Bind(WriteSimpleJob(QString("ignore%1.wv3").arg(c.boxes * 10 + c.gauged)));
        AddShownAsGuide();
        run.OnAutogaugeAll();
        WaitForWalk();
        EXPECT_EQ(m_script.loaded.size(), c.gauged);
        ASSERT_EQ(m_boxes.size(), c.boxes);
        EXPECT_EQ(m_boxes[0].text, VekLoadString(9323) + VekLoadString(9201));
        EXPECT_EQ(m_boxes[0].type, kMbYesNoCancel | kMbIconExclamation);
        // A failed record keeps its calipers and loses its coating confidence.
        EXPECT_EQ(m_doc->GetCaliper(0, 0), 100);
        EXPECT_FLOAT_EQ(m_doc->GetLayerConfidence(0, 1), 0.0f);
    }
    // A new walk asks again after an Ignore.
    m_boxes.clear();
    m_answers.assign({kIdNo, kIdNo});
    m_controller->OnAutogaugeAll();
    WaitForWalk();
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(AGRunTest, EveryEngineErrorHasAMessage) {
    CAGRunController& run = Bind(WriteSimpleJob("codes.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    struct Case {
        int32_t code;
        std::string text;
    } const cases[] = {
        {0x10, VekLoadString(9314)},
        {0x21, VekLoadString(9322)},
        {0x42, VekLoadString(9313)},
        {0xff, "Autogauge Error:\n\nUnknown Error Code = 255"},
        // Codes without a text of their own name the code instead of showing an empty box.
        {0x40, "Autogauge Error:\n\nUnknown Error Code = 64"},
        {0x24, "Autogauge Error:\n\nUnknown Error Code = 36"},
        {0x25, "Autogauge Error:\n\nUnknown Error Code = 37"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_boxes.clear();
        m_script.result = c.code;
        run.OnCurrent();
        WaitForRun();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].type, kMbOk | kMbIconExclamation);
        EXPECT_EQ(run.GetLastResult(), c.code);
    }
    // The same in batch mode: no box, the batch message instead, once.
    m_boxes.clear();
    run.SetBatchMode(true);
    m_script.result = 0x40;
    run.OnCurrent();
    WaitForRun();
    EXPECT_TRUE(m_boxes.empty());
    using Taken = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(TakeBatchMessages(run), (Taken{{0, "Autogauge Error:\n\nUnknown Error Code = 64"}}));
    EXPECT_EQ(TakeBatchMessages(run), Taken{});
}

TEST_F(AGRunTest, WriteBackConfidencesTooThinLayersAndTreeImages) {
    VekWV3 job;
    job.SetRecordCount(4);
    FillRecord(*job.GetRecord(0), 3200000.0f,
               {{2000, -1, 0, 100}, {2500, -1, 0, 150}, {2500, -1, 0, 200}, {5000, -1, 0, 0}});
    FillRecord(*job.GetRecord(1), 3200000.0f,
               {{2000, -1, 0, 100}, {2500, -1, 0, 150}, {2500, -1, 0, 200}, {5000, -1, 0, 0}});
    FillRecord(*job.GetRecord(2), 3200000.0f, {{2000, -1, 0.5f, 100}, {5000, -1, 0.5f, 0}});
    FillRecord(*job.GetRecord(3), 3200000.0f, {{2000, -1, 0.5f, 0}});
    job.GetRecord(2)->GetLayer(0)->SetName("two");
    job.GetRecord(3)->GetLayer(0)->SetName("one");
    CAGRunController& run = Bind(WriteJob(job, "thin.wv3"));
    COptions::ShowAutogaugeConfidence = 1;
    for (int32_t r : {0, 2, 3}) {
        m_view.shown = r;
        AddShownAsGuide();
    }

    struct Case {
        const char* what;
        int32_t record;
        std::vector<int32_t> calipers;
        std::vector<double> confidences;
        std::vector<bool> thin;
        int32_t markers;
        std::vector<int16_t> storedCalipers;
        std::vector<float> storedConfidences;  // layers 1 to L-2
        int32_t image;
    } const cases[] = {
        {"a too-thin layer is stored negative",
         0,
         {60, 110, 170},
         {0.9, 0.5, 0.8},
         {true, false},
         -1,
         {60, 110, 170},
         {-0.5f, 0.5f},
         CWVXDoc::kImageGaugedBelowThreshold},
        {"below the too-thin confidence it stays positive",
         0,
         {60, 110, 170},
         {0.2, 0.9, 0.8},
         {true, false},
         -1,
         {60, 110, 170},
         {0.2f, 0.8f},
         CWVXDoc::kImageGaugedBelowThreshold},
        {"lowest 0.70 reaches a 65 % threshold",
         0,
         {60, 110, 170},
         {0.9, 0.7, 0.8},
         {},
         -1,
         {60, 110, 170},
         {0.7f, 0.7f},
         CWVXDoc::kImageGaugedAtThreshold},
        {"lowest 0.60 does not",
         0,
         {60, 110, 170},
         {0.9, 0.6, 0.8},
         {},
         -1,
         {60, 110, 170},
         {0.6f, 0.6f},
         CWVXDoc::kImageGaugedBelowThreshold},
        {"only the boundaries the engine placed are written",
         1,
         {61, 111, 171},
         {0.9, 0.9, 0.9},
         {},
         1,
         {61, 150, 200},
         {0.0f, 0.0f},
         CWVXDoc::kImageGaugedBelowThreshold},
        {"two layers: a caliper and no confidence",
         2,
         {77},
         {0.1},
         {},
         -1,
         {77},
         {},
         CWVXDoc::kImageGaugedAtThreshold},
        {"one layer: nothing written", 3, {}, {}, {}, -1, {}, {}, CWVXDoc::kImageGaugedAtThreshold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script.calipers = c.calipers;
        m_script.confidences = c.confidences;
        m_script.tooThin = c.thin;
        m_script.markers = c.markers;
        m_view.shown = c.record;
        if (c.record == 1) {
            // Record 1 has record 0's layers: it is gauged against record 0's guide record.
            m_doc->GetRecord(1)->GetLayer(1)->SetConfidence(0.0f);
            m_doc->GetRecord(1)->GetLayer(2)->SetConfidence(0.0f);
        }
        run.OnCurrent();
        WaitForRun();
        for (size_t b = 0; b < c.storedCalipers.size(); ++b)
            EXPECT_EQ(m_doc->GetCaliper(c.record, static_cast<int>(b)), c.storedCalipers[b]) << b;
        for (size_t i = 0; i < c.storedConfidences.size(); ++i)
            EXPECT_FLOAT_EQ(
                m_doc->GetRecord(c.record)->GetLayer(static_cast<int32_t>(i) + 1)->GetConfidence(),
                c.storedConfidences[i])
                << i;
        EXPECT_EQ(m_doc->GetRecordImage(c.record), c.image);
        EXPECT_EQ(m_doc->GetSavedImage(c.record), c.image);
        EXPECT_EQ(m_view.refreshed.back(), c.record);
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AGRunTest, TheLowPassSettingDecidesTheRecordsCutoff) {
    CAGRunController& run = Bind(WriteSimpleJob("lpf.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    struct Case {
        const char* what;
        int32_t setting;
        std::map<std::string, std::string> parameters;
        float cutoff;
    } const cases[] = {
        {"-2 takes the LPF parameter", -2, {{"LPF", "120"}}, 120.0f},
        {"-2 without an LPF parameter keeps the record's", -2, {}, 50.0f},
        {"-2 with an LPF parameter of -2 keeps the record's", -2, {{"LPF", "-2"}}, 50.0f},
        {"-3 keeps the record's", -3, {{"LPF", "120"}}, 50.0f},
        {"a cut-off sets it", 175, {{"LPF", "120"}}, 175.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->GetRecord(0)->SetLPF(50.0f);
        COptions::LpfCutoff = c.setting;
        m_script.parameters = c.parameters;
        run.OnCurrent();
        WaitForRun();
        EXPECT_FLOAT_EQ(m_script.lpfAtLoad.back(), c.cutoff);
    }
}

TEST_F(AGRunTest, RecordsThatAreNotRun) {
    // Record 1's wave data was not captured.
    VekWV3 job;
    job.SetRecordCount(3);
    for (int r = 0; r < 3; ++r)
        FillRecord(*job.GetRecord(r), 100000.0f,
                   {{2000, -1, 0, static_cast<int16_t>(100 + r)},
                    {2500, 1.5f, 0.9f, static_cast<int16_t>(160 + r)},
                    {5000, -1, 0, 0}});
    ASSERT_TRUE(job.GetRecord(1)->GetVarTable()->FindOrAdd("done"));
    ASSERT_GE(job.GetRecord(1)->GetVarTable()->SetInt("done", 0), 0);
    CAGRunController& run = Bind(WriteJob(job, "notrun.wv3"));
    ASSERT_FALSE(m_doc->GetRecord(1)->IsDone());
    ScriptTwoBoundaries(m_script);

    // No guide wave fits: the no-match message, nothing gauged, the record counts as passed.
    run.OnNext();
    WaitForRun();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, VekLoadString(9200));
    EXPECT_EQ(run.GetLastResult(), 0x21);
    EXPECT_EQ(run.GetLastGaugedRecord(), 0);
    EXPECT_EQ(m_script.made, 0);

    // Wave data not captured: message 9330 outside the walk, none during it; never marked.
    AddShownAsGuide();
    m_boxes.clear();
    const int32_t imageBefore = m_doc->GetRecordImage(1);
    m_view.SelectRecord(1);
    run.OnCurrent();
    WaitForRun();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, VekLoadString(9330));
    EXPECT_EQ(run.GetLastResult(), CAGRunController::kNoResult);
    EXPECT_EQ(m_doc->GetCaliper(1, 0), 101);
    EXPECT_EQ(m_doc->GetRecordImage(1), imageBefore);
    m_boxes.clear();
    run.OnAutogaugeAll();
    WaitForWalk();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_script.loaded, (std::vector<int32_t>{0, 2}));
}

TEST_F(AGRunTest, ParametersThatDoNotLoad) {
    CAGRunController& run = Bind(WriteSimpleJob("params.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    m_script.loadParameters = false;

    run.OnNext();
    WaitForRun();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind("Failed to load autogauge parameters\n\n", 0), 0u);
    EXPECT_TRUE(m_script.loaded.empty());
    EXPECT_EQ(run.GetLastGaugedRecord(), -1);

    // During the walk the same record would fail every tick for ever: the walk stops and says so.
    m_boxes.clear();
    run.OnAutogaugeAll();
    WaitForWalk();
    RunEventsUntil([] { return false; }, 300);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find(VekLoadString(9640)), std::string::npos);
    EXPECT_FALSE(run.IsAutogaugeAllRunning());
    EXPECT_EQ(m_script.parameterLoads, 2);

    // The table stays due for loading: the next run loads it.
    m_script.loadParameters = true;
    run.OnNext();
    WaitForRun();
    EXPECT_EQ(m_script.parameterLoads, 3);
    EXPECT_EQ(m_script.loaded, std::vector<int32_t>{0});
    run.OnCurrent();
    WaitForRun();
    EXPECT_EQ(m_script.parameterLoads, 3);
}

TEST_F(AGRunTest, StoppingAndClosingDuringARun) {
    CAGRunController& run = Bind(WriteSimpleJob("stop.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    m_script.steps = 100000;

    // "Stop": the run ends within a chunk, writes nothing and shows nothing; the job is modified.
    m_script.holdAt = 120;
    run.OnNext();
    EXPECT_TRUE(run.IsRunning());
    ASSERT_TRUE(RunEventsUntil([this] { return m_script.guideWavesAtStep.size() >= 120; }));
    const size_t stepsAtStop = m_script.guideWavesAtStep.size();
    run.OnNext();
    // Let go: a run that did not stop would now go on to its end.
    m_script.holdAt = SIZE_MAX;
    WaitForRun();
    EXPECT_EQ(run.GetLastResult(), CAGRunController::kCancelled);
    EXPECT_LE(m_script.guideWavesAtStep.size(), stepsAtStop + CAGRunController::kStepsPerChunk);
    EXPECT_EQ(m_doc->GetCaliper(0, 0), 100);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_GE(run.GetProgressMax(), 1000);

    // The run reads its own copy of the calibration record: adding to the guide list meanwhile
    // changes the next run only.
    m_script.guideWavesAtStep.clear();
    m_script.holdAt = 60;
    run.OnCurrent();
    ASSERT_TRUE(RunEventsUntil([this] { return m_script.guideWavesAtStep.size() >= 60; }));
    m_view.shown = 1;
    run.OnAddGuideWave();
    m_view.shown = 0;
    m_script.holdAt = 120;
    ASSERT_TRUE(RunEventsUntil([this] { return m_script.guideWavesAtStep.size() >= 120; }));
    EXPECT_EQ(m_script.guideWavesAtStep.front(), 1);
    EXPECT_EQ(m_script.guideWavesAtStep.back(), 1);
    EXPECT_NE(m_script.calRecords.back(), m_controller->Source().GetCurrentCalRecord().Get());

    // Closing by the user: the run ends at once and writes nothing; the document may go right
    // after. Let go first, so that a step after the close would be seen.
    m_script.holdAt = SIZE_MAX;
    run.Close(false);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(run.IsClosed());
    const size_t steps = m_script.guideWavesAtStep.size();
    RunEventsUntil([] { return false; }, 100);
    EXPECT_EQ(m_script.guideWavesAtStep.size(), steps);
    EXPECT_EQ(m_doc->GetCaliper(0, 0), 100);
}

TEST_F(AGRunTest, ClosingRightAfterNextFinishesTheRecord) {
    // The record tree's "Quick Autogauge" adds the record, gauges it and closes the dialog at once.
    CAGRunController& run = Bind(WriteSimpleJob("quick.wv3"));
    AddShownAsGuide();
    ScriptTwoBoundaries(m_script);
    m_script.steps = 500;
    run.OnNext();
    EXPECT_TRUE(run.IsRunning());
    run.Close(true);
    EXPECT_FALSE(run.IsRunning());
    EXPECT_EQ(m_doc->GetCaliper(0, 0), 40);
    EXPECT_EQ(m_doc->GetCaliper(0, 1), 90);
    EXPECT_EQ(m_doc->GetRecordImage(0), CWVXDoc::kImageGaugedConfidenceHidden);
    EXPECT_TRUE(m_doc->IsModified());
    RunEventsUntil([] { return false; }, 50);
    EXPECT_EQ(m_script.loaded, std::vector<int32_t>{0});
}

TEST_F(AGRunTest, RunButtonsAndThreshold) {
    CAGRunController& run = Bind(WriteSimpleJob("buttons.wv3"));
    ScriptTwoBoundaries(m_script);
    run.EnableRunButtons();
    EXPECT_FALSE(run.IsCurrentEnabled());  // nothing fits yet
    AddShownAsGuide();
    EXPECT_TRUE(run.IsCurrentEnabled());
    EXPECT_FALSE(run.IsNextEnabled());
    run.OnNext();
    EXPECT_FALSE(run.IsCurrentEnabled());
    EXPECT_TRUE(run.IsNextEnabled());  // it stops the run
    WaitForRun();
    EXPECT_TRUE(run.IsCurrentEnabled());
    EXPECT_TRUE(run.IsNextEnabled());

    struct Case {
        const char* text;
        int32_t threshold;
    } const cases[] = {{"70", 70}, {" 42abc", 42}, {"150", 100}, {"-5", 0}, {"", 0}, {"+65", 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        run.SetThresholdText(c.text);
        EXPECT_EQ(run.GetThreshold(), c.threshold);
        EXPECT_EQ(COptions::AutogaugeThreshold, c.threshold);
    }
}

}  // namespace
