// The driver's record loading (the low-pass decision, smoothing, empty records), its guide-wave
// loading, its event-log reports and the peak interpolation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "core/VekStream.h"

using namespace agdriver;

namespace {

// A wave with a slow swing and a sample-to-sample zigzag that both smoothing and filtering
// change (in different ways).
std::vector<short> Zigzag(int n) {
    // The slow part stays within 600 and the zigzag adds or takes 150, so each value fits a short.
    // The first two samples are -150 and 269 (119.2 + 150, cut to a whole number).
    std::vector<short> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] =
            static_cast<short>(600 * std::sin(i * 0.2) + ((i % 2) ? 150 : -150));
    return s;
}

// The data wave against the expected conditioned samples (the engine removes the mean, so the
// differences to the first sample are compared).
void ExpectDataWave(const VekAG& driver, const Data<double>& expected) {
    const CDataWave* data = driver.GetDataWave();
    // The counts must agree before the loop, which indexes both waves by the expected count.
    // Differences to sample 0 cancel the removed mean, but they also mean that a constant offset
    // goes unnoticed here.
    ASSERT_EQ(data->GetCount(), expected.count);
    const double* x = data->GetSamples();
    for (int32_t i = 1; i < expected.count; ++i)
        ASSERT_NEAR(x[i] - x[0], expected.samples[i] - expected.samples[0], 1e-9) << "sample " << i;
}

}  // namespace

// Pins the order of the decision: a positive override replaces the stored cut-off, a stored 0
// becomes 175 just for revisions 440000 to 449999, and the outcome must then lie below Nyquist or
// -5555 is returned. Nyquist in MHz is 1000 at 0.5 ns sampling and 125 at 4 ns, so 175 passes at
// the first and fails at the second. An override that fails does not fall back to the stored 50.
TEST(DriverLowPass, CutoffDecisionTable) {
    EventLogFile log;
    struct Case {
        const char* what;
        float revision;
        float stored;
        int32_t override_;
        double intervalSeconds;
        float expected;
    };
    const Case cases[] = {
        {"stored cut-off below Nyquist", 3200000.f, 175.f, 0, 0.5e-9, 175.f},
        {"stored cut-off at Nyquist", 3200000.f, 1000.f, 0, 0.5e-9, -5555.f},
        {"stored cut-off above Nyquist", 3200000.f, 175.f, 0, 4e-9, -5555.f},
        {"stored 0, ordinary revision", 3200000.f, 0.f, 0, 0.5e-9, -5555.f},
        {"stored 0, revision 440123, fast sampling", 440123.f, 0.f, 0, 0.5e-9, 175.f},
        {"stored 0, revision 440123, slow sampling", 440123.f, 0.f, 0, 4e-9, -5555.f},
        {"stored 0, revision 440000", 440000.f, 0.f, 0, 0.5e-9, 175.f},
        {"stored 0, revision 449999", 449999.f, 0.f, 0, 0.5e-9, 175.f},
        {"stored 0, revision 439999", 439999.f, 0.f, 0, 0.5e-9, -5555.f},
        {"stored 0, revision 450000", 450000.f, 0.f, 0, 0.5e-9, -5555.f},
        {"stored unfiltered marker", 3200000.f, -5555.f, 0, 0.5e-9, -5555.f},
        {"override over stored", 3200000.f, 50.f, 100, 0.5e-9, 100.f},
        {"override over stored 0 of revision 44xxxx", 440123.f, 0.f, 100, 0.5e-9, 100.f},
        {"override over unfiltered marker", 3200000.f, -5555.f, 100, 0.5e-9, 100.f},
        {"negative override is none", 3200000.f, 50.f, -3, 0.5e-9, 50.f},
        {"override 0 is none", 3200000.f, 50.f, 0, 0.5e-9, 50.f},
        {"override at Nyquist is not applied", 3200000.f, 50.f, 1000, 0.5e-9, -5555.f},
        {"override above Nyquist is not applied", 3200000.f, 50.f, 5000, 0.5e-9, -5555.f},
        {"no sample interval", 3200000.f, 175.f, 0, 0.0, -5555.f},
    };
    // One driver serves all the cases, since the cut-off is worked out from the override and the
    // record passed in; no record has to be loaded.
    Driver driver{RefPtr<VekCaX::Record>(), RefPtr<AsciiVar1Table>()};
    for (const Case& c : cases) {
        const auto record =
            MakeRecord(MakeWave(Zigzag(32), c.intervalSeconds), c.revision, c.stored);
        EXPECT_EQ(driver.GetLowPassCutoff(c.override_, *record), c.expected) << c.what;
    }
}

