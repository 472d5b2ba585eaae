// Records gauged per second by the Autogauge engine: a 5-layer record against 3 guide waves, a
// 7-marker record, and the 5-layer record at 256 to 2048 samples. Each iteration loads the record
// and steps a whole run, as Autogauge All does per record.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/autogauge/AGRunEngine.h"
#include "tools/SampleGen.h"

namespace {

// Pairs the two lists by index. The length comes from centres, so amplitudes must hold at least as
// many values.
std::vector<samplegen::Echo> Echoes(const std::vector<int32_t>& centres,
                                    const std::vector<int32_t>& amplitudes) {
    std::vector<samplegen::Echo> echoes(centres.size());
    for (size_t k = 0; k < centres.size(); ++k) {
        echoes[k].centre = centres[k];
        echoes[k].amplitude = amplitudes[k];
    }
    return echoes;
}

// The echoes are taken by value because the peaks are read back from this copy after MakeWave has
// run on it; Echoes sets just centre and amplitude. With a null peaks the caller gets the samples
// alone, widened from short to double.
std::vector<double> Samples(std::vector<samplegen::Echo> echoes, int32_t count, uint64_t noise,
                            std::vector<int32_t>* peaks = nullptr) {
    RefPtr<Data<short>> wave = samplegen::MakeWave(count, echoes, noise);
    if (peaks) {
        peaks->clear();
        for (const samplegen::Echo& e : echoes)
            peaks->push_back(e.peak);
    }
    return std::vector<double>(wave->samples, wave->samples + wave->count);
}

// The markers are the peaks read back after the wave is made, not the centres asked for. Guides
// pass 3 as the noise argument and the records pass 7.
agtest::Guide Guide(const std::vector<int32_t>& centres, const std::vector<int32_t>& amplitudes,
                    int32_t count) {
    agtest::Guide g;
    g.samples = Samples(Echoes(centres, amplitudes), count, 3, &g.markers);
    return g;
}

// LoadData is inside the timed loop, so a record's figure includes its loading. The engine, its
// guides and its parameters are set up by the caller beforehand and stay out of the time.
void RunRecords(benchmark::State& state, agtest::RunEngine& engine, const std::vector<double>& data,
                int32_t markers) {
    int64_t steps = 0;
    for (auto _ : state) {
        engine.LoadData(data, markers);
        const AGResult r = engine.Run();
        if (r != agresult::kFinished) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("the run failed");
            break;
        }
        steps += engine.steps;
    }
    // One item is one record, so items per second reads as records per second. The steps are
    // averaged over the iterations, and the floor of 1 keeps the division defined when none is
    // counted.
    state.SetItemsProcessed(state.iterations());
    state.counters["steps/record"] =
        static_cast<double>(steps) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// Four values for five layers: one per echo, matching the four centres of each guide and the
// marker count of 4 given to RunRecords.
const std::vector<int32_t> kFiveAmplitudes = {1800, 700, 700, 1200};

void BM_FiveLayerRecordThreeGuides(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    agtest::RunEngine engine;
    // The guides differ in the spacing of their echoes: 30, 30, 31, then 40, 40, 31, then 50, 45,
    // 31. The record below has 39, 42, 30, nearest to the second. The furthest centre, 246, still
    // lies inside the shortest wave of 256 samples.
    engine.guides = {Guide({120, 150, 180, 211}, kFiveAmplitudes, count),
                     Guide({120, 160, 200, 231}, kFiveAmplitudes, count),
                     Guide({120, 170, 215, 246}, kFiveAmplitudes, count)};
    const std::vector<double> data =
        Samples(Echoes({122, 161, 203, 233}, {1750, 680, 720, 1230}), count, 7);
    RunRecords(state, engine, data, 4);
}
// The 500-sample case has the same guides and record as the full-table benchmark below, so the
// difference between those two figures is the cost of the larger table.
BENCHMARK(BM_FiveLayerRecordThreeGuides)->Arg(500)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048);

