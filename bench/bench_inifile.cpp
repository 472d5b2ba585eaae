// Reading INI files of 1,000 to 100,000 values: the time should grow with the file, so a file of
// 100,000 values reads well under a second. Three shapes: values spread over sections of 100,
// every value in one section, and an administrator's file of the same size read over the shipped
// Autogauge defaults as an installed program reads it (against the defaults read alone). Last,
// what an Autogauge run adds to such a read: the file flattened into the engine's parameter
// table, and the parameters each record of the run reads from that table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "core/CIniFile.h"
#include "core/VekCa2.h"

namespace {

namespace fs = std::filesystem;

enum class Shape { kSections, kOneSection };

// Writes a file of `values` values in the given shape and removes it at the end of its scope.
class IniFile {
public:
    IniFile(const std::string& stem, int values, Shape shape) {
        m_path = (fs::temp_directory_path() /
                  (stem + "_" + std::to_string(getpid()) + "_" + std::to_string(values) + ".ini"))
                     .string();
        std::ofstream out(m_path, std::ios::binary);
        for (int i = 0; i < values; ++i) {
            if (shape == Shape::kSections ? i % 100 == 0 : i == 0)
                out << "[Primer" << i / 100 << " Group Config]\n";
            out << "EchoSPACEWeight" << i << " = 0." << i << "\n";
        }
    }
    ~IniFile() {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void Read(benchmark::State& state, CIniFile& ini) {
    for (auto _ : state) {
        if (!ini.ReadFile()) {
            state.SkipWithError("the file could not be read");
            return;
        }
        benchmark::DoNotOptimize(ini.GetKeyCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadIni(benchmark::State& state) {
    const IniFile file("bench_ini", static_cast<int>(state.range(0)), Shape::kSections);
    CIniFile ini;
    ini.SetPath(file.Path());
    Read(state, ini);
}
BENCHMARK(BM_ReadIni)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadIniOneSection(benchmark::State& state) {
    const IniFile file("bench_ini_one", static_cast<int>(state.range(0)), Shape::kOneSection);
    CIniFile ini;
    ini.SetPath(file.Path());
    Read(state, ini);
}
BENCHMARK(BM_ReadIniOneSection)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The shipped Autogauge defaults with an administrator's file of range(0) values over them; 0
// reads the defaults with no administrator's file.
void BM_ReadLayeredIni(benchmark::State& state) {
    const IniFile file("bench_ini_admin", static_cast<int>(state.range(0)), Shape::kSections);
    CIniFile ini;
    ini.SetDefaultsPath(TROV_SOURCE_DIR "/res/Autogage.ini");
    ini.SetPath(state.range(0) > 0 ? file.Path() : file.Path() + ".absent");
    Read(state, ini);
}
BENCHMARK(BM_ReadLayeredIni)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The engine's parameter handling alone.
class ParameterEngine : public VekAGX {
public:
    int32_t Step(const int32_t*, const int32_t*) override { return 0; }
    int32_t LoadGuideWave(int32_t) override { return 0; }
    int32_t GetGuideWaveCount() override { return 0; }
};

void BM_LoadAutogaugeParameters(benchmark::State& state) {
    const IniFile file("bench_ini_run", static_cast<int>(state.range(0)), Shape::kSections);
    CIniFile ini;
    ini.SetDefaultsPath(TROV_SOURCE_DIR "/res/Autogage.ini");
    ini.SetPath(state.range(0) > 0 ? file.Path() : file.Path() + ".absent");
    ParameterEngine engine;
    for (auto _ : state) {
        if (!ini.ReadFile()) {
            state.SkipWithError("the file could not be read");
            return;
        }
        // Sized as the Autogauge dialog sizes it: a slot per value and per group.
        int32_t slots = 0;
        for (int k = 0; k < ini.GetKeyCount(); ++k)
            slots += ini.GetValueCount(k) + 1;
        engine.SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(slots, 120)));
        if (!engine.LoadParameters(ini)) {
            state.SkipWithError("the parameters did not fit");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAutogaugeParameters)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// What each record of an Autogauge run reads of a parameter table loaded from the defaults and
// an administrator's file of range(0) values: a driver of its own over the run's shared table
// and a calibration record of a group the file does not name, the "LPF" look-up before the
// record is loaded, the wave switches read as it loads, and every parameter of the run at its
// first step. The cost should not grow with the file.
void BM_RecordParameters(benchmark::State& state) {
    const IniFile file("bench_ini_record", static_cast<int>(state.range(0)), Shape::kSections);
    CIniFile ini;
    ini.SetDefaultsPath(TROV_SOURCE_DIR "/res/Autogage.ini");
    ini.SetPath(state.range(0) > 0 ? file.Path() : file.Path() + ".absent");
    int32_t slots = 0;
    if (ini.ReadFile())
        for (int k = 0; k < ini.GetKeyCount(); ++k)
            slots += ini.GetValueCount(k) + 1;
    RefPtr<AsciiVar1Table> table(new AsciiVar1Table(slots, 120));
    ParameterEngine loader;
    loader.SetParameters(table);
    if (!loader.LoadParameters(ini)) {
        state.SkipWithError("the parameters did not load");
        return;
    }
    RefPtr<VekCa2Record> calibration(new VekCa2Record);
    calibration->SetGroup("Clearcoat");
    calibration->SetRecordId("REC7");
    for (auto _ : state) {
        ParameterEngine engine;
        engine.SetParameters(table);
        engine.SetCalRecord(RefPtr<VekCaX::Record>(calibration));
        benchmark::DoNotOptimize(engine.LookupParameter("LPF"));
        benchmark::DoNotOptimize(engine.WaveParameters());
        benchmark::DoNotOptimize(AGRunParameters::Read(engine.ParameterReader()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordParameters)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
