/*
 * Checks generated jobs, calibrations, logs and gauge databases against the answers and objects
 * that the same options give, both in the process and through the trov-samplegen program. Several
 * tests write an object to bytes, read it back and compare its echoes, layers and thicknesses with
 * the expected ones. The program tests run the built tool into a temporary folder and rebuild the
 * expected content with matching Options, so the output has to depend on the options alone.
 * Settings that a test leaves out take their defaults on both sides, so the tool's defaults have
 * to agree with those of Options.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/VekStream.h"
#include "gauge/CalRecDatabase.h"
#include "tests/core/JobTestBytes.h"
#include "tests/support/TempFolder.h"
#include "tools/SampleGen.h"

namespace {

std::string Bytes(VekObj& obj) {
    return WriteToBytes(obj);
}

// Reads in binary mode, so the result can be compared with the bytes of an object. A file that
// cannot be opened gives an empty string, which then fails the comparison with real content.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream is(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is), {});
}

// Tests that no sample within five of the given index, a quarter period either side, is higher.
// Neighbours beyond the ends of the wave are skipped, but the index itself has to lie inside it.
// An equal neighbour is accepted, so a crest of two equal samples passes at either one.
bool IsMainLobePeak(const Data<short>& wave, int32_t at) {
    for (int32_t i = at - 5; i <= at + 5; ++i)
        if (i >= 0 && i < wave.count && wave.samples[i] > wave.samples[at])
            return false;
    return true;
}

TEST(SampleGen, SameOptionsGiveTheSameBytesAndAnotherSeedOthers) {
    samplegen::Options options;
    options.records = 12;
    auto a = samplegen::MakeJob(options);
    auto b = samplegen::MakeJob(options);
    // Compared inside EXPECT_TRUE, so a failure does not print the whole binary content.
    EXPECT_TRUE(Bytes(*a.file) == Bytes(*b.file));
    EXPECT_EQ(samplegen::AnswersText(options, a), samplegen::AnswersText(options, b));
    EXPECT_TRUE(Bytes(*samplegen::MakeCalibration(options)) ==
                Bytes(*samplegen::MakeCalibration(options)));
    // The seed goes into the job name as well as the echo layout and the noise, so the bytes have
    // to differ.
    options.seed = 2;
    EXPECT_FALSE(Bytes(*samplegen::MakeJob(options).file) == Bytes(*a.file));
}

TEST(SampleGen, JobOpensRoundTripsAndHoldsItsEchoesWhereTheAnswersSay) {
    samplegen::Options options;
    options.records = 30;
    // The records go round these four counts: record 6 takes entry 6 % 4 = 2 and so has five
    // layers. Seven is the most that Check allows.
    options.layerCounts = {3, 4, 5, 7};
    const auto job = samplegen::MakeJob(options);
    const std::string bytes = Bytes(*job.file);

    VekWV3 back;
    std::istringstream is(bytes, std::ios::binary);
    VekCIStream in(is);
    ASSERT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
    EXPECT_TRUE(Bytes(back) == bytes);  // nothing repaired: dates and times are valid and unique
    ASSERT_EQ(back.GetRecordCount(), 30);
    ASSERT_EQ(job.answers.size(), 30u);

    for (int32_t r = 0; r < 30; ++r) {
        const auto& answer = job.answers[static_cast<size_t>(r)];
        auto record = back.GetRecord(r);
        EXPECT_EQ(record->GetLayerCount(), options.layerCounts[static_cast<size_t>(r) % 4]);
        EXPECT_EQ(answer.layerCount, record->GetLayerCount());
        EXPECT_TRUE(record->IsDone());
        EXPECT_FALSE(record->IsGauged());
        EXPECT_EQ(record->GetRevision(), 3200000.0f);
        auto wave = record->GetWave();
        ASSERT_EQ(wave->count, 500);
        EXPECT_DOUBLE_EQ(wave->interval, 0.5e-9);
        int32_t previous = 0;
        for (const auto& echo : answer.echoes) {
            // Centres are at least 28 samples apart and a peak may sit one sample off its centre,
            // so two peaks are at least 26 apart. Starting from 0 also requires the first peak to
            // lie beyond sample 20.
            EXPECT_GT(echo.peak, previous + 20) << r;  // in order and apart
            EXPECT_LE(std::abs(echo.peak - echo.centre), 1) << r;
            EXPECT_TRUE(IsMainLobePeak(*wave, echo.peak)) << r << " " << echo.peak;
            // Noise and the tails of neighbouring echoes change the height of a crest, so a share
            // of the amplitude is allowed: 82.5 either way for an echo of 550.
            EXPECT_NEAR(wave->samples[echo.peak], echo.amplitude, 0.15 * echo.amplitude) << r;
            previous = echo.peak;
        }
        for (int32_t i = 0; i < wave->count; ++i)
            ASSERT_TRUE(wave->samples[i] >= -2048 && wave->samples[i] <= 2047);
        // Thickness of a coat from its two boundaries: time x velocity / 2, in mils.
        const auto layer = record->GetLayer(1);
        // Samples are 0.5 ns apart. Peaks 40 samples apart are 20 ns apart, and at 90550 inches
        // per second that gives 20 x 1e-6 x 90550 x 0.5 = 0.9055 mils.
        const double ns = (answer.echoes[1].peak - answer.echoes[0].peak) * 0.5;
        EXPECT_NEAR(answer.thickness[1], ns * 1e-6 * layer->GetVelocity() * 0.5, 1e-4);
        // The first and the last layer do not lie between two echoes, so they carry -1 in place of
        // a thickness.
        EXPECT_EQ(answer.thickness.front(), -1.0f);
        EXPECT_EQ(answer.thickness.back(), -1.0f);
    }
}

TEST(SampleGen, CalibrationMatchesTheJobAndMarksItsGuideEchoes) {
    samplegen::Options options;
    options.records = 6;
    const auto job = samplegen::MakeJob(options);
    const auto cal = samplegen::MakeCalibration(options);

    VekCa2 back;
    const std::string bytes = Bytes(*cal);
    VekIMemStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(back.Read(in), 1);
    // The default layer counts hold three distinct values, 3, 4 and 5 in that order, and the
    // calibration has one record for each.
    ASSERT_EQ(back.GetRecordCount(), 3);
    for (int32_t c = 0; c < 3; ++c) {
        auto record = back.GetRecord(c);
        const int32_t n = record->GetLayerCount();
        EXPECT_EQ(n, 3 + c);
        ASSERT_EQ(record->GetGuideWaveCount(), 1);
        auto guide = record->GetGuideWave(0);
        // Echoes come from the boundaries between layers, so n layers have n - 1 of them and as
        // many markers.
        ASSERT_EQ(guide->GetMarkerCount(), n - 1);
        for (int16_t m = 0; m < n - 1; ++m)
            EXPECT_TRUE(IsMainLobePeak(*guide->GetWave(), guide->GetMarkerPosition(m)));
    }
    for (int32_t r = 0; r < 6; ++r) {
        auto record = job.file->GetRecord(r);
        // The answer's index points into a calibration made separately from the same options. It
        // fits because MakeJob and MakeCalibration both number the distinct layer counts in order
        // of first appearance.
        auto calRecord = back.GetRecord(job.answers[static_cast<size_t>(r)].calRecord);
        ASSERT_EQ(record->GetLayerCount(), calRecord->GetLayerCount());
        for (int32_t i = 0; i < record->GetLayerCount(); ++i) {
            EXPECT_STREQ(record->GetLayer(i)->GetName(),
                         calRecord->GetLayer(static_cast<int16_t>(i))->GetName());
            EXPECT_EQ(record->GetLayer(i)->GetVelocity(),
                      calRecord->GetLayer(static_cast<int16_t>(i))->GetVelocity());
        }
    }
}

TEST(SampleGen, GaugedJobStoresTheAnswers) {
    samplegen::Options options;
    options.records = 3;
    options.gauged = true;
    const auto job = samplegen::MakeJob(options);
    for (int32_t r = 0; r < 3; ++r) {
        auto record = job.file->GetRecord(r);
        const auto& answer = job.answers[static_cast<size_t>(r)];
        EXPECT_TRUE(record->IsGauged());
        // Stops before the last layer: echo i belongs to the boundary below layer i, and the
        // substrate has no such echo.
        for (int32_t i = 0; i + 1 < record->GetLayerCount(); ++i)
            EXPECT_EQ(record->GetLayer(i)->GetPeakIndex(),
                      answer.echoes[static_cast<size_t>(i)].peak);
        EXPECT_EQ(record->GetLayer(1)->GetThickness(), answer.thickness[1]);
    }
}

TEST(SampleGen, ProgramWritesJobAnswersAndCalibration) {
    const trovtest::TempFolder folder("trov-samplegen");
    ASSERT_TRUE(folder.IsValid());
    const std::filesystem::path dir = folder.Path();
    const std::string program = std::string(TROV_BINARY_DIR) + "/tools/trov-samplegen";
    const std::string command = program + " -seed 7 -records 5 -layers 4,5 -job " +
                                (dir / "Jobs/Demo.wv3").string() + " -cal " +
                                (dir / "Cal/Demo.ca2").string();
    // The test makes neither Jobs nor Cal in the new folder, so the program has to create them.
    // The result is a wait status, not an exit code, hence the two macros below.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    samplegen::Options options;
    options.seed = 7;
    options.records = 5;
    options.layerCounts = {4, 5};
    const auto job = samplegen::MakeJob(options);
    EXPECT_TRUE(FileText(dir / "Jobs/Demo.wv3") == Bytes(*job.file));
    EXPECT_EQ(FileText(dir / "Jobs/Demo.answers.txt"), samplegen::AnswersText(options, job));
    EXPECT_TRUE(FileText(dir / "Cal/Demo.ca2") == Bytes(*samplegen::MakeCalibration(options)));

    // 40000 is above the 32767 records that Check allows. The program has to fail and leave
    // nothing under the requested name.
    EXPECT_NE(WEXITSTATUS(std::system(
                  (program + " -records 40000 -job " + (dir / "x.wv3").string() + " 2>/dev/null")
                      .c_str())),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.wv3"));
}

// The database is one the program takes from a gauge: read as strictly as a download, it holds
// the calibration's records, each under the sample name, its index and the sample time.
TEST(SampleGen, ProgramWritesTheGaugeCalRecordDatabase) {
    const trovtest::TempFolder folder("trov-samplegen");
    ASSERT_TRUE(folder.IsValid());
    const std::filesystem::path dir = folder.Path();
    const std::string path = (dir / "Settings/CalRecords.blob").string();
    const std::string program = std::string(TROV_BINARY_DIR) + "/tools/trov-samplegen";
    // The repeated 4 adds no second record. The distinct counts are 4 and 3, in order of first
    // appearance, which is why the options below name just those two and record i has 4 - i
    // layers.
    const int status =
        std::system((program + " -seed 3 -layers 4,3,4 -calrecords " + path).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    CalRecList list;
    std::string error;
    ASSERT_TRUE(calrecdb::ReadDatabaseFile(path, list, error)) << error;
    samplegen::Options options;
    options.seed = 3;
    options.layerCounts = {4, 3};
    const auto cal = samplegen::MakeCalibration(options);
    ASSERT_EQ(list.GetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const CalRecList::Entry* entry = list.GetEntry(i);
        EXPECT_EQ(entry->name, "Sample.ca2");
        EXPECT_EQ(entry->recordNumber, i);
        EXPECT_EQ(entry->timeStamp, samplegen::kCalRecordsTime);
        EXPECT_EQ(entry->record->GetLayerCount(), 4 - i);
        EXPECT_TRUE(Bytes(*entry->record) == Bytes(*cal->GetCa2Record(i))) << i;
    }
}

}  // namespace

TEST(SampleGen, LogsOfTheGaugedJobInEitherFormat) {
    samplegen::Options options;
    options.records = 4;
    options.layerCounts = {3, 5};
    const auto job = samplegen::MakeJob(options);
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "prn");
        // MakeLog generates a gauged job of its own. The ungauged job above still serves for
        // comparison, because the gauged flag changes what the layers store and not the waves, the
        // echoes or the answers.
        const RefPtr<VekLoX> log = samplegen::MakeLog(options, csv, ';');
        ASSERT_EQ(log->GetRecordCount(), 4);
        for (int r = 0; r < 4; ++r) {
            const auto record = log->GetRecord(r);
            const samplegen::RecordAnswer& answer = job.answers[static_cast<size_t>(r)];
            EXPECT_STREQ(record->GetPanel(), job.file->GetRecord(r)->GetPanel());
            ASSERT_EQ(record->GetLayerCount(), answer.layerCount);
            for (int i = 1; i + 1 < answer.layerCount; ++i) {
                const auto& e = answer.echoes;
                EXPECT_FLOAT_EQ(record->GetLayer(i)->GetTime(),
                                static_cast<float>((e[size_t(i)].peak - e[size_t(i) - 1].peak) *
                                                   samplegen::kIntervalSeconds * 1e9));
                EXPECT_FLOAT_EQ(record->GetLayer(i)->GetThickness(), answer.thickness[size_t(i)]);
            }
            // MakeLog sets this variable where a record has a table. The records of the plain log
            // have none, so null is expected there.
            int32_t done = 0;
            if (csv)
                EXPECT_GE(record->GetVarTable()->GetInt("done", &done), 0);
            else
                EXPECT_EQ(record->GetVarTable(), nullptr);
        }
    }

    // The program writes the ".csv" log with the decimal comma when asked.
    const trovtest::TempFolder folder("trov-samplegen");
    ASSERT_TRUE(folder.IsValid());
    const std::filesystem::path dir = folder.Path();
    const std::string program = std::string(TROV_BINARY_DIR) + "/tools/trov-samplegen";
    const std::string command =
        program + " -records 4 -layers 3,5 -decimalcomma -log " + (dir / "Logs/Demo.csv").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string text = FileText(dir / "Logs/Demo.csv");
    // With position 0, rfind matches at the very start or not at all, which makes this a prefix
    // test. Fields are parted by semicolons here, since the comma serves as the decimal sign.
    EXPECT_EQ(text.rfind("\"Date\";\"Time\"", 0), 0u);
    // This is the revision 4.2 that MakeLog gives each record, written with six decimals and a
    // comma.
    EXPECT_NE(text.find(";4,200000;"), std::string::npos);
}
