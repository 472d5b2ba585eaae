// Conditioning of one 512-sample wave, as the Autogauge driver does it for every record.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/Data.h"

namespace {

// The echo is a 100 MHz cosine under a Gaussian, centred at sample n / 3 by integer division: 170
// for 512 samples. At 0.5 ns a sample one period is 20 samples, and the 4 ns sigma is 8. Values
// stay within 2048 ± 1507, so at most 3555, which fits a short; the cast drops the fraction.
template <class T>
Data<T> MakeWave(int n) {
    Data<T> d(n);
    d.interval = 0.5e-9;
    for (int i = 0; i < n; ++i) {
        const double t = (i - n / 3) * d.interval;
        const double echo =
            1500.0 * std::exp(-t * t / (2 * 4e-9 * 4e-9)) * std::cos(2 * M_PI * 100e6 * t);
        d.samples[i] = static_cast<T>(2048.0 + echo + 7.0 * std::sin(i * 1.7));
    }
    return d;
}

void BM_LowPassFilterDouble(benchmark::State& state) {
    const Data<double> wave = MakeWave<double>(512);
    for (auto _ : state) {
        // Constructed anew in each pass, inside the timed loop, so the figure covers this as well
        // as the filter.
        Data<double> d(wave);
        d.LowPassFilter(175.0);
        benchmark::DoNotOptimize(d.samples);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_LowPassFilterDouble);

void BM_SmoothShort(benchmark::State& state) {
    const Data<short> wave = MakeWave<short>(512);
    for (auto _ : state) {
        Data<short> d(wave);
        d.Smooth();
        benchmark::DoNotOptimize(d.samples);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_SmoothShort);

void BM_MedianShort(benchmark::State& state) {
    const Data<short> wave = MakeWave<short>(512);
    for (auto _ : state)
        benchmark::DoNotOptimize(wave.Median());
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MedianShort);

}  // namespace
