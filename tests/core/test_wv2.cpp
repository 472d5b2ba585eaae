/*
 * Holds the WV2 job format to its byte layout and its behaviour on cut, foreign and odd input.
 * Most tests build a job, write it to bytes, patch or shorten those bytes and read them into a
 * second job. A file is a 268-byte header followed by records with a 1502-byte fixed part and then
 * their samples, whose form depends on the record's revision. The last tests work on a record
 * alone, through its layer slots and its variable view.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "core/VekStream.h"
#include "core/VekWV2.h"
#include "tests/core/JobTestBytes.h"

namespace {

// Has to keep the same signature as ReadFromBytes, because the tests put both into one braced list
// and loop over it. The stream is given a pointer into bytes, which outlives the call.
int ReadFromMemory(VekObj& obj, const std::string& bytes) {
    VekIMemStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    return obj.Read(in);
}

// The cast is unchecked and relies on a VekWV2 holding VekWV2Record objects. The job owns the
// record, so the reference is good only while the record stays in it, and i must name an existing
// record.
VekWV2Record& RecordOf(VekWV2& job, int32_t i) {
    return *static_cast<VekWV2Record*>(job.GetRecord(i).Get());
}

TEST(WV2File, RecordOfRevisionFourHoldsFiveHundredTwelveRawSamples) {
    VekWV2 job;
    job.SetRecordCount(1);
    auto& r = RecordOf(job, 0);
    r.SetRevision(4.0f);
    r.SetTimeSpan(5120);
    r.SetJob("J1");
    r.SetTime("10:30:59");
    r.SetDate("01/05/2010");
    RefPtr<Data<short>> wave(new Data<short>(512));
    for (int i = 0; i < 512; ++i)
        wave->samples[i] = static_cast<short>(i - 256);
    r.SetWave(wave);
    const std::string bytes = WriteToBytes(job);
    // Header, fixed part and 512 samples of two bytes: 268 + 1502 + 1024 = 2794. No sample count
    // is stored, so the reader has to know the 512 from the revision.
    ASSERT_EQ(bytes.size(), 268u + 1502u + 1024u);
    EXPECT_EQ(bytes.substr(0, 2), "Wz");
    EXPECT_EQ(At<uint16_t>(bytes, 162), 0);
    EXPECT_EQ(At<uint16_t>(bytes, 164), 1);
    EXPECT_EQ(At<uint16_t>(bytes, 166), 1);
    // Time and date are stored as bare digits, hhmmss and then mmddyyyy, with a terminator: 103059
    // followed by 01052010.
    EXPECT_EQ(std::string(bytes.data() + 268 + 428, 15), std::string("10305901052010\0", 15));
    EXPECT_EQ(At<int16_t>(bytes, 268 + 1502 + 2 * 511), 255);

    VekWV2 back;
    EXPECT_EQ(ReadFromBytes(back, bytes), 1);
    ASSERT_EQ(back.GetRecordCount(), 1);
    EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
    auto w = back.GetRecord(0)->GetWave();
    EXPECT_EQ(w->count, 512);
    // The wave was given no interval; the reader derives it from the time span as 5120 ns / 512
    // samples = 10 ns.
    EXPECT_DOUBLE_EQ(w->interval, 10e-9);
    EXPECT_EQ(w->samples[0], -256);
    EXPECT_STREQ(back.GetRecord(0)->GetJob(), "J1");
    EXPECT_STREQ(back.GetRecord(0)->GetTime(), "10:30:59");
    EXPECT_STREQ(back.GetRecord(0)->GetDate(), "01/05/2010");
    EXPECT_TRUE(WriteToBytes(back) == bytes);
}

TEST(WV2File, RecordOfRevisionFiveCarriesItsSampleArray) {
    VekWV2 job;
    job.SetRecordCount(3);
    for (int i = 0; i < 3; ++i) {
        RecordOf(job, i).SetRevision(5.0f);
        // Lengths of 10, 11 and 12 make the records differ in size, so a reader that assumed one
        // fixed record size would lose its place at the second.
        RefPtr<Data<short>> wave(new Data<short>(10 + i));
        wave->interval = 0.5e-9;
        RecordOf(job, i).SetWave(wave);
    }
    const std::string bytes = WriteToBytes(job);
    // Each record adds 12 bytes ahead of its samples, an 8-byte interval and a 4-byte count, which
    // puts the first count at 268 + 1502 + 8.
    ASSERT_EQ(bytes.size(), 268u + 3 * (1502u + 12u) + 2 * (10u + 11u + 12u));
    EXPECT_EQ(At<uint16_t>(bytes, 164), 2);
    EXPECT_EQ(At<uint16_t>(bytes, 166), 3);
    EXPECT_EQ(At<int32_t>(bytes, 268 + 1502 + 8), 10);

    // The file ends exactly with its last record: both kinds of stream deliver all three.
    for (auto read : {ReadFromBytes, ReadFromMemory}) {
        VekWV2 back;
        EXPECT_EQ(read(back, bytes), 1);
        ASSERT_EQ(back.GetRecordCount(), 3);
        EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
        EXPECT_EQ(back.GetRecord(2)->GetWave()->count, 12);
        EXPECT_DOUBLE_EQ(back.GetRecord(2)->GetWave()->interval, 0.5e-9);
    }
}

TEST(WV2File, ThreeWholeRecordsAndACutFourthGiveThreeAndAReport) {
    VekWV2 job;
    job.SetRecordCount(4);
    for (int i = 0; i < 4; ++i)
        RecordOf(job, i).SetRevision(i == 3 ? 5.0f : 4.0f);
    const std::string bytes = WriteToBytes(job);
    const size_t oldRecord = 1502 + 1024;
    const size_t fourth = 268 + 3 * oldRecord;
    // The cuts fall on the fourth record's first byte, inside its fixed part, 5 bytes into the
    // interval before its samples, and just before the file's last byte. None may cost the three
    // whole records, and Read still returns 1.
    for (size_t cut : {fourth + 1, fourth + 700, fourth + 1502 + 5, bytes.size() - 1}) {
        for (auto read : {ReadFromBytes, ReadFromMemory}) {
            VekWV2 back;
            EXPECT_EQ(read(back, bytes.substr(0, cut)), 1) << cut;
            EXPECT_EQ(back.GetRecordCount(), 3) << cut;
            EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Truncated) << cut;
        }
    }
    VekWV2 back;
    // Ending exactly between two records counts as complete although the header was written for
    // four, so it is the end of the input that closes the list.
    EXPECT_EQ(ReadFromMemory(back, bytes.substr(0, fourth)), 1);
    EXPECT_EQ(back.GetRecordCount(), 3);
    EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
}

// Input that ends inside the header, or after it inside the first record, gives no records and
// says it was cut, so the job document refuses it instead of opening an empty job. Input that
// does not begin with "Wz" is no job at all and is refused.
TEST(WV2File, EmptyOrForeignInputYieldsNoRecordsAndIsReportedCut) {
    VekWV2 job;
    job.SetRecordCount(1);
    const std::string whole = WriteToBytes(job);
    struct Case {
        std::string bytes;
        int result;
        VekReadOutcome outcome = VekReadOutcome::Truncated;
    };
    // Rows without a third value expect Truncated. The result tells whether the header was read:
    // 267 bytes give 0, 269 give 1. "Wz" with 298 more bytes is a full header and 32 bytes of a
    // record, hence 1 but no records.
    const Case cases[] = {
        {std::string(), 0},
        {std::string("Wz"), 0},
        {whole.substr(0, 100), 0},
        {whole.substr(0, 167), 0},
        {whole.substr(0, 267), 0},
        {"Wz" + std::string(298, 'q'), 1},
        {std::string(300, 'q'), 0, VekReadOutcome::Refused},
        {"wz" + whole.substr(2), 0, VekReadOutcome::Refused},
        {whole.substr(0, 268 + 1), 1},
        {whole.substr(0, whole.size() - 1), 1},
    };
    for (const Case& c : cases) {
        for (auto read : {ReadFromBytes, ReadFromMemory}) {
            VekWV2 back;
            // Starting with two records shows that a failed read also drops what the job held
            // before.
            back.SetRecordCount(2);
            EXPECT_EQ(read(back, c.bytes), c.result) << c.bytes.size();
            EXPECT_EQ(back.GetRecordCount(), 0) << c.bytes.size();
            EXPECT_EQ(back.GetReadOutcome(), c.outcome) << c.bytes.size();
            EXPECT_FALSE(back.GetReadProblem().empty());
        }
    }
    // The header alone is a job without records.
    VekWV2 none;
    EXPECT_EQ(ReadFromMemory(none, whole.substr(0, 268)), 1);
    EXPECT_EQ(none.GetReadOutcome(), VekReadOutcome::Complete);
}

TEST(WV2File, UnknownBytesSurviveARoundTrip) {
    VekWV2 job;
    job.SetRecordCount(2);
    RecordOf(job, 0).SetRevision(4.0f);
    RecordOf(job, 1).SetRevision(6.0f);
    RecordOf(job, 1).SetWave(RefPtr<Data<short>>(new Data<short>(4)));
    std::string bytes = WriteToBytes(job);
    // The pattern depends on the absolute offset, so a field written back a few bytes off shows up
    // as well as a lost one. Its values run from 0x30 to 0x58 and are never zero.
    auto fill = [&bytes](size_t from, size_t n) {
        for (size_t i = 0; i < n; ++i)
            bytes[from + i] = static_cast<char>(0x30 + (from + i) % 41);
    };
    // Bytes 162 to 167 are left out: they hold the header's count words, which the writer sets
    // itself.
    fill(2, 160);
    fill(168, 100);
    for (size_t rec : {size_t(268), size_t(268 + 1502 + 1024)}) {
        fill(rec + 10, 4);
        fill(rec + 20, 6);
        fill(rec + 28, 2);
        fill(rec + 30 + 3, 13);  // job text and the bytes after its terminator
        fill(rec + 78, 291);
        fill(rec + 370, 4);
        fill(rec + 376, 6);
        fill(rec + 384, 22);
        fill(rec + 410, 18);
        fill(rec + 443, 81);
        fill(rec + 526, 178);
        // Seven slots of 54 bytes run from 704 to 1082, and seven of 38 bytes from 1236 to 1502,
        // the end of the fixed part. The bytes skipped in each slot keep what the writer put
        // there.
        for (int l = 0; l < 7; ++l) {
            fill(rec + 704 + 54 * l, 41);      // name, code and vendor
            fill(rec + 704 + 54 * l + 46, 8);  // the two words after the velocity
            fill(rec + 1236 + 38 * l, 34);
        }
        fill(rec + 1082, 112);  // parts B to E
        fill(rec + 1194, 14);   // part F
        fill(rec + 1222, 14);   // part H
        // The stamp is parsed on reading and built anew on writing, so it needs real digits
        // (07:08:09, 12/31/2021) to come back unchanged.
        std::memcpy(&bytes[rec + 428], "07080912312021", 14);
    }
    VekWV2 back;
    ASSERT_EQ(ReadFromBytes(back, bytes), 1);
    ASSERT_EQ(back.GetRecordCount(), 2);
    EXPECT_TRUE(WriteToBytes(back) == bytes);
}

TEST(WV2Record, DateStoredWithAOneDigitMonth) {
    VekWV2 job;
    job.SetRecordCount(1);
    RecordOf(job, 0).SetRevision(4.0f);
    std::string bytes = WriteToBytes(job);
    // Thirteen digits instead of fourteen: after 103059 the month is the single 1, then come 05
    // and 2010. The reader supplies the missing zero.
    std::memcpy(&bytes[268 + 428], "1030591052010\0\0", 15);
    VekWV2 back;
    ASSERT_EQ(ReadFromBytes(back, bytes), 1);
    EXPECT_STREQ(back.GetRecord(0)->GetTime(), "10:30:59");
    EXPECT_STREQ(back.GetRecord(0)->GetDate(), "01/05/2010");
}

TEST(WV2Record, LayerCountIsStoredAsCountMinusTwoAndHeldToSevenSlots) {
    VekWV2 job;
    job.SetRecordCount(1);
    auto& r = RecordOf(job, 0);
    r.SetRevision(4.0f);
    EXPECT_EQ(r.GetLayerCount(), 2);  // a new record
    EXPECT_TRUE(r.SetLayerCount(7));
    std::string bytes = WriteToBytes(job);
    EXPECT_EQ(At<uint16_t>(bytes, 268 + 374), 5);
    EXPECT_TRUE(r.SetLayerCount(0));
    // Zero layers are stored as 0 - 2, which is 0xFFFE in the 16-bit word.
    EXPECT_EQ(At<uint16_t>(WriteToBytes(job), 268 + 374), 0xFFFE);
    EXPECT_FALSE(r.SetLayerCount(8));
    EXPECT_EQ(r.GetLayerCount(), 0);

    struct Case {
        uint16_t word;
        int32_t count;
    };
    // The word is read as signed: 0xFFFF is -1 and gives 1 layer. 6 and 200 would give 8 and 202
    // and are held to the seven slots.
    for (const Case& c :
         {Case{3, 5}, Case{0, 2}, Case{5, 7}, Case{6, 7}, Case{200, 7}, Case{0xFFFF, 1}}) {
        Put<uint16_t>(bytes, 268 + 374, c.word);
        VekWV2 back;
        ASSERT_EQ(ReadFromBytes(back, bytes), 1);
        EXPECT_EQ(back.GetRecord(0)->GetLayerCount(), c.count) << c.word;
        EXPECT_EQ(At<uint16_t>(WriteToBytes(back), 268 + 374), c.word);  // kept as stored
    }
}

TEST(WV2Record, LayerSlotsMoveOnInsertAndErase) {
    RefPtr<VekWV2Record> r(new VekWV2Record);
    r->SetLayerCount(3);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        r->GetLayer(i)->SetName(names[i]);
    EXPECT_TRUE(r->InsertLayer(1));
    EXPECT_EQ(r->GetLayerCount(), 4);
    EXPECT_STREQ(r->GetLayer(0)->GetName(), "a");
    EXPECT_STREQ(r->GetLayer(1)->GetName(), "");
    EXPECT_STREQ(r->GetLayer(2)->GetName(), "b");
    EXPECT_STREQ(r->GetLayer(3)->GetName(), "c");
    // The slots now read "", "b", "c" and an empty one. All seven can be reached whatever the
    // count is, so slot 3 is still there with a count of 3.
    r->EraseLayer(0);
    EXPECT_EQ(r->GetLayerCount(), 3);
    EXPECT_STREQ(r->GetLayer(1)->GetName(), "b");
    EXPECT_STREQ(r->GetLayer(3)->GetName(), "");  // the slot last in use is emptied
    EXPECT_TRUE(r->InsertLayer(6));               // beyond the count: at the count
    EXPECT_EQ(r->GetLayerCount(), 4);
    r->SetLayerCount(7);
    EXPECT_FALSE(r->InsertLayer(0));  // all seven slots in use
    EXPECT_EQ(r->GetLayerCount(), 7);
    EXPECT_EQ(r->GetLayer(7), nullptr);
    EXPECT_STREQ(r->GetLayer(0)->GetShortText(), "");
    // The value is accepted without effect and reads back as 0.
    r->GetLayer(0)->SetConfidence(0.5f);
    EXPECT_EQ(r->GetLayer(0)->GetConfidence(), 0.0f);
}

TEST(WV2Record, FlagsThroughTheVariableView) {
    RefPtr<VekWV2Record> r(new VekWV2Record);
    r->SetNotDoneWord(2);
    auto vars = r->GetVarTable();
    // The variable is the reverse of the stored word: any nonzero word reads as 0, and setting 1
    // or 0 stores 0 or 1. IsDone answers true for each of these words.
    int32_t value = -7;
    EXPECT_EQ(vars->GetInt("done", &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(vars->SetInt("done", 1), 0);
    EXPECT_EQ(r->GetNotDoneWord(), 0);
    EXPECT_EQ(vars->SetInt("done", 0), 0);
    EXPECT_EQ(r->GetNotDoneWord(), 1);
    EXPECT_TRUE(r->IsDone());

    EXPECT_EQ(vars->SetInt("log", -1), 0);
    EXPECT_EQ(r->GetLogFlag(), -1);
    EXPECT_FALSE(r->IsGauged());
    EXPECT_EQ(vars->SetInt("gaged", 1), 0);
    EXPECT_TRUE(r->IsGauged());
    r->SetGauged(0);
    EXPECT_EQ(vars->GetInt("gaged", &value), 0);
    EXPECT_EQ(value, 0);

    // A failed lookup must leave the caller's value alone, hence the 42.
    value = 42;
    EXPECT_EQ(vars->GetInt("Done", &value), -1);  // names compare exactly
    EXPECT_EQ(value, 42);
    // The view offers a fixed set of names as integers: nothing can be added, and even an existing
    // name gives no entry and takes no string.
    EXPECT_EQ(vars->SetInt("L", 3), -1);
    EXPECT_EQ(vars->FindOrAdd("log"), nullptr);
    EXPECT_EQ(vars->SetString("log", "1"), -1);
    EXPECT_EQ(r->GetCalData(), nullptr);
}

}  // namespace
