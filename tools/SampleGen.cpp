/*
 * Builds synthetic measurement files whose right answers are known: waves of windowed cosine
 * echoes, their calibration, logs and a text listing of the answers. LayoutEchoes places the
 * echoes, MakeWave draws them and notes where the crests really fell, and thicknesses are computed
 * from those peaks, so that order matters. Random numbers start from SeedFor, which makes the
 * output a function of the options. Jobs and calibrations share one list of distinct layer counts,
 * so a job record can name its calibration record by index. The makers do not call Check; callers
 * have to keep to its limits.
 */
#include "tools/SampleGen.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/VekCLocale.h"
#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "core/VekStream.h"

namespace samplegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kPeakSearch = 5;  // a quarter period either side of the centre

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    // The state advances by a fixed odd step and wraps at 64 bits, so it passes through every
    // 64-bit value before repeating. The mixing works on a copy and never feeds back into the
    // state. Changing any of this changes the bytes generated for every seed.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included: Between(110, 130) takes the remainder by 21 and adds 0 to 20. High
    // must not be below low, since high = low - 1 would divide by zero.
    int32_t Between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(Next() % static_cast<uint64_t>(high - low + 1));
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into the range
    // from 0 up to but not including 1.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Approximately normal: the sum of twelve uniforms.
    double Gauss() {
        // Twelve uniforms have a mean of 6 and a variance of 12 x 1/12 = 1, so taking 6 off leaves
        // mean 0 and deviation 1. The result never leaves -6 to 6, and each call uses up twelve
        // draws.
        double sum = 0.0;
        for (int i = 0; i < 12; ++i)
            sum += Unit();
        return sum - 6.0;
    }

private:
    uint64_t m_state;
};

// Gives each record a seed of its own per purpose: stream 1 is for the noise of guide waves, 2 for
// echo layouts and 3 for the noise of job waves. A record's wave therefore does not depend on how
// many records come before it. The final | 1 keeps the result from being 0, which MakeWave takes
// to mean no noise.
uint64_t SeedFor(uint32_t seed, uint64_t stream, uint64_t index) {
    Rng mix((uint64_t(seed) << 32) ^ (stream * 0x100000001B3ULL) ^ (index + 1));
    return mix.Next() | 1;
}

struct LayerKind {
    const char* name;
    const char* code;
    const char* shortText;
    float velocity;  // inches per second
};

// Top down: the probe-side layer, the coats, and the substrate.
constexpr LayerKind kProbeSide = {"Couplant", "CPL-01", "CP", 58300.0f};
// Five coats, with the probe side and the substrate, make the seven layers that Check allows at
// most. A higher limit needs more entries here, or KindOf reads past the end.
constexpr LayerKind kCoats[] = {
    {"Clearcoat", "CC-2K", "CC", 90550.0f},  {"Basecoat", "BC-WB", "BC", 82680.0f},
    {"Primer", "PR-110", "PR", 94490.0f},    {"E-coat", "EC-CAT", "EC", 98430.0f},
    {"Phosphate", "PH-ZN", "PH", 110000.0f},
};
constexpr LayerKind kSubstrate = {"Steel", "ST-CR4", "ST", 232280.0f};

// Coats are taken from the top of the list: four layers are Couplant, Clearcoat, Basecoat and
// Steel. The substrate is always the last layer, whatever the count.
LayerKind KindOf(int32_t layer, int32_t layerCount) {
    if (layer == 0)
        return kProbeSide;
    if (layer == layerCount - 1)
        return kSubstrate;
    return kCoats[layer - 1];
}

