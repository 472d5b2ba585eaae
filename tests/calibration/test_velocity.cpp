// The velocity computation: the known answers (single-sample velocities in mils and microns,
// trial means, the statistics of two and three samples, the thickness range), disabled samples,
// zero times, unknown units, samples with fewer layers than the form, a layer without samples;
// the same answers over a ".csv" log opened as a document; and the statistics checked against
// Python's statistics module.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "calibration/VelocityComputation.h"
#include "core/VekCLocale.h"
#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "jobs/CLoXDoc.h"
#include "platform/docview/CDocManager.h"
#include "settings/COptions.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

namespace {

// Layer times by (record, provider layer); every question is remembered.
class FakeTimes {
public:
    // A later call for the same record and layer replaces the time.
    void Set(int record, int providerLayer, float ns) { m_times[{record, providerLayer}] = ns; }
    // The returned function holds a pointer to this object, so the FakeTimes has to outlive every
    // use of it. A record and layer without a set time answer 0 ns.
    LayerTimeFn Fn() {
        return [this](int record, int layer) {
            // Noted before the lookup, so a question for a time that was never set counts as asked
            // too.
            m_asked.insert({record, layer});
            const auto it = m_times.find({record, layer});
            return it == m_times.end() ? 0.0f : it->second;
        };
    }
    bool Asked(int record, int providerLayer) const {
        return m_asked.count({record, providerLayer}) > 0;
    }

private:
    // Records count from 0 through all trials of all samples. Provider layer 1 belongs to the
    // first form layer.
    std::map<std::pair<int, int>, float> m_times;
    std::set<std::pair<int, int>> m_asked;
};

CalSample Sample(std::vector<float> thickness, int32_t units = CalSample::kMils,
                 int32_t enabled = 1) {
    CalSample s;
    // The count comes from the argument before line order lets the vector be moved away; after the
    // move its size could no longer be relied on.
    s.layerCount = static_cast<int32_t>(thickness.size());
    s.enabled = enabled;
    s.units = units;
    s.thickness = std::move(thickness);
    return s;
}

// In the table units 0 stand for mils and 1 for microns: 1.0 with units 0 and 25.4 with units 1
// both give 40000 at 50 ns.
struct OneLayerSample {
    float thickness;
    int32_t units;
    std::vector<float> trialTimes;  // ns, one per trial
    // Defaults to enabled, so a table row names it only to switch a sample off.
    int32_t enabled = 1;
};

// meanTimes, velocities and indices run in parallel and hold the samples that took part; indices
// gives their 0-based places in samples. The deviation divides by the number of samples, and
// percent is 100 * stdDev / mean.
struct KnownAnswer {
    const char* name;
    std::vector<OneLayerSample> samples;
    std::vector<float> meanTimes;
    std::vector<float> velocities;
    std::vector<int32_t> indices;
    float mean;
    float median;
    float stdDev;
    float percent;
    float range;
};

// A velocity is twice the thickness over the mean time, in inches per second: 2 * 0.001 in / 50e-9
// s = 40000. For 40000, 50000 and 44000 the mean is 44666.67, the squared deviations average about
// 16888889, and the root of that is 4109.61, or 9.2006 percent of the mean.
const KnownAnswer kKnownAnswers[] = {
    {"1.0 mil at 50 ns", {{1.0f, 0, {50}}}, {50}, {40000}, {0}, 40000, 40000, 0, 0, 0},
    {"25.4 um at 50 ns", {{25.4f, 1, {50}}}, {50}, {40000}, {0}, 40000, 40000, 0, 0, 0},
    {"1.1 mil at 50 ns", {{1.1f, 0, {50}}}, {50}, {44000}, {0}, 44000, 44000, 0, 0, 0},
    {"1.0 mil at 40 ns", {{1.0f, 0, {40}}}, {40}, {50000}, {0}, 50000, 50000, 0, 0, 0},
    {"trials 49, 50, 51 ns average to 50",
     {{1.0f, 0, {49, 50, 51}}},
     {50},
     {40000},
     {0},
     40000,
     40000,
     0,
     0,
     0},
    {"three samples 40000, 50000, 44000",
     {{1.0f, 0, {50}}, {1.0f, 0, {40}}, {1.1f, 0, {50}}},
     {50, 40, 50},
     {40000, 50000, 44000},
     {0, 1, 2},
     44666.668f,
     44000,
     4109.61f,
     9.2006f,
     0.100000024f},
    {"thickness range of 1.0, 1.5, 0.8",
     {{1.0f, 0, {50}}, {1.5f, 0, {50}}, {0.8f, 0, {50}}},
     {50, 50, 50},
     {40000, 60000, 32000},
     {0, 1, 2},
     44000,
     40000,
     11775.681f,
     26.7629f,
     0.7f},
    {"a disabled sample is in no list and not in the statistics",
     {{1.0f, 0, {50}}, {9.0f, 0, {10}, 0}, {1.0f, 0, {40}}},
     {50, 40},
     {40000, 50000},
     {0, 2},
     45000,
     45000,
     5000,
     11.1111f,
     0},
    {"a mean time of 0 gives 0 and still counts",
     {{1.0f, 0, {50}}, {1.0f, 0, {0}}},
     {50, 0},
     {40000, 0},
     {0, 1},
     20000,
     20000,
     20000,
     100,
     0},
    {"microns at 50 and 40 ns",
     {{25.4f, 1, {50}}, {25.4f, 1, {40}}},
     {50, 40},
     {40000, 50000},
     {0, 1},
     45000,
     45000,
     5000,
     11.1111f,
     0},
};

}  // namespace

