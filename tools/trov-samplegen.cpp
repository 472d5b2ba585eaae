// trov-samplegen: writes a synthetic job (".wv3") with its known answers beside it, the
// matching calibration (".ca2"), the gauge's calibration-record database holding that
// calibration's records, and the measurement log of that job gauged (".prn" or ".csv").
// The same arguments give the same bytes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/VekCLocale.h"
#include "core/VekLog.h"
#include "tools/SampleGen.h"

namespace {

// Help that was asked for goes to standard output with exit code 0; after a wrong call the same
// text goes to standard error with exit code 2.
void Usage(FILE* to) {
    std::fputs(
        "usage: trov-samplegen [-seed N] [-records N] [-layers 3,4,5] [-samples N] [-gauged]\n"
        "                      [-job FILE.wv3] [-answers FILE] [-cal FILE.ca2]\n"
        "                      [-calrecords FILE.blob] [-log FILE.prn|FILE.csv] [-decimalcomma]\n"
        "Writes a synthetic job, its known echo positions and thicknesses (beside the job as\n"
        "NAME.answers.txt unless -answers says otherwise), the matching calibration, the\n"
        "gauge's calibration-record database (CalRecords.blob) holding that calibration's\n"
        "records, and the log of the job gauged (with -decimalcomma: ';' between fields, ','\n"
        "in numbers).\n",
        to);
}

// Accepts a decimal number only when it fills the whole text and lies in low..high, both ends
// included. "12x" fails because parsing stops at the x, and an empty text fails because nothing
// was consumed. `out` is written only on success.
bool ParseInt(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    const long v = VekStrToL(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *out = v;
    return true;
}

// Splits at commas and takes each piece as a count from 3 to 7. On failure `out` has already lost
// its old contents and may hold the pieces read so far, so the caller must not go on with it.
bool ParseLayers(const char* text, std::vector<int32_t>* out) {
    out->clear();
    std::string list(text);
    size_t from = 0;
    // The `<=` lets an empty last piece be seen and refused. For "3,4,5" (size 5) the last search
    // finds no comma, so `comma` becomes 5, `from` becomes 6 and the loop ends; for "3," `from`
    // becomes 2, equal to the size, and the empty piece fails in ParseInt.
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        long n = 0;
        if (!ParseInt(list.substr(from, comma - from).c_str(), 3, 7, &n))
            return false;
        out->push_back(static_cast<int32_t>(n));
        from = comma + 1;
    }
    return !out->empty();
}

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // std::tolower is undefined for negative values other than EOF, so a char that may be signed
    // goes through unsigned char first.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A bare file name has no parent folder and needs nothing made. Folders that already exist are no
// error, and a failure comes back as false without a reason text.
bool EnsureFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return !ec;
}

}  // namespace

