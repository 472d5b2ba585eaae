// Whole engine runs: generated records gauged against their calibration give the known
// calipers; wrong guides, missing echoes and flipped polarity show in the results; every way a
// run can fail ends with its result code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AGRunEngine.h"
#include "AGTestEngine.h"
#include "autogauge/COffsetLookupTable.h"
#include "autogauge/CPlacement.h"
#include "tools/SampleGen.h"

using agtest::Guide;
using agtest::RunEngine;

namespace {

// The one source of settings for both the job and its calibration. They have to come from equal
// options, because each answer names the calibration record that belongs to it. The fixed seed
// keeps the twelve records the same from run to run.
samplegen::Options GeneratedOptions() {
    samplegen::Options options;
    options.seed = 11;
    options.records = 12;
    options.layerCounts = {3, 4, 5, 7};
    return options;
}

}  // namespace

// With the default parameters the marker before the substrate keeps only the last two candidates
// before the substrate echo: a record whose layout puts more same-kind features there cannot be
// gauged to its answer by design. Such records are checked with the restriction switched off.
bool MarkerBeforeSubstrateIsAmongTheLastTwo(RunEngine& engine,
                                            const samplegen::RecordAnswer& answer) {
    // Needs at least two echoes, since m is unsigned and m - 2 would wrap round. The smallest
    // layer count used, 3, gives two markers and so satisfies this.
    const size_t m = answer.echoes.size();
    const samplegen::Echo& inner = answer.echoes[m - 2];
    const samplegen::Echo& substrate = answer.echoes[m - 1];
    const int32_t kind = inner.amplitude > 0 ? CWaveFeature::MAX : CWaveFeature::MIN;
    int32_t between = 0;
    // Counts the features of the inner marker's polarity strictly between it and the substrate
    // echo. The bit test also accepts a type that carries further flags. The list has to be the
    // one the run measured, so this is called after Run.
    for (const CWaveFeature& f : engine.GetDataWave()->GetFeatures())
        if ((f.type & kind) && f.index > inner.peak && f.index < substrate.peak)
            ++between;
    // The marker itself takes one of the two candidate places, so one feature may lie in between.
    // With the marker at 200 and the substrate at 231, a single maximum at 215 leaves 200 second
    // to last, while two would push it out.
    return between <= 1;
}

// Gauges every record twice with a fresh engine. The first pass keeps the default restriction and
// drops the records it does not suit; the second switches it off and checks all twelve, so no
// record goes unchecked.
TEST(EngineRun, GeneratedRecordsGaugeToTheirKnownAnswers) {
    const samplegen::Options options = GeneratedOptions();
    const samplegen::Job job = samplegen::MakeJob(options);
    const RefPtr<VekCa2> calibration = samplegen::MakeCalibration(options);
    // Counts the records fully checked while the restriction is on; the check after the loops uses
    // it.
    int32_t restricted = 0;
    for (const bool restrict : {true, false}) {
        for (int32_t r = 0; r < options.records; ++r) {
            const samplegen::RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
            SCOPED_TRACE("record " + std::to_string(r) + ", " + std::to_string(answer.layerCount) +
                         " layers, restriction " + (restrict ? "on" : "off"));
            RunEngine engine;
            // Set before the calibration and the record are loaded, so the whole run works under
            // the same parameter.
            if (!restrict)
                engine.SetParam("*:NCaliper-1_Restrict", "no");
            engine.UseCalibration(calibration->GetRecord(static_cast<int16_t>(answer.calRecord)));
            engine.LoadRecord(job.file->GetRecord(r), answer.layerCount);
            const int32_t markers = answer.layerCount - 1;

            // Features are measured with the first guide wave's echo widths, so the premises are
            // checked on the run's own feature list.
            const AGResult result = engine.Run();
            // Premises: every echo peak is a data feature of its kind.
            const auto& features = engine.GetDataWave()->GetFeatures();
            // Checked before the run's result, so a record whose echo is not a feature at all
            // shows up as a broken premise and not as a wrong caliper. The type must equal the
            // kind exactly here, unlike the bit test in the helper above.
            for (const samplegen::Echo& e : answer.echoes) {
                const int32_t kind = e.amplitude > 0 ? CWaveFeature::MAX : CWaveFeature::MIN;
                ASSERT_TRUE(std::any_of(
                    features.begin(), features.end(),
                    [&](const CWaveFeature& f) { return f.index == e.peak && f.type == kind; }))
                    << "premise: echo at " << e.peak;
            }
            // Skips the record before its result is asserted, because under the restriction
            // neither the result code nor the calipers of such a record are defined by its answer.
            if (restrict && !MarkerBeforeSubstrateIsAmongTheLastTwo(engine, answer))
                continue;
            // The bool adds 1 in the restricted pass and 0 in the other.
            restricted += restrict;

            ASSERT_EQ(result, agresult::kFinished);
            EXPECT_EQ(engine.GetMarkers(), markers);
            EXPECT_EQ(engine.GetBestGuideWave(), 0);
            EXPECT_GT(engine.GetEvaluated(), 0);
            // Calipers are compared with the generator's peaks to the exact sample, without
            // tolerance, both as first placed and as final values.
            for (int32_t k = 0; k < markers; ++k) {
                const int32_t peak = answer.echoes[static_cast<size_t>(k)].peak;
                EXPECT_EQ(engine.GetCaliper(k), peak) << "marker " << k;
                EXPECT_EQ(engine.GetFinalCaliper(k), peak) << "marker " << k;
                EXPECT_GT(engine.GetBoundaryConfidence(k), 0.3) << "marker " << k;
                EXPECT_LE(engine.GetBoundaryConfidence(k), 1.0) << "marker " << k;
            }
            // A layer lies between two neighbouring markers, so four markers give layers 0 to 2.
            for (int32_t k = 0; k + 1 < markers; ++k)
                EXPECT_FALSE(engine.IsLayerTooThin(k)) << "layer " << k;
            EXPECT_TRUE(engine.reports.empty());
        }
    }
    // Keeps the skip above from emptying the restricted pass: at least 8 of the 12 records must
    // have gone through every check with the restriction on.
    EXPECT_GE(restricted, 8) << "most generated records suit the default restriction";
}

