// Layer times, stored calipers and thicknesses, thickness ratios, and restoring a record.
#include <cmath>
#include <limits>

#include "JobDocFixture.h"
#include "jobs/JobWaveModel.h"

namespace {

// Marks a layer in the expected tables whose stored thickness must stay untouched. NaN is unequal
// even to itself, so the loop has to find it with std::isnan rather than ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A wave whose echoes are parabolas with their vertices at fractional sample positions.
std::vector<short> ParabolicEchoes(std::initializer_list<double> vertices, int count = 500) {
    // Samples away from an echo stay 0; near one, the value is 30000 - 400 d² for a distance d
    // from the vertex. For 100.3, samples 99, 100 and 101 get 29324, 29964 and 29804, and a
    // parabola through these three peaks at 100.3 again. That is why a refined time can be checked
    // against the fractional vertex.
    std::vector<short> wave(static_cast<size_t>(count), 0);
    for (double x : vertices)
        for (int n = static_cast<int>(std::lround(x)) - 8;
             n <= static_cast<int>(std::lround(x)) + 8; ++n)
            if (n >= 0 && n < count)
                wave[static_cast<size_t>(n)] =
                    static_cast<short>(std::lround(30000 - 400 * (n - x) * (n - x)));
    return wave;
}

// Each row feeds DecideFilter one setting, revision, record cut-off and sample interval. A setting
// of -2 takes the cut-off from the record, while the other settings in the table override what the
// record holds.
TEST(JobWaveFilter, CutOffAndConditioningByRevisionSettingAndRate) {
    using jobwave::Conditioning;
    struct Case {
        int32_t setting;
        float revision;
        // Used in the -2 rows: a positive value wins and loses its fraction (120.7 gives 120). At
        // 0, revisions 100000 and 3200000 fall back to 175, but 425000 gets no filter.
        float recordLpf;
        // Seconds per sample. 0.5e-9 is 2000 MHz, so 999 lies under half the rate and filters,
        // while 1000 does not. 5e-9 is 200 MHz, whose half, 100, is already below 175.
        double interval;
        // With revision 3200000, settings 0 and -1 come back unchanged, still with no
        // conditioning; with revision 100000, setting 0 becomes kNoLpf.
        int32_t cutoff;
        Conditioning conditioning;
    } const cases[] = {
        {-2, 100000.0f, 0.0f, 0.5e-9, 175, Conditioning::LowPass},         // 175 under a 1 GHz rate
        {-2, 100000.0f, 0.0f, 5e-9, jobwave::kNoLpf, Conditioning::None},  // not under 200 MHz
        {-2, 100000.0f, 120.7f, 0.5e-9, 120, Conditioning::LowPass},
        {-2, 425000.0f, 0.0f, 0.5e-9, jobwave::kNoLpf,
         Conditioning::None},  // location jobs: their own
        {-2, 425000.0f, -1.0f, 0.5e-9, jobwave::kNoLpf, Conditioning::None},
        {-2, 425000.0f, 150.0f, 0.5e-9, 150, Conditioning::LowPass},
        {-2, 3200000.0f, 0.0f, 0.5e-9, 175, Conditioning::Smooth},
        {-2, 3200500.0f, 120.0f, 5e-9, 120, Conditioning::Smooth},  // no rate check
        {100, 3200000.0f, 0.0f, 0.5e-9, 100, Conditioning::LowPass},
        {999, 100000.0f, 0.0f, 0.5e-9, 999, Conditioning::LowPass},
        {1000, 100000.0f, 0.0f, 0.5e-9, jobwave::kNoLpf, Conditioning::None},  // at half the rate
        {0, 100000.0f, 175.0f, 0.5e-9, jobwave::kNoLpf, Conditioning::None},
        {0, 3200000.0f, 175.0f, 0.5e-9, 0, Conditioning::None},
        {-1, 3200000.0f, 175.0f, 0.5e-9, -1, Conditioning::None},
    };
    for (const Case& c : cases) {
        VekWV3Record record;
        FillRecord(record, c.revision, {}, std::vector<short>(100, 0), c.recordLpf);
        // FillRecord is given no interval, so it is set on the record's wave afterwards, and
        // before DecideFilter reads it.
        record.GetWave()->interval = c.interval;
        const jobwave::FilterDecision decision = jobwave::DecideFilter(c.setting, record);
        EXPECT_EQ(decision.cutoff, c.cutoff)
            << c.setting << " " << c.revision << " " << c.recordLpf;
        EXPECT_EQ(decision.conditioning, c.conditioning) << c.setting << " " << c.revision;
    }
}

TEST_F(JobDocTest, LayerTimeRefinesEchoesOfTheRecordsOwnFamily) {
    // Echo vertices at 100.3 and 180.75; calipers on the nearest samples.
    const std::vector<short> wave = ParabolicEchoes({100.3, 180.75});
    struct Case {
        // Selects the family that is refined: in these rows 2 refines revision 3200000 but neither
        // 100000 nor 425000, 1 refines 100000, and 0 leaves 3200000 on whole samples.
        int32_t mode;
        float revision;
        int32_t setting;
        double time;
    } const cases[] = {
        {2, 3200000.0f, 0, (180.75 - 100.3) * 0.5},
        {2, 3200000.0f, -2, (180.75 - 100.3) * 0.5},  // smoothed first: the vertex stays
        {2, 100000.0f, 0, (181 - 100) * 0.5},
        {2, 100000.0f, -2, (181 - 100) * 0.5},  // filtered, not refined
        {2, 425000.0f, 0, (181 - 100) * 0.5},
        {1, 100000.0f, 0, (180.75 - 100.3) * 0.5},
        {0, 3200000.0f, 0, (181 - 100) * 0.5},
    };
    for (const Case& c : cases) {
        VekWV3 job;
        job.SetRecordCount(2);
        // The other record is of another family: it must not matter.
        FillRecord(*job.GetRecord(0), c.revision == 3200000.0f ? 100000.0f : 3200000.0f,
                   {{1000}, {2000, 1, 0, 100}, {3000}});
        // A layer is given as velocity, thickness, confidence and caliper sample. The last layer
        // has no caliper because no boundary follows it.
        FillRecord(*job.GetRecord(1), c.revision, {{1000, -1, 0, 100}, {2000, 1, 0, 181}, {3000}},
                   wave);
        CWVXDoc* doc = Open(
            WriteJob(job, QString("time%1%2.wv3").arg(c.mode).arg(static_cast<int>(c.revision))));
        ASSERT_NE(doc, nullptr);
        doc->m_nPeakInterpolation = c.mode;
        m_lpfSetting = c.setting;
        // The tolerance absorbs the rounding of the samples to short, yet is far below the 0.275
        // ns between the refined and the unrefined time.
        EXPECT_NEAR(doc->GetLayerTime(1, 1), c.time, 2e-3)
            << c.mode << " " << c.revision << " " << c.setting;
        // The first and last layers lack a boundary on one side, so their time is exactly 0.
        EXPECT_EQ(doc->GetLayerTime(1, 0), 0.0f);
        EXPECT_EQ(doc->GetLayerTime(1, 2), 0.0f);
        // Rows that differ in the setting alone write the same file name. Opening a path that is
        // already open hands back the same document, so this one is closed before the next row
        // rewrites the file.
        m_manager.CloseDocument(doc, false);
    }
}

// The interpolation mode is left at the document's default, so the refined rows also require that
// default to refine revision 3200000.
TEST_F(JobDocTest, LayerTimeWithUnplacedAndEdgeCalipers) {
    m_lpfSetting = 0;
    struct Case {
        // The calipers of layers 0 and 1. An unplaced one counts as time 0 and is not refined, so
        // {100, 0} gives 0 - 100.3 samples, or -50.15 ns. An upper caliper at sample 1 gives 0.5
        // ns, where refining to 1.2 would give 0.6.
        int16_t lower, upper;
        std::vector<short> wave;
        double time;
    } const cases[] = {
        {0, 0, ParabolicEchoes({}), 0.0},
        {-1, 0, ParabolicEchoes({}), 0.0},                 // the gauge's "not placed"
        {100, 0, ParabolicEchoes({100.3}), -100.3 * 0.5},  // only the lower one: negative
        {1, 100, ParabolicEchoes({1.2, 100.3}), (100.3 - 1.2) * 0.5},  // lower at sample 1: refined
        {0, 1, ParabolicEchoes({1.2}), 1 * 0.5},                       // upper at sample 1: not
        {0, 499, ParabolicEchoes({498.7}), 499 * 0.5},                 // last sample: not refined
    };
    int n = 0;
    for (const Case& c : cases) {
        VekWV3 job;
        job.SetRecordCount(1);
        FillRecord(*job.GetRecord(0), 3200000.0f,
                   {{1000, -1, 0, c.lower}, {2000, 1, 0, c.upper}, {3000}}, c.wave);
        // These documents stay open until the test ends, so each row needs a file name of its own.
        CWVXDoc* doc = Open(WriteJob(job, QString("edge%1.wv3").arg(n++)));
        ASSERT_NE(doc, nullptr);
        EXPECT_NEAR(doc->GetLayerTime(0, 1), c.time, 2e-3) << c.lower << " " << c.upper;
    }
}

// Boundary b lies between layers b and b + 1, and its caliper is stored in layer b. Moving it
// therefore affects those two thicknesses and must leave the others as they were.
TEST_F(JobDocTest, SetCaliperRecomputesTheLayersOnBothSides) {
    m_lpfSetting = 0;  // unfiltered, unrefined: thickness = samples x 0.5 ns x 1e-6 x v x 0.5
    // Moving boundary 1 to 160 puts 60 samples on each side: 0.03 at velocity 2000 and 0.045 at
    // 3000. A negative sample count gives a negative thickness, as when the upper caliper is 0 and
    // the lower one is at 110.
    const auto thickness = [](int samples, double velocity) {
        return samples * 0.5 * 1e-6 * velocity * 0.5;
    };
    struct Step {
        int boundary;
        // Wider than the 16 bits a caliper is stored in, so that the table can pass 40000 and
        // -40000, which must be refused and not wrapped into a valid position.
        int32_t position;
    };
    struct Case {
        const char* what;
        // Calipers set before the step under test. Taking boundary 1 away here leaves -0.1 in
        // layers 1 and 2, which shows up in the expected values of layers that the step itself
        // does not touch.
        std::vector<Step> before;
        Step step;
        bool stored;
        std::vector<double> expected;  // per layer; NaN: as stored in the file
    } const cases[] = {
        {"move an inner boundary",
         {},
         {1, 160},
         true,
         {kNaN, thickness(60, 2000), thickness(60, 3000), kNaN, kNaN}},
        {"remove boundary 0", {}, {0, 0}, true, {kNaN, -0.1, kNaN, kNaN, kNaN}},
        {"place 2 with 1 unplaced",
         {{1, 0}},
         {2, 230},
         true,
         {kNaN, -0.1, -0.1, thickness(70, 4000), kNaN}},
        {"last boundary", {}, {3, 310}, true, {kNaN, kNaN, kNaN, thickness(90, 4000), 0.0}},
        {"next one unplaced",
         {{1, 0}},
         {0, 110},
         true,
         {kNaN, thickness(-110, 2000), -0.1, kNaN, kNaN}},
        {"boundary past the last", {}, {4, 50}, false, {kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"negative boundary", {}, {-1, 50}, false, {kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"above 16 bits", {}, {1, 40000}, false, {kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"below 16 bits", {}, {1, -40000}, false, {kNaN, kNaN, kNaN, kNaN, kNaN}},
    };
    // Far from what the calipers would give (50 samples at 2000 make 0.025, not 9), so a layer
    // recomputed without need is noticed.
    const float stored[] = {-1.0f, 9.0f, 8.0f, 7.0f, -1.0f};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekWV3 job;
        job.SetRecordCount(1);
        FillRecord(*job.GetRecord(0), 100000.0f,
                   {{1000, stored[0], 0, 100},
                    {2000, stored[1], 0, 150},
                    {3000, stored[2], 0, 220},
                    {4000, stored[3], 0, 300},
                    {5000, stored[4]}});
        CWVXDoc* doc = Open(WriteJob(job, QString("cal%1.wv3").arg(n++)));
        ASSERT_NE(doc, nullptr);
        for (const Step& s : c.before)
            ASSERT_TRUE(doc->SetCaliper(0, s.boundary, s.position));
        // Taken after the preparing steps, so that a refused call is compared with the state just
        // before it, byte for byte.
        const std::string before = BytesOf(*doc->GetRecord(0));
        EXPECT_EQ(doc->SetCaliper(0, c.step.boundary, c.step.position), c.stored);
        if (!c.stored) {
            EXPECT_TRUE(BytesOf(*doc->GetRecord(0)) == before);
            continue;
        }
        EXPECT_EQ(doc->GetCaliper(0, c.step.boundary), c.step.position);
        for (int layer = 0; layer < 5; ++layer) {
            const double want = std::isnan(c.expected[layer]) ? stored[layer] : c.expected[layer];
            EXPECT_FLOAT_EQ(doc->GetLayerThickness(0, layer), static_cast<float>(want))
                << "layer " << layer;
        }
        // Storing a caliper leaves marking the document to the caller.
        EXPECT_FALSE(doc->IsModified());
    }
    // A one-record job has no record 1, so the call must return false.
    EXPECT_EQ(Open(WriteSimpleJob("one.wv3", 1))->SetCaliper(1, 0, 10), false);
}

// The ratio is the thickness computed from the calipers divided by the stored one. Recomputing
// divides by it again, which keeps a location record on the scale its file was written in.
TEST_F(JobDocTest, ThicknessRatiosGiveBackTheStoredThicknesses) {
    VekWV3 job;
    job.SetRecordCount(3);
    const std::vector<LayerSpec> layers = {
        {1000, -1, 0, 100}, {2000, 1.2f, 0.5f, 160}, {3000, 2.0f, 0.5f, 230}, {4000, -1, 0, 0}};
    FillRecord(*job.GetRecord(0), 425000.0f, layers);
    FillRecord(*job.GetRecord(1), 3200000.0f, layers);
    std::vector<LayerSpec> unmeasured = layers;
    // A stored thickness of 0 cannot be a divisor, so the ratio for this layer has to fall back to
    // 1.
    unmeasured[2].thickness = 0.0f;
    FillRecord(*job.GetRecord(2), 425000.0f, unmeasured);
    CWVXDoc* doc = Open(WriteJob(job, "ratios.wv3"));
    ASSERT_NE(doc, nullptr);

    // 60 samples at velocity 2000 make 0.03, and 0.03 / 1.2 gives a ratio of 0.025.
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(0, 1), 60 * 0.5e-9 * 1000.0 * 2000 * 0.5 / 1.2f);
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(0, 3), 1.0);  // no ratio for the last layer
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(1, 1), 1.0);  // not a location record
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(2, 2), 1.0);  // nothing stored to compare with
    EXPECT_DOUBLE_EQ(doc->GetThicknessRatio(7, 1), 1.0);

    // Recomputing with the calipers unchanged gives back what the file holds.
    ASSERT_TRUE(doc->SetCaliper(0, 1, 160));
    // Boundary 1 touches layers 1 and 2, so both ratios are exercised: 0.03 / 0.025 is 1.2 and
    // 0.0525 / 0.02625 is 2.0.
    EXPECT_FLOAT_EQ(doc->GetLayerThickness(0, 1), 1.2f);
    EXPECT_FLOAT_EQ(doc->GetLayerThickness(0, 2), 2.0f);
    // A moved caliper scales by the same ratio.
    ASSERT_TRUE(doc->SetCaliper(0, 0, 130));
    // 30 samples make 0.015, and 0.015 / 0.025 is 0.6. The ratio has to be taken before the
    // caliper changes: worked out from the new position and the old thickness it would be 0.0125,
    // and the result would stay at 1.2.
    EXPECT_FLOAT_EQ(doc->GetLayerThickness(0, 1), 1.2f * 30 / 60);
}