// Echo layout of one record: the first echo strong, the inner ones weaker, the substrate's
// strong again; inner gaps of 1.5 to 2.5 periods and a last gap near 1.5 periods, so the echoes'
// tails overlap and the gauge's features between them stay few.
std::vector<Echo> LayoutEchoes(int32_t layerCount, Rng* rng) {
    // One echo per boundary between layers. Without a generator the fixed middle values apply, so
    // five layers get centres 120, 160, 200 and 231 with amplitudes 1800, 700, 700 and 1200. Peaks
    // are not set here; MakeWave finds them. With a generator, the order of the draws is part of
    // the output: centre first, then amplitude.
    std::vector<Echo> echoes(static_cast<size_t>(layerCount - 1));
    int32_t centre = 0;
    for (int32_t k = 0; k < layerCount - 1; ++k) {
        Echo& e = echoes[static_cast<size_t>(k)];
        const bool last = k == layerCount - 2;
        if (k == 0) {
            centre = rng ? rng->Between(110, 130) : 120;
            e.amplitude = rng ? rng->Between(1700, 1900) : 1800;
        } else if (last) {
            centre += rng ? rng->Between(28, 34) : 31;
            e.amplitude = rng ? rng->Between(1100, 1300) : 1200;
        } else {
            centre += rng ? rng->Between(30, 50) : 40;
            e.amplitude = rng ? rng->Between(550, 800) : 700;
        }
        e.centre = centre;
    }
    return echoes;
}

float ThicknessMils(const std::vector<Echo>& echoes, int32_t layer, int32_t layerCount) {
    if (layer < 1 || layer > layerCount - 2)
        return -1.0f;
    const double ns =
        (echoes[static_cast<size_t>(layer)].peak - echoes[static_cast<size_t>(layer) - 1].peak) *
        kIntervalSeconds * 1e9;
    return static_cast<float>(ns * 1e-6 * KindOf(layer, layerCount).velocity * 0.5);
}

// Keeps the order of first appearance: 4, 3, 4 becomes 4, 3. That order is the numbering of the
// calibration records, and MakeJob looks its indexes up in the same list, so it must stay the same
// for both.
std::vector<int32_t> DistinctLayerCounts(const Options& options) {
    std::vector<int32_t> counts;
    for (int32_t n : options.layerCounts)
        if (std::find(counts.begin(), counts.end(), n) == counts.end())
            counts.push_back(n);
    return counts;
}

// Adds days to a month/day/year date (the Gregorian calendar).
void AddDays(int* month, int* day, int* year, int days) {
    auto length = [](int m, int y) {
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return m == 2 && leap ? 29 : kDays[m - 1];
    };
    // Goes one day at a time, so the ends of months and years need no further arithmetic. The date
    // passed in has to be valid; zero or negative days leave it as it is.
    for (; days > 0; --days) {
        if (++*day > length(*month, *year)) {
            *day = 1;
            if (++*month > 12) {
                *month = 1;
                ++*year;
            }
        }
    }
}

// Writes to a temporary file in the target's own folder and renames it over the target once the
// content is complete, so a failed write leaves an existing file untouched. The folder has to
// exist already. The callback writes to the stream and returns whether it succeeded; problem may
// be null.
template <class Fn>
bool SaveThrough(const std::string& path, Fn&& write, std::string* problem) {
    auto fail = [problem](const std::string& why) {
        if (problem)
            *problem = why;
        return false;
    };
    std::string tmp = path + ".XXXXXX";
    // Replaces the six X characters in the string itself, so tmp holds the real name from here on.
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return fail("cannot create a temporary file beside " + path);
    // mkstemp makes the file private; a data file gets the usual permissions.
    const mode_t mask = umask(0);
    // The mask can be read only by setting another, so it is put back at once. With a mask of 022
    // the file ends up as 0666 & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    bool ok = false;
    {
        std::ofstream os(tmp, std::ios::binary | std::ios::trunc);
        ok = os.is_open() && write(os);
        // The stream buffers, so an error such as a full disk may show only at the flush or the
        // close. Both are checked before the rename can replace the old file.
        os.flush();
        ok = ok && os.good();
        os.close();
        ok = ok && !os.fail();
    }
    if (!ok) {
        unlink(tmp.c_str());
        return fail("cannot write " + path);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return fail("cannot replace " + path);
    }
    return true;
}

}  // namespace

