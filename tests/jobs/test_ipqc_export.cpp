// The IPQC export against real databases: SQLite through its ODBC driver and a PostgreSQL server
// of the test's own, each reached as the data source "DSN".

#include <gtest/gtest.h>

#include <algorithm>

#include "core/VekStringTable.h"
#include "settings/COptions.h"
#include "tests/jobs/IPQCTestSupport.h"

using namespace ipqctest;

namespace {

IPQCDialogValues GoodAnswer() {
    IPQCDialogValues v;
    v.model = "12 (Sedan)";
    v.paintLine = "03 (Line Three)";
    v.primeColor = "08 (GP - Grey Prime)";
    v.clearColor = "09 (C2K - Clear)";
    v.baseColor = "05 (B12 - Blue Metallic)";
    return v;
}

// Each test runs once per backend against a database built in SetUp. A test scripts the dialog
// through ui, calls Export, then checks messages for what the user would see and queries plant for
// what was stored. The exporter's connection is shared between exports, so it has to be released
// after every test.
class IPQCExportDb : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        COptions::GetInstance();
        if (!plant.Create(GetParam())) {
            // Both macros return from SetUp, and the test body then doesn't run. A skipped backend
            // is told apart from one that could not be created, which counts as a failure.
            if (plant.skipped)
                GTEST_SKIP() << "this process serves the other database; ctest runs each alone";
            FAIL();
        }
        ui.answer = GoodAnswer();
    }
    // GoogleTest calls TearDown even after a skip or a failed assertion, and before the fixture's
    // members are destroyed. The shared connection is therefore gone before plant is.
    void TearDown() override { CIPQCExport::ReleaseSharedConnection(); }

    // The exporter keeps a pointer to the job, but Run finishes inside this call, so passing a
    // temporary such as FakeJob::Standard(11) is fine.
    void Export(const FakeJob& job) {
        CIPQCExport exporter(&job, ui);
        exporter.Run();
    }
    // All three tables must still exist for these counts, so a test that drops one has to count
    // the others itself.
    void ExpectNothingWritten() {
        EXPECT_EQ(plant.Count("Vehicle"), 0);
        EXPECT_EQ(plant.Count("StationVehicle"), 0);
        EXPECT_EQ(plant.Count("FilmReadingResult"), 0);
    }

    // Members are destroyed in reverse order, so the database outlives the scripted dialog and the
    // message log.
    PlantDatabase plant;
    ScriptedUi ui;
    MessageLog messages;
};