// Returns 0 on success or after help, 1 when an output cannot be made or saved, and 2 for a wrong
// call. Outputs are written in the order job, calibration, records, log, and the first failure
// ends the run with the earlier ones left in place.
int main(int argc, char** argv) {
    samplegen::Options options;
    std::string jobPath, answersPath, calPath, calRecordsPath, logPath;
    bool decimalComma = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value's range is tested within the branch conditions below, so a missing or refused
        // value falls through to the last branch, which names the option rather than its value.
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (arg == "-h" || arg == "--help") {
            Usage(stdout);
            return 0;
        } else if (arg == "-decimalcomma") {
            decimalComma = true;
        } else if (arg == "-log" && hasValue) {
            logPath = argv[++i];
        } else if (arg == "-gauged") {
            options.gauged = true;
        } else if (arg == "-seed" && hasValue && ParseInt(argv[i + 1], 0, 4294967295L, &v)) {
            options.seed = static_cast<uint32_t>(v);
            ++i;
        } else if (arg == "-records" && hasValue && ParseInt(argv[i + 1], 0, 32767, &v)) {
            options.records = static_cast<int32_t>(v);
            ++i;
        } else if (arg == "-samples" && hasValue && ParseInt(argv[i + 1], 400, 65535, &v)) {
            options.samples = static_cast<int32_t>(v);
            ++i;
        } else if (arg == "-layers" && hasValue && ParseLayers(argv[i + 1], &options.layerCounts)) {
            ++i;
        } else if (arg == "-job" && hasValue) {
            jobPath = argv[++i];
        } else if (arg == "-answers" && hasValue) {
            answersPath = argv[++i];
        } else if (arg == "-cal" && hasValue) {
            calPath = argv[++i];
        } else if (arg == "-calrecords" && hasValue) {
            calRecordsPath = argv[++i];
        } else {
            std::fprintf(stderr, "trov-samplegen: bad argument \"%s\"\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    // An answers path alone is not enough, since answers are written only together with a job.
    if (jobPath.empty() && calPath.empty() && calRecordsPath.empty() && logPath.empty()) {
        Usage(stderr);
        return 2;
    }
    std::string problem;
    if (!samplegen::Check(options, &problem)) {
        std::fprintf(stderr, "trov-samplegen: %s\n", problem.c_str());
        return 2;
    }
    if (!jobPath.empty()) {
        if (answersPath.empty())
            answersPath = samplegen::AnswersPathFor(jobPath);
        samplegen::Job job = samplegen::MakeJob(options);
        // The order matters: each save runs only once both folders exist. A failed folder leaves
        // `problem` unfilled, which is why the message has a fallback text.
        if (!EnsureFolder(jobPath) || !EnsureFolder(answersPath) ||
            !samplegen::SaveFile(*job.file, jobPath, &problem) ||
            !samplegen::SaveText(samplegen::AnswersText(options, job), answersPath, &problem)) {
            std::fprintf(stderr, "trov-samplegen: %s\n",
                         problem.empty() ? "cannot create the folder" : problem.c_str());
            return 1;
        }
    }
    if (!calPath.empty()) {
        RefPtr<VekCa2> cal = samplegen::MakeCalibration(options);
        if (!EnsureFolder(calPath) || !samplegen::SaveFile(*cal, calPath, &problem)) {
            std::fprintf(stderr, "trov-samplegen: %s\n",
                         problem.empty() ? "cannot create the folder" : problem.c_str());
            return 1;
        }
    }
    if (!calRecordsPath.empty()) {
        CalRecList records;
        samplegen::MakeCalRecords(options, &records);
        std::vector<uint8_t> bytes;
        // The database is binary; building the string from a range keeps its zero bytes, where a C
        // string would end at the first.
        if (!records.WriteDatabase(bytes, problem) || !EnsureFolder(calRecordsPath) ||
            !samplegen::SaveText(std::string(bytes.begin(), bytes.end()), calRecordsPath,
                                 &problem)) {
            std::fprintf(stderr, "trov-samplegen: %s\n",
                         problem.empty() ? "cannot create the folder" : problem.c_str());
            return 1;
        }
    }
    if (!logPath.empty()) {
        const bool csv = LowerExtension(logPath) == ".csv";
        if (!csv && LowerExtension(logPath) != ".prn") {
            std::fprintf(stderr, "trov-samplegen: a log is named .prn or .csv\n");
            return 2;
        }
        // With a decimal comma, a comma between fields could not be told from one inside a number,
        // hence the semicolon.
        const char separator = decimalComma ? ';' : ',';
        RefPtr<VekLoX> log = samplegen::MakeLog(options, csv, separator);
        std::ostringstream text;
        // The locale must be set before Write, as it decides how numbers are formatted while they
        // are streamed. The decimal mark is derived from the separator so that the two agree.
        text.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(separator)));
        log->Write(text);
        // The stream's state is tested before saving, so a log that failed while being formatted
        // is not stored.
        if (!EnsureFolder(logPath) || !text ||
            !samplegen::SaveText(std::move(text).str(), logPath, &problem)) {
            std::fprintf(stderr, "trov-samplegen: %s\n",
                         problem.empty() ? "cannot write the log" : problem.c_str());
            return 1;
        }
    }
    return 0;
}
