// The calibration-record transfer: the gauge's database read strictly and written back, the
// changes of the manager's OK, the database's place on the gauge, the layer limit, and the whole
// transfer against the fake gauge, including uploads that are refused or cut off.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/ShowMessageBox.h"
#include "gauge/CalMgrModel.h"
#include "gauge/CalRecDatabase.h"
#include "gauge/CalRecTransfer.h"
#include "tests/core/CalRecTestUtil.h"
#include "tests/gauge/GaugeCommFakes.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

using trovtest::CalRecord;
using trovtest::TempFolder;

namespace {

// Gives the bytes the writer produces for a list, which the tests use as reference contents. A
// failed write is recorded but does not stop the caller, which then goes on with whatever bytes
// there are.
std::vector<uint8_t> DatabaseBytes(const CalRecList& list) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(calrecdb::WriteDatabase(list, bytes, error)) << error;
    return bytes;
}

// Lays each value out as four bytes, lowest first, so -4 becomes FC FF FF FF. The cast to unsigned
// makes the shift of a negative value well defined.
std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

// The record numbers 0, 7 and 2 are out of order, two entries share a file name and one time stamp
// is zero. A reader that sorts, merges by name or renumbers would therefore be noticed.
void FillThree(CalRecList& list) {
    list.Append(0, "Plant1.ca2", CalRecord("R1", "Sedan", 4), 1600000000);
    list.Append(7, "Plant1.ca2", CalRecord("R2", "Coupe", 5), 0);
    list.Append(2, "Roof.ca2", CalRecord("R3", "Truck", 3), 1700000000);
}

// Built from the iterator range, so zero bytes inside the database do not end the string.
std::string AsString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// A field is a length, the same length negated, a type and then the value. For the count that is
// 4, -4, 5 and the number of entries, 16 bytes in all.
TEST(CalRecDatabase, EmptyDatabaseIsTheCountFieldAlone) {
    CalRecList empty;
    EXPECT_EQ(DatabaseBytes(empty), Le32({4, -4, 5, 0}));
    // Written out by hand so that the layout is checked independently of Le32 and the writer. A
    // mistake shared by writer and reader would pass a round trip but not this.
    const uint8_t golden[] = {0x04, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0, 0, 0, 0, 0};
    CalRecList back;
    std::string error;
    EXPECT_TRUE(calrecdb::ParseDatabase(golden, sizeof golden, back, error)) << error;
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(CalRecDatabase, FileRoundTripKeepsEntriesInOrder) {
    TempFolder dir;
    CalRecList list;
    FillThree(list);
    std::string error;
    const std::string path = dir / "CalRecords.blob";
    ASSERT_TRUE(calrecdb::SaveDatabaseFile(path, list, error)) << error;
    CalRecList back;
    ASSERT_TRUE(calrecdb::ReadDatabaseFile(path, back, error)) << error;
    ASSERT_EQ(back.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.GetEntry(i)->name, list.GetEntry(i)->name);
        EXPECT_EQ(back.GetEntry(i)->recordNumber, list.GetEntry(i)->recordNumber);
        EXPECT_EQ(back.GetEntry(i)->timeStamp, list.GetEntry(i)->timeStamp);
        EXPECT_TRUE(back.IsSameRecord(i, list, i));
    }
    // Comparing the rewritten bytes also covers whatever is stored but not looked at in the loop
    // above.
    EXPECT_EQ(DatabaseBytes(back), DatabaseBytes(list));
    // Only the database is left in the folder: the temporary file went into its place.
    EXPECT_EQ(trovtest::CountFiles(dir.Path(), ""), 1);
}