// ---------------------------------------------------------------------------------------------
// Hand-made records: the 5-layer layout of the generated calibration (echoes at 120, 160, 200
// and 231, all maxima).

namespace {

// Sets only centre and amplitude. The peak positions are read from a list only after it has been
// through Samples.
std::vector<samplegen::Echo> FiveLayerEchoes() {
    std::vector<samplegen::Echo> echoes(4);
    const int32_t centres[] = {120, 160, 200, 231};
    const int32_t amplitudes[] = {1800, 700, 700, 1200};
    for (size_t k = 0; k < 4; ++k) {
        echoes[k].centre = centres[k];
        echoes[k].amplitude = amplitudes[k];
    }
    return echoes;
}

// Takes the echoes by reference because callers read each echo's peak afterwards. The samples are
// copied out as doubles, so the result does not depend on the wave, which is released on return.
std::vector<double> Samples(std::vector<samplegen::Echo>& echoes, uint64_t noise = 7,
                            int32_t count = 500) {
    RefPtr<Data<short>> wave = samplegen::MakeWave(count, echoes, noise);
    return std::vector<double>(wave->samples, wave->samples + wave->count);
}

// Works on its own copy of the echoes, so the caller's list stays as it was. The default noise
// argument differs from the one in Samples, so even a matching guide is not built with the same
// arguments as the data.
Guide GuideOf(std::vector<samplegen::Echo> echoes, uint64_t noise = 3) {
    Guide g;
    g.samples = Samples(echoes, noise);
    for (const samplegen::Echo& e : echoes)
        g.markers.push_back(e.peak);
    return g;
}

// Calipers and confidences are indexed by marker and have one entry for each marker asked for.
struct Outcome {
    AGResult result;
    std::vector<int32_t> calipers;
    std::vector<double> confidence;
    int32_t bestGuide;
};

// The caller fills engine.guides first. The values are read back whatever the result, so a caller
// looks at the result before relying on them.
Outcome Gauge(RunEngine& engine, const std::vector<double>& data, int32_t markers) {
    engine.LoadData(data, markers);
    Outcome o;
    o.result = engine.Run();
    o.bestGuide = engine.GetBestGuideWave();
    for (int32_t k = 0; k < markers; ++k) {
        o.calipers.push_back(engine.GetCaliper(k));
        o.confidence.push_back(engine.GetBoundaryConfidence(k));
    }
    return o;
}

// The list must not be empty, as the end iterator would then be dereferenced; the callers gauge
// four markers.
double Lowest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

TEST(EngineRun, TheMatchingGuideAmongSeveralWins) {
    std::vector<samplegen::Echo> echoes = FiveLayerEchoes();
    const std::vector<double> data = Samples(echoes);
    std::vector<int32_t> peaks;
    for (const samplegen::Echo& e : echoes)
        peaks.push_back(e.peak);

    // Two other guides: a thinner and a thicker stack.
    std::vector<samplegen::Echo> thin = FiveLayerEchoes();
    // Only the first two spacings change: 30 and 30 here, 55 and 50 in the thick stack, against 40
    // and 40 in the data. The first echo stays at 120 and the last spacing at 31, so the guides
    // differ by the middle of the stack alone.
    thin[1].centre = 150;
    thin[2].centre = 180;
    thin[3].centre = 211;
    std::vector<samplegen::Echo> thick = FiveLayerEchoes();
    thick[1].centre = 175;
    thick[2].centre = 225;
    thick[3].centre = 256;

    RunEngine engine;
    // The matching guide stands in the middle, so neither taking the first guide nor taking the
    // last one would pass.
    engine.guides = {GuideOf(thin), GuideOf(FiveLayerEchoes()), GuideOf(thick)};
    const Outcome o = Gauge(engine, data, 4);
    ASSERT_EQ(o.result, agresult::kFinished);
    EXPECT_EQ(o.calipers, peaks);
    EXPECT_EQ(o.bestGuide, 1);
    EXPECT_GT(Lowest(o.confidence), 0.3);
    EXPECT_NE(engine.GetSecondGuideWave(), -1) << "a different placement scored second";
}

TEST(EngineRun, MismatchesLowerTheConfidenceOrMoveTheCalipers) {
    std::vector<samplegen::Echo> echoes = FiveLayerEchoes();
    const std::vector<double> data = Samples(echoes);
    std::vector<int32_t> peaks;
    for (const samplegen::Echo& e : echoes)
        peaks.push_back(e.peak);

    // The reference run has to finish on the true peaks, or the comparisons below would mean
    // nothing.
    RunEngine matching;
    matching.guides = {GuideOf(FiveLayerEchoes())};
    const Outcome reference = Gauge(matching, data, 4);
    ASSERT_EQ(reference.result, agresult::kFinished);
    ASSERT_EQ(reference.calipers, peaks);

    struct Case {
        const char* what;
        std::vector<samplegen::Echo> guideEchoes;
        std::vector<samplegen::Echo> dataEchoes;
    };
    std::vector<Case> cases;
    {
        // The guide's last echo four times stronger against its first.
        Case c{"wrong guide", FiveLayerEchoes(), FiveLayerEchoes()};
        // The ratio of last to first amplitude goes from 1200/1800, about 0.67, to 1200/450, about
        // 2.67. The positions stay right.
        c.guideEchoes[0].amplitude = 450;
        cases.push_back(c);
    }
    {
        Case c{"missing echo", FiveLayerEchoes(), FiveLayerEchoes()};
        // Removes the echo at 200 from the data. The guide still has four markers and four are
        // still asked for, so one of them has no echo of its own.
        c.dataEchoes.erase(c.dataEchoes.begin() + 2);
        cases.push_back(c);
    }
    {
        Case c{"flipped polarity", FiveLayerEchoes(), FiveLayerEchoes()};
        // The echo at 160 keeps its size and place and only changes sign.
        c.dataEchoes[1].amplitude = -700;
        cases.push_back(c);
    }
    for (Case& c : cases) {
        RunEngine engine;
        engine.guides = {GuideOf(c.guideEchoes)};
        const Outcome o = Gauge(engine, Samples(c.dataEchoes), 4);
        // A mismatch may also end the run with an invalid correlogram. That counts as noticed, and
        // there are then no calipers to compare.
        ASSERT_TRUE(o.result == agresult::kFinished || o.result == agresult::kInvalidCorrelogram)
            << c.what;
        if (o.result != agresult::kFinished)
            continue;
        // One sign of the mismatch is enough: a caliper off its peak, or a lowest confidence more
        // than 0.05 under the reference. With a reference of 0.90, unmoved calipers would need a
        // value below 0.85.
        EXPECT_TRUE(o.calipers != peaks ||
                    Lowest(o.confidence) < Lowest(reference.confidence) - 0.05)
            << c.what << ": lowest confidence " << Lowest(o.confidence) << " against "
            << Lowest(reference.confidence);
    }
}

TEST(EngineRun, AGuideAtAnotherIntervalGivesTheSameSpacingsAndAnswer) {
    std::vector<samplegen::Echo> echoes = FiveLayerEchoes();
    const std::vector<double> data = Samples(echoes);
    const Guide guide = GuideOf(FiveLayerEchoes());
    // The same guide sampled twice as often.
    Guide fine;
    // Halving the interval while doubling the marker indices keeps each marker at the same time:
    // index 120 becomes 240 at half the step.
    fine.intervalNs = guide.intervalNs / 2;
    // Puts the midpoint between each pair of samples, so n samples become 2n - 1 and every even
    // index holds an original value. The last sample has no right neighbour and is added after the
    // loop.
    for (size_t i = 0; i + 1 < guide.samples.size(); ++i) {
        fine.samples.push_back(guide.samples[i]);
        fine.samples.push_back(0.5 * (guide.samples[i] + guide.samples[i + 1]));
    }
    fine.samples.push_back(guide.samples.back());
    for (int32_t m : guide.markers)
        fine.markers.push_back(2 * m);

    RunEngine coarseEngine;
    coarseEngine.guides = {guide};
    const Outcome coarse = Gauge(coarseEngine, data, 4);
    RunEngine fineEngine;
    fineEngine.guides = {fine};
    const Outcome fineOutcome = Gauge(fineEngine, data, 4);
    ASSERT_EQ(coarse.result, agresult::kFinished);
    ASSERT_EQ(fineOutcome.result, agresult::kFinished);
    // Four markers have three spacings. They are compared to within rounding, since the two guides
    // reach them through different arithmetic.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(fineEngine.GetSpacingMean(i), coarseEngine.GetSpacingMean(i))
            << "spacing " << i;
        EXPECT_DOUBLE_EQ(fineEngine.GetSpacingSigma(i), coarseEngine.GetSpacingSigma(i))
            << "spacing " << i;
    }
    EXPECT_EQ(fineOutcome.calipers, coarse.calipers);
}

