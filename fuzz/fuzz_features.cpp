// Feeds arbitrary waves and guide waves through conditioning, guide conforming and echo
// location, feature detection, the double-echo test and the damping test.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "autogauge/CDoubleCC.h"
#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "autogauge/CWaveQuality.h"
#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "fuzz/FuzzInput.h"

namespace {

// The least an engine needs to be created: its run steps do no work and every guide load is
// refused, so the test below drives the wave classes directly instead of through a run.
class FuzzEngine : public VekAGX {
public:
    // The table must be in place before the first Set, which writes through GetParameters().
    FuzzEngine() { SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(32, 120))); }
    int32_t Step(const int32_t*, const int32_t*) override { return 0; }
    int32_t LoadGuideWave(int32_t) override { return agresult::kInvalidGuideWave; }
    int32_t GetGuideWaveCount() override { return 0; }

    void Set(const char* name, const char* value) {
        GetParameters()->FindOrAdd(name)->SetString(value);
    }
    // Replaces the engine's guide and destroys the one before it, so a reference from an earlier
    // call must not be used again.
    CGuideWave& NewGuide(int32_t count, int32_t markers) {
        m_pGuideWave = std::make_unique<CGuideWave>(this, count, markers);
        return *m_pGuideWave;
    }
    void SetCalipers(int32_t a, int32_t b) {
        m_nFinalCalipers[0] = a;
        m_nFinalCalipers[1] = b;
    }
};

// Both tables are indexed by three bits, so each must keep at least eight entries.
const char* const kDivisors[] = {"2", "0", "-1", "1e-300", "0.001", "nan", "inf", "7"};
const double kIntervals[] = {0.5, 0.25, 1.0, 0.0, -0.5, 1e-12, 1e12, 0.75};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    FuzzEngine engine;
    engine.Set("*:DetectSmallFeatures", (flags & 1) ? "1" : "0");
    engine.Set("*:AnalyzeFeatureSynthBounds", (flags & 2) ? "yes" : "no");
    engine.Set("AmplitudeDetection", (flags & 4) ? "1" : "0");
    // Bits 3 to 5 choose the divisor: flags 0x18 gives (0x18 >> 3) & 7 = 3, the text "1e-300".
    engine.Set("*:EchoWidthDivisor", kDivisors[(flags >> 3) & 7]);
    engine.Set("FirstEchoThresholdFactor", (flags & 0x40) ? "0" : "0.05");

    // The unsigned cast keeps the count from going negative: a Short of -1 becomes 65535, and
    // 65535 % 1500 is 1035.
    const int32_t dataCount = static_cast<uint16_t>(in.Short()) % 1500;
    const int32_t guideCount = static_cast<uint16_t>(in.Short()) % 1500;
    const int32_t markers = in.Byte() % 9;
    // One byte sets three values: 0x4A gives data interval 1.0 (index 2), guide interval 0.25
    // (index 1) and, by bit 6, a guide start of 3.0.
    const uint8_t intervals = in.Byte();
    const double dataInterval = kIntervals[intervals & 7];
    const double guideInterval = kIntervals[(intervals >> 3) & 7];
    const double guideStart = (intervals & 0x40) ? 3.0 : 0.0;
    std::vector<int32_t> positions(static_cast<size_t>(markers));
    for (int32_t& p : positions)
        p = in.Short();
    const int32_t m1 = in.Short();
    const int32_t m2 = in.Short();

    std::vector<double> samples(static_cast<size_t>(dataCount));
    for (double& s : samples)
        s = in.Short();
    std::vector<double> guideSamples(static_cast<size_t>(guideCount));
    for (double& s : guideSamples)
        s = in.Short();

    engine.GetDataWave()->LoadSamples(0, dataCount, samples.data(), 0.0, dataInterval);
    // Sized by the data wave but loaded with its own count, so the two lengths usually differ when
    // ConformTo runs.
    CGuideWave& guide = engine.NewGuide(dataCount, markers);
    guide.LoadSamples(markers, guideCount, guideSamples.data(), guideStart, guideInterval);
    // The centres go in before ConformTo and LocateEchoes, so that both start from arbitrary
    // positions, negative ones included.
    for (int32_t k = 0; k < markers && k < VekAGX::kMaxMarkers; ++k)
        guide.GetEcho(k).centre.index = positions[static_cast<size_t>(k)];
    guide.ConformTo(*engine.GetDataWave());
    guide.LocateEchoes();
    // Even markers search with direction 1, odd ones with -1.
    for (int32_t k = 0; k < guide.GetMarkerCount(); ++k)
        (void)guide.DistanceToTurn(guide.GetEcho(k).centre.index, k & 1 ? -1 : 1);

    (void)engine.GetDataWave()->GetFeatures();
    // Raw values: the calipers may be negative, equal, in reverse order or past the last sample.
    engine.SetCalipers(m1, m2);
    CDoubleCC doubleEcho(&engine);
    (void)doubleEcho.Detect();
    CWaveQuality quality(&engine);
    (void)quality.TestDamping();
    return 0;
}
