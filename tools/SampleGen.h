#pragma once
// Synthetic sample data: job files whose echoes lie at known places, and the calibration that
// matches them. Each echo is a Gaussian-windowed cosine at 100 MHz sampled every 0.5 ns, in
// 12-bit counts with a little noise; the positions and thicknesses are written beside the job so
// that tests, benchmarks and demonstrations can check a gauging against them. The same options
// give the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CalRecList.h"
#include "core/VekCa2.h"
#include "core/VekLoX.h"
#include "core/VekWV3.h"

namespace samplegen {

struct Options {
    uint32_t seed = 1;
    int32_t records = 24;
    // Layer counts of the records in turn, probe-side layer and substrate included (a record of
    // n layers has n - 1 echoes); each from 3 to 7.
    std::vector<int32_t> layerCounts = {3, 4, 5};
    int32_t samples = 500;
    // Store the known echo positions, thicknesses and full confidence in the records, as a job
    // already gauged; otherwise every boundary is left unplaced.
    bool gauged = false;
};

// The wave's make-up.
constexpr double kIntervalSeconds = 0.5e-9;
constexpr double kPeriodSamples = 20.0;  // 100 MHz
constexpr double kWindowSigmaSamples = 8.0;
constexpr int32_t kFullScale = 2047;  // 12-bit signed samples
constexpr double kNoiseSigma = 2.0;

struct Echo {
    int32_t centre = 0;     // sample at which the echo was centred
    int32_t peak = 0;       // the extremum of its main lobe in the stored samples
    int32_t amplitude = 0;  // signed: the main lobe's sign
};

struct RecordAnswer {
    int32_t layerCount = 0;
    int32_t calRecord = 0;     // index of the matching record in the calibration
    std::vector<Echo> echoes;  // one per boundary, top down
    // Per layer, in mils from the echo peaks and the layers' velocities; -1 for the first and
    // last layer, which have no two boundaries.
    std::vector<float> thickness;
};

struct Job {
    RefPtr<VekWV3> file;
    std::vector<RecordAnswer> answers;
};

// True when the options can be generated; otherwise says why.
bool Check(const Options& options, std::string* problem);

// One waveform with echoes at the given centres and amplitudes; noise drawn from `noiseSeed`
// (no noise when it is 0). Fills the echoes' peaks.
RefPtr<Data<short>> MakeWave(int32_t samples, std::vector<Echo>& echoes, uint64_t noiseSeed);

// The calibration: one record per distinct layer count of the options, in the order they first
// appear, each with one guide wave whose markers sit on its echo peaks.
RefPtr<VekCa2> MakeCalibration(const Options& options);
Job MakeJob(const Options& options);

// The gauge's calibration-record database ("CalRecords.blob") as it holds the calibration's
// records after they were copied to it: each entry named kCalRecordsSource, numbered by its
// index and stamped kCalRecordsTime.
constexpr const char* kCalRecordsSource = "Sample.ca2";
constexpr int64_t kCalRecordsTime = 1772436600;  // 2 March 2026 07:30:00 UTC
void MakeCalRecords(const Options& options, CalRecList* list);

// A measurement log of the job the options make, as the gauge logs a gauged job: per record
// its identity, per layer the coating, velocity, the echo interval (ns) and thickness of the
// inner layers and full confidence. A ".csv" log (csv true, with the given separator) also
// gives each record the variable done=1; a ".prn" log has no variables. Makes the separator the
// log forms' current one, so the log is written with it.
RefPtr<VekLoX> MakeLog(const Options& options, bool csv, char separator = ',');

// The answers as text, one line per record.
std::string AnswersText(const Options& options, const Job& job);

// Saves through a temporary file in the same folder renamed over `path`; false with a reason
// when any step fails (the original is then untouched).
bool SaveFile(VekObj& object, const std::string& path, std::string* problem);
bool SaveText(const std::string& text, const std::string& path, std::string* problem);

// "Demo.wv3" -> "Demo.answers.txt".
std::string AnswersPathFor(const std::string& jobPath);

}  // namespace samplegen