TEST_F(JobDocTest, RestoreBringsTheRecordBackExactly) {
    const QString path = WriteSimpleJob("restore.wv3", 3);
    CWVXDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    const std::string original = BytesOf(*doc->GetRecord(0));
    std::vector<std::pair<int, qint64>> statuses;
    QObject::connect(doc, &CWVXDoc::viewStatus,
                     [&](int code, qint64 value) { statuses.emplace_back(code, value); });

    doc->SetCaliper(0, 0, 90);
    doc->SetCaliper(0, 1, 170);
    // This edit and the next go straight to the record, past the document's own methods, so the
    // restore has to bring back the whole record and not just its calipers.
    doc->GetRecord(0)->GetLayer(1)->SetConfidence(0.3f);
    doc->GetRecord(0)->SetLPF(100.0f);
    // SetCaliper does not mark the document, so the flag is set by hand; otherwise the later check
    // that restoring clears it would prove nothing.
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->IsRecordChanged(0));
    EXPECT_FALSE(doc->IsRecordChanged(1));

    doc->RestoreRecord(0);
    EXPECT_FALSE(doc->IsRecordChanged(0));
    // Every byte as it was, the thicknesses too (recomputing would give the last layer 0).
    EXPECT_TRUE(BytesOf(*doc->GetRecord(0)) == original);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "restore.wv3");
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), (std::pair<int, qint64>{CWVXDoc::kStatusRestored, 175}));
}