TEST_P(IPQCExportDb, AVerifiedJobWritesTheVehicleTheStationAndEveryFilmLayer) {
    FakeJob job = FakeJob::Standard(11);
    // The first record supplies the VIN, while the eleventh (index 10) supplies the time stamp of
    // both the vehicle and the station row.
    job.records[0].job = "1HGCM82633A004352";
    job.records[10].date = "12/31/2009";
    job.records[10].time = "23:59:58";
    job.records[4].layers.resize(2);  // a point with no film layer adds no row
    Export(job);

    // Comparing the whole list also proves that no warning came before the success message.
    ASSERT_EQ(messages.texts, std::vector<std::string>{VekLoadString(9223)});
    EXPECT_EQ(ui.shown.vin, "1HGCM82633A004352");
    EXPECT_EQ(ui.lines[0], VekLoadString(9216));
    EXPECT_EQ(ui.lines[1], VekLoadString(9218));
    EXPECT_EQ(ui.lines[2], VekLoadString(9221));
    // The total stays at eleven although only ten points have film rows to write.
    EXPECT_EQ(ui.total, 11);
    EXPECT_EQ(ui.done, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_FALSE(ui.progressOpen);

    const auto vehicles = plant.Query(
        "SELECT VehicleID, VIN, ModelID, BaseColorID, TimeStamp, PaintLineID, PrimeColorID, "
        "ClearColorID FROM Vehicle");
    ASSERT_EQ(vehicles.size(), 1u);
    const auto& v = vehicles[0];
    EXPECT_EQ(v[1], "1HGCM82633A004352");
    EXPECT_EQ(v[2], "12");
    EXPECT_EQ(v[3], "5");
    // Nineteen characters cover "2009-12-31 23:59:58", so a fraction of a second appended by a
    // backend doesn't matter.
    EXPECT_EQ(v[4].substr(0, 19), "2009-12-31 23:59:58");
    EXPECT_EQ(v[5], "3");
    EXPECT_EQ(v[6], "8");
    EXPECT_EQ(v[7], "9");
    const std::string vehicleId = v[0];

    const auto stations =
        plant.Query("SELECT VehicleID, TimeStamp, ProcessZoneID, Faulted FROM StationVehicle");
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0][0], vehicleId);
    EXPECT_EQ(stations[0][1].substr(0, 19), "2009-12-31 23:59:58");
    EXPECT_EQ(stations[0][2], "4");  // the first zone whose name begins with "Film"
    EXPECT_EQ(stations[0][3], "2");

    const auto films = plant.Query(
        "SELECT SensorLocationID, VehicleID, Type, Thickness, IndirectFlag, ConfidenceFactor "
        "FROM FilmReadingResult ORDER BY SensorLocationID, Type");
    ASSERT_EQ(films.size(), 30u);  // ten points of three film layers
    for (const auto& row : films) {
        EXPECT_EQ(row[1], vehicleId);
        EXPECT_EQ(row[4], "0");
        EXPECT_DOUBLE_EQ(std::stod(row[5]), 1.0);
    }
    // Point 3 (record 2): clear coat type 1, base coat type 0, prime type 2.
    const auto point3 = plant.Query(
        "SELECT Type, Thickness FROM FilmReadingResult WHERE SensorLocationID = 103 ORDER BY Type");
    // A standard record numbers its inner layers by tenths, so record 2 holds 2.1, 2.2 and 2.3.
    // Sorting by type puts layer 2 (base, 2.2) ahead of layer 1 (clear, 2.1). The tolerance
    // absorbs the rounding of the float thicknesses.
    ASSERT_EQ(point3.size(), 3u);
    EXPECT_EQ(point3[0][0], "0");
    EXPECT_NEAR(std::stod(point3[0][1]), 2.2, 1e-6);
    EXPECT_EQ(point3[1][0], "1");
    EXPECT_NEAR(std::stod(point3[1][1]), 2.1, 1e-6);
    EXPECT_EQ(point3[2][0], "2");
    EXPECT_NEAR(std::stod(point3[2][1]), 2.3, 1e-6);
    // Sensor location 105 belongs to point 5, the record cut down to two layers above.
    EXPECT_EQ(plant.Count("FilmReadingResult WHERE SensorLocationID = 105"), 0);

    // A second export adds a second vehicle with its own key.
    Export(job);
    const auto ids = plant.Query("SELECT VehicleID FROM Vehicle ORDER BY VehicleID");
    ASSERT_EQ(ids.size(), 2u);
    // Counting by the second key shows that the new rows hang on the new vehicle and were not
    // added to the first one.
    EXPECT_EQ(plant.Count("FilmReadingResult WHERE VehicleID = " + ids[1][0]), 30);
    EXPECT_EQ(plant.Count("StationVehicle WHERE VehicleID = " + ids[1][0]), 1);
}

TEST_P(IPQCExportDb, AMissingSensorLocationRollsBackEveryRow) {
    // The model still has eleven locations, but none for point 7.
    ASSERT_TRUE(
        plant.Exec("UPDATE SensorLocation SET SeqByVehicle = 70 WHERE SensorLocationID = 107"));
    // Eleven locations for eleven records still satisfy the count check behind message 9213, so
    // the export gets as far as looking for point 7.
    Export(FakeJob::Standard(11));
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts.back(), VekLoadString(9222));
    // The message naming point 7 may stand anywhere in the list; only the closing message has a
    // fixed place.
    EXPECT_NE(std::find(messages.texts.begin(), messages.texts.end(), VekFormatString(9234, 7)),
              messages.texts.end());
    ExpectNothingWritten();
}