TEST(VelocityComputation, KnownAnswers) {
    for (const KnownAnswer& c : kKnownAnswers) {
        SCOPED_TRACE(c.name);
        std::vector<CalSample> samples;
        FakeTimes times;
        // The first sample sets the trial count for the whole row, so the other samples of a row
        // need at least as many times, the disabled ones included.
        const int trials = static_cast<int>(c.samples.front().trialTimes.size());
        for (size_t s = 0; s < c.samples.size(); ++s) {
            const OneLayerSample& in = c.samples[s];
            samples.push_back(Sample({in.thickness}, in.units, in.enabled));
            // Records lie sample after sample: trial k of sample s is record trials * s + k. With
            // three trials, sample 1 would start at record 3. A disabled sample still occupies its
            // records.
            for (int k = 0; k < trials; ++k)
                times.Set(trials * static_cast<int>(s) + k, 1,
                          in.trialTimes[static_cast<size_t>(k)]);
        }
        std::vector<CalLayerResult> results;
        // Starts at a value that no row expects, so a count left unwritten fails the check.
        int enabled = -1;
        ASSERT_TRUE(velocity::ComputeVelocities(samples, trials, 1, times.Fn(), results, enabled));
        ASSERT_EQ(results.size(), 1u);
        const CalLayerResult& r = results[0];
        EXPECT_EQ(enabled, static_cast<int>(c.indices.size()));
        // Compared exactly, since the means in the table are whole numbers that a float holds
        // without rounding.
        EXPECT_EQ(r.meanTimes, c.meanTimes);
        // Has to stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(r.velocities.size(), c.velocities.size());
        for (size_t i = 0; i < c.velocities.size(); ++i)
            EXPECT_FLOAT_EQ(r.velocities[i], c.velocities[i]) << "sample " << i;
        EXPECT_EQ(r.sampleIndices, c.indices);
        ASSERT_EQ(r.trialTimes.size(), c.indices.size());
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(r.trialTimes[i], c.samples[static_cast<size_t>(c.indices[i])].trialTimes);
        EXPECT_FLOAT_EQ(r.meanVelocity, c.mean);
        EXPECT_FLOAT_EQ(r.medianVelocity, c.median);
        // The table gives deviations rounded to a few decimals, hence an absolute tolerance
        // instead of a float comparison.
        EXPECT_NEAR(r.stdDev, c.stdDev, 0.01f);
        EXPECT_NEAR(velocity::PercentStdDev(r.stdDev, r.meanVelocity), c.percent, 1e-3f);
        EXPECT_FLOAT_EQ(r.thicknessRange, c.range);
        // A disabled sample's records are never read.
        for (size_t s = 0; s < c.samples.size(); ++s)
            EXPECT_TRUE(c.samples[s].enabled || !times.Asked(trials * static_cast<int>(s), 1)) << s;
    }
}

