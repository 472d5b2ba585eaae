// Per-record work of the engine before any placement is scored: loading and conditioning the
// data wave, conforming and locating one guide wave, and detecting and measuring the features,
// at several wave lengths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"

namespace {

class BenchEngine : public VekAGX {
public:
    BenchEngine() { SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(64, 120))); }
    int32_t Step(const int32_t*, const int32_t*) override { return 0; }
    int32_t LoadGuideWave(int32_t) override { return 0; }
    int32_t GetGuideWaveCount() override { return 1; }
    CGuideWave& NewGuide(int32_t count, int32_t markers) {
        m_pGuideWave = std::make_unique<CGuideWave>(this, count, markers);
        return *m_pGuideWave;
    }
};

// Four echoes of 100 MHz at 0.5 ns spread over the wave, with a little ripple.
std::vector<double> Wave(int n) {
    std::vector<double> w(static_cast<size_t>(n));
    const double centres[] = {0.24 * n, 0.36 * n, 0.48 * n, 0.54 * n};
    const double amplitudes[] = {1800, 700, 600, 1200};
    for (int i = 0; i < n; ++i) {
        double v = 2048 + 3 * std::sin(i * 1.7);
        for (int k = 0; k < 4; ++k) {
            const double t = i - centres[k];
            v += amplitudes[k] * std::cos(2 * M_PI * t / 20) * std::exp(-t * t / 128);
        }
        w[static_cast<size_t>(i)] = std::round(v);
    }
    return w;
}

void BM_RecordFeatures(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> wave = Wave(n);
    const int32_t markers[] = {static_cast<int32_t>(0.24 * n), static_cast<int32_t>(0.36 * n),
                               static_cast<int32_t>(0.48 * n), static_cast<int32_t>(0.54 * n)};
    BenchEngine engine;
    size_t features = 0;
    for (auto _ : state) {
        engine.GetDataWave()->LoadSamples(0, n, wave.data(), 0.0, 0.5);
        CGuideWave& guide = engine.NewGuide(n, 4);
        guide.LoadSamples(4, n, wave.data(), 0.0, 0.5);
        for (int k = 0; k < 4; ++k)
            guide.GetEcho(k).centre.index = markers[k];
        guide.ConformTo(*engine.GetDataWave());
        guide.LocateEchoes();
        features = engine.GetDataWave()->GetFeatures().size();
        benchmark::DoNotOptimize(features);
    }
    state.counters["features"] = static_cast<double>(features);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordFeatures)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048);

}  // namespace