// Each case changes one thing in a valid database. The parser must then refuse the whole of it,
// rather than hand over the entries it managed to read before the damage.
TEST(CalRecDatabase, DamagedDatabasesAreRefusedWhole) {
    CalRecList list;
    FillThree(list);
    const std::vector<uint8_t> whole = DatabaseBytes(list);

    // Returns a changed copy, so cases do not affect each other. The offset must leave room for
    // four bytes inside the database.
    auto withInt = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = whole;
        const auto v = Le32({value});
        std::copy(v.begin(), v.end(), b.begin() + static_cast<long>(offset));
        return b;
    };
    // The first entry's name field starts after the 16-byte count field.
    const size_t name = 16;
    const size_t nameLength = list.GetEntry(0)->name.size();
    // Position of the first record's field: the name field's 12-byte header and text, then fields
    // of 16 and 20 bytes, which fits 12-byte headers with values of 4 and 8 bytes. For
    // "Plant1.ca2" this is 16 + 12 + 10 + 16 + 20 = 74.
    const size_t record = name + 12 + nameLength + 16 + 20;
    // The record is written on its own to learn its length, from which the cases below make fields
    // that are slightly too short or too long.
    VekOMemStream recordBytes;
    list.GetEntry(0)->record->Write(recordBytes);
    const int32_t recordLength = recordBytes.GetLength();

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Offset 12 is the value of the count field, behind its length, negation and type. The list
    // holds three entries, so a count of 4 is the smallest claim that the bytes cannot meet.
    std::vector<Case> cases = {
        {"huge count", withInt(12, 0x7FFFFFFF)},
        {"negative count", withInt(12, -1)},
        {"one entry more than the bytes hold", withInt(12, 4)},
        {"count field of 2 bytes",
         [&] {
             // The header agrees with itself and the two bytes hold the right count of 3, so the
             // refusal has to come from the width of the field.
             auto b = Le32({2, -2, 5});
             b.push_back(3);
             b.push_back(0);
             return b;
         }()},
        {"huge name length",
         [&] {
             // The negation is changed to match, so the disagreement check cannot be what refuses
             // this. The name's text starts at offset 28, and 28 + 0x7FFFFFF0 is beyond a signed
             // 32-bit integer, so a bounds check done by plain addition in that type would
             // overflow.
             auto b = withInt(name, 0x7FFFFFF0);
             const auto neg = Le32({-0x7FFFFFF0});
             std::copy(neg.begin(), neg.end(), b.begin() + name + 4);
             return b;
         }()},
        {"length and negation disagree", withInt(name + 4, -1)},
        {"record longer than its field",
         [&] {
             // Length and negation agree again, but the field ends 10 bytes before the record
             // does. Reading the record must not run on into the bytes behind its field.
             auto b = withInt(record, recordLength - 10);
             const auto neg = Le32({-(recordLength - 10)});
             std::copy(neg.begin(), neg.end(), b.begin() + static_cast<long>(record) + 4);
             return b;
         }()},
        {"record field with bytes after the record",
         [&] {
             // Here the record itself reads well and leaves 4 bytes of its field over, which must
             // count as damage too.
             auto b = withInt(record, recordLength + 4);
             const auto neg = Le32({-(recordLength + 4)});
             std::copy(neg.begin(), neg.end(), b.begin() + static_cast<long>(record) + 4);
             return b;
         }()},
        {"wrong field type", withInt(name + 8, 3)},
    };
    // Starts at 0, so empty input is among the cases. Steps of 7 do not line up with the four-byte
    // values, so the cuts fall inside values as well as between them.
    for (size_t cut = 0; cut < whole.size(); cut += 7)
        cases.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + cut)});
    cases.push_back({"cut one byte short", std::vector<uint8_t>(whole.begin(), whole.end() - 1)});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        CalRecList back;
        // The list is given an entry beforehand so that the final check proves a failed parse
        // empties it, and does not merely leave it untouched.
        back.Append(0, "stale", CalRecord("X", "Y", 3), 0);
        std::string error;
        EXPECT_FALSE(calrecdb::ParseDatabase(c.bytes.data(), c.bytes.size(), back, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(back.GetCount(), 0);
    }
}