// Calls the statistics functions directly, without samples or times, to reach inputs such as an
// empty list.
TEST(VelocityComputation, StatisticsOfGivenVelocities) {
    struct Case {
        const char* name;
        std::vector<float> v;
        float mean;
        float median;
        float stdDev;
        float percent;
    };
    // The deviation is that of a population: 40000 and 42000 give 1000, where dividing by n - 1
    // would give about 1414. For 4, 1, 3, 2 the sorted middle pair is 2 and 3, so the median is
    // 2.5. Seven equal values probe rounding, which can leave a tiny negative number under a root
    // and so a NaN.
    const Case cases[] = {
        {"two samples", {40000, 42000}, 41000, 41000, 1000, 2.439f},
        {"three samples, unsorted", {40000, 50000, 44000}, 44666.668f, 44000, 4109.61f, 9.2006f},
        {"even count takes the half sum of the middle two",
         {4, 1, 3, 2},
         2.5f,
         2.5f,
         1.118034f,
         44.72136f},
        {"one sample", {43210}, 43210, 43210, 0, 0},
        {"no sample gives 0, never NaN", {}, 0, 0, 0, 0},
        {"equal values give 0, never NaN", std::vector<float>(7, 44000.004f), 44000.004f,
         44000.004f, 0, 0},
        {"a mean below 1 gives no percentage", {0.5f, 0.7f}, 0.6f, 0.6f, 0.1f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float mean = velocity::MeanOf(c.v);
        const float sd = velocity::GetStdDev(c.v);
        EXPECT_FLOAT_EQ(mean, c.mean);
        EXPECT_FLOAT_EQ(velocity::MedianOf(c.v), c.median);
        // Checked by itself so that a NaN is named as such in the output.
        EXPECT_FALSE(std::isnan(sd));
        // The relative part exceeds 0.01 only for deviations above 10000.
        EXPECT_NEAR(sd, c.stdDev, std::max(0.01f, c.stdDev * 1e-6f));
        EXPECT_NEAR(velocity::PercentStdDev(sd, mean), c.percent, 1e-3f);
    }
}

// Two of the provider's layers have no place on the form, so the count is the provider's less two,
// held at 0: 7 gives 5, while 1 would give -1 and becomes 0.
TEST(VelocityComputation, SampleLayerCountNeverGoesNegative) {
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {7, 5}};
    for (const auto& [provider, expected] : cases)
        EXPECT_EQ(velocity::SampleLayerCount(provider), expected) << provider << " layers";
}

// Two layers, three trials: form layer L reads provider layer L + 1 of every trial record, and
// a sample with fewer layers than the form takes no part in (and is not read for) the others.
TEST(VelocityComputation, LayersReadTheProvidersNextLayerAndSkipShortSamples) {
    // The second sample has one layer, so it counts in the first form layer and drops out of the
    // second.
    std::vector<CalSample> samples = {Sample({1.0f, 2.0f}), Sample({1.0f}), Sample({1.1f, 2.2f})};
    FakeTimes times;
    // Nine records are three samples of three trials. The short sample's records get a
    // second-layer time as well, so its absence from the results cannot come from a missing time.
    for (int record = 0; record < 9; ++record) {
        times.Set(record, 1, 50);
        times.Set(record, 2, 100);
    }
    std::vector<CalLayerResult> results;
    int enabled = 0;
    ASSERT_TRUE(velocity::ComputeVelocities(samples, 3, 2, times.Fn(), results, enabled));
    ASSERT_EQ(results.size(), 2u);
    // The short sample is still counted here: this is the number of enabled samples, not of those
    // present in a given layer.
    EXPECT_EQ(enabled, 3);
    EXPECT_EQ(results[0].sampleIndices, (std::vector<int32_t>{0, 1, 2}));
    // Indices keep the places in the full sample list, so a skipped sample leaves a gap and the
    // following ones are not renumbered.
    EXPECT_EQ(results[1].sampleIndices, (std::vector<int32_t>{0, 2}));
    // 2 * 2.0 mils over 100 ns is 40000, and 2 * 2.2 mils over 100 ns is 44000.
    EXPECT_EQ(results[1].velocities, (std::vector<float>{40000, 44000}));
    EXPECT_FLOAT_EQ(results[1].meanVelocity, 42000);
    // The expected range is subtracted in float as well, so it carries the same rounding as the
    // computed one; a plain 0.2f would differ slightly.
    EXPECT_FLOAT_EQ(results[1].thicknessRange, 2.2f - 2.0f);
    for (int record = 0; record < 9; ++record) {
        EXPECT_TRUE(times.Asked(record, 1)) << record;
        EXPECT_FALSE(times.Asked(record, 0)) << record;
        // Records 3 to 5 are the trials of the short sample.
        EXPECT_EQ(times.Asked(record, 2), record < 3 || record >= 6) << record;
    }
}

