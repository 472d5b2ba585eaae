// What the job wave view shows for a record (waveform conditioning, baseline, window, marker
// places, the calipers written into a finished record nobody gauged) and what a moved marker
// writes back into the job.
#include <cmath>

#include "JobDocFixture.h"
#include "jobs/JobWaveModel.h"

namespace {

// Layers of a record with no caliper placed.
std::vector<LayerSpec> Unplaced(int layers) {
    // The third value is the confidence and the last one the caliper, where 0 stands for a
    // boundary that has not been placed.
    std::vector<LayerSpec> specs(static_cast<size_t>(layers), LayerSpec{2500.0f, -1.0f, 0.0f, 0});
    return specs;
}

// A wave of `count` samples: a slow sine around `offset` with a few spikes.
std::vector<short> TestWave(int count, double offset = 0.0) {
    // The spikes come at sample 0 and every 37th after it. With an offset of 40.6, sample 0 is
    // 40.6 + 0 + 900, rounded to 941; the peaks stay far below the limit of a short.
    std::vector<short> wave(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        wave[static_cast<size_t>(i)] = static_cast<short>(
            std::lround(offset + 600.0 * std::sin(i * 0.3) + (i % 37 == 0 ? 900 : 0)));
    return wave;
}

// Builds small jobs in memory, sends them through a file and drives JobWaveModel directly on the
// opened document, without a window.
struct JobWaveModelTest : JobDocTest {
    // Writes the job and opens it.
    CWVXDoc* OpenJob(VekWV3& job) {
        // Every call writes the same file name, which is why tests that loop over cases close the
        // document before building the next job.
        CWVXDoc* doc = Open(WriteJob(job, QStringLiteral("job.wv3")));
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    static void SetDone(VekWVX::Record& record, int32_t done) {
        // The value 0 marks a record the gauge has not finished, and Show then returns no markers
        // for it. It has to be set before the job is written.
        record.GetVarTable()->FindOrAdd("done")->SetInt(done);
    }
};

TEST_F(JobWaveModelTest, FinishedUngaugedRecordsGetSpreadThenRememberedCalipers) {
    VekWV3 job;
    job.SetRecordCount(4);
    // The even spread puts boundary b at (b + 1) * samples / layers, cut to an integer: 1000
    // samples in 3 layers give 333 and 666.
    FillRecord(*job.GetRecord(0), 100000.0f, Unplaced(3), std::vector<short>(1000, 0));
    FillRecord(*job.GetRecord(1), 100000.0f, Unplaced(5), std::vector<short>(2000, 0));
    // A gauged record keeps its calipers and leaves the remembered ones alone.
    FillRecord(*job.GetRecord(2), 100000.0f,
               {{2000.0f, -1.0f, 0.0f, 120}, {2500.0f, 1.0f, 0.8f, 240}, {5000.0f, -1.0f, 0.0f, 0}},
               std::vector<short>(1000, 0));
    FillRecord(*job.GetRecord(3), 100000.0f, Unplaced(4), std::vector<short>(1500, 0));
    CWVXDoc* doc = OpenJob(job);
    ASSERT_NE(doc, nullptr);
    JobWaveModel model(*doc);

    // The steps run on one model and build on each other, so their order counts. Record 1 alone
    // would spread to 400, 800, 1200 and 1600, but its first two places come from record 0. Record
    // 3 takes all three from memory instead of its own 375, 750 and 1125.
    struct Step {
        int record;
        std::vector<int> markers;
        std::vector<int> calipers;    // stored afterwards, boundary by boundary
        // The -1 at the end marks a boundary for which nothing is remembered yet.
        std::vector<int> remembered;  // first boundaries of the remembered calipers
        // False where the record already holds calipers, be it from the file or from an earlier
        // step.
        bool written;
    } const steps[] = {
        {0, {333, 666}, {333, 666}, {333, 666, -1}, true},
        // Boundaries 0 and 1 from memory, 2 and 3 spread over this record.
        {1, {333, 666, 1200, 1600}, {333, 666, 1200, 1600}, {333, 666, 1200, 1600, -1}, true},
        {2, {120, 240}, {120, 240}, {333, 666, 1200, 1600, -1}, false},
        {3, {333, 666, 1200}, {333, 666, 1200}, {333, 666, 1200, 1600, -1}, true},
        // Shown again: gauged now, nothing more is written.
        {0, {333, 666}, {333, 666}, {333, 666, 1200, 1600, -1}, false},
    };
    for (const Step& s : steps) {
        const JobWaveModel::Shown shown = model.Show(s.record, jobwave::kNoCustomLpf, false);
        EXPECT_TRUE(shown.done);
        EXPECT_EQ(shown.markers, s.markers) << "record " << s.record;
        EXPECT_EQ(shown.calipersWritten, s.written) << "record " << s.record;
        for (size_t b = 0; b < s.calipers.size(); ++b)
            EXPECT_EQ(doc->GetCaliper(s.record, static_cast<int>(b)), s.calipers[b])
                << s.record << "/" << b;
        for (size_t b = 0; b < s.remembered.size(); ++b)
            EXPECT_EQ(model.LastMarkers()[b], s.remembered[b])
                << "after record " << s.record << ", boundary " << b;
    }
    // Spread calipers give the inner layers thicknesses; writing them does not modify the job.
    EXPECT_GT(doc->GetLayerThickness(1, 1), 0.0f);
    // Browsing through records must not make the program ask to save, even though Show has stored
    // calipers in them.
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(JobWaveModelTest, MarkersLeftOnOneSampleOrCrossedAreNotHandedOn) {
    // Four-layer records of 1000 samples: the even spread is 250, 500, 750.
    struct Case {
        const char* what;
        // Positions must rise from boundary to boundary to be handed on. A 0 is skipped in that
        // comparison, so 100, 0, 300 counts as ordered and the next record receives the 0 too.
        std::vector<int> moved;  // the markers as left on record 0
        std::vector<int> next;   // what record 1 then starts with and keeps
    } const cases[] = {
        {"ordered: handed on", {100, 300, 700}, {100, 300, 700}},
        {"two on one sample", {100, 300, 300}, {250, 500, 750}},
        {"crossed", {100, 400, 300}, {250, 500, 750}},
        {"an unplaced boundary orders nothing", {100, 0, 300}, {100, 0, 300}},
    };
    // Each case gets its own document and model, so no remembered caliper reaches the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekWV3 job;
        job.SetRecordCount(2);
        FillRecord(*job.GetRecord(0), 100000.0f, Unplaced(4), std::vector<short>(1000, 0));
        FillRecord(*job.GetRecord(1), 100000.0f, Unplaced(4), std::vector<short>(1000, 0));
        CWVXDoc* doc = OpenJob(job);
        ASSERT_NE(doc, nullptr);
        JobWaveModel model(*doc);
        // Showing record 0 first stores and remembers the spread of 250, 500, 750; the move then
        // has to replace those remembered places or make them unusable.
        model.Show(0, jobwave::kNoCustomLpf, false);
        ASSERT_TRUE(model.MarkersMoved(0, c.moved));
        const JobWaveModel::Shown next = model.Show(1, jobwave::kNoCustomLpf, false);
        EXPECT_EQ(next.markers, c.next);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(doc->GetCaliper(1, b), c.next[static_cast<size_t>(b)]) << "boundary " << b;
        m_manager.CloseAllDocuments(false);
    }
}

TEST_F(JobWaveModelTest, RecordsThatGetNoCalipersWhenShown) {
    VekWV3 job;
    job.SetRecordCount(3);
    // Not finished by the gauge: empty chart, no markers, nothing written, table still filled.
    FillRecord(*job.GetRecord(0), 100000.0f, Unplaced(3), TestWave(1000));
    SetDone(*job.GetRecord(0), 0);
    // Location family with a single layer: no boundary to write.
    FillRecord(*job.GetRecord(1), 425000.0f, Unplaced(1), TestWave(1000));
    // 60000 samples: the even spread of the last boundary lies past what a caliper can hold.
    FillRecord(*job.GetRecord(2), 100000.0f, Unplaced(3), std::vector<short>(60000, 0));
    CWVXDoc* doc = OpenJob(job);
    ASSERT_NE(doc, nullptr);
    JobWaveModel model(*doc);

    // Asks for the baseline as well, which must do no harm on a record without a shown wave. The
    // window falls back to start 0, 20 ns per division and gain 0.
    const JobWaveModel::Shown notDone = model.Show(0, jobwave::kNoCustomLpf, true);
    EXPECT_FALSE(notDone.done);
    EXPECT_TRUE(notDone.markers.empty());
    EXPECT_EQ(notDone.windowStart, 0);
    EXPECT_EQ(notDone.timeBase, 20);
    EXPECT_EQ(notDone.gain, 0);
    EXPECT_FALSE(notDone.calipersWritten);
    EXPECT_EQ(doc->GetCaliper(0, 0), 0);

    const JobWaveModel::Shown single = model.Show(1, jobwave::kNoCustomLpf, false);
    EXPECT_TRUE(single.done);
    EXPECT_TRUE(single.markers.empty());
    EXPECT_FALSE(single.calipersWritten);

    // Boundary 1 falls on 2 * 60000 / 3 = 40000, above the 32767 a 16-bit caliper can hold. The
    // marker is still shown there, but it is neither stored nor remembered.
    const JobWaveModel::Shown longWave = model.Show(2, jobwave::kNoCustomLpf, false);
    EXPECT_EQ(longWave.markers, (std::vector<int>{20000, 40000}));
    EXPECT_EQ(doc->GetCaliper(2, 0), 20000);
    EXPECT_EQ(doc->GetCaliper(2, 1), 0);  // not wrapped to a negative caliper
    EXPECT_EQ(model.LastMarkers()[1], -1);

    // The job has records 0 to 2, so index 3 tests that an index past the end yields an empty
    // result.
    const JobWaveModel::Shown outside = model.Show(3, jobwave::kNoCustomLpf, false);
    EXPECT_FALSE(outside.done);
    EXPECT_TRUE(outside.markers.empty());
}

TEST_F(JobWaveModelTest, ShownWaveIsConditionedOffsetAndWindowedAsTheRecordSays) {
    struct Case {
        const char* what;
        float revision;
        float recordLpf;
        // In seconds. A spacing of 0.5e-9 is a rate of 2000 MHz, so a cut-off of 1000 is already
        // half the rate and is not applied; at 5e-9 half the rate is 100 MHz, which rules out 175
        // as well.
        double interval;
        // Passed to Show as the custom cut-off. In the last case 120 takes the place of 175 and
        // also turns smoothing into a low-pass filter.
        int32_t setting;
        bool baseline;
        // The cut-off Show should report. The smoothed case still reports 175 although no low-pass
        // filter is run.
        int32_t cutoff;
        jobwave::Conditioning conditioning;
    } const cases[] = {
        {"ordinary record, its own 175 MHz", 100000.0f, 0.0f, 0.5e-9, -2, false, 175,
         jobwave::Conditioning::LowPass},
        {"custom cut-off at half the rate", 100000.0f, 175.0f, 0.5e-9, 1000, false, jobwave::kNoLpf,
         jobwave::Conditioning::None},
        {"ordinary record sampled too slowly", 100000.0f, 0.0f, 5e-9, -2, false, jobwave::kNoLpf,
         jobwave::Conditioning::None},
        {"location family stores no cut-off", 425000.0f, 0.0f, 0.5e-9, -2, true, jobwave::kNoLpf,
         jobwave::Conditioning::None},
        {"interpolating family smoothed", 3200000.0f, 0.0f, 0.5e-9, -2, true, 175,
         jobwave::Conditioning::Smooth},
        {"interpolating family, custom cut-off", 3200000.0f, 0.0f, 0.5e-9, 120, true, 120,
         jobwave::Conditioning::LowPass},
    };
    for (const Case& c : cases) {
        VekWV3 job;
        job.SetRecordCount(1);
        auto record = job.GetRecord(0);
        // The offset of 40.6 keeps the median away from zero, so the cases with a baseline really
        // shift the wave.
        FillRecord(*record, c.revision, Unplaced(3), TestWave(700, 40.6), c.recordLpf);
        record->GetWave()->interval = c.interval;
        // Start, time base and gain differ from the values an unfinished record gets, so a
        // fallback could not pass for the record's own settings.
        record->SetStartTime(2713);
        record->SetNsPerDivision(200);
        record->SetGain(-12);
        CWVXDoc* doc = OpenJob(job);
        ASSERT_NE(doc, nullptr) << c.what;
        JobWaveModel model(*doc);
        const JobWaveModel::Shown shown = model.Show(0, c.setting, c.baseline);

        // The expected wave is worked out from the source record with the same Data operations and
        // in the same order: conditioning first, then the median of the conditioned samples.
        // Taking the median earlier could give another baseline.
        Data<double> expected(*record->GetWave());
        if (c.conditioning == jobwave::Conditioning::Smooth)
            expected.Smooth();
        if (c.conditioning == jobwave::Conditioning::LowPass)
            expected.LowPassFilter(c.cutoff);
        if (c.baseline) {
            const double median = std::trunc(expected.Median());
            EXPECT_NE(median, 0.0) << c.what;
            for (int i = 0; i < expected.count; ++i)
                expected.samples[i] -= median;
        }
        EXPECT_EQ(shown.cutoff, c.cutoff) << c.what;
        ASSERT_TRUE(shown.samples) << c.what;
        ASSERT_EQ(shown.samples->count, expected.count) << c.what;
        EXPECT_EQ(shown.samples->interval, c.interval) << c.what;
        // Samples are compared exactly, since both sides apply the same arithmetic to the same
        // input. Counting the differences gives one message per case instead of up to 700.
        int differing = 0;
        for (int i = 0; i < expected.count; ++i)
            differing += shown.samples->samples[i] != expected.samples[i];
        EXPECT_EQ(differing, 0) << c.what;
        EXPECT_EQ(shown.windowStart, 2713) << c.what;
        EXPECT_EQ(shown.timeBase, 200) << c.what;
        EXPECT_EQ(shown.gain, -12) << c.what;
        m_manager.CloseAllDocuments(false);
    }
}

TEST_F(JobWaveModelTest, BaselineSubtractsTheMedianTruncatedTowardZero) {
    struct Case {
        // In the first case the median 10.7 is cut to 10, so 12.0 becomes 2.0. In the second, -4.9
        // is cut to -4, not down to -5, so 7.0 becomes 11.0. A median of 0.4 changes nothing, and
        // an empty wave has to be accepted.
        std::vector<double> in, out;
    } const cases[] = {
        {{10.7, 10.7, 12.0, -3.0, 10.7}, {0.7, 0.7, 2.0, -13.0, 0.7}},
        {{-4.9, -4.9, -4.9, 7.0}, {-0.9, -0.9, -0.9, 11.0}},
        {{0.4, 5.0, -5.0}, {0.4, 5.0, -5.0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Data<double> samples(static_cast<int32_t>(c.in.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            samples.samples[i] = c.in[i];
        // Works in place on the samples. The results are compared with a tolerance because 10.7 -
        // 10 is not exactly 0.7 in binary.
        JobWaveModel::RemoveBaseline(samples);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_NEAR(samples.samples[i], c.out[i], 1e-9) << i;
    }
}

TEST_F(JobWaveModelTest, MovedMarkerBecomesCaliperAndConfirmsTheLayersBesideIt) {
    struct Case {
        const char* what;
        std::vector<int> moved;          // new positions of the three boundaries
        // Moving boundary b raises layers b and b + 1 to 1.0, but the first and last layer stay at
        // 0 throughout. Boundary 0 therefore confirms layer 1 alone, while boundary 1 confirms
        // layers 1 and 2.
        std::vector<float> confidences;  // of the four layers afterwards
        // A position of 0 is stored and counts as a move. One of 40000 is too large for a caliper,
        // so the old 200 and both confidences stay; a boundary without a new position keeps its
        // caliper.
        std::vector<int> calipers;
    } const cases[] = {
        {"boundary 0", {110, 200, 300}, {0.0f, 1.0f, 0.5f, 0.0f}, {110, 200, 300}},
        {"boundary 1", {100, 210, 300}, {0.0f, 1.0f, 1.0f, 0.0f}, {100, 210, 300}},
        {"boundary 2", {100, 200, 290}, {0.0f, 0.5f, 1.0f, 0.0f}, {100, 200, 290}},
        {"nothing moved", {100, 200, 300}, {0.0f, 0.5f, 0.5f, 0.0f}, {100, 200, 300}},
        {"unplaced", {0, 200, 300}, {0.0f, 1.0f, 0.5f, 0.0f}, {0, 200, 300}},
        {"past the caliper range", {100, 40000, 300}, {0.0f, 0.5f, 0.5f, 0.0f}, {100, 200, 300}},
        {"fewer positions than boundaries", {100, 205}, {0.0f, 1.0f, 1.0f, 0.0f}, {100, 205, 300}},
    };
    for (const Case& c : cases) {
        VekWV3 job;
        job.SetRecordCount(2);
        for (int r = 0; r < 2; ++r)
            FillRecord(*job.GetRecord(r), 100000.0f,
                       {{2000.0f, -1.0f, 0.0f, 100},
                        {2500.0f, 1.0f, 0.5f, 200},
                        {2500.0f, 1.0f, 0.5f, 300},
                        {5000.0f, -1.0f, 0.0f, 0}},
                       TestWave(500));
        CWVXDoc* doc = OpenJob(job);
        ASSERT_NE(doc, nullptr);
        JobWaveModel model(*doc);
        // Called without a preceding Show: a move is judged against the calipers stored in the
        // record, not against markers shown before.
        ASSERT_TRUE(model.MarkersMoved(1, c.moved)) << c.what;
        for (int layer = 0; layer < 4; ++layer)
            EXPECT_FLOAT_EQ(doc->GetLayerConfidence(1, layer),
                            c.confidences[static_cast<size_t>(layer)])
                << c.what << ", layer " << layer;
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(doc->GetCaliper(1, b), c.calipers[static_cast<size_t>(b)])
                << c.what << ", boundary " << b;
            EXPECT_EQ(doc->GetCaliper(0, b), (b + 1) * 100) << "the other record is untouched";
        }
        // Holds for every case, including the one where no marker changed its place.
        EXPECT_TRUE(doc->IsModified()) << c.what;
        m_manager.CloseAllDocuments(false);
    }
}

TEST_F(JobWaveModelTest, MovedMarkersRecomputeThicknessAndAreRememberedForUngaugedRecords) {
    VekWV3 job;
    job.SetRecordCount(2);
    FillRecord(*job.GetRecord(0), 100000.0f,
               {{2000.0f, -1.0f, 0.0f, 100}, {2500.0f, 1.0f, 0.5f, 200}, {5000.0f, -1.0f, 0.0f, 0}},
               TestWave(500));
    FillRecord(*job.GetRecord(1), 100000.0f, Unplaced(3), TestWave(500));
    SetDone(*job.GetRecord(1), 0);  // shown later, when it holds no calipers
    CWVXDoc* doc = OpenJob(job);
    ASSERT_NE(doc, nullptr);
    JobWaveModel model(*doc);
    // The echo between the markers lasts 160 * 0.5 = 80 ns; at 2500 m/s that is a path of 0.2 mm,
    // and half of it, 0.1 mm, is the layer's thickness.
    ASSERT_TRUE(model.MarkersMoved(0, {100, 260}));
    // 160 samples of 0.5 ns through 2500 m/s, there and back.
    EXPECT_NEAR(doc->GetLayerThickness(0, 1), 160 * 0.5 * 1e-6 * 2500 * 0.5, 1e-5);
    EXPECT_EQ(model.LastMarkers()[0], -1);  // boundary 0 did not move
    EXPECT_EQ(model.LastMarkers()[1], 260);
    // Boundary 0 has nothing remembered and takes the even spread, 500 / 3 = 166, while boundary 1
    // takes the remembered 260 instead of 333.
    EXPECT_EQ(model.MarkerPositions(1), (std::vector<int>{166, 260}));
    // The job has records 0 and 1, so both calls name a record that does not exist and are turned
    // down by the return value.
    EXPECT_FALSE(model.MarkersMoved(2, {1, 2}));
    EXPECT_FALSE(model.MarkersMoved(-1, {1, 2}));
}

}  // namespace
