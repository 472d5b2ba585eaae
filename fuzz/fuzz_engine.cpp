// Whole engine runs on arbitrary waves and guide waves: any number of guides and markers, hostile
// marker positions and intervals, and the switches that change the look-up tables and scores.
// A run must end with a result code (steps are capped: a noisy wave may have very many
// placements) and never read outside its data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "tests/autogauge/AGRunEngine.h"

namespace {

const double kIntervals[] = {0.5, 0.25, 1.0, 0.0, -0.5, 1e-12, 1e6, 0.75};
const char* const kCounts[] = {"0", "1", "2", "-3", "99", "0x2", "", "1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const uint8_t more = in.Byte();
    agtest::RunEngine engine;
    engine.SetParam("*:NCaliper-1_Restrict", (flags & 1) ? "no" : "yes");
    engine.SetParam("GuideBasedSHAPEScoring", (flags & 2) ? "1" : "0");
    engine.SetParam("*:EnableDetectOverlap", (flags & 4) ? "1" : "0");
    engine.SetParam("*:EchoSPACECompareFeatures", (flags & 8) ? "1" : "0");
    engine.SetParam("*:SkipFirstFeatures", kCounts[more & 7]);
    engine.SetParam("*:FeaturesToRestrictTo", kCounts[(more >> 3) & 7]);
    engine.SetParam("*:AdjustConfForCloseScores", (flags & 0x10) ? "1" : "0");
    engine.SetParam("*:AdjustConfForTOFRatio", (flags & 0x20) ? "1" : "0");
    engine.SetParam("*:Marker2Fault", (flags & 0x40) ? "1" : "0");
    engine.SetParam("*:CloseScoreRatioMethod", (flags & 0x80) ? "1" : "2");
    engine.SetParam("*:ShapeScoreZeroCrossSigma", (more & 0x40) ? "0.5" : "0");
    engine.SetParam("*:SizeReferenceEcho", (more & 0x80) ? "1" : "9");
    engine.SetParam("DataQualityThreshold", "0");

    const int32_t dataCount = static_cast<uint16_t>(in.Short()) % 1200;
    const int32_t markers = in.Byte() % 9;
    const int32_t guideCount = in.Byte() % 4;
    const double dataInterval = kIntervals[in.Byte() & 7];
    for (int32_t g = 0; g < guideCount; ++g) {
        agtest::Guide guide;
        guide.intervalNs = kIntervals[in.Byte() & 7];
        const int32_t count = static_cast<uint16_t>(in.Short()) % 1200;
        const int32_t guideMarkers = (in.Byte() & 1) ? markers : in.Byte() % 9;
        for (int32_t k = 0; k < guideMarkers; ++k)
            guide.markers.push_back(in.Short());
        guide.samples.resize(static_cast<size_t>(count));
        for (double& v : guide.samples)
            v = in.Short() / 16;
        engine.guides.push_back(guide);
    }
    std::vector<double> samples(static_cast<size_t>(dataCount));
    for (double& v : samples)
        v = in.Short() / 16;

    engine.LoadData(samples, markers, dataInterval);
    const AGResult r = engine.Run(20000);
    if (r == agresult::kFinished) {
        for (int32_t k = 0; k < markers; ++k) {
            (void)engine.GetCaliper(k);
            (void)engine.GetBoundaryConfidence(k);
            (void)engine.IsLayerTooThin(k);
        }
    }
    return 0;
}