TEST(EngineRun, FailuresEndTheRunWithTheirCode) {
    std::vector<samplegen::Echo> echoes = FiveLayerEchoes();
    const std::vector<double> data = Samples(echoes);
    const Guide good = GuideOf(FiveLayerEchoes());
    // Scales every sample alike, so the shape still fits the guide and only the signal's size is
    // poor.
    std::vector<double> faint = data;
    for (double& v : faint)
        v *= 0.01;
    // Keeps valid markers, so the run gets past the marker checks and fails only where echoes are
    // searched for.
    Guide flat = good;
    std::fill(flat.samples.begin(), flat.samples.end(), 0.0);

    // Each row spoils one thing in a good setup. The row with 8 markers also has a guide with too
    // few, yet expects the invalid guide code, so the limit on the count takes precedence. The
    // last row is the lower bound: a single marker, with no spacing at all, still finishes.
    struct Case {
        const char* what;
        std::vector<Guide> guides;
        std::vector<int32_t> markers;  // replaces the first guide's markers when not empty
        std::vector<double> data;
        int32_t markerCount;
        AGResult expected;
    } cases[] = {
        {"more than 7 markers", {good}, {}, data, 8, agresult::kInvalidGuideWave},
        {"markers out of order",
         {good},
         {120, 200, 160, 231},
         data,
         4,
         agresult::kMarkersOutOfOrder},
        {"markers on one sample",
         {good},
         {120, 160, 160, 231},
         data,
         4,
         agresult::kMarkersCoincide},
        {"poor data", {good}, {}, faint, 4, agresult::kPoorDataQuality},
        {"no guide wave", {}, {}, data, 4, agresult::kGuideWaveNotLoaded},
        {"guide marker outside the wave",
         {good},
         {120, 160, 200, 32767},
         data,
         4,
         agresult::kGuideWaveNotLoaded},
        {"guide with fewer markers",
         {good},
         {120, 160, 200},
         data,
         4,
         agresult::kGuideWaveNotLoaded},
        {"flat guide: no echo to find", {flat}, {}, data, 4, agresult::kInvalidCorrelogram},
        {"one marker", {good}, {120}, data, 1, agresult::kFinished},
    };
    for (Case& c : cases) {
        RunEngine engine;
        engine.guides = c.guides;
        // The row without guides has no markers either, so guides[0] is never touched on an empty
        // list.
        if (!c.markers.empty())
            engine.guides[0].markers = c.markers;
        engine.LoadData(c.data, c.markerCount);
        EXPECT_EQ(engine.Run(1000), c.expected) << c.what;
        // The step count must stay under the 1000 given to Run, so a run that does not come to an
        // end by itself fails here.
        EXPECT_LT(engine.steps, 1000) << c.what;
    }
}
