// A batch run as cron starts it: the program, laid out as a build tree of its own, gauges a
// generated job with its calibration file, saves it and writes its log, timed from the start of
// the process to its end. The wall time against the process's CPU time shows whether the run
// waits for anything: for jobs of 5, 200 and 2,000 records, and for jobs of 60 and 200 records
// with the shipped Autogage.ini and with an administrator's one of 100,000 more keys.
//
// TROV_BENCH_BUILD_DIR names another build tree whose program is run instead of this one's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/SampleGen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
    const char* other = std::getenv("TROV_BENCH_BUILD_DIR");
    return other && *other ? other : TROV_BINARY_DIR;
}

// A folder of the benchmark's own, removed with everything in it at the end of its scope.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "trov-bench-batch-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The program with the files beside it and its texts, below root, as a build tree lays it out;
// Autogage.ini holds the shipped parameters and `extraKeys` more (sections of 100 values).
// The program's path, or empty when it could not be laid out.
fs::path LayOutProgram(const fs::path& root, int extraKeys) {
    const fs::path built = fs::path(BuildDir()) / "app";
    const fs::path app = root / "app";
    std::error_code ec;
    fs::create_directories(app, ec);
    const fs::path program = app / "TROVManager";
    // Hard-linked where the file system allows it: the program is large.
    fs::create_hard_link(built / "TROVManager", program, ec);
    if (ec && !fs::copy_file(built / "TROVManager", program, ec))
        return {};
    for (const char* name : {"TROVBuildTree.txt", "TROVMgr.ini", "Autogage.ini", "Language.ini",
                             "TROVWave.dtd", "libcelledit.so"})
        if (fs::exists(built / name))
            fs::copy_file(built / name, app / name, ec);
    fs::create_directory_symlink(fs::path(BuildDir()) / "res", root / "res", ec);
    if (ec)
        return {};
    std::ofstream ini(app / "Autogage.ini", std::ios::binary | std::ios::app);
    for (int i = 0; i < extraKeys; ++i) {
        if (i % 100 == 0)
            ini << "\n[Primer" << i / 100 << " Group Config]\n";
        ini << "EchoSPACEWeight" << i << " = 0." << i << "\n";
    }
    return ini ? program : fs::path();
}

// The generated job of `records` records (seed 9, layer counts 3, 4 and 5) and its calibration.
bool MakeJob(const fs::path& folder, int32_t records) {
    samplegen::Options options;
    options.seed = 9;
    options.records = records;
    options.layerCounts = {3, 4, 5};
    std::string problem;
    return samplegen::SaveFile(*samplegen::MakeJob(options).file, (folder / "Job.wv3").string(),
                               &problem) &&
           samplegen::SaveFile(*samplegen::MakeCalibration(options), (folder / "Job.ca2").string(),
                               &problem);
}

struct Run {
    int exitCode = -1;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One batch run of the program in `folder`, its output discarded; the environment's home,
// settings, data and runtime folders are the folder's own.
Run RunBatch(const fs::path& program, const fs::path& folder) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name.rfind("XDG_", 0) != 0 && name != "QT_QPA_PLATFORM" &&
            name != "DISPLAY" && name != "WAYLAND_DISPLAY")
            env.push_back(entry);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const fs::path path = folder / name;
        std::error_code ec;
        fs::create_directories(path, ec);
        fs::permissions(path, fs::perms::owner_all, ec);
        env.push_back(std::string(name) + "=" + path.string());
    }
    env.push_back("HOME=" + folder.string());
    const std::vector<std::string> args = {
        program.string(),
        (folder / "Job.wv3").string(),
        "-AutogaugeCalFile=" + (folder / "Job.ca2").string(),
        "-AutoSaveFile=" + (folder / "Gauged.wv3").string(),
        "-BatchLogfilePath=" + (folder / "batch.log").string(),
    };
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    std::error_code ec;
    fs::remove(folder / "batch.log", ec);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void Measure(benchmark::State& state, int32_t records, int extraKeys) {
    const Folder folder;
    const fs::path program =
        folder.Path().empty() ? fs::path() : LayOutProgram(folder.Path() / "program", extraKeys);
    if (program.empty() || !MakeJob(folder.Path(), records)) {
        state.SkipWithError("the program or the job could not be laid out");
        return;
    }
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const Run run = RunBatch(program, folder.Path());
        if (run.exitCode != 1) {
            state.SkipWithError("the batch run did not succeed");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        wall += run.wallSeconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["records"] = records;
    state.counters["wall_s"] = wall / n;
    state.counters["cpu_s"] = cpu / n;
    state.counters["wall_per_cpu"] = cpu > 0.0 ? wall / cpu : 0.0;
}

// range(0): the job's records.
void BM_BatchRun(benchmark::State& state) {
    Measure(state, static_cast<int32_t>(state.range(0)), 0);
}
BENCHMARK(BM_BatchRun)->Arg(5)->Arg(200)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

// range(0): the job's records; range(1): the keys the administrator's Autogage.ini adds to the
// shipped ones. The file's own cost is the same for either job.
void BM_BatchRunWithParameterFile(benchmark::State& state) {
    Measure(state, static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_BatchRunWithParameterFile)
    ->Args({60, 0})
    ->Args({60, 100000})
    ->Args({200, 0})
    ->Args({200, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
