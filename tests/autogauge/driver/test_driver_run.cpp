// Whole runs through the driver: generated jobs gauged record by record against their matching
// calibration, and the runs that must fail cleanly.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "tools/SampleGen.h"

using namespace agdriver;

namespace {

struct RunResult {
    AGResult result = agresult::kCallAgain;
    int32_t steps = 0;
};

RunResult RunToEnd(VekAG& driver, int32_t maxSteps = 2000000) {
    RunResult r;
    while (r.result == agresult::kCallAgain && r.steps < maxSteps) {
        r.result = driver.Step(nullptr, nullptr);
        ++r.steps;
    }
    return r;
}

RefPtr<AsciiVar1Table> NewParameterTable() {
    return RefPtr<AsciiVar1Table>(new AsciiVar1Table(256, 120));
}

// A generated job of `records` records with the generator's default noise, and its calibration.
struct Generated {
    samplegen::Options options;
    samplegen::Job job;
    RefPtr<VekCa2> cal;
};

Generated Generate(int32_t records, std::vector<int32_t> layerCounts, uint32_t seed = 1) {
    Generated g;
    g.options.seed = seed;
    g.options.records = records;
    g.options.layerCounts = std::move(layerCounts);
    EXPECT_TRUE(samplegen::Check(g.options, nullptr));
    g.job = samplegen::MakeJob(g.options);
    g.cal = samplegen::MakeCalibration(g.options);
    return g;
}

}  // namespace

// Every record of a generated job (the generator's default noise) gauged with a driver over its
// matching calibration record, as the Autogauge dialog does: at least 95 % of the records have
// every boundary within one sample of its known echo.
TEST(DriverKnownAnswers, GeneratedJobGaugedRecordByRecord) {
    EventLogFile log;
    const Generated g = Generate(40, {3, 4, 5, 7}, 7);
    const samplegen::Options& options = g.options;
    const samplegen::Job& job = g.job;
    const RefPtr<VekCa2>& cal = g.cal;

    int32_t good = 0;
    std::string misses;
    for (int32_t r = 0; r < options.records; ++r) {
        const samplegen::RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
        VekAG driver(cal->GetRecord(answer.calRecord), NewParameterTable());
        driver.LoadRecord(0, job.file->GetRecord(r));
        const RunResult run = RunToEnd(driver);
        ASSERT_NE(run.result, agresult::kCallAgain) << "record " << r;
        EXPECT_EQ(driver.GetStatus(),
                  run.result == 0 ? VekAG::kStatusFinished : VekAG::kStatusFailed);
        bool within = run.result == agresult::kFinished;
        std::string found;
        for (size_t b = 0; b < answer.echoes.size(); ++b) {
            const int32_t caliper = driver.GetCaliper(static_cast<int32_t>(b));
            found += (b ? "," : "") + std::to_string(caliper) + "/" +
                     std::to_string(answer.echoes[b].peak);
            if (std::abs(caliper - answer.echoes[b].peak) > 1)
                within = false;
            if (run.result == agresult::kFinished) {
                const double confidence = driver.GetBoundaryConfidence(static_cast<int32_t>(b));
                EXPECT_GE(confidence, 0.0) << "record " << r << " boundary " << b;
                EXPECT_LE(confidence, 1.0) << "record " << r << " boundary " << b;
            }
        }
        if (within)
            ++good;
        else
            misses += "  record " + std::to_string(r) + " (" + std::to_string(answer.layerCount) +
                      " layers): result " + std::to_string(run.result) + ", caliper/known " +
                      found + "\n";
    }
    const double share = 100.0 * good / options.records;
    std::printf(
        "Driver known answers: %d of %d records (%.1f %%) have every boundary within 1 sample\n%s",
        good, options.records, share, misses.c_str());
    EXPECT_GE(share, 95.0) << misses;
}

// The same job loaded into one driver record after record, as the job document keeps its driver:
// each record's run starts afresh and gives what a fresh driver gives.
TEST(DriverKnownAnswers, AReusedDriverGaugesEachRecordAfresh) {
    EventLogFile log;
    const Generated g = Generate(6, {4});
    const samplegen::Job& job = g.job;
    const RefPtr<VekCa2>& cal = g.cal;
    VekAG reused(cal->GetRecord(0), NewParameterTable());
    const RefPtr<Data<short>> none(new Data<short>(0));
    for (int32_t r = 0; r < g.options.records; ++r) {
        VekAG fresh(cal->GetRecord(0), NewParameterTable());
        fresh.LoadRecord(0, job.file->GetRecord(r));
        const RunResult expected = RunToEnd(fresh);
        reused.LoadRecord(0, job.file->GetRecord(r));
        const RunResult got = RunToEnd(reused);
        ASSERT_EQ(got.result, expected.result) << r;
        EXPECT_EQ(got.steps, expected.steps) << r;
        for (int32_t b = 0; b < 3; ++b) {
            EXPECT_EQ(reused.GetCaliper(b), fresh.GetCaliper(b)) << r << "/" << b;
            EXPECT_DOUBLE_EQ(reused.GetBoundaryConfidence(b), fresh.GetBoundaryConfidence(b))
                << r << "/" << b;
        }
        // An empty record in between fails on its own and leaves nothing behind.
        reused.LoadRecord(0, MakeRecord(none, 3200000.f, 175.f));
        EXPECT_EQ(reused.Step(nullptr, nullptr), agresult::kInvalidRecord);
    }
}