TEST_F(JobDocTest, RestoreKeepsTheDocumentModifiedWhileAnotherStoredFieldDiffers) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each edits a
        // record other than 0.
        void (*edit)(CWVXDoc&);
    } const cases[] = {
        {"another record's log flag", [](CWVXDoc& d) { d.SetLogFlag(2, 0); }},
        {"another record's low-pass setting",
         [](CWVXDoc& d) {
             // As an Autogauge run sets it: the restore point first.
             d.BackupRecord(1);
             d.GetRecord(1)->SetLPF(50.0f);
         }},
        {"another record's caliper", [](CWVXDoc& d) { d.SetCaliper(1, 0, 111); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWVXDoc* doc = Open(WriteSimpleJob(QString("keep%1.wv3").arg(n++), 3));
        ASSERT_NE(doc, nullptr);
        c.edit(*doc);
        doc->SetCaliper(0, 0, 90);
        doc->SetModifiedFlag(true);
        doc->RestoreRecord(0);
        EXPECT_FALSE(doc->IsRecordChanged(0));
        // Record 0 is back to its stored state, but the edit made to the other record still
        // differs from the file, so the modified mark must survive.
        EXPECT_TRUE(doc->IsModified());
    }
}

TEST_F(JobDocTest, RestoreOfAnOlderJobUndoesItsGaugedFlag) {
    VekWV2 older;
    older.SetRecordCount(1);
    FillRecord(*older.GetRecord(0), 100000.0f,
               {{2000.0f, -1, 0, 0}, {2500.0f, -1, 0, 0}, {5000.0f}});
    CWVXDoc* doc = Open(WriteJob(older, "older.wv2"));
    ASSERT_NE(doc, nullptr);
    // An older record stores its gauged flag, so this byte comparison covers the flag as well as
    // the calipers.
    const std::string original = BytesOf(*doc->GetRecord(0));
    // Moving a marker sets the gauged flag before the caliper.
    JobWaveModel(*doc).MarkersMoved(0, {120, 0});
    doc->RestoreRecord(0);
    EXPECT_TRUE(BytesOf(*doc->GetRecord(0)) == original);
    EXPECT_FALSE(doc->IsModified());
    // The document's saved copy of the flag must be back to false too, not just the flag in the
    // record.
    EXPECT_FALSE(doc->GetGaugedBackup(0));
}

}  // namespace

