// Ordering the records of the job's record tree: a 10,000-record job sorted by name (labels that
// repeat, so the record number decides among equals) and by robot / sensor / placement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "jobs/WaveTreeOrder.h"

namespace {

std::vector<wavetree::Entry> Entries(int count) {
    static const char* const kPanels[] = {"Hood",      "Roof",      "Door LF",  "Door RF",
                                          "Fender LR", "Fender RR", "Trunk lid"};
    std::vector<wavetree::Entry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        wavetree::Entry& e = entries[static_cast<size_t>(i)];
        e.record = i;
        e.label = kPanels[(i * 7919) % 7];
        e.location.m_nRobot = (i * 31) % 9;
        e.location.m_nSensor = (i * 17) % 4;
        e.location.m_nPlacement = (i * 13) % 99;
        e.location.m_nLocation = (i * 7) % 99;
    }
    return entries;
}

void BM_SortRecordTree(benchmark::State& state) {
    const std::vector<wavetree::Entry> entries = Entries(static_cast<int>(state.range(0)));
    wavetree::SortKeys keys{};
    wavetree::KeysForCommand(static_cast<int>(state.range(1)), &keys);
    for (auto _ : state)
        benchmark::DoNotOptimize(wavetree::SortedRecords(entries, keys));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortRecordTree)
    ->Args({10000, wavetree::kSortByName})
    ->Args({10000, wavetree::kSortByRobotSensor})
    ->Args({100, wavetree::kSortByName})
    ->Unit(benchmark::kMillisecond);

}  // namespace