// Follows the cut-off decision into LoadRecord. With a cut-off in force, revisions 320xxxx are
// smoothed while the setting is negative, and the other cases go through the low-pass filter.
// Without one the samples stay raw.
TEST(DriverLowPass, RecordLoadFiltersSmoothsOrLeavesTheWave) {
    EventLogFile log;
    enum Treatment { kRaw, kSmoothed, kFiltered };
    struct Case {
        const char* what;
        float revision;
        float stored;
        int32_t override_;
        // The setting picks the treatment and does not supply the cut-off: with setting 100 and a
        // stored 175, the wave is filtered at 175.
        int32_t setting;
        Treatment treatment;
        // Read for kFiltered cases alone; the others carry 0.
        double filterMHz;
        float lpfAfter;
        // Status 101 reports the cut-off decided on, and 102 the one the record holds after
        // loading. They differ when the cut-off is not applied: an override of 1500 over a stored
        // 50 gives 101 with -5555 and 102 with 50.
        int32_t status101;
    };
    const Case cases[] = {
        {"revision 320xxxx, setting not set: smoothed", 3200500.f, 175.f, 0, -2, kSmoothed, 0,
         175.f, 175},
        {"revision 320xxxx, setting -3: smoothed", 3209999.f, 175.f, 0, -3, kSmoothed, 0, 175.f,
         175},
        {"revision 320xxxx, setting 100: filtered", 3200500.f, 175.f, 0, 100, kFiltered, 175, 175.f,
         175},
        {"revision 320xxxx, override: smoothed, record takes it", 3200500.f, 50.f, 120, -2,
         kSmoothed, 0, 120.f, 120},
        {"revision 3210000: filtered", 3210000.f, 175.f, 0, -2, kFiltered, 175, 175.f, 175},
        {"override 100 over stored 50: filtered at 100", 440000.f, 50.f, 100, -2, kFiltered, 100,
         100.f, 100},
        {"stored 0 of revision 44xxxx: filtered at 175", 440123.f, 0.f, 0, -2, kFiltered, 175,
         175.f, 175},
        {"stored 0: unfiltered, stays 0", 3200500.f, 0.f, 0, -2, kRaw, 0, 0.f, -5555},
        {"unfiltered marker: stays", 3200500.f, -5555.f, 0, -2, kRaw, 0, -5555.f, -5555},
        {"override above Nyquist: unfiltered, record unchanged", 3200500.f, 50.f, 1500, -2, kRaw, 0,
         50.f, -5555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driver driver{RefPtr<VekCaX::Record>(), RefPtr<AsciiVar1Table>()};
        // The setting and the handler go in before LoadRecord, which reads the one and calls the
        // other while it loads.
        driver.SetLpfCutoffSetting(c.setting);
        std::vector<std::pair<int32_t, int32_t>> status;
        driver.SetStatusHandler(
            [&](int32_t code, int32_t value) { status.emplace_back(code, value); });
        const auto wave = MakeWave(Zigzag(64));
        const auto record = MakeRecord(wave, c.revision, c.stored);
        driver.LoadRecord(c.override_, record);

        // The expected wave is conditioned with Data's own Smooth and LowPassFilter, so this
        // checks which treatment is chosen and with what cut-off, not the arithmetic of the
        // filters.
        Data<double> expected(*wave);
        if (c.treatment == kSmoothed)
            expected.Smooth();
        else if (c.treatment == kFiltered)
            expected.LowPassFilter(c.filterMHz);
        ExpectDataWave(driver, expected);
        EXPECT_EQ(record->GetLPF(), c.lpfAfter);
        const std::vector<std::pair<int32_t, int32_t>> expectedStatus = {
            {101, c.status101}, {102, static_cast<int32_t>(c.lpfAfter)}};
        // Comparing the whole list also fixes the order, 101 before 102, and rules out further
        // status calls.
        EXPECT_EQ(status, expectedStatus);
        EXPECT_EQ(driver.GetStatus(), VekAG::kStatusLoaded);
        EXPECT_EQ(driver.GetNewRecord(), 1);
        EXPECT_EQ(driver.GetJobRecord().Get(), record.Get());
        EXPECT_STREQ(driver.GetPanel(), "Hood");
        // The stored wave itself is never changed.
        EXPECT_EQ(wave->samples[1], Zigzag(64)[1]);
    }
}

TEST(DriverLoad, SkipMaxPanelAndLastMarker) {
    // The small drivers below have calibration records without guide waves, which causes a logged
    // warning, so the log is redirected although no line of it is read here.
    EventLogFile log;
    const auto cal = MakeCalRecord(5, {{10, 20, 30, 40}}, MakeWave(Zigzag(64)));
    Driver driver(cal, RefPtr<AsciiVar1Table>());
    const auto wave = MakeWave(Zigzag(64));
    // A stored cut-off of 0 with this revision leaves the samples raw, so the loaded wave can be
    // compared directly with the stored one.
    const auto record = MakeRecord(wave, 3200000.f, 0.f, "A panel name longer than fifteen");
    struct Case {
        int32_t skip, max, count;
    };
    // Skipping comes first, then the limit: skip 4 of 64 leaves 60, and max 10 cuts that to 10. A
    // max of 0 means no limit, a negative skip counts as 0, and a skip of 64 or more leaves an
    // empty wave.
    for (const Case& c : {Case{0, 0, 64}, Case{-4, 0, 64}, Case{4, 0, 60}, Case{4, 10, 10},
                          Case{0, 100, 64}, Case{64, 0, 0}, Case{100, 5, 0}}) {
        driver.LoadRecord(0, record, c.skip, c.max);
        EXPECT_EQ(driver.GetSampleCount(), c.count) << c.skip << "/" << c.max;
        EXPECT_EQ(driver.GetDataWave()->GetCount(), c.count) << c.skip << "/" << c.max;
        if (c.count > 0) {
            const int32_t first = c.skip > 0 ? c.skip : 0;
            const double* x = driver.GetDataWave()->GetSamples();
            // The difference of the first two samples shows where loading began whatever mean was
            // removed. It needs two samples, and the smallest count that is not 0 in the table is
            // 10.
            EXPECT_NEAR(x[1] - x[0], wave->samples[first + 1] - wave->samples[first], 1e-9);
        }
    }
    // The panel name is cut to its first 15 characters.
    EXPECT_STREQ(driver.GetPanel(), "A panel name lo");
    EXPECT_EQ(driver.GetLastMarker(), 3);

    // Fewer than two calibration layers, or none: a single marker.
    for (int16_t layers : {0, 1, 2}) {
        // Two layers have one boundary, so 0 is the true index of their last marker; for 0 and 1
        // layers it is the lower bound.
        Driver small(MakeCalRecord(layers, {}, MakeWave(Zigzag(8))), RefPtr<AsciiVar1Table>());
        small.LoadRecord(0, record);
        EXPECT_EQ(small.GetLastMarker(), 0) << layers;
    }
}

TEST(DriverLoad, AnEmptyRecordLeavesNothingOfThePreviousOne) {
    EventLogFile log;
    const auto cal = MakeCalRecord(3, {{10, 20}}, MakeWave(Zigzag(64)));
    Driver driver(cal, RefPtr<AsciiVar1Table>());
    driver.LoadRecord(0, MakeRecord(MakeWave(Zigzag(64)), 3200000.f, 0.f));
    ASSERT_EQ(driver.GetDataWave()->GetCount(), 64);

    struct Case {
        const char* what;
        RefPtr<VekWVX::Record> record;
    };
    const Case cases[] = {
        {"a wave of no samples", MakeRecord(MakeWave({}), 3200000.f, 175.f)},
        {"no wave at all", MakeRecord(RefPtr<Data<short>>(), 3200000.f, 175.f)},
        {"no record", RefPtr<VekWVX::Record>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full record goes in again before each empty one; otherwise the second and third cases
        // would start from an already empty driver and could not show leftovers.
        driver.LoadRecord(0, MakeRecord(MakeWave(Zigzag(64)), 3200000.f, 0.f));
        driver.LoadRecord(0, c.record);
        EXPECT_EQ(driver.GetSampleCount(), 0);
        EXPECT_EQ(driver.GetDataWave()->GetCount(), 0);
        EXPECT_TRUE(driver.GetDataWave()->GetFeatures().empty());
        // Loading an empty record is not itself reported as a failure here; it is the next Step
        // that returns kInvalidRecord, after which the status is failed.
        EXPECT_EQ(driver.Step(nullptr, nullptr), agresult::kInvalidRecord);
        EXPECT_EQ(driver.GetStatus(), VekAG::kStatusFailed);
    }
}

// A guide is accepted when it has one marker for each layer boundary, each marker lies from 1 to
// the last sample, and the interval is positive. For 64 samples a marker at 63 passes and one at
// 64 is refused. Nine layers do have eight boundaries, so that case is refused for the number of
// markers itself and not for a mismatch.
TEST(DriverGuideWaves, LoadingChecksTheGuideBeforeTheEngineUsesIt) {
    EventLogFile log;
    const auto wave = MakeWave(Zigzag(64));
    struct Case {
        const char* what;
        int16_t layers;
        std::vector<int16_t> markers;
        double intervalSeconds;
        // The guide index asked for. Each record here is built with a single guide wave, so 0 is
        // the one valid value.
        int32_t index;
        int32_t expected;
    };
    const Case cases[] = {
        {"markers on samples", 4, {10, 20, 30}, 0.5e-9, 0, 0},
        {"a marker on the last sample", 3, {10, 63}, 0.5e-9, 0, 0},
        {"fewer markers than boundaries", 4, {10, 20}, 0.5e-9, 0, 0x21},
        {"more markers than boundaries", 3, {10, 20, 30}, 0.5e-9, 0, 0x21},
        {"eight markers", 9, {5, 10, 15, 20, 25, 30, 35, 40}, 0.5e-9, 0, 0x21},
        {"no markers", 2, {}, 0.5e-9, 0, 0x21},
        {"an unplaced caliper (-1)", 3, {-1, 20}, 0.5e-9, 0, 0x21},
        {"an unplaced caliper (0)", 3, {10, 0}, 0.5e-9, 0, 0x21},
        {"a marker past the wave", 3, {10, 64}, 0.5e-9, 0, 0x21},
        {"a marker far past the wave", 3, {10, 32767}, 0.5e-9, 0, 0x21},
        {"no sample interval", 3, {10, 20}, 0.0, 0, 0x21},
        {"a negative sample interval", 3, {10, 20}, -0.5e-9, 0, 0x21},
        {"guide index past the record's guides", 3, {10, 20}, 0.5e-9, 1, 0x21},
        {"negative guide index", 3, {10, 20}, 0.5e-9, -1, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cal =
            MakeCalRecord(c.layers, {c.markers}, MakeWave(Zigzag(64), c.intervalSeconds));
        Driver driver(cal, RefPtr<AsciiVar1Table>());
        // The order matters: the record gives the data wave the start time that the guide must
        // take over, and MakeGuide supplies the working wave that LoadGuideWave fills.
        driver.LoadRecord(0, MakeRecord(wave, 3200000.f, 0.f));
        driver.MakeGuide();
        EXPECT_EQ(driver.LoadGuideWave(c.index), c.expected);
        if (c.expected == 0) {
            const CGuideWave* guide = driver.GetGuideWave();
            EXPECT_EQ(guide->GetMarkerCount(), static_cast<int32_t>(c.markers.size()));
            EXPECT_EQ(guide->GetCount(), 64);
            EXPECT_DOUBLE_EQ(guide->GetInterval(), c.intervalSeconds * 1e9);
            EXPECT_DOUBLE_EQ(guide->GetStartTime(), driver.GetDataWave()->GetStartTime());
            for (size_t k = 0; k < c.markers.size(); ++k)
                EXPECT_EQ(guide->GetEcho(static_cast<int32_t>(k)).centre.index, c.markers[k]);
        }
    }

    // Without a calibration record there are no guide waves.
    Driver none{RefPtr<VekCaX::Record>(), RefPtr<AsciiVar1Table>()};
    // The working wave is made here too, so the refusal below comes from the absent calibration
    // record and not from an absent guide wave.
    none.MakeGuide();
    EXPECT_EQ(none.GetGuideWaveCount(), 0);
    EXPECT_EQ(none.LoadGuideWave(0), 0x21);
}

// The code selects the wording: 0 logs the formatted text itself, 1 to 3 put it into a fixed
// sentence, and 9 gives the unknown-error line without it. The level selects the severity name.
TEST(DriverReports, EngineReportsReachTheEventLogWithTheirArguments) {
    EventLogFile log;
    Driver driver(MakeCalRecord(3, {{10, 20}}, MakeWave(Zigzag(64))), RefPtr<AsciiVar1Table>());
    driver.Report(1, 0, "VekAGX::Autogage: Try/Catch EvaluateModel()");
    // 12.25 is exact in binary and so a tie at one decimal, which is printed as 12.2. The ninth
    // character of this message is already a blank, hence the two blanks in the expected line.
    driver.Report(1, 0, "%s has %d echoes at %.1f ns", "Hood", 4, 12.25);
    // A null format logs nothing: the eleven calls give ten lines.
    driver.Report(1, 0, nullptr);
    driver.Report(1, 1, "%s", "Door LF");
    driver.Report(1, 2, "%d", 60);
    driver.Report(1, 2, "%ld", 61L);
    driver.Report(1, 3, "COffsetLookupTable::FilterCorrelogram");
    driver.Report(1, 9, "%d", 1);
    driver.Report(0, 0, "debug");
    driver.Report(2, 0, "information");
    driver.Report(3, 0, "warning");
    const std::vector<std::string> expected = {
        // One blank goes in after the ninth character of every logged message.
        "VekAGX::A utogage: Try/Catch EvaluateModel()",
        "Hood has  4 echoes at 12.2 ns",
        "Double CC  echo detected at Door LF.",
        "CC echo f requency: 60 MHz. Too low.",
        "CC echo f requency: 61 MHz. Too low.",
        "Try/Catch  occured in COffsetLookupTable::FilterCorrelogram.",
        "Unknown e rror occured during autogauge.",
        "debug",
        "informati on",
        "warning",
    };
    EXPECT_EQ(log.Messages(), expected);
    const std::vector<std::string> lines = log.Lines();
    // Stops the test on a wrong count, since the checks below index the lines directly. The first
    // seven come from the level 1 calls, then one line each for levels 0, 2 and 3.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(lines[i].rfind("Verbose:", 0), 0u) << lines[i];
    EXPECT_EQ(lines[7].rfind("Debug:", 0), 0u);
    EXPECT_EQ(lines[8].rfind("Information:", 0), 0u);
    EXPECT_EQ(lines[9].rfind("Wararning:", 0), 0u);
}

TEST(DriverReports, ACalibrationRecordWithoutGuideWavesIsWarnedAbout) {
    EventLogFile log;
    Driver withGuides(MakeCalRecord(3, {{10, 20}}, MakeWave(Zigzag(64))), RefPtr<AsciiVar1Table>());
    EXPECT_TRUE(withGuides.CheckGuideWaves());
    EXPECT_TRUE(log.Lines().empty());
    Driver without(MakeCalRecord(3, {}, MakeWave(Zigzag(64))), RefPtr<AsciiVar1Table>());
    // The warning is already there before CheckGuideWaves is called on this driver, so it comes
    // from the constructor.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Wararning:", 0), 0u);
    EXPECT_EQ(log.Messages()[0], "No guide  wave in Ca2 record.");
    EXPECT_FALSE(without.CheckGuideWaves());
}

TEST(DriverCalFile, TheChosenRecordOfACa2File) {
    EventLogFile log;
    RefPtr<VekCa2> file(new VekCa2);
    file->SetRecordCount(3);
    for (int32_t r = 0; r < 3; ++r) {
        auto record = file->GetRecord(r);
        record->SetRecordId(("R" + std::to_string(r + 1)).c_str());
        record->SetLayerCount(3);
        // Index 1, which is record number 2, is left without a guide wave for the warning check
        // further down.
        record->SetGuideWaveCount(r == 1 ? 0 : 1);
        if (r != 1) {
            auto guide = record->GetGuideWave(0);
            guide->SetWave(MakeWave(Zigzag(64)));
            guide->SetMarkerCount(2);
            guide->SetMarkerPosition(0, 10);
            guide->SetMarkerPosition(1, 20);
        }
    }
    const std::string path = log.Dir() + "/Cal.ca2";
    {
        // The stream lives in its own block, so the file is flushed and closed before a driver
        // reads it or its size is taken.
        std::ofstream out(path, std::ios::binary);
        VekCOStream stream(out);
        ASSERT_NE(file->Write(stream), 0);
    }
    struct Case {
        int32_t number;
        const char* recordId;  // null: no record chosen
        int32_t index;
    };
    // Record numbers count from 1 and the index is the number less 1. A number past the end takes
    // the last record (5 of 3 gives index 2), while 0 and -2 are not raised to the first: they
    // keep index -1 and -3 and choose no record.
    for (const Case& c : {Case{1, "R1", 0}, Case{3, "R3", 2}, Case{5, "R3", 2},
                          Case{0, nullptr, -1}, Case{-2, nullptr, -3}}) {
        Driver driver(path, c.number);
        EXPECT_EQ(driver.GetCalRecordIndex(), c.index) << c.number;
        // The whole file is read even when the number chooses no record.
        ASSERT_EQ(driver.GetCa2()->GetRecordCount(), 3);
        if (c.recordId) {
            ASSERT_TRUE(driver.GetCalRecord()) << c.number;
            EXPECT_STREQ(driver.GetCalRecord()->GetRecordId(), c.recordId);
            EXPECT_EQ(driver.GetGuideWaveCount(), 1);
        } else {
            EXPECT_FALSE(driver.GetCalRecord()) << c.number;
        }
        // Choosing a calibration record does not count as a new job record; no LoadRecord has been
        // called.
        EXPECT_EQ(driver.GetNewRecord(), 0);
    }
    // Choosing no record at all is silent, unlike choosing one without guide waves.
    EXPECT_TRUE(log.Lines().empty());

    // Record 2 has no guide wave: the warning.
    Driver second(path, 2);
    ASSERT_TRUE(second.GetCalRecord());
    // The log keeps growing through the rest of this test, so the later checks look at index 1 for
    // the missing file and index 2 for the cut one.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "No guide  wave in Ca2 record.");

    // A file that is not there, and one cut inside its second record: logged; what was read
    // before the cut is still offered.
    Driver missing(log.Dir() + "/Missing.ca2", 1);
    EXPECT_FALSE(missing.GetCalRecord());
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[1].find("Missing.ca2"), std::string::npos);

    // Taking 40 bytes off the end makes the read fail late in the file, with R1 already read.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 40);
    Driver cut(path, 1);
    ASSERT_TRUE(cut.GetCalRecord());
    EXPECT_STREQ(cut.GetCalRecord()->GetRecordId(), "R1");
    // At least three, because the cut file may log more than one line; just the first of them must
    // name the file.
    ASSERT_GE(log.Lines().size(), 3u);
    EXPECT_NE(log.Lines()[2].find("Cal.ca2"), std::string::npos);
}

// The expected values agree with the vertex of the parabola through three evenly spaced points,
// (y0 - y2) / (2 (y0 - 2 y1 + y2)), measured in samples from the middle one. For 0, 3, 2 that is
// -2 / -8 = 0.25, and a trough such as 0, -3, -2 gives 0.25 as well.
TEST(DriverPeak, ParabolicPeakOffsetTable) {
    struct Case {
        double y0, y1, y2, expected;
    };
    // Points on a straight line or all equal make the divisor 0, and the result is 0. For 4, 1, 0
    // the vertex would lie a full sample away, past the half-sample range, and the result is 0
    // too. Two equal tops meet halfway: 2, 2, 0 gives -0.5.
    const Case cases[] = {
        {1, 2, 1, 0.0},    {0, 3, 2, 0.25}, {2, 3, 0, -0.25}, {1, 2, 3, 0.0},
        {3, 2, 1, 0.0},    {2, 2, 2, 0.0},  {4, 1, 0, 0.0},   {-1, -2, -1, 0.0},
        {0, -3, -2, 0.25}, {2, 2, 0, -0.5}, {0, 2, 2, 0.5},   {1, 1 + 1e-7, 1, 0.0},
        {0, 1, 1, 0.5},    {5, 5, 0, -0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ParabolicPeakOffset(c.y0, c.y1, c.y2), c.expected, 1e-12)
            << c.y0 << "," << c.y1 << "," << c.y2;
}
