// Whole engine runs: generated records gauged against their calibration give the known
// calipers; wrong guides, missing echoes and flipped polarity show in the results; every way a
// run can fail ends with its result code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AGRunEngine.h"
#include "AGTestEngine.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CPlacement.h"
#include "tools/SampleGen.h"

using agtest::Guide;
using agtest::RunEngine;

namespace {

samplegen::Options GeneratedOptions() {
    samplegen::Options options;
    options.seed = 11;
    options.records = 12;
    options.layerCounts = {3, 4, 5, 7};
    return options;
}

}  // namespace

// With the default parameters the marker before the substrate keeps only the last two candidates
// before the substrate echo: a record whose layout puts more same-kind features there cannot be
// gauged to its answer by design. Such records are checked with the restriction switched off.
bool MarkerBeforeSubstrateIsAmongTheLastTwo(RunEngine& engine, const samplegen::RecordAnswer& answer) {
    const size_t m = answer.echoes.size();
    const samplegen::Echo& inner = answer.echoes[m - 2];
    const samplegen::Echo& substrate = answer.echoes[m - 1];
    const int32_t kind = inner.amplitude > 0 ? CWaveFeature::MAX : CWaveFeature::MIN;
    int32_t between = 0;
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
        if ((f.type & kind) && f.index > inner.peak && f.index < substrate.peak)
            ++between;
    return between <= 1;
}

TEST(EngineRun, GeneratedRecordsGaugeToTheirKnownAnswers) {
    const samplegen::Options options = GeneratedOptions();
    const samplegen::Job job = samplegen::MakeJob(options);
    const RefPtr<VekCa2> calibration = samplegen::MakeCalibration(options);
    int32_t restricted = 0;
    for (const bool restrict : {true, false}) {
        for (int32_t r = 0; r < options.records; ++r) {
            const samplegen::RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
            SCOPED_TRACE("record " + std::to_string(r) + ", " + std::to_string(answer.layerCount) +
                         " layers, restriction " + (restrict ? "on" : "off"));
            RunEngine engine;
            if (!restrict)
                engine.SetParam("*:NCaliper-1_Restrict", "no");
            engine.UseCalibration(calibration->GetRecord(static_cast<int16_t>(answer.calRecord)));
            engine.LoadRecord(job.file->GetRecord(r), answer.layerCount);
            const int32_t markers = answer.layerCount - 1;

            // Features are measured with the first guide wave's echo widths, so the premises are
            // checked on the run's own feature list.
            const AGResult result = engine.Run();
            // Premises: every echo peak is a data feature of its kind.
            const auto& features = engine.GetDataWave()->GetFeatures();
            for (const samplegen::Echo& e : answer.echoes) {
                const int32_t kind = e.amplitude > 0 ? CWaveFeature::MAX : CWaveFeature::MIN;
                ASSERT_TRUE(std::any_of(features.begin(), features.end(), [&](const CWaveFeature& f) {
                    return f.index == e.peak && f.type == kind;
                })) << "premise: echo at " << e.peak;
            }
            if (restrict && !MarkerBeforeSubstrateIsAmongTheLastTwo(engine, answer))
                continue;
            restricted += restrict;

            ASSERT_EQ(result, agresult::kFinished);
            EXPECT_EQ(engine.GetMarkers(), markers);
            EXPECT_EQ(engine.GetBestGuideWave(), 0);
            EXPECT_GT(engine.GetEvaluated(), 0);
            for (int32_t k = 0; k < markers; ++k) {
                const int32_t peak = answer.echoes[static_cast<size_t>(k)].peak;
                EXPECT_EQ(engine.GetCaliper(k), peak) << "marker " << k;
                EXPECT_EQ(engine.GetFinalCaliper(k), peak) << "marker " << k;
                EXPECT_GT(engine.GetBoundaryConfidence(k), 0.3) << "marker " << k;
                EXPECT_LE(engine.GetBoundaryConfidence(k), 1.0) << "marker " << k;
            }
            for (int32_t k = 0; k + 1 < markers; ++k)
                EXPECT_FALSE(engine.IsLayerTooThin(k)) << "layer " << k;
            EXPECT_TRUE(engine.reports.empty());
        }
    }
    EXPECT_GE(restricted, 8) << "most generated records suit the default restriction";
}