// ApplyManagerChanges carries out what the manager only flagged: marked entries leave the list,
// new ones get the time passed in, and the rest keep their stamps and order.
TEST(CalRecDatabase, OkRemovesMarkedEntriesAndStampsNewOnes) {
    CalRecList gauge;
    gauge.Append(0, "a", CalRecord("A", "G", 3), 111);  // kept
    gauge.Append(1, "b", CalRecord("B", "G", 3), 222);  // marked for deletion
    gauge.Append(2, "c", CalRecord("C", "G", 3), 333);  // kept
    gauge.Append(3, "d", CalRecord("D", "G", 3), 0);    // new
    gauge.Append(4, "e", CalRecord("E", "G", 3), 0);    // new, then binned
    gauge.GetEntry(1)->stateFlags = calmgr::kMarkedForDeletion;
    gauge.GetEntry(3)->stateFlags = calmgr::kNewOnGauge;
    // An entry copied in and then binned has the marked flag alone here. It counts among the
    // deleted and not among the added, hence 1 added and 2 deleted below.
    gauge.GetEntry(4)->stateFlags = calmgr::kMarkedForDeletion;

    const calrecdb::OkChanges changes = calrecdb::ApplyManagerChanges(gauge, 1765000000);
    EXPECT_EQ(changes.added, 1);
    EXPECT_EQ(changes.deleted, 2);
    ASSERT_EQ(gauge.GetCount(), 3);
    const struct {
        const char* name;
        int64_t stamp;
    } expected[] = {{"a", 111}, {"c", 333}, {"d", 1765000000}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gauge.GetEntry(i)->name, expected[i].name);
        EXPECT_EQ(gauge.GetEntry(i)->timeStamp, expected[i].stamp);
    }

    // Without flags nothing may change: Any() is false, and the stamp stays at 5 instead of
    // becoming 99.
    CalRecList unchanged;
    unchanged.Append(0, "a", CalRecord("A", "G", 3), 5);
    EXPECT_FALSE(calrecdb::ApplyManagerChanges(unchanged, 99).Any());
    EXPECT_EQ(unchanged.GetEntry(0)->timeStamp, 5);
}

// The database is found by name without regard to case, and the path keeps the spelling from the
// listing. If it is not listed, a default relative path is given with size 0. With several matches
// the last path is used and the sizes are added, 100 + 20 = 120.
TEST(CalRecDatabase, RemotePathFromTheListing) {
    const std::string settings = "/Storage Card/TROV/Settings";
    const struct {
        const char* what;
        std::vector<uTROVDir> list;
        bool listed;
        std::string path;
        int64_t size;
    } cases[] = {
        {"nothing listed",
         {{"Gauge.ini", 10, 0, settings, 0}},
         false,
         "Settings\\CalRecords.blob",
         0},
        {"one entry keeps its listed case",
         {{"Gauge.ini", 10, 0, settings, 0}, {"CALRECORDS.BLOB", 300, 0, settings, 0}},
         true,
         settings + "/CALRECORDS.BLOB",
         300},
        {"several: the last path, the sizes added",
         {{"CalRecords.blob", 100, 0, "/a", 0}, {"calrecords.BLOB", 20, 0, "/b", 0}},
         true,
         "/b/calrecords.BLOB",
         120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const calrecdb::RemoteDatabase r = calrecdb::FindRemoteDatabase(c.list);
        EXPECT_EQ(r.listed, c.listed);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.size, c.size);
    }
}

// The limit is the digits between "uTts" and the underscore; reading stops at the first non-digit,
// so "uTts7X_" gives 7. No digits there gives -1, while text without that form, including "uTts12"
// with no underscore, gives 5. The model treats -1 as a very strict limit, not as none.
TEST(CalRecDatabase, LayerLimitFromTheProductText) {
    const struct {
        const char* text;
        int32_t limit;
    } cases[] = {
        {"uTts12_10.0.0.5", 12}, {"uTts5_10.0.0.5", 5},  {"uTtsX_10.0.0.5", -1},
        {"uTts_10.0.0.5", -1},   {"uTts7X_10.0.0.5", 7}, {"uTROV-TS_10.0.0.5", 5},
        {"uTts12", 5},           {"something else", 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calrecdb::ParseLayerLimit(c.text), c.limit) << c.text;
}

// ---- against the fake gauge -------------------------------------------------------------------

class QuietUi : public CuTROVCommUi {
public:
    // Replaces the message box handler so that no box waits for a user: each text is recorded and
    // answered with OK. The handler captures this object, so it must not stay installed after the
    // object is gone.
    QuietUi() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                boxes.push_back(text);
                return kIdOk;
            });
    }
    // Puts the earlier handler back, which also ends the use of the captured pointer.
    ~QuietUi() override { SetMessageBoxHandler(m_previous); }
    void SetStatusText(const std::string&) override {}
    // Records caption and total in call order, so a test can check which transfers announced
    // themselves and how large they were. Once set, the active flag stays true in this fake.
    void ShowProgress(const std::string& caption, uint64_t total) override {
        captions.push_back(caption);
        totals.push_back(total);
        active = true;
    }
    bool IsProgressActive() const override { return active; }
    // Reports no cancellation, so a transfer that stops early in these tests does so because of
    // the gauge and not the user.
    bool IsProgressCancelled() const override { return false; }
    void SetProgressText(int, const std::string&) override {}
    void SetProgressPos(uint64_t) override {}

    std::vector<std::string> boxes, captions;
    std::vector<uint64_t> totals;
    bool active = false;