// With all samples disabled the computation still succeeds and returns an entry for the layer,
// with its statistics at 0.
TEST(VelocityComputation, LayerWithoutSamplesHasNoStatistics) {
    const std::vector<CalSample> samples = {Sample({1.0f}, 0, 0), Sample({1.0f}, 0, 0)};
    FakeTimes times;
    std::vector<CalLayerResult> results;
    int enabled = -1;
    ASSERT_TRUE(velocity::ComputeVelocities(samples, 3, 1, times.Fn(), results, enabled));
    EXPECT_EQ(enabled, 0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].HasSamples());
    for (float v : {results[0].meanVelocity, results[0].medianVelocity, results[0].stdDev,
                    results[0].thicknessRange})
        EXPECT_EQ(v, 0.0f);
}

// Units other than mils or microns make the computation return false, with the place of the
// trouble in the failure record.
TEST(VelocityComputation, UnknownUnitsStopAndNameSampleAndLayer) {
    struct Case {
        const char* name;
        int32_t badUnits;
        // Counts from 0, whereas the reported sample number counts from 1.
        int badSample;  // 0-based
        bool badEnabled;
        bool ok;
    };
    const Case cases[] = {
        {"units 2 in sample 2", 2, 1, true, false},
        {"units -1 in sample 3", -1, 2, true, false},
        {"a disabled sample's units are never looked at", 7, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CalSample> samples(3, Sample({1.0f, 1.0f}));
        samples[static_cast<size_t>(c.badSample)].units = c.badUnits;
        samples[static_cast<size_t>(c.badSample)].enabled = c.badEnabled ? 1 : 0;
        FakeTimes times;
        // One trial per sample gives three records. The second layer has no times and so reads 0
        // ns, which is not a failure; the row that expects success depends on that.
        for (int record = 0; record < 3; ++record)
            times.Set(record, 1, 50);
        std::vector<CalLayerResult> results;
        int enabled = 0;
        VelocityFailure failure;
        EXPECT_EQ(
            velocity::ComputeVelocities(samples, 1, 2, times.Fn(), results, enabled, &failure),
            c.ok);
        // The failure record is looked at only after a false return.
        if (!c.ok) {
            EXPECT_EQ(failure.sample, c.badSample + 1);
            // Both layers of the bad sample would fail; the first is the one reported, counted
            // from 1.
            EXPECT_EQ(failure.layer, 1);
        }
    }
}

// The same known answers from a ".csv" log made by the sample generator, opened as a document
// and read through its data provider.
TEST(VelocityComputation, KnownAnswersFromACsvLogDocument) {
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    COptions::GetInstance();
    // The setting is static and shared with other tests in the process, so it is put back at the
    // end.
    const bool savedComma = COptions::DecimalComma;
    // The file separates its fields with commas, so its numbers need a decimal point.
    COptions::DecimalComma = false;

    samplegen::Options options;
    options.records = 9;
    options.layerCounts = {4};  // two form layers
    RefPtr<VekLoX> log = samplegen::MakeLog(options, true, ',');
    // Sample 1: 49, 50, 51 ns; sample 2: 40 ns; sample 3: 50 ns (layer 1); layer 2 twice that.
    const float firstLayer[] = {49, 50, 51, 40, 40, 40, 50, 50, 50};
    // Layers 1 and 2 are the ones the two form layers read; layers 0 and 3 keep the generator's
    // times and do not affect the answers.
    for (int r = 0; r < 9; ++r) {
        log->GetRecord(r)->GetLayer(1)->SetTime(firstLayer[r]);
        log->GetRecord(r)->GetLayer(2)->SetTime(2 * firstLayer[r]);
    }
    std::string bytes;
    {
        // The inner scope ends the life of this object once the text is written, before the file
        // is read back.
        const VekCSVLog current(',');
        std::ostringstream out;
        // The stream's locale decides how numbers are written, so it is given the decimal point
        // that goes with a comma separator.
        out.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(',')));
        log->Write(out);
        bytes = std::move(out).str();
    }
    const QString path = dir.filePath("trials.csv");
    {
        // Leaving this scope closes the file, which flushes its bytes to disk before the document
        // opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    CDocManager manager;
    CDocTemplate::Strings strings;
    strings.extension = ".csv";
    // Registered before the file is opened: it ties the extension to the factory that makes a
    // CLoXDoc.
    manager.AddDocTemplate(std::make_unique<CDocTemplate>(CLoXDoc::kTemplateCsv, strings, [] {
        return std::unique_ptr<CDocument>(std::make_unique<CLoXDoc>());
    }));
    // Null when the opening fails and also when the document is of another class, so one check
    // covers both.
    auto* doc = qobject_cast<CLoXDoc*>(manager.OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetRecordCount(), 9);
    const int sampleLayers = velocity::SampleLayerCount(doc->GetLayerCount(0));
    ASSERT_EQ(sampleLayers, 2);

    const std::vector<CalSample> samples = {Sample({1.0f, 1.0f}), Sample({1.0f, 1.0f}),
                                            Sample({1.1f, 1.1f})};
    std::vector<CalLayerResult> results;
    int enabled = 0;
    // The function reads through the open document, so this must come before the documents are
    // closed.
    ASSERT_TRUE(velocity::ComputeVelocities(
        samples, 3, sampleLayers,
        [doc](int record, int layer) { return doc->GetLayerTime(record, layer); }, results,
        enabled));
    ASSERT_EQ(results.size(), 2u);
    // Exact equality also shows that the times came through the text file unchanged.
    EXPECT_EQ(results[0].meanTimes, (std::vector<float>{50, 40, 50}));
    EXPECT_EQ(results[0].velocities, (std::vector<float>{40000, 50000, 44000}));
    EXPECT_FLOAT_EQ(results[0].meanVelocity, 44666.668f);
    EXPECT_FLOAT_EQ(results[0].medianVelocity, 44000);
    EXPECT_NEAR(results[0].stdDev, 4109.61f, 0.01f);
    // The second layer has the same thicknesses at twice the times, so its velocities are half
    // those of the first.
    EXPECT_EQ(results[1].velocities, (std::vector<float>{20000, 25000, 22000}));
    manager.CloseAllDocuments(false);
    COptions::DecimalComma = savedComma;
}

