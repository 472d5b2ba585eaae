// Generated job records and their matching calibration (known echo positions): each guide's
// echoes are located on their markers, each known echo is a data feature of the right kind,
// and no record shows a second echo in its first layer.
#include <gtest/gtest.h>

#include <vector>

#include "AGTestEngine.h"
#include "autogauge/CDoubleCC.h"
#include "core/Data.h"
#include "tools/SampleGen.h"

using agtest::TestEngine;

namespace {

// Loads a job record into the engine as the driver does: its samples as doubles with the
// record's start time and the wave's interval in ns.
void LoadRecord(TestEngine& engine, const RefPtr<VekWVX::Record>& record) {
    RefPtr<Data<short>> wave = record->GetWave();
    const Data<double> samples(*wave);
    engine.SetJobRecord(record);
    engine.GetDataWave()->LoadSamples(0, samples.count, samples.samples, record->GetStartTime(),
                                      wave->interval * 1e9);
}

// Loads guide wave g of the calibration record as the driver does: its samples as doubles on
// the data wave's start time with the guide's own interval, markers from the record.
CGuideWave& LoadGuide(TestEngine& engine, const RefPtr<VekCaX::Record>& cal, int16_t g) {
    RefPtr<VekCaX::Record::GuideWave> guideWave = cal->GetGuideWave(g);
    RefPtr<Data<short>> wave = guideWave->GetWave();
    const Data<double> samples(*wave);
    const int32_t markers = guideWave->GetMarkerCount();
    CGuideWave& guide = engine.MakeGuide(engine.GetDataWave()->GetCount(), markers);
    guide.LoadSamples(markers, samples.count, samples.samples, engine.GetDataWave()->GetStartTime(),
                      wave->interval * 1e9);
    for (int32_t k = 0; k < markers; ++k)
        guide.GetEcho(k).centre.index = guideWave->GetMarkerPosition(static_cast<int16_t>(k));
    return guide;
}

}  // namespace

TEST(GeneratedRecords, EchoesAreFeaturesAndGuideEchoesStayOnTheirMarkers) {
    samplegen::Options options;
    options.seed = 11;
    options.records = 12;
    options.layerCounts = {3, 4, 5, 7};
    const samplegen::Job job = samplegen::MakeJob(options);
    const RefPtr<VekCa2> calibration = samplegen::MakeCalibration(options);
    ASSERT_EQ(job.answers.size(), 12u);

    for (int32_t r = 0; r < 12; ++r) {
        const samplegen::RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
        SCOPED_TRACE("record " + std::to_string(r) + ", " + std::to_string(answer.layerCount) +
                     " layers");
        TestEngine engine;
        RefPtr<VekCaX::Record> cal = calibration->GetRecord(static_cast<int16_t>(answer.calRecord));
        ASSERT_TRUE(cal);
        engine.SetCalRecord(cal);
        LoadRecord(engine, job.file->GetRecord(r));
        ASSERT_EQ(cal->GetGuideWaveCount(), 1) << "premise";

        CGuideWave& guide = LoadGuide(engine, cal, 0);
        ASSERT_EQ(guide.GetMarkerCount(), answer.layerCount - 1) << "premise";
        std::vector<int32_t> markers;
        for (int32_t k = 0; k < guide.GetMarkerCount(); ++k)
            markers.push_back(guide.GetEcho(k).centre.index);
        ASSERT_EQ(guide.ConformTo(*engine.GetDataWave()), 0);
        EXPECT_EQ(guide.LocateEchoes(), 0);
        EXPECT_GT(guide.GetLeftHalfWidth(), 0.0);
        EXPECT_GT(guide.GetRightHalfWidth(), 0.0);
        for (int32_t k = 0; k < guide.GetMarkerCount(); ++k) {
            const CWaveFeature& echo = guide.GetEcho(k).centre;
            EXPECT_EQ(echo.index, markers[static_cast<size_t>(k)]) << "marker " << k;
            EXPECT_EQ(echo.type,
                      guide.GetSample(echo.index) > 0 ? CWaveFeature::MAX : CWaveFeature::MIN)
                << "marker " << k;
            if (k > 0) {
                EXPECT_GT(echo.number, guide.GetEcho(k - 1).centre.number) << "marker " << k;
            }
        }

        // Every known echo peak is an extremum of the data wave, measured around its peak.
        const auto& features = engine.GetDataWave()->GetFeatures();
        for (const samplegen::Echo& e : answer.echoes) {
            const CWaveFeature* found = nullptr;
            for (const CWaveFeature& f : features)
                if (f.index == e.peak && !f.IsKink())
                    found = &f;
            ASSERT_NE(found, nullptr) << "echo at " << e.peak;
            EXPECT_EQ(found->type, e.amplitude > 0 ? CWaveFeature::MAX : CWaveFeature::MIN)
                << "echo at " << e.peak;
            EXPECT_LT(found->left, found->index) << "echo at " << e.peak;
            EXPECT_GT(found->right, found->index) << "echo at " << e.peak;
            EXPECT_TRUE(found->align) << "echo at " << e.peak;
        }

        // No second reflection inside the first layer.
        ASSERT_GE(answer.echoes.size(), 2u);
        engine.SetFinalCalipers(answer.echoes[0].peak, answer.echoes[1].peak);
        CDoubleCC doubleEcho(&engine);
        EXPECT_EQ(doubleEcho.Detect(), CDoubleCC::kNone);
        EXPECT_TRUE(engine.reports.empty());
    }
}
