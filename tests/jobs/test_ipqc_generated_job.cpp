// A generated, gauged job file, saved and read back, exported into both databases; the rows are
// checked with plain SQL against the file's own values.

#include <gtest/gtest.h>

#include <fstream>

#include "core/VekStringTable.h"
#include "jobs/VekWVXJobSource.h"
#include "settings/COptions.h"
#include "tests/jobs/IPQCTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/SampleGen.h"

using namespace ipqctest;

namespace {

// The fixture holds no state: the test keeps the database, the job and the exporter's helpers as
// locals, and releases the shared connection itself.
class IPQCGeneratedJob : public testing::TestWithParam<Backend> {};

// The job passes through generation, saving, reading and export. Expected values come from the job
// read back from disk, so the rows are compared with exactly what the exporter was given.
TEST_P(IPQCGeneratedJob, AVerifiedJobFileExportsEveryFilmLayer) {
    COptions::GetInstance();
    PlantDatabase plant;
    if (!plant.Create(GetParam())) {
        if (plant.skipped)
            GTEST_SKIP() << "this process serves the other database; ctest runs each alone";
        FAIL();
    }

    samplegen::Options options;
    options.seed = 19;
    options.records = 11;
    // The counts repeat over the eleven records as 5, 4, 5, 5, 4, 5 and so on. Four-layer records
    // have only two inner layers and so no prime row.
    options.layerCounts = {5, 4, 5};
    // Only gauged records carry the thicknesses that the film rows are checked against.
    options.gauged = true;
    const samplegen::Job generated = samplegen::MakeJob(options);
    const trovtest::TempFolder folder("trov-ipqc-job");
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "Body.wv3";
    std::string problem;
    ASSERT_TRUE(samplegen::SaveFile(*generated.file, path, &problem)) << problem;

    RefPtr<VekWV3> job(new VekWV3);
    {
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in);
        job->Read(in);
    }
    ASSERT_EQ(job->GetReadOutcome(), VekReadOutcome::Complete);
    ASSERT_EQ(job->GetRecordCount(), 11);
    for (int r = 0; r < job->GetRecordCount(); ++r)
        ASSERT_TRUE(job->GetRecord(r)->IsGauged()) << "record " << r;

    ScriptedUi ui;
    ui.answer.model = "12 (Sedan)";
    ui.answer.paintLine = "03 (Line Three)";
    ui.answer.primeColor = "08 (GP - Grey Prime)";
    ui.answer.clearColor = "09 (C2K - Clear)";
    ui.answer.baseColor = "05 (B12 - Blue Metallic)";
    MessageLog messages;
    const VekWVXJobSource source(job);
    {
        CIPQCExport exporter(&source, ui);
        exporter.Run();
    }
    // This stands ahead of the assertions below, because a failing ASSERT returns from the test at
    // once and would skip it. It also has to happen before plant goes out of scope.
    CIPQCExport::ReleaseSharedConnection();
    ASSERT_EQ(messages.texts, std::vector<std::string>{VekLoadString(9223)});

    const auto vehicle = plant.Query("SELECT VehicleID, VIN, TimeStamp FROM Vehicle");
    ASSERT_EQ(vehicle.size(), 1u);
    EXPECT_EQ(vehicle[0][1], job->GetRecord(0)->GetJob());
    // The expected stamp is built from the eleventh record with the export's own parser, then
    // written in the form the databases return, such as "2010-03-04 13:14:15".
    const auto stamp =
        ParseIPQCTimeStamp(job->GetRecord(10)->GetDate(), job->GetRecord(10)->GetTime());
    ASSERT_TRUE(stamp);
    char expectedStamp[32];
    std::snprintf(expectedStamp, sizeof(expectedStamp), "%04d-%02d-%02d %02d:%02d:%02d",
                  stamp->year, stamp->month, stamp->day, stamp->hour, stamp->minute, stamp->second);
    EXPECT_EQ(vehicle[0][2].substr(0, 19), expectedStamp);

    // Ordering by the row's own key gives the order of insertion, which lets the loop below walk
    // records, layers and rows in step.
    const auto films = plant.Query(
        "SELECT SensorLocationID, Type, Thickness, VehicleID FROM FilmReadingResult "
        "ORDER BY FilmReadingResultID");
    size_t row = 0;
    for (int r = 0; r < job->GetRecordCount(); ++r) {
        auto record = job->GetRecord(r);
        // The first and last layers are not films, so a record of five layers gives j = 1, 2, 3
        // and one of four gives j = 1, 2.
        for (int j = 1; j <= record->GetLayerCount() - 2; ++j, ++row) {
            // Missing rows stop the test here, before films is indexed past its end; surplus rows
            // are caught by the comparison after the loop.
            ASSERT_LT(row, films.size());
            SCOPED_TRACE("record " + std::to_string(r) + " layer " + std::to_string(j));
            EXPECT_EQ(films[row][0], std::to_string(101 + r));
            // With the dialog's default layer numbers, layer 1 is clear (type 1), layer 2 is base
            // (type 0) and layer 3 is prime (type 2).
            EXPECT_EQ(films[row][1], std::to_string(j == 2 ? 0 : j == 1 ? 1 : 2));
            const double thickness = record->GetLayer(j)->GetThickness();
            EXPECT_GT(thickness, 0.0);
            // The tolerance is relative, so thin and thick films are held to the same precision.
            EXPECT_NEAR(std::stod(films[row][2]), thickness, 1e-6 * std::abs(thickness));
            EXPECT_EQ(films[row][3], vehicle[0][0]);
        }
    }
    EXPECT_EQ(row, films.size());
    EXPECT_EQ(films.size(), 29u);  // records of 5, 4, 5 ... layers: 3 + 2 + 3 ...
}

INSTANTIATE_TEST_SUITE_P(Databases, IPQCGeneratedJob,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

}  // namespace