// The same record with a full parameter table, as a plant's Autogauge INI file fills it: two
// record groups and the default group, each key set (to its default value, so that the run is
// the one above), some of them for one calibration record.
void BM_FiveLayerRecordFullParameterTable(benchmark::State& state) {
    agtest::RunEngine engine;
    engine.guides = {Guide({120, 150, 180, 211}, kFiveAmplitudes, 500),
                     Guide({120, 160, 200, 231}, kFiveAmplitudes, 500),
                     Guide({120, 170, 215, 246}, kFiveAmplitudes, 500)};
    engine.SetParam("$Group:0", "Primer");
    engine.SetParam("Primer:Pattern", "PR*");
    engine.SetParam("$Group:1", "Clear");
    engine.SetParam("Clear:Pattern", "CL*");
    const char* const kGroupKeys[][2] = {
        {"EchoSHAPEWeight", "1.0"},
        {"EchoSPACEWeight", "1.0"},
        {"EchoZEROXWeight", "0.33"},
        {"EchoESRATWeight", "0"},
        {"ZeroXNoCrossScore", "0.333"},
        {"ZeroXLowScore", "0.45"},
        {"ZeroXHighScore", "0.75"},
        {"ZeroXLowThreshold", "0"},
        {"ZeroXHighThreshold", "0.15"},
        {"SpaceCloseFeatureDegradeFactor", "1.0"},
        {"LayerTooThin", "yes"},
        {"LayerTooThin_M_Factor", "1.125"},
        {"LayerTooThin_N_Factor", "0.75"},
        {"SpaceTolerance1", "1.0"},
        {"SpaceTolerance2", "1.0"},
        {"SpaceTolerance3", "1.0"},
        {"SizeSigma1", "1.0"},
        {"SizeSigma2", "0.35"},
        {"SizeSigma3", "0.35"},
        {"CheckForAdjacentCalipers", "yes"},
        {"ThinLayerLowConfidence", "yes"},
        {"ShapeScoreSegTestSigma", "0.2"},
        {"EchoWidthDivisor", "2.0"},
        {"FeaturesToRestrictTo", "2"},
    };
    // Sets 3 groups x 24 keys x 2 forms = 144 values, for example "Primer:SizeSigma2" and
    // "Primer:SizeSigma2:REC7". This is done before RunRecords starts the timing, so filling the
    // table is not measured.
    for (const char* group : {"*", "Primer", "Clear"})
        for (const auto& key : kGroupKeys) {
            engine.SetParam(std::string(group) + ":" + key[0], key[1]);
            engine.SetParam(std::string(group) + ":" + key[0] + ":REC7", key[1]);
        }
    engine.SetParam("DataQualityThreshold", "0.025");
    engine.SetParam("FirstEchoThresholdFactor", "0.05");
    const std::vector<double> data =
        Samples(Echoes({122, 161, 203, 233}, {1750, 680, 720, 1230}), 500, 7);
    RunRecords(state, engine, data, 4);
}
BENCHMARK(BM_FiveLayerRecordFullParameterTable);

void BM_SevenMarkerRecord(benchmark::State& state) {
    const std::vector<int32_t> amplitudes = {1800, 700, 650, 700, 600, 700, 1200};
    agtest::RunEngine engine;
    // A single guide with echoes 40 samples apart, the last gap being 31. The record's echoes lie
    // 1 or 2 samples off the guide's, for example 162 against 160 and 199 against 200.
    engine.guides = {Guide({120, 160, 200, 240, 280, 320, 351}, amplitudes, 600)};
    const std::vector<double> data =
        Samples(Echoes({121, 162, 199, 242, 281, 322, 352}, amplitudes), 600, 7);
    RunRecords(state, engine, data, 7);
}
BENCHMARK(BM_SevenMarkerRecord);

}  // namespace