private:
    MessageBoxHandler m_previous;
};

// Each test calls StartGauge first, as it fills in the port that Comm hands on, and then runs a
// transfer over a real connection to the fake gauge. The gauge's files lie in a local folder, so
// results can be checked without going through the transfer code.
class CalRecTransferTest : public ::testing::Test {
protected:
    // Writes a database of two records and then starts the server on it, passing the extra
    // switches along. It appends to gaugeList, so a second call within one test needs the list
    // cleared first. A failed assertion here returns from this helper, not from the test.
    void StartGauge(const std::vector<std::string>& extra = {},
                    const std::string& listedName = "CalRecords.blob") {
        gaugeList.Append(0, "Old1.ca2", CalRecord("R1", "Sedan", 4), 1500000000);
        gaugeList.Append(1, "Old2.ca2", CalRecord("R2", "Coupe", 5), 1500000100);
        // Kept so that tests can show later that the gauge, or the saved original, still holds
        // exactly these bytes.
        oldBytes = DatabaseBytes(gaugeList);
        remote = gaugeRoot / ("Storage Card/TROV/Settings/" + listedName);
        trovtest::WriteFile(remote, AsString(oldBytes));
        const int port = trovtest::StartFakeGauge(server, gaugeRoot.Path(), extra);
        ASSERT_NE(port, 0) << "the fake gauge did not start";
        settings.port = port;
    }
    std::unique_ptr<CuTROVComm> Comm() {
        auto c = std::make_unique<CuTROVComm>(ui, ini, settings, dataFolder.Path());
        c->m_strAddress = "127.0.0.1";
        c->SetTimeouts({2000, 5000, 5000, 1000});
        return c;
    }
    // Lists, downloads and reads the gauge's database; then two ".ca2" records are copied to the
    // gauge list and the first gauge record is binned, as the manager would.
    void DownloadAndEdit(CalRecTransfer& transfer, CuTROVComm& comm, CalRecList& gauge,
                         CalRecList& computer) {
        // The order is fixed: listing finds the path, the download fetches that file, and reading
        // parses what was fetched.
        ASSERT_TRUE(transfer.ListGauge(comm));
        ASSERT_TRUE(transfer.Remote().listed);
        ASSERT_TRUE(transfer.Download(comm));
        std::string error;
        ASSERT_TRUE(transfer.ReadGaugeList(gauge, error)) << error;
        ASSERT_EQ(gauge.GetCount(), 2);
        trovtest::WriteCa2(local / "Door.ca2", {CalRecord("R3", "Door", 4)});
        trovtest::WriteCa2(local / "Hood.ca2", {CalRecord("R4", "Hood", 3)});
        ASSERT_TRUE(computer.LoadCa2File(local / "Door.ca2"));
        ASSERT_TRUE(computer.LoadCa2File(local / "Hood.ca2"));
        // The model works directly on the two lists, so after this helper the caller's gauge list
        // carries the new and marked flags that PrepareUpload acts on.
        calmgr::CalMgrModel model(computer, gauge);
        model.MarkEntries();
        model.ComputePairs();
        ASSERT_EQ(model.DropOnGaugeList(0), calmgr::CalMgrModel::Drop::Copied);
        ASSERT_EQ(model.DropOnGaugeList(1), calmgr::CalMgrModel::Drop::Copied);
        // The copies were appended behind the two old records, so index 0 is still Old1.ca2. The
        // list is now one marked, one kept and two new entries.
        ASSERT_TRUE(model.DropInBin(0));
    }
    // Reads the file from the server's folder on disk, so it shows what the gauge really holds,
    // whatever the transfer reported.
    std::string GaugeBytes() const { return trovtest::ReadFile(remote); }

