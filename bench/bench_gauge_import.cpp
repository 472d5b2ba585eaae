// The import of many job files from the fake gauge on loopback: 200 files of 100 KB listed and
// downloaded by the gauge connection in one session, as the import dialog does it, next to curl
// fetching the same files in one session (one process) per file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gauge/CuTROVComm.h"
#include "gauge/GaugeImport.h"
#include "tests/gauge/GaugeCommFakes.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

namespace {

// Together 200 x 102,400 = 20,480,000 bytes for each import.
constexpr int kFiles = 200;
constexpr size_t kFileBytes = 100 * 1024;

// Zero-padded to three digits, JOB000.WV3 to JOB199.WV3, so the names have one length and fit the
// buffer easily.
std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "JOB%03d.WV3", i);
    return name;
}

// The job files are written before the server starts, each from its own index as seed, so their
// contents differ yet repeat from run to run. The folders outlive the server, being declared
// before it.
struct Bench {
    trovtest::TempFolder gaugeRoot, local, data;
    trovtest::ServerProcess server;
    int port = 0;

    Bench() {
        for (int i = 0; i < kFiles; ++i)
            trovtest::WriteFile(gaugeRoot / ("Storage Card/TROV/jobs/" + FileName(i)),
                                trovtest::RandomBytes(kFileBytes, static_cast<unsigned>(i)));
        port = trovtest::StartFakeGauge(server, gaugeRoot.Path());
    }
};

Bench& Shared() {
    static Bench b;
    return b;
}

// One import: connect, list "jobs", download every listed file, disconnect.
bool ImportAll(Bench& b) {
    // Everything is made anew for each import, so no connection or listing carries over and each
    // pass pays for a whole session.
    trovtest::SilentCommUi ui(true);
    trovtest::MapIni ini;
    FtpClientSettings settings;
    settings.port = b.port;
    settings.log = false;
    CuTROVComm comm(ui, ini, settings, b.data.Path());
    comm.m_strAddress = "127.0.0.1";
    // The order matters: the listing needs the connection, and the size test needs the listing. A
    // count other than 200 fails the import, since the rates reported below assume that all the
    // files were moved.
    if (!comm.Connect() || !comm.getDir("jobs") || comm.m_dirList.size() != kFiles)
        return false;
    // The total is given up front as the product of count and size, not summed from the listing.
    comm.StartProgress(9468, kFiles * kFileBytes);
    for (const uTROVDir& e : comm.m_dirList)
        if (!comm.DownloadFile(gaugeimport::RemotePath(e), b.local.Path(), e.m_nSize, e.m_tTime))
            return false;
    comm.Disconnect();
    return true;
}

bool RunCurl(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/curl");
    return trovtest::RunToEnd(args);
}

void BM_GaugeImport200Files(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state)
        if (b.port == 0 || !ImportAll(b))
            state.SkipWithError("import failed");
    // The library multiplies this kind of counter by the iterations and divides by the time, so
    // kFiles is the count for one pass: an import taking 0.5 s would show 400 files/s.
    state.counters["files/s"] =
        benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileBytes));
}

void BM_Curl200FilesSessionEach(benchmark::State& state) {
    Bench& b = Shared();
    const std::string base =
        "ftp://127.0.0.1:" + std::to_string(b.port) + "/Storage%20Card/TROV/jobs/";
    for (auto _ : state) {
        for (int i = 0; i < kFiles && b.port != 0; ++i) {
            // Each call is a process and an FTP session of its own, the cost that the
            // single-session import avoids. File 7 is stored as CJOB007.WV3.
            if (!RunCurl({"-s", "-o", b.local / ("C" + FileName(i)), base + FileName(i)})) {
                state.SkipWithError("curl failed");
                break;
            }
        }
    }
    state.counters["files/s"] =
        benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFiles * kFileBytes));
}

}  // namespace

// Wall time is what compares here: the server, and curl in the second benchmark, work outside this
// process.
BENCHMARK(BM_GaugeImport200Files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl200FilesSessionEach)->Unit(benchmark::kMillisecond)->UseRealTime();