TEST_P(IPQCExportDb, AMissingFilmZoneRollsBackTheVehicleRow) {
    ASSERT_TRUE(plant.Exec("DELETE FROM ProcessZone WHERE Name LIKE 'Film%'"));
    Export(FakeJob::Standard(11));
    // The index size() - 2 below is unsigned and would wrap around with fewer than two messages.
    ASSERT_GE(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts.back(), VekLoadString(9219));
    // Calling rfind with position 0 tests for a prefix: it yields 0 on a match and npos otherwise.
    // The rest of the text comes from the driver and differs between backends.
    EXPECT_EQ(messages.texts[messages.texts.size() - 2].rfind("COM error exporting data.\n", 0),
              0u);
    ExpectNothingWritten();
}

TEST_P(IPQCExportDb, AVinWithQuotesAndSqlIsStoredAsText) {
    // Pasted into a quoted SQL literal, this text would end the literal and start a DELETE. The
    // double quote and the trailing backslash check that other special characters also come back
    // unchanged.
    const std::string vin = "X'); DELETE FROM Model; --\"\\";
    FakeJob job = FakeJob::Standard(11);
    job.records[0].job = vin;
    Export(job);
    ASSERT_EQ(messages.texts, std::vector<std::string>{VekLoadString(9223)});
    const auto vins = plant.Query("SELECT VIN FROM Vehicle");
    ASSERT_EQ(vins.size(), 1u);
    EXPECT_EQ(vins[0][0], vin);
    // All three models are still there, so the DELETE inside the VIN was never run.
    EXPECT_EQ(plant.Count("Model"), 3);
}

// Every refusal comes before the first row is written.
TEST_P(IPQCExportDb, RefusedExportsWriteNothing) {
    // Each case changes either the job or the dialog's answer, and names the last message that
    // change must lead to.
    struct Case {
        const char* name;
        std::function<void(FakeJob&, IPQCDialogValues&)> change;
        std::string message;
    };
    // Both sides of the limits are covered. Base colour 70000 is above 32767, "(Line)" has no
    // digits before the parenthesis, and twelve records face eleven locations. Model 7 has a
    // single location, so eleven records don't fit it either.
    const Case cases[] = {
        {"model without (", [](FakeJob&, IPQCDialogValues& v) { v.model = "12 Sedan"; },
         VekLoadString(9224)},
        {"model of letters", [](FakeJob&, IPQCDialogValues& v) { v.model = "Sedan (12)"; },
         VekLoadString(9225)},
        {"base colour beyond 16 bits",
         [](FakeJob&, IPQCDialogValues& v) { v.baseColor = "70000 (B12 - Blue)"; },
         VekLoadString(9227)},
        {"base colour without (", [](FakeJob&, IPQCDialogValues& v) { v.baseColor = "5"; },
         VekLoadString(9226)},
        {"paint line 0", [](FakeJob&, IPQCDialogValues& v) { v.paintLine = "(Line)"; },
         VekLoadString(9229)},
        {"prime without (", [](FakeJob&, IPQCDialogValues& v) { v.primeColor = "Grey"; },
         VekLoadString(9230)},
        {"clear 0", [](FakeJob&, IPQCDialogValues& v) { v.clearColor = "00 (x)"; },
         VekLoadString(9233)},
        {"ten records", [](FakeJob& j, IPQCDialogValues&) { j.records.resize(10); },
         "This job has 10 records. The IPQC export needs at least 11 records.\n\n"
         "Aborting IPQC Export."},
        {"one record", [](FakeJob& j, IPQCDialogValues&) { j.records.resize(1); },
         "This job has 1 record. The IPQC export needs at least 11 records.\n\n"
         "Aborting IPQC Export."},
        {"date that is not a date",
         [](FakeJob& j, IPQCDialogValues&) { j.records[10].date = "02/30/2010"; },
         VekFormatString(9891, "02/30/2010", "13:14:15", 11)},
        {"more records than locations",
         [](FakeJob& j, IPQCDialogValues&) { j.records.resize(12, j.records[0]); },
         VekFormatString(9213, 12, 11)},
        {"model of other location count",
         [](FakeJob&, IPQCDialogValues& v) { v.model = "7 (Coupe)"; },
         VekFormatString(9213, 11, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeJob job = FakeJob::Standard(11);
        // All cases share one fixture and one database, so the answer and the messages are reset
        // here. Otherwise an earlier case's change would carry over into the next.
        ui.answer = GoodAnswer();
        c.change(job, ui.answer);
        messages.texts.clear();
        Export(job);
        // Calling back() on an empty vector is undefined, so this has to stop the test.
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_EQ(messages.texts.back(), c.message);
        ExpectNothingWritten();
    }
}

TEST_P(IPQCExportDb, AModelWithoutLocationsIsReportedAndNothingIsWritten) {
    // Model 120 is a well-formed identifier and passes parsing; the export stops only when it
    // finds no locations for it.
    ui.answer.model = "120 (Wagon)";
    Export(FakeJob::Standard(11));
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0].rfind("COM error exporting data.\n", 0), 0u);
    EXPECT_EQ(messages.texts[1], VekLoadString(9212));
    ExpectNothingWritten();
}