TEST(DriverRuns, RunsThatCannotGaugeEndCleanly) {
    EventLogFile log;
    const Generated g = Generate(1, {4});
    const samplegen::Job& job = g.job;
    const RefPtr<VekWVX::Record> record = job.file->GetRecord(0);
    const RefPtr<Data<short>> guideWave = g.cal->GetRecord(0)->GetGuideWave(0)->GetWave();
    const std::vector<int16_t> peaks = {static_cast<int16_t>(job.answers[0].echoes[0].peak),
                                        static_cast<int16_t>(job.answers[0].echoes[1].peak),
                                        static_cast<int16_t>(job.answers[0].echoes[2].peak)};

    struct Case {
        const char* what;
        RefPtr<VekCaX::Record> cal;
        AGResult expected;
    };
    const Case cases[] = {
        {"no calibration record", RefPtr<VekCaX::Record>(), agresult::kGuideWaveNotLoaded},
        {"a calibration record without guide waves", MakeCalRecord(4, {}, guideWave),
         agresult::kGuideWaveNotLoaded},
        // The guide's markers do not match the record's boundaries: the driver refuses the guide
        // (0x21) and the engine has none to search with.
        {"guide waves with the wrong marker count",
         MakeCalRecord(4, {{peaks[0], peaks[1]}}, guideWave), agresult::kGuideWaveNotLoaded},
        {"a guide wave with an unplaced caliper",
         MakeCalRecord(4, {{peaks[0], -1, peaks[2]}}, guideWave), agresult::kGuideWaveNotLoaded},
        {"more than seven boundaries", MakeCalRecord(9, {{1, 2, 3, 4, 5, 6, 7, 8}}, guideWave),
         agresult::kInvalidGuideWave},
        {"guide markers out of order",
         MakeCalRecord(4, {{peaks[1], peaks[0], peaks[2]}}, guideWave),
         agresult::kMarkersOutOfOrder},
        {"guide markers on one sample",
         MakeCalRecord(4, {{peaks[0], peaks[0], peaks[2]}}, guideWave), agresult::kMarkersCoincide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekAG driver(c.cal, NewParameterTable());
        driver.LoadRecord(0, record);
        const RunResult run = RunToEnd(driver, 100000);
        EXPECT_EQ(run.result, c.expected);
        EXPECT_EQ(driver.GetStatus(), VekAG::kStatusFailed);
    }
}

// Records of one layer: a job record's own layer count does not matter (the calibration's does);
// a calibration of one layer has no boundary to search for.
TEST(DriverRuns, OneLayerRecords) {
    EventLogFile log;
    const Generated g = Generate(1, {3});
    const samplegen::Job& job = g.job;
    const RefPtr<VekCa2>& cal = g.cal;
    const samplegen::RecordAnswer& answer = job.answers[0];

    // The job record holds one layer only: the run follows the calibration's three.
    const RefPtr<VekWVX::Record> record = job.file->GetRecord(0);
    ASSERT_TRUE(record->SetLayerCount(1));
    VekAG driver(cal->GetRecord(0), NewParameterTable());
    driver.LoadRecord(0, record);
    ASSERT_EQ(RunToEnd(driver).result, agresult::kFinished);
    for (int32_t b = 0; b < 2; ++b)
        EXPECT_NEAR(driver.GetCaliper(b), answer.echoes[static_cast<size_t>(b)].peak, 1) << b;

    // A one-layer calibration record: its guide waves have no marker, while a run has at least
    // one, so no guide can be searched with and the run ends without a caliper.
    const RefPtr<Data<short>> guideWave = cal->GetRecord(0)->GetGuideWave(0)->GetWave();
    VekAG single(MakeCalRecord(1, {{}}, guideWave), NewParameterTable());
    single.LoadRecord(0, record);
    EXPECT_EQ(single.GetLastMarker(), 0);
    EXPECT_EQ(RunToEnd(single).result, agresult::kGuideWaveNotLoaded);
    EXPECT_EQ(single.GetStatus(), VekAG::kStatusFailed);
}