    // Members are destroyed in reverse order, so the server goes before the folders, including the
    // one it serves.
    TempFolder gaugeRoot, dataFolder, local;
    trovtest::ServerProcess server;
    QuietUi ui;
    trovtest::MapIni ini;
    FtpClientSettings settings;
    CalRecList gaugeList;
    std::vector<uint8_t> oldBytes;
    // The local disk path of the gauge's database, not the path used over the connection.
    std::string remote;
};

// The full successful run: list, download, edit, prepare, upload. An empty string from
// PrepareUpload means the new file is ready to send; other texts are messages for the user.
TEST_F(CalRecTransferTest, DownloadEditAndUploadTheNewDatabase) {
    StartGauge();
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    CalRecList gauge, computer;
    DownloadAndEdit(transfer, *comm, gauge, computer);

    calrecdb::OkChanges changes;
    EXPECT_EQ(transfer.PrepareUpload(gauge, 1765432100, changes), "");
    EXPECT_EQ(changes.added, 2);
    EXPECT_EQ(changes.deleted, 1);
    EXPECT_EQ(transfer.Upload(*comm), CalRecTransfer::UploadResult::Uploaded);
    EXPECT_EQ(transfer.UploadMessage(CalRecTransfer::UploadResult::Uploaded, changes),
              "Changes to uTROV-ts Complete.    (2 Cal Records Added, 1 Cal Records Deleted.)");

    // The gauge holds the old second record, then the two new ones stamped with the OK's time.
    CalRecList expected;
    // The numbers are not closed up after the deletion: the kept record remains 1 and the copies
    // follow as 2 and 3. The comparison is of whole files, so numbers, stamps and order all count.
    expected.Append(1, "Old2.ca2", CalRecord("R2", "Coupe", 5), 1500000100);
    expected.Append(2, "Door.ca2", CalRecord("R3", "Door", 4), 1765432100);
    expected.Append(3, "Hood.ca2", CalRecord("R4", "Hood", 3), 1765432100);
    EXPECT_EQ(GaugeBytes(), AsString(DatabaseBytes(expected)));
    // The gauge's database as it was stays on this computer under its own name.
    EXPECT_EQ(trovtest::ReadFile(transfer.OriginalPath()), AsString(oldBytes));
    // The file sent and the file on the gauge must be the same, byte for byte.
    EXPECT_EQ(trovtest::ReadFile(transfer.DatabasePath()), GaugeBytes());
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"Importing...", "Exporting..."}));
    // Each progress counts up to the size of the file that moves, so it ends full.
    EXPECT_EQ(ui.totals, (std::vector<uint64_t>{oldBytes.size(), GaugeBytes().size()}));
}

TEST_F(CalRecTransferTest, TheListedNameIsTheFileThatIsRead) {
    StartGauge({}, "CALRECORDS.BLOB");
    // A database of an earlier run under the usual name must not be read in its place.
    trovtest::WriteFile(dataFolder / "CalRecords.blob", AsString(Le32({4, -4, 5, 0})));
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    ASSERT_TRUE(transfer.ListGauge(*comm));
    EXPECT_EQ(transfer.Remote().path, "/Storage Card/TROV/Settings/CALRECORDS.BLOB");
    ASSERT_TRUE(transfer.Download(*comm));
    CalRecList gauge;
    std::string error;
    ASSERT_TRUE(transfer.ReadGaugeList(gauge, error)) << error;
    // The database left under the usual name is empty, so reading it by mistake would give 0
    // entries instead of 2.
    EXPECT_EQ(gauge.GetCount(), 2);
}

// The file is removed after the server has started. Listing still succeeds, because a missing
// database is not a failed connection; it shows in Remote().listed, and the download then fails.
TEST_F(CalRecTransferTest, AGaugeWithoutADatabaseCannotBeManaged) {
    StartGauge();
    std::filesystem::remove(remote);
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    ASSERT_TRUE(transfer.ListGauge(*comm));
    EXPECT_FALSE(transfer.Remote().listed);
    EXPECT_FALSE(transfer.Download(*comm));
}

