// Throughput of the FTP client on loopback: a 64 MB file downloaded from and uploaded to the
// fake gauge, next to curl moving the same file against the same server. Each iteration is a
// whole session (logon, transfer, quit) for both, so the figures compare like with like.
#include <benchmark/benchmark.h>

#include <memory>

#include "gauge/CFTPclient.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

namespace {

// 64 x 1,048,576 = 67,108,864 bytes.
constexpr size_t kFileBytes = 64u << 20;

// The folders are declared before the server so that they are destroyed after it: members go in
// reverse order, and the server's root must outlast the server. A port of 0 means that there is no
// server to use, and each benchmark tests for it.
struct Bench {
    trovtest::TempFolder gaugeRoot, local;
    trovtest::ServerProcess server;
    int port = 0;

    Bench() {
        port = trovtest::StartFakeGauge(server, gaugeRoot.Path());
        const std::string bytes = trovtest::RandomBytes(kFileBytes, 11);
        trovtest::WriteFile(gaugeRoot / "Storage Card/TROV/jobs/BIG.WV3", bytes);
        trovtest::WriteFile(local / "UP.WV3", bytes);
    }
    // For curl alone, which needs the space in the folder name written as %20; the client takes
    // the plain path. rel is appended unchanged, so it must already be fit for a URL.
    std::string Url(const std::string& rel) const {
        return "ftp://127.0.0.1:" + std::to_string(port) + "/Storage%20Card/TROV/" + rel;
    }
};

// Built at the first call and kept for the four benchmarks, which call it ahead of their loops, so
// the start of the server and the writing of the files are not timed.
Bench& Shared() {
    static Bench b;
    return b;
}

bool RunCurl(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/curl");
    return trovtest::RunToEnd(args);
}

// QUIT is sent whether or not the transfer worked, and its outcome does not change the result,
// which is that of the transfer. A failed logon returns before either.
bool Session(Bench& b, bool download) {
    nsFtpClient::CFTPclient c;
    if (!c.Logon("127.0.0.1", b.port, "anonymous", "bench@example.com", "", "", "", "", 0, 0))
        return false;
    const bool ok = download ? c.Download("/Storage Card/TROV/jobs/BIG.WV3", b.local / "BIG.WV3")
                             : c.Upload(b.local / "UP.WV3", "/Storage Card/TROV/jobs/UP.WV3");
    c.SendCommand("QUIT", 2);
    return ok;
}

void BM_FtpDownloadClient(benchmark::State& state) {
    Bench& b = Shared();
    // The port is tested first, so no session is tried without a server.
    for (auto _ : state)
        if (b.port == 0 || !Session(b, true))
            state.SkipWithError("download failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_FtpDownloadCurl(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state)
        if (b.port == 0 || !RunCurl({"-s", "-o", b.local / "CURL.WV3", b.Url("jobs/BIG.WV3")}))
            state.SkipWithError("curl download failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_FtpUploadClient(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state)
        if (b.port == 0 || !Session(b, false))
            state.SkipWithError("upload failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

void BM_FtpUploadCurl(benchmark::State& state) {
    Bench& b = Shared();
    // Stored under a name other than the client's UP.WV3, so neither upload replaces the other's
    // file.
    for (auto _ : state)
        if (b.port == 0 || !RunCurl({"-s", "-T", b.local / "UP.WV3", b.Url("jobs/CURLUP.WV3")}))
            state.SkipWithError("curl upload failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

}  // namespace

// Real time, because much of the work is done in other processes, the server and curl, whose CPU
// time the benchmark's own would leave out.
BENCHMARK(BM_FtpDownloadClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpDownloadCurl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpUploadClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FtpUploadCurl)->Unit(benchmark::kMillisecond)->UseRealTime();