// Guards against an answer worked out for one record, wave or setting being given for another. The
// calipers of both records are the same, so only the echoes tell them apart: 40.225 ns against
// 40.8 ns.
TEST_F(JobDocTest, LayerTimesFollowTheRecordItsWaveAndTheSetting) {
    // Two records of the interpolating family, their echoes at different places; the record
    // table asks for the layers of one record after another.
    VekWV3 job;
    job.SetRecordCount(2);
    FillRecord(*job.GetRecord(0), 3200000.0f, {{1000, -1, 0, 100}, {2000, 1, 0, 181}, {3000}},
               ParabolicEchoes({100.3, 180.75}));
    FillRecord(*job.GetRecord(1), 3200000.0f, {{1000, -1, 0, 100}, {2000, 1, 0, 181}, {3000}},
               ParabolicEchoes({99.8, 181.4}));
    CWVXDoc* doc = Open(WriteJob(job, "times.wv3"));
    ASSERT_NE(doc, nullptr);
    m_lpfSetting = 0;
    const double first = (180.75 - 100.3) * 0.5;
    const double second = (181.4 - 99.8) * 0.5;
    EXPECT_NEAR(doc->GetLayerTime(0, 1), first, 2e-3);
    EXPECT_NEAR(doc->GetLayerTime(1, 1), second, 2e-3);
    // Asking for record 0 again after record 1 must not return the time of record 1.
    EXPECT_NEAR(doc->GetLayerTime(0, 1), first, 2e-3);

    // A new wave for the record is used at once.
    const std::vector<short> moved = ParabolicEchoes({100.1, 180.6});
    RefPtr<Data<short>> wave(new Data<short>(static_cast<int32_t>(moved.size())));
    wave->interval = 0.5e-9;
    std::copy(moved.begin(), moved.end(), wave->samples);
    // The wave is replaced on the record itself, without a call to the document. The time moves
    // from 40.225 to 40.25 ns, over ten times the tolerance, so an outdated answer fails.
    doc->GetRecord(0)->SetWave(wave);
    EXPECT_NEAR(doc->GetLayerTime(0, 1), (180.6 - 100.1) * 0.5, 2e-3);

    // So is a new cut-off setting: the same as a document that never asked before.
    m_lpfSetting = 60;
    const float filtered = doc->GetLayerTime(0, 1);
    CWVXDoc* fresh = Open(WriteJob(job, "times2.wv3"));
    ASSERT_NE(fresh, nullptr);
    // The job written to the second file still holds the first wave, so the fresh document needs
    // the same replacement before the two times can be equal.
    fresh->GetRecord(0)->SetWave(wave);
    EXPECT_EQ(filtered, fresh->GetLayerTime(0, 1));
    m_lpfSetting = 0;
    // Going back to 0 must give the unfiltered time again, which requires that filtering left the
    // record's own samples unchanged.
    EXPECT_NEAR(doc->GetLayerTime(0, 1), (180.6 - 100.1) * 0.5, 2e-3);
}