TEST_P(IPQCExportDb, CancelEndsSilently) {
    // The exporter takes the dialog result 2 as a cancel. The dialog count proves that the export
    // got as far as asking.
    ui.result = 2;
    Export(FakeJob::Standard(11));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(ui.dialogs, 1);
    ExpectNothingWritten();
}

TEST_P(IPQCExportDb, AMissingTableShowsTheDriversErrorsThenTheStepsMessage) {
    ASSERT_TRUE(plant.Exec("DROP TABLE FilmReadingResult"));
    Export(FakeJob::Standard(11));
    ASSERT_GE(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts.back(), VekLoadString(9222));
    // ExpectNothingWritten would query the dropped table, so the two remaining ones are counted
    // directly.
    EXPECT_EQ(plant.Count("Vehicle"), 0);
    EXPECT_EQ(plant.Count("StationVehicle"), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, IPQCExportDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendName);

TEST(IPQCExport, AnUnknownDataSourceShowsTheDriverManagersErrorAndStops) {
    OdbcConfigFolder();
    COptions::GetInstance();
    // The name is static and shared by the whole process, so the last line puts it back for later
    // tests.
    const std::string kept = COptions::DataSourceName;
    COptions::DataSourceName = "NoSuchSource";
    {
        MessageLog messages;
        ScriptedUi ui;
        FakeJob job = FakeJob::Standard(11);
        CIPQCExport exporter(&job, ui);
        exporter.Run();
        ASSERT_GE(messages.texts.size(), 2u);
        EXPECT_EQ(messages.texts[0].rfind("Provider error exporting data.\n", 0), 0u);
        EXPECT_EQ(messages.texts.back(), VekLoadString(9211));
        // The connection is opened before the user is asked anything, so a failure there shows no
        // dialog.
        EXPECT_EQ(ui.dialogs, 0);
    }
    // A name that would add settings to the connection string is refused.
    COptions::DataSourceName = "DSN;Driver=SQLite3";
    {
        MessageLog messages;
        ScriptedUi ui;
        FakeJob job = FakeJob::Standard(11);
        CIPQCExport exporter(&job, ui);
        exporter.Run();
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_EQ(messages.texts.back(), VekLoadString(9211));
        EXPECT_EQ(ui.dialogs, 0);
    }
    COptions::DataSourceName = kept;
}

}  // namespace