// The count field is well formed but claims 1000000 entries with no bytes behind it. Listing and
// download succeed, as they do not look at the contents, and ReadGaugeList refuses with the
// claimed number in its message.
TEST_F(CalRecTransferTest, ADamagedDatabaseIsReportedAndNothingIsUploaded) {
    StartGauge();
    trovtest::WriteFile(remote, AsString(Le32({4, -4, 5, 1000000})));
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    ASSERT_TRUE(transfer.ListGauge(*comm));
    ASSERT_TRUE(transfer.Download(*comm));
    CalRecList gauge;
    std::string error;
    EXPECT_FALSE(transfer.ReadGaugeList(gauge, error));
    EXPECT_NE(error.find("1000000"), std::string::npos) << error;
}

TEST_F(CalRecTransferTest, AFailedLocalWriteStopsBeforeTheGauge) {
    StartGauge();
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    CalRecList gauge, computer;
    DownloadAndEdit(transfer, *comm, gauge, computer);
    // The database's place is taken by a folder, so the new file cannot go there.
    std::filesystem::create_directory(transfer.DatabasePath());
    calrecdb::OkChanges changes;
    const std::string message = transfer.PrepareUpload(gauge, 1765432100, changes);
    EXPECT_NE(message.find("nothing was sent"), std::string::npos) << message;
    // The gauge's file is still the old one, because the new database has to be written locally
    // before a connection is used for it.
    EXPECT_EQ(GaugeBytes(), AsString(oldBytes));

    CalRecList untouched;
    untouched.Append(0, "a", CalRecord("A", "G", 3), 5);
    // The folder still blocks the database's place, yet the answer is about changes and not about
    // a failed write. The check for changes therefore comes before writing.
    EXPECT_EQ(transfer.PrepareUpload(untouched, 1, changes), "No Changes Made");
}

// Both failures must end with the old bytes on the gauge, by different ways. A refused store
// changes nothing there, while a broken upload is followed by sending the original back. The
// result and the message must tell the two apart.
TEST_F(CalRecTransferTest, FailedUploadsLeaveTheGaugeWithItsRecords) {
    const struct {
        const char* what;
        std::vector<std::string> server;
        CalRecTransfer::UploadResult result;
        const char* says;
    } cases[] = {
        {"refused STOR",
         {"--refuse-stor", "CalRecords.blob"},
         CalRecTransfer::UploadResult::Refused,
         "unchanged"},
        {"dropped mid-upload",
         {"--drop-stor", "CalRecords.blob"},
         CalRecTransfer::UploadResult::Restored,
         "were put back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round needs its own server with other switches, so the last one is stopped, and
        // gaugeList is cleared because StartGauge appends to it.
        server.Stop();
        gaugeList.Clear();
        StartGauge(c.server);
        CalRecTransfer transfer(dataFolder.Path());
        auto comm = Comm();
        CalRecList gauge, computer;
        DownloadAndEdit(transfer, *comm, gauge, computer);
        calrecdb::OkChanges changes;
        ASSERT_EQ(transfer.PrepareUpload(gauge, 1765432100, changes), "");
        const auto result = transfer.Upload(*comm);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GaugeBytes(), AsString(oldBytes));
        const std::string message = transfer.UploadMessage(result, changes);
        // A result of 0 from rfind with start position 0 means that the message begins with this
        // text.
        EXPECT_EQ(message.rfind("Upload of Cal changes to uTROV-ts failed.", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST_F(CalRecTransferTest, WhenThePutBackFailsTooTheUserIsToldWhereTheCopyIs) {
    // The first drop breaks the upload and the second breaks the attempt to put the old database
    // back, so neither transfer completes.
    StartGauge({"--drop-stor", "CalRecords.blob", "--drop-count", "2"});
    CalRecTransfer transfer(dataFolder.Path());
    auto comm = Comm();
    CalRecList gauge, computer;
    DownloadAndEdit(transfer, *comm, gauge, computer);
    calrecdb::OkChanges changes;
    ASSERT_EQ(transfer.PrepareUpload(gauge, 1765432100, changes), "");
    const auto result = transfer.Upload(*comm);
    EXPECT_EQ(result, CalRecTransfer::UploadResult::NotRestored);
    const std::string message = transfer.UploadMessage(result, changes);
    // The message has to name the saved original, since the gauge can no longer be relied on to
    // hold its records. The check below makes sure that this file really has the old bytes.
    EXPECT_NE(message.find(transfer.OriginalPath()), std::string::npos) << message;
    EXPECT_EQ(trovtest::ReadFile(transfer.OriginalPath()), AsString(oldBytes));
}

}  // namespace