// Mean, median and population standard deviation against Python's statistics module on the
// velocities of a computation over uneven times and thicknesses.
TEST(VelocityComputation, StatisticsAgreeWithPython) {
    std::vector<CalSample> samples;
    FakeTimes times;
    const float thick[] = {0.93f, 1.27f, 1.05f, 0.88f, 1.41f, 1.12f, 0.99f, 1.33f};
    const float ns[] = {47.3f, 61.9f, 52.2f, 44.1f, 70.4f, 55.8f, 49.6f, 66.0f};
    for (int s = 0; s < 8; ++s) {
        samples.push_back(Sample({thick[s]}));
        // The two trials lie 0.4 ns below and 0.7 ns above the listed time, so the mean is 0.15 ns
        // above it: the first sample has 47.45 ns and about 39199 in/s.
        for (int k = 0; k < 2; ++k)
            times.Set(2 * s + k, 1, ns[s] + (k ? 0.7f : -0.4f));
    }
    std::vector<CalLayerResult> results;
    int enabled = 0;
    ASSERT_TRUE(velocity::ComputeVelocities(samples, 2, 1, times.Fn(), results, enabled));
    const CalLayerResult& r = results[0];

    std::string list;
    // Nine significant digits are enough to recover a float exactly, so Python works on the same
    // values. The comma left after the last one is legal in a Python list.
    for (float v : r.velocities)
        list += VekFormat("%.9g,", static_cast<double>(v));
    QProcess python;
    // pstdev is the population deviation, matching GetStdDev; stdev would divide by n - 1. repr
    // prints enough digits to restore each double.
    python.start("/usr/bin/python3",
                 {"-c", QString("import statistics as s; v=[%1]; "
                                "print(repr(s.fmean(v)), repr(s.median(v)), repr(s.pstdev(v)))")
                            .arg(QString::fromStdString(list))});
    // Also false when the interpreter could not be started, so that stops the test here too.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::istringstream out(python.readAllStandardOutput().toStdString());
    double mean = 0, median = 0, sd = 0;
    // The order must match that of the print call in the script.
    out >> mean >> median >> sd;
    // Catches output with fewer than three numbers, which would otherwise be compared as zeros.
    ASSERT_FALSE(out.fail());
    EXPECT_NEAR(r.meanVelocity, mean, mean * 1e-6);
    EXPECT_NEAR(r.medianVelocity, median, median * 1e-6);
    // A looser bound than for the mean: the deviation is built from differences of nearly equal
    // numbers, which lose digits in float.
    EXPECT_NEAR(r.stdDev, sd, sd * 1e-4);
}
