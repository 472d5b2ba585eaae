// Reading and writing a 10,000-record ".wv3" job (about 17 MB) through a file, next to a plain
// read of the same bytes. The job reader should reach at least half the plain read's speed. Both
// use memory that is already mapped: the plain read its one buffer, the job reader the blocks
// its pool keeps from the job read before.
//
// Run on its own, the plain read finds the file's bytes and its buffer still in the processor's
// cache from the round before, when that cache is larger than about twice the file; a job read
// cannot, since the records it makes take more memory than the file. The alternating benchmark
// takes one plain read and one job read in each round, so that both start from the same cache,
// and reports both times and their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/RegularFile.h"
#include "core/VekStream.h"
#include "core/VekWV3.h"
#include "tools/SampleGen.h"

namespace {

constexpr int32_t kRecords = 10000;

// The sample job, made once per run in the temporary folder and removed at exit.
class JobFile {
public:
    JobFile() {
        m_path = (std::filesystem::temp_directory_path() /
                  ("bench_jobfile_" + std::to_string(getpid()) + ".wv3"))
                     .string();
        samplegen::Options options;
        options.seed = 11;
        options.records = kRecords;
        options.layerCounts = {3, 4, 5};
        auto job = samplegen::MakeJob(options);
        std::string problem;
        if (!samplegen::SaveFile(*job.file, m_path, &problem))
            m_path.clear();
        m_size = m_path.empty() ? 0 : static_cast<int64_t>(std::filesystem::file_size(m_path));
    }
    ~JobFile() {
        if (!m_path.empty())
            std::filesystem::remove(m_path);
    }
    const std::string& Path() const { return m_path; }
    int64_t Size() const { return m_size; }

private:
    std::string m_path;
    int64_t m_size = 0;
};

const JobFile& Sample() {
    static JobFile file;
    return file;
}

// A plain read of the whole file into `buffer`.
void RawRead(const JobFile& file, std::vector<char>& buffer, benchmark::State& state) {
    std::ifstream is(file.Path(), std::ios::binary);
    is.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
    if (is.gcount() != file.Size())
        state.SkipWithError("short read");
}

// The job read as the job document reads it: the standard-stream form over the file.
RefPtr<VekWV3> JobRead(const JobFile& file, benchmark::State& state) {
    RefPtr<VekWV3> job(new VekWV3);
    RegularFileInput is(file.Path());
    job->Read(is);
    if (!is.good() || job->GetReadOutcome() != VekReadOutcome::Complete ||
        job->GetRecordCount() != kRecords)
        state.SkipWithError("the job did not read whole");
    benchmark::DoNotOptimize(job.Get());
    return job;
}

void BM_JobFileRawRead(benchmark::State& state) {
    const JobFile& file = Sample();
    std::vector<char> buffer(static_cast<size_t>(file.Size()));
    for (auto _ : state)
        RawRead(file, buffer, state);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_JobFileRawRead)->Unit(benchmark::kMillisecond);

void BM_JobFileRead(benchmark::State& state) {
    const JobFile& file = Sample();
    for (auto _ : state) {
        RefPtr<VekWV3> job = JobRead(file, state);
        // Freeing the job is the document's closing, not the reading.
        state.PauseTiming();
        job = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_JobFileRead)->Unit(benchmark::kMillisecond);

void BM_JobFileReadAlternatingWithRawRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const JobFile& file = Sample();
    std::vector<char> buffer(static_cast<size_t>(file.Size()));
    Clock::duration rawTime{};
    Clock::duration readTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        RawRead(file, buffer, state);
        const Clock::time_point rawDone = Clock::now();
        RefPtr<VekWV3> job = JobRead(file, state);
        const Clock::time_point readDone = Clock::now();
        job = nullptr;
        rawTime += rawDone - start;
        readTime += readDone - rawDone;
    }
    const auto ms = [&state](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["raw_ms"] = ms(rawTime);
    state.counters["read_ms"] = ms(readTime);
    state.counters["ratio"] = rawTime.count() > 0 ? ms(readTime) / ms(rawTime) : 0.0;
}
BENCHMARK(BM_JobFileReadAlternatingWithRawRead)->Unit(benchmark::kMillisecond);

void BM_JobFileWrite(benchmark::State& state) {
    const JobFile& file = Sample();
    RefPtr<VekWV3> job(new VekWV3);
    {
        std::ifstream is(file.Path(), std::ios::binary);
        VekCIStream in(is);
        job->Read(in);
    }
    const std::string out = file.Path() + ".out";
    for (auto _ : state) {
        std::ofstream os(out, std::ios::binary | std::ios::trunc);
        VekCOStream stream(os);
        job->Write(stream);
        os.flush();
        if (stream.Failed() || !os.good())
            state.SkipWithError("the write failed");
    }
    std::filesystem::remove(out);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_JobFileWrite)->Unit(benchmark::kMillisecond);

}  // namespace
