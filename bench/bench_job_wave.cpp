// Showing the records of a job one after another in the wave view (waveform conditioned, baseline
// taken off, marker places), and a marker moved on a shown record, for a small job and a
// 10,000-record job. The time per record must not grow with the job.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "jobs/CWVXDoc.h"
#include "jobs/JobWaveModel.h"
#include "platform/docview/CDocManager.h"
#include "tools/SampleGen.h"

namespace {

// One opened job per size, made once per run in the temporary folder and removed at exit.
class OpenedJob {
public:
    explicit OpenedJob(int32_t records) {
        m_path = (std::filesystem::temp_directory_path() /
                  ("bench_job_wave_" + std::to_string(getpid()) + "_" + std::to_string(records) +
                   ".wv3"))
                     .string();
        samplegen::Options options;
        options.seed = 5;
        options.records = records;
        options.layerCounts = {3, 4, 5};
        options.gauged = true;
        const samplegen::Job job = samplegen::MakeJob(options);
        std::string problem;
        if (!samplegen::SaveFile(*job.file, m_path, &problem))
            return;
        CDocTemplate::Strings strings;
        strings.extension = ".wv3";
        m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(CWVXDoc::kTemplateWv3, strings, [] {
            return std::unique_ptr<CDocument>(std::make_unique<CWVXDoc>());
        }));
        m_doc = dynamic_cast<CWVXDoc*>(m_manager.OpenDocumentFile(QString::fromStdString(m_path)));
        if (m_doc)
            m_records = records;
    }
    ~OpenedJob() { std::filesystem::remove(m_path); }

    CWVXDoc& Doc() { return *m_doc; }
    int32_t Records() const { return m_records; }

private:
    std::string m_path;
    CDocManager m_manager;
    CWVXDoc* m_doc = nullptr;
    int32_t m_records = 0;
};

OpenedJob& JobOf(int32_t records) {
    static std::map<int32_t, std::unique_ptr<OpenedJob>> jobs;
    auto& job = jobs[records];
    if (!job)
        job = std::make_unique<OpenedJob>(records);
    return *job;
}

void BM_ShowNextRecord(benchmark::State& state) {
    OpenedJob& job = JobOf(static_cast<int32_t>(state.range(0)));
    if (job.Records() == 0) {
        state.SkipWithError("the job could not be made");
        return;
    }
    JobWaveModel model(job.Doc());
    int record = 0;
    for (auto _ : state) {
        JobWaveModel::Shown shown = model.Show(record, jobwave::kNoCustomLpf, true);
        benchmark::DoNotOptimize(shown.samples);
        record = (record + 1) % job.Records();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowNextRecord)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MoveMarker(benchmark::State& state) {
    OpenedJob& job = JobOf(static_cast<int32_t>(state.range(0)));
    if (job.Records() == 0) {
        state.SkipWithError("the job could not be made");
        return;
    }
    JobWaveModel model(job.Doc());
    const int record = job.Records() / 2;
    std::vector<int> positions = model.MarkerPositions(record);
    int step = 1;
    for (auto _ : state) {
        positions.front() += step;
        step = -step;
        model.MarkersMoved(record, positions);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveMarker)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