// Holds the limits the makers rely on: record and layer counts are narrowed to 16 bits there, and
// KindOf indexes a table of five coats. The first broken limit is the one reported.
bool Check(const Options& options, std::string* problem) {
    auto fail = [problem](const char* why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (options.records < 0 || options.records > VekWVX::kMaxRecords)
        return fail("the record count must be 0 to 32767");
    if (options.layerCounts.empty())
        return fail("at least one layer count is needed");
    for (int32_t n : options.layerCounts)
        if (n < 3 || n > 7)
            return fail("layer counts must be 3 to 7");
    // The deepest layout ends before 130 + 4 x 50 + 34 samples; leave room for its tail.
    if (options.samples < 400 || options.samples > Data<short>::kMaxCount)
        return fail("the sample count must be 400 to 65535");
    return true;
}

// Adds up the echoes at each sample, each a cosine under a Gaussian window, and then sets the peak
// of every echo to the crest found in the stored samples. Callers use those peaks for markers,
// answers and thicknesses. A noise seed of 0 leaves the noise out. The centres have to lie inside
// the wave, as Check's minimum sample count ensures for LayoutEchoes.
RefPtr<Data<short>> MakeWave(int32_t samples, std::vector<Echo>& echoes, uint64_t noiseSeed) {
    RefPtr<Data<short>> wave(new Data<short>(samples));
    wave->interval = kIntervalSeconds;
    Rng noise(noiseSeed);
    const double twoSigmaSquared = 2.0 * kWindowSigmaSamples * kWindowSigmaSamples;
    for (int32_t i = 0; i < samples; ++i) {
        double v = 0.0;
        for (const Echo& e : echoes) {
            const double d = i - e.centre;
            // At six deviations the window has fallen to e^-18, about 1.5e-8. Even an amplitude of
            // 1900 adds less than 0.0001 there, so skipping the rest saves time without a visible
            // step.
            if (std::fabs(d) > 6 * kWindowSigmaSamples)
                continue;
            v += e.amplitude * std::cos(2 * kPi * d / kPeriodSamples) *
                 std::exp(-d * d / twoSigmaSquared);
        }
        if (noiseSeed != 0)
            v += kNoiseSigma * noise.Gauss();
        // Rounded and limited before the conversion to short, so overlapping echoes or noise
        // flatten at full scale and cannot wrap to the other sign.
        wave->samples[i] =
            static_cast<short>(std::clamp<double>(std::lround(v), -kFullScale - 1, kFullScale));
    }
    for (Echo& e : echoes) {
        // Noise and neighbouring tails can move the crest off the centre, so it is looked up in
        // the finished samples. A quarter period either side stays clear of the next crest of the
        // same echo, a full period away.
        const int32_t from = std::max(0, e.centre - kPeakSearch);
        const int32_t to = std::min(samples - 1, e.centre + kPeakSearch);
        int32_t best = from;
        for (int32_t i = from; i <= to; ++i) {
            // A negative amplitude turns the echo over, so its lowest sample is sought. The strict
            // comparison keeps the first of several equal samples.
            const bool better = e.amplitude >= 0 ? wave->samples[i] > wave->samples[best]
                                                 : wave->samples[i] < wave->samples[best];
            if (better)
                best = i;
        }
        e.peak = best;
    }
    return wave;
}

// Makes one record per distinct layer count. The echo layout is the fixed one, so the seed changes
// only the noise of the guide waves and the serial numbers.
RefPtr<VekCa2> MakeCalibration(const Options& options) {
    RefPtr<VekCa2> cal(new VekCa2);
    const std::vector<int32_t> counts = DistinctLayerCounts(options);
    cal->SetRecordCount(static_cast<int16_t>(counts.size()));
    for (size_t r = 0; r < counts.size(); ++r) {
        const int32_t n = counts[r];
        auto record = cal->GetRecord(static_cast<int32_t>(r));
        record->SetRecordId(VekFormat("SAMPLE%d", n).c_str());
        record->SetGroup("SAMPLE");
        record->SetSerialNumber(VekFormat("SG-%d-%u", n, options.seed).c_str());
        record->SetExpirationDate("2099-12-31");
        record->SetLayerCount(static_cast<int16_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const LayerKind kind = KindOf(i, n);
            auto layer = record->GetLayer(static_cast<int16_t>(i));
            layer->SetName(kind.name);
            layer->SetCode(kind.code);
            layer->SetVendor("SAMPLE");
            layer->SetShortText(kind.shortText);
            layer->SetVelocity(kind.velocity);
        }
        std::vector<Echo> echoes = LayoutEchoes(n, nullptr);
        record->SetGuideWaveCount(1);
        auto guide = record->GetGuideWave(0);
        // Has to come before the marker loop, because this call fills in the peaks that the loop
        // reads.
        guide->SetWave(MakeWave(options.samples, echoes, SeedFor(options.seed, 1, r)));
        guide->SetNsPerDivision(25);
        guide->SetMarkerCount(static_cast<int16_t>(n - 1));
        for (int32_t m = 0; m < n - 1; ++m) {
            const int32_t peak = echoes[static_cast<size_t>(m)].peak;
            guide->SetMarkerPosition(static_cast<int16_t>(m), static_cast<int16_t>(peak));
            // The window reaches ten samples, half a period, to either side: a peak at 120 gets
            // 110 to 130.
            guide->SetMarkerWindowStart(static_cast<int16_t>(m), static_cast<int16_t>(peak - 10));
            guide->SetMarkerWindowEnd(static_cast<int16_t>(m), static_cast<int16_t>(peak + 10));
        }
    }
    return cal;
}

// The list is emptied first, so it ends up with just these records, numbered from 0 in the order
// of the distinct layer counts.
void MakeCalRecords(const Options& options, CalRecList* list) {
    const RefPtr<VekCa2> cal = MakeCalibration(options);
    list->Clear();
    for (int32_t r = 0; r < cal->GetRecordCount(); ++r)
        list->Append(r, kCalRecordsSource, cal->GetCa2Record(r), kCalRecordsTime);
}

Job MakeJob(const Options& options) {
    static constexpr const char* kPanels[] = {"Hood",      "Roof",      "Door LF",  "Door RF",
                                              "Fender LR", "Fender RR", "Trunk lid"};
    Job job;
    job.file = new VekWV3;
    const std::vector<int32_t> counts = DistinctLayerCounts(options);
    const RefPtr<VekCa2> cal = MakeCalibration(options);
    job.file->SetRecordCount(static_cast<int16_t>(options.records));
    // Spreads the records over the time from 07:30:00 to 23:59:59, at most 20 seconds apart. Up to
    // 2969 records keep the full 20; 32767 records get 59399 / 32767 = 1 second. The clock is not
    // reset when the date moves on, so no two records share a time.
    const int32_t step = std::clamp((86399 - 27000) / std::max(1, options.records), 1, 20);
    for (int32_t r = 0; r < options.records; ++r) {
        const int32_t n = options.layerCounts[static_cast<size_t>(r) % options.layerCounts.size()];
        // The search always finds the count, since the list was made from the same options.
        const int32_t calIndex =
            static_cast<int32_t>(std::find(counts.begin(), counts.end(), n) - counts.begin());
        Rng rng(SeedFor(options.seed, 2, static_cast<uint64_t>(r)));
        RecordAnswer answer;
        answer.layerCount = n;
        answer.calRecord = calIndex;
        answer.echoes = LayoutEchoes(n, &rng);

        auto record = job.file->GetRecord(r);
        record->SetRevision(3200000.0f);
        record->SetJob(VekFormat("SAMPLE-%u", options.seed).c_str());
        record->SetPanel(kPanels[static_cast<size_t>(r) % std::size(kPanels)]);
        record->SetOperator("samplegen");
        int month = 3, day = 2, year = 2026;
        // The date moves on after every 200 records: record 199 still has the first date and
        // record 200 has the next.
        AddDays(&month, &day, &year, r / 200);
        record->SetDate(VekFormat("%02d/%02d/%04d", month, day, year).c_str());
        const int32_t second = 27000 + r * step;  // from 07:30:00
        record->SetTime(
            VekFormat("%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60).c_str());
        record->SetStartTime(100);
        record->SetTimeSpan(static_cast<int32_t>(options.samples * kIntervalSeconds * 1e9));
        record->SetNsPerDivision(25);
        record->SetGain(static_cast<int16_t>(30 + r % 5));
        record->SetLPF(175.0f);
        // Passes the answer's own echoes, so their peaks are set here. The thicknesses below are
        // computed from them and have to come later.
        record->SetWave(MakeWave(options.samples, answer.echoes,
                                 SeedFor(options.seed, 3, static_cast<uint64_t>(r))));
        // Gives the record its layers, with the names and velocities of the calibration. Nothing
        // else here sets the layer count, so this has to come before the layers are filled in.
        record->SetCalData(cal->GetRecord(calIndex)->GetCalData());

        for (int32_t i = 0; i < n; ++i)
            answer.thickness.push_back(ThicknessMils(answer.echoes, i, n));
        for (int32_t i = 0; i < n; ++i) {
            auto layer = record->GetLayer(i);
            // The last layer has no echo of its own, so it gets no peak. The first has one but no
            // thickness, hence its confidence of 0.
            if (options.gauged && i < n - 1) {
                layer->SetPeakIndex(
                    static_cast<int16_t>(answer.echoes[static_cast<size_t>(i)].peak));
                layer->SetConfidence(i > 0 ? 1.0f : 0.0f);
            }
            layer->SetThickness(options.gauged ? answer.thickness[static_cast<size_t>(i)] : -1.0f);
        }
        job.answers.push_back(std::move(answer));
    }
    return job;
}

// Generates the job again from the same options, with gauging on, so the log agrees with the
// answers of a job made separately. Times and thicknesses come from those answers.
RefPtr<VekLoX> MakeLog(const Options& options, bool csv, char separator) {
    Options gauged = options;
    gauged.gauged = true;
    const Job job = MakeJob(gauged);
    // The log forms' format characters are process-wide; this sets them for the separator.
    const VekCSVLog format(separator);
    RefPtr<VekLog> log = csv ? new VekCSVLog(separator) : new VekLog;
    const int32_t count = job.file->GetRecordCount();
    log->SetRecordCount(static_cast<int16_t>(count));
    for (int32_t r = 0; r < count; ++r) {
        const auto from = job.file->GetRecord(r);
        const auto to = log->GetRecord(r);
        const RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
        to->SetDate(from->GetDate());
        to->SetTime(from->GetTime());
        to->SetRevision(4.2f);
        to->SetOperator(from->GetOperator());
        to->SetJob(from->GetJob());
        to->SetPanel(from->GetPanel());
        to->SetSampleCount(static_cast<int16_t>(options.samples));
        to->SetAtten(from->GetGain());
        const int32_t n = answer.layerCount;
        to->SetLayerCount(static_cast<int16_t>(n));
        double sum = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const auto source = from->GetLayer(i);
            const auto layer = to->GetLayer(i);
            layer->SetName(source->GetName());
            layer->SetCode(source->GetCode());
            layer->SetVendor(source->GetVendor());
            layer->SetVelocity(source->GetVelocity());
            const bool inner = i > 0 && i < n - 1;
            // The time between the echoes above and below the layer, in nanoseconds: peaks 40
            // samples apart give 20. The outer layers get -1, as they do for thickness.
            const float interval =
                inner ? static_cast<float>((answer.echoes[static_cast<size_t>(i)].peak -
                                            answer.echoes[static_cast<size_t>(i) - 1].peak) *
                                           kIntervalSeconds * 1e9)
                      : -1.0f;
            layer->SetTime(interval);
            layer->SetThickness(answer.thickness[static_cast<size_t>(i)]);
            layer->SetConfidence(inner ? 1.0f : 0.0f);
            if (inner)
                sum += 1.0;
        }
        // The share of the n - 2 inner layers that are confident, in percent. With five layers
        // that is 3 x 100 / 3 = 100. The test of n keeps the division away from zero.
        to->SetGrade(VekFormat("%d", n >= 3 ? static_cast<int>(sum * 100 / (n - 2)) : 0).c_str());
        if (const RefPtr<AsciiVarTableX> vars = to->GetVarTable()) {
            vars->FindOrAdd("done");
            vars->SetInt("done", 1);
        }
    }
    return RefPtr<VekLoX>(log);
}

// Uses nothing but the options and the answers, so equal input gives equal text. The layer counts
// are listed as given, repeats included.
std::string AnswersText(const Options& options, const Job& job) {
    std::string text =
        "# trov-samplegen answers: echo peaks are sample indexes of the stored waves\n";
    std::string counts;
    for (int32_t n : options.layerCounts) {
        if (!counts.empty())
            counts += ',';
        counts += std::to_string(n);
    }
    // The interval and the period are plain text here, so a change of kIntervalSeconds or
    // kPeriodSamples has to be made in this line too.
    text += VekFormat(
        "# seed=%u records=%d samples=%d interval_ns=0.5 period_ns=10 layers=%s gauged=%d\n",
        options.seed, options.records, options.samples, counts.c_str(), options.gauged ? 1 : 0);
    text += "# thickness in mils per layer, -1 for the first and the last layer\n";
    for (size_t r = 0; r < job.answers.size(); ++r) {
        const RecordAnswer& a = job.answers[r];
        std::string peaks, centres, amplitudes, thickness;
        auto add = [](std::string& list, const std::string& item) {
            if (!list.empty())
                list += ',';
            list += item;
        };
        for (const Echo& e : a.echoes) {
            add(peaks, std::to_string(e.peak));
            add(centres, std::to_string(e.centre));
            add(amplitudes, std::to_string(e.amplitude));
        }
        // A missing thickness is written as plain -1, without the four decimals of a real one.
        for (float t : a.thickness)
            add(thickness, t < 0 ? std::string("-1") : VekFormat("%.4f", t));
        text += VekFormat(
            "record=%zu layers=%d cal=%d peaks=%s centres=%s amplitudes=%s thickness=%s\n", r,
            a.layerCount, a.calRecord, peaks.c_str(), centres.c_str(), amplitudes.c_str(),
            thickness.c_str());
    }
    return text;
}

bool SaveFile(VekObj& object, const std::string& path, std::string* problem) {
    return SaveThrough(
        path,
        [&object](std::ostream& os) {
            VekCOStream out(os);
            object.Write(out);
            return !out.Failed();
        },
        problem);
}

bool SaveText(const std::string& text, const std::string& path, std::string* problem) {
    return SaveThrough(
        path,
        [&text](std::ostream& os) {
            os.write(text.data(), static_cast<std::streamsize>(text.size()));
            return os.good();
        },
        problem);
}

// Only a dot after the last slash counts as an extension. "Jobs/Demo.wv3" gives
// "Jobs/Demo.answers.txt", while "run.2/Demo" keeps its folder name whole and gives
// "run.2/Demo.answers.txt".
std::string AnswersPathFor(const std::string& jobPath) {
    const size_t slash = jobPath.find_last_of('/');
    const size_t dot = jobPath.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? jobPath.substr(0, dot) : jobPath) + ".answers.txt";
}

}  // namespace samplegen
