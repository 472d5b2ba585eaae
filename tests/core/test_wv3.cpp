/*
 * Holds the WV3 job format to its byte layout, its repairs of dates and times, and the way its
 * records own their samples. A file is a 224-byte header followed by records of 342 fixed bytes,
 * 104 per layer, a 12-byte wave header and two bytes per sample. The file tests write a job to
 * bytes, damage or cut them, and compare what the different ways of reading make of them. The
 * record tests work on single records, on their variables, layers and calibration data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/VekCLocale.h"
#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "core/VekWV3.h"
#include "tests/core/JobTestBytes.h"

namespace {

// Builds the sample record most file tests use. Nearly each field has a value of its own, so two
// swapped fields show up, and the floats compared later are exact in binary. It takes 342 + 3 *
// 104 + 12 + 2 * 500 = 1666 bytes in a file, a number the cut tests rely on.
RefPtr<VekWV3Record> Record3x500() {
    RefPtr<VekWV3Record> r(new VekWV3Record);
    r->SetRevision(3200000.0f);
    r->SetJob("JOB-7");
    r->SetPanel("Hood");
    r->SetOperator("ann");
    r->SetDate("03/14/2026");
    r->SetTime("10:15:30");
    r->SetStartTime(-12);
    r->SetTimeSpan(250);
    r->SetNsPerDivision(25);
    r->SetGain(31);
    r->SetLPF(175.0f);
    r->SetLayerCount(3);
    for (int i = 0; i < 3; ++i) {
        auto layer = r->GetLayer(i);
        layer->SetName(("Layer" + std::to_string(i)).c_str());
        layer->SetVelocity(80000.0f + i);
        layer->SetThickness(1.5f * i);
        layer->SetConfidence(0.25f * i);
    }
    r->GetLayer(1)->SetPeakIndex(150);
    RefPtr<Data<short>> wave(new Data<short>(500));
    // 500 samples of 0.5 ns make up the 250 ns set as the time span.
    wave->interval = 0.5e-9;
    for (int i = 0; i < 500; ++i)
        wave->samples[i] = static_cast<short>(i * 7 - 1000);
    r->SetWave(wave);
    return r;
}

// A job of records with the given dates and times, written and read back.
std::vector<RefPtr<VekWVX::Record>> ReadBackStamps(
    const std::vector<std::pair<const char*, const char*>>& stamps) {
    // The setters take the stamps as they are; repairs only show after the trip through the file
    // form. All stamps go into one job because a time is also checked against those of the other
    // records.
    VekWV3 job;
    job.SetRecordCount(static_cast<int16_t>(stamps.size()));
    for (size_t i = 0; i < stamps.size(); ++i) {
        job.GetRecord(static_cast<int32_t>(i))->SetDate(stamps[i].first);
        job.GetRecord(static_cast<int32_t>(i))->SetTime(stamps[i].second);
    }
    VekWV3 back;
    EXPECT_EQ(ReadFromBytes(back, WriteToBytes(job)), 1);
    std::vector<RefPtr<VekWVX::Record>> records;
    // The returned RefPtrs keep the records alive after back is gone, so a caller may go on
    // reading their texts.
    for (int32_t i = 0; i < back.GetRecordCount(); ++i)
        records.push_back(back.GetRecord(i));
    return records;
}

TEST(WV3File, EmptyJobIsTheBareHeader) {
    VekWV3 job;
    const std::string bytes = WriteToBytes(job);
    ASSERT_EQ(bytes.size(), 224u);
    EXPECT_EQ(bytes.substr(0, 2), "Wz");
    EXPECT_EQ(At<float>(bytes, 2), 1.0f);
    EXPECT_EQ(At<int32_t>(bytes, 166), 0);

    VekWV3 back;
    // The two records must vanish: a header with a count of zero replaces what the job held.
    back.SetRecordCount(2);
    EXPECT_EQ(ReadFromBytes(back, bytes), 1);
    EXPECT_EQ(back.GetRecordCount(), 0);
    EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
}

TEST(WV3File, RecordWithThreeLayersAndFiveHundredSamplesLaysOutAsStored) {
    VekWV3 job;
    job.InsertRecord(0);
    auto r = Record3x500();
    // Put the prepared record in place of the empty one through the file form.
    ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(job.GetRecord(0).Get()), WriteToBytes(*r)),
              1);
    // The byte checks below go through the fields in file order, with offsets relative to the
    // record, which starts right after the 224-byte header.
    const std::string bytes = WriteToBytes(job);
    ASSERT_EQ(bytes.size(), 224u + 1666u);
    EXPECT_EQ(At<int32_t>(bytes, 166), 1);

    const size_t rec = 224;
    EXPECT_EQ(At<float>(bytes, rec + 16), 3200000.0f);
    EXPECT_STREQ(bytes.data() + rec + 20, "JOB-7");
    EXPECT_STREQ(bytes.data() + rec + 84, "Hood");
    EXPECT_STREQ(bytes.data() + rec + 148, "ann");
    EXPECT_STREQ(bytes.data() + rec + 214, "03/14/2026");
    EXPECT_STREQ(bytes.data() + rec + 246, "10:15:30");
    EXPECT_EQ(At<int32_t>(bytes, rec + 280), -12);
    EXPECT_EQ(At<int32_t>(bytes, rec + 284), 250);
    EXPECT_EQ(At<uint16_t>(bytes, rec + 288), 25);
    EXPECT_EQ(At<int16_t>(bytes, rec + 290), 31);
    EXPECT_EQ(At<float>(bytes, rec + 294), 175.0f);
    EXPECT_EQ(At<uint16_t>(bytes, rec + 316), 3);
    EXPECT_EQ(At<int32_t>(bytes, rec + 318), 0);  // no variables
    // Layer 1 starts one 104-byte layer after the fixed part. Within a layer the velocity lies at
    // 46, the peak index at 50, the thickness at 52 and the confidence at 56.
    const size_t layer1 = rec + 342 + 104;
    EXPECT_STREQ(bytes.data() + layer1, "Layer1");
    EXPECT_EQ(At<float>(bytes, layer1 + 46), 80001.0f);
    EXPECT_EQ(At<int16_t>(bytes, layer1 + 50), 150);
    EXPECT_EQ(At<float>(bytes, layer1 + 52), 1.5f);
    EXPECT_EQ(At<float>(bytes, layer1 + 56), 0.25f);
    EXPECT_EQ(At<int16_t>(bytes, rec + 342 + 50), -1);  // a new layer is not placed
    // The wave follows the last layer: an 8-byte interval, a 4-byte count, then the samples. The
    // last one is 499 * 7 - 1000 = 2493.
    const size_t wave = rec + 342 + 3 * 104;
    EXPECT_EQ(At<double>(bytes, wave), 0.5e-9);
    EXPECT_EQ(At<int32_t>(bytes, wave + 8), 500);
    EXPECT_EQ(At<int16_t>(bytes, wave + 12 + 2 * 499), 499 * 7 - 1000);
}

TEST(WV3File, UnknownBytesSurviveARoundTrip) {
    VekWV3 job;
    job.SetRecordCount(2);
    ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(job.GetRecord(1).Get()),
                            WriteToBytes(*Record3x500())),
              1);
    // Record 0 needs a usable date and time, because the reader repairs empty ones and the bytes
    // would no longer match.
    job.GetRecord(0)->SetDate("01/02/2003");
    job.GetRecord(0)->SetTime("01:02:03");
    job.GetRecord(0)->GetVarTable()->FindOrAdd("done");
    job.GetRecord(0)->GetVarTable()->SetInt("done", 1);
    std::string bytes = WriteToBytes(job);
    // Fill every carried field, and the bytes after the texts' terminators, with a pattern.
    auto fill = [&bytes](size_t from, size_t n) {
        for (size_t i = 0; i < n; ++i)
            bytes[from + i] = static_cast<char>(0x41 + (from + i) % 37);
    };
    // The two ranges leave out bytes 2 to 5, the version, and 166 to 169, the record count, which
    // the reader interprets.
    fill(6, 160);
    fill(170, 54);
    const size_t rec1 = 224 + 342 + 12;  // record 0 has no layers and no samples
    for (size_t rec : {size_t(224), rec1}) {
        fill(rec, 16);
        fill(rec + 212, 2);
        fill(rec + 278, 2);
        fill(rec + 292, 2);
        fill(rec + 298, 18);
        // The tail starts behind the terminator of "JOB-7" and ends at 84, where the panel text
        // begins. The date tail likewise starts after ten characters and their terminator and ends
        // at 246, where the time begins.
        fill(rec + 20 + 10, 54);   // job text tail
        fill(rec + 214 + 11, 21);  // date text tail
    }
    for (int l = 0; l < 3; ++l) {
        const size_t layer = rec1 + 342 + 104 * l;
        fill(layer + 60, 44);
        fill(layer + 10, 6);  // name tail
    }
    VekWV3 back;
    ASSERT_EQ(ReadFromBytes(back, bytes), 1);
    EXPECT_TRUE(WriteToBytes(back) == bytes);
}

TEST(WV3File, CutInTheThirdRecordKeepsTwoAndReportsIt) {
    VekWV3 job;
    job.SetRecordCount(5);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(job.GetRecord(i).Get()),
                                WriteToBytes(*Record3x500())),
                  1);
    const std::string bytes = WriteToBytes(job);
    // 700 bytes into a record is past its 342 + 312 + 12 = 666 bytes of fields, so the cut falls
    // among the samples of the third record, 34 bytes after their start.
    const std::string cut = bytes.substr(0, 224 + 2 * 1666 + 700);

    VekWV3 fromFile;
    // Here a cut makes Read return 0, unlike the WV2 reader, which returns 1 once its header is
    // whole.
    EXPECT_EQ(ReadFromBytes(fromFile, cut), 0);
    EXPECT_EQ(fromFile.GetRecordCount(), 2);
    EXPECT_EQ(fromFile.GetReadOutcome(), VekReadOutcome::Truncated);
    EXPECT_NE(fromFile.GetReadProblem().find("record 3 of 5"), std::string::npos);

    VekWV3 fromMemory;
    VekIMemStream mem(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_EQ(fromMemory.Read(mem), 0);
    EXPECT_EQ(fromMemory.GetRecordCount(), 2);
}

TEST(WV3File, EveryCutReadsTheWholeRecordsBeforeIt) {
    VekWV3 job;
    job.SetRecordCount(2);
    for (int i = 0; i < 2; ++i) {
        job.GetRecord(i)->SetLayerCount(2);
        job.GetRecord(i)->GetVarTable()->FindOrAdd("done");
        RefPtr<Data<short>> wave(new Data<short>(3));
        job.GetRecord(i)->SetWave(wave);
    }
    const std::string bytes = WriteToBytes(job);
    // 342 + 208 + 12 + 6 = 568 bytes, so the job has 224 + 2 * 568 = 1360 and can be tried at
    // every length.
    const size_t record = 342 + 2 * 104 + 12 + 6;
    ASSERT_EQ(bytes.size(), 224 + 2 * record);
    for (size_t n = 0; n <= bytes.size(); ++n) {
        if (n == bytes.size()) {
            VekWV3 back;
            EXPECT_EQ(ReadFromBytes(back, bytes), 1);
            EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Complete);
            break;
        }
        VekWV3 back;
        // Four old records tell a read that ended before the record count, and left them in place,
        // from one that replaced them.
        back.SetRecordCount(4);
        const int result = ReadFromBytes(back, bytes.substr(0, n));
        // With only the very last byte missing the result is already 1, yet the outcome further
        // down is still Truncated; callers who need a whole file must look at the outcome.
        EXPECT_EQ(result, n == bytes.size() - 1 ? 1 : 0) << n;
        if (n <= 170) {
            EXPECT_EQ(back.GetRecordCount(), 4) << n;  // ended before the record count
            continue;
        }
        // A record counts once its last sample has started to arrive.
        const size_t whole = n <= 224 ? 0 : (n - 224 + 1) / record;
        EXPECT_EQ(back.GetRecordCount(), static_cast<int32_t>(whole)) << n;
        EXPECT_EQ(back.GetReadOutcome(), VekReadOutcome::Truncated) << n;
    }
}

TEST(WV3File, ReadFromMemoryMatchesReadingOneByteAtATime) {
    // Sound and damaged jobs, whole and cut at many points: the reader's block reads and line
    // reads from memory, and the reading of a standard stream (which parses the records where
    // they lie in the bytes read and keeps their samples in the job's memory), must make
    // exactly the job that reading byte by byte makes.
    VekWV3 plain;
    plain.SetRecordCount(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(plain.GetRecord(i).Get()),
                                WriteToBytes(*Record3x500())),
                  1);
    VekWV3 manyLayers;
    manyLayers.SetRecordCount(2);
    for (int i = 0; i < 2; ++i) {
        auto record = manyLayers.GetRecord(i);
        record->SetLayerCount(40);  // more than the reader's first block holds
        record->GetLayer(39)->SetPeakIndex(7);
        record->SetWave(new Data<short>(50));
    }
    const std::string plainBytes = WriteToBytes(plain);
    const std::string manyBytes = WriteToBytes(manyLayers);
    constexpr size_t kRecord = 224;  // the first record
    // The variable count lies 318 bytes into the record and 20 bytes of variable text follow it,
    // up to the first layer at 342.
    constexpr size_t kVars = kRecord + 318;
    std::vector<std::string> jobs = {plainBytes, manyBytes};
    {
        // One variable whose line fills the block and runs on into the layers.
        std::string bytes = plainBytes;
        Put<int32_t>(bytes, kVars, 1);
        // "name=" and 15 letters fill the 20 bytes exactly. The line end is then set 30 bytes into
        // the first layer, so the line has to be followed across the block's border.
        bytes.replace(kVars + 4, 20, "name=" + std::string(15, 'v'));
        bytes[kVars + 24 + 30] = '\n';
        jobs.push_back(bytes);
        // ... and one that finds no line end within 256 bytes.
        bytes = plainBytes;
        // Three variables are announced, but only "a=1" ends in a line end inside the block.
        Put<int32_t>(bytes, kVars, 3);
        bytes.replace(kVars + 4, 20, "a=1\nb=" + std::string(13, 'w'));
        jobs.push_back(bytes);
    }
    {
        // A damaged layer count far beyond the bytes that follow.
        std::string bytes = manyBytes;
        // 60000 layers would take 6,240,000 bytes where the whole job has 9,452, so the reader
        // must run into the end just as the byte-wise one does.
        Put<uint16_t>(bytes, kRecord + 316, 60000);
        jobs.push_back(bytes);
    }
    for (size_t j = 0; j < jobs.size(); ++j) {
        const std::string& job = jobs[j];
        // Each length below 700 is tried, which covers the header and the first record's fixed
        // part with its variables. Beyond that, steps of 53 keep the run short and still land at
        // odd and even offsets.
        for (size_t n = 0; n <= job.size(); n += n < 700 ? 1 : 53) {
            const std::string cut = job.substr(0, n);
            VekWV3 reference;
            // The slow stream gives the reference; no expected values are written down, so the
            // three ways of reading are only held to one another.
            OneByteAtATime slow(cut);
            const int expected = reference.Read(slow);
            VekWV3 fromMemory;
            VekIMemStream mem(cut.data(), static_cast<int32_t>(cut.size()));
            ASSERT_EQ(fromMemory.Read(mem), expected) << j << " @" << n;
            // A block read may fetch more than it parses, so the position left behind has to match
            // too, not only the job.
            EXPECT_EQ(mem.Remaining(), slow.Remaining()) << j << " @" << n;
            ASSERT_EQ(fromMemory.GetReadProblem(), reference.GetReadProblem()) << j << " @" << n;
            ASSERT_EQ(fromMemory.GetRecordCount(), reference.GetRecordCount()) << j << " @" << n;
            // Comparing the written forms compares each field a job stores, without naming them
            // here.
            ASSERT_EQ(WriteToBytes(fromMemory), WriteToBytes(reference)) << j << " @" << n;
            VekWV3 fromStream;
            std::istringstream in(cut, std::ios::binary);
            fromStream.Read(in);
            ASSERT_EQ(fromStream.GetReadProblem(), reference.GetReadProblem()) << j << " @" << n;
            ASSERT_EQ(fromStream.GetRecordCount(), reference.GetRecordCount()) << j << " @" << n;
            ASSERT_EQ(WriteToBytes(fromStream), WriteToBytes(reference)) << j << " @" << n;
        }
    }
}

TEST(WV3File, RecordsAndWavesTakenOutOfAJobKeepTheirSamples) {
    // The records read from a file keep their samples in the job's memory; whatever is still
    // held when the job lets a record go (erased, cut off, read over, the job gone) keeps its
    // samples. The address sanitizer sees any read of memory the job gave back.
    VekWV3 source;
    source.SetRecordCount(6);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(source.GetRecord(i).Get()),
                                WriteToBytes(*Record3x500())),
                  1);
    const std::string bytes = WriteToBytes(source);
    VekWV3 reference;  // read as from any stream: its records own their samples
    ASSERT_EQ(ReadFromBytes(reference, bytes), 1);
    // Held by pointer so the test can destroy the job while records and waves are still in use.
    auto job = std::make_unique<VekWV3>();
    std::istringstream in(bytes, std::ios::binary);
    job->Read(in);
    ASSERT_EQ(job->GetRecordCount(), 6);
    // Borrowed samples lie in the job's memory. Without this the checks below would pass without
    // testing the change of ownership.
    ASSERT_TRUE(job->GetRecord(0)->GetWave()->IsBorrowed());

    // Erased, cut off, or a wave replaced: they own their samples at once.
    const RefPtr<VekWVX::Record> erased = job->GetRecord(0);
    const RefPtr<VekWVX::Record> cutOff = job->GetRecord(5);
    const RefPtr<Data<short>> replaced = job->GetRecord(4)->GetWave();
    job->EraseRecord(0);
    job->SetRecordCount(4);  // records 1 to 4 stay
    job->GetRecord(3)->SetWave(new Data<short>(2));
    EXPECT_FALSE(erased->GetWave()->IsBorrowed());
    EXPECT_FALSE(cutOff->GetWave()->IsBorrowed());
    EXPECT_FALSE(replaced->IsBorrowed());
    // Samples written in place belong to their record alone.
    job->GetRecord(0)->GetWave()->samples[0] = 4321;
    EXPECT_NE(job->GetRecord(1)->GetWave()->samples[0], 4321);

    // Read over by another file, or held when the job goes.
    const RefPtr<VekWVX::Record> readOver = job->GetRecord(0);
    std::istringstream again(bytes, std::ios::binary);
    job->Read(again);
    EXPECT_EQ(readOver->GetWave()->samples[0], 4321);
    // Taken after the second read, so index 2 and index 3 are the file's own again.
    const RefPtr<VekWVX::Record> kept = job->GetRecord(2);
    const RefPtr<Data<short>> wave = job->GetRecord(3)->GetWave();
    ASSERT_TRUE(wave->IsBorrowed());
    job.reset();
    // Each held record is paired with its index in the file, not the one it had in the job when it
    // was let go. None of the three was written to, so their bytes must equal the reference's.
    const std::pair<RefPtr<VekWVX::Record>, int> held[] = {{erased, 0}, {cutOff, 5}, {kept, 2}};
    for (const auto& [r, index] : held) {
        EXPECT_FALSE(r->GetWave()->IsBorrowed());
        EXPECT_EQ(WriteToBytes(*r), WriteToBytes(*reference.GetRecord(index))) << index;
    }
    EXPECT_FALSE(wave->IsBorrowed());
    EXPECT_EQ(wave->count, 500);
    EXPECT_EQ(wave->samples[499], 499 * 7 - 1000);
    EXPECT_EQ(replaced->samples[1], 7 - 1000);
}

TEST(WV3File, StandardStreamIsLeftAsTheFieldReadsWouldLeaveIt) {
    VekWV3 job;
    job.SetRecordCount(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ReadFromBytes(*static_cast<VekWV3Record*>(job.GetRecord(i).Get()),
                                WriteToBytes(*Record3x500())),
                  1);
    const std::string bytes = WriteToBytes(job);

    // Whole: the stream stays good, just after the job.
    std::istringstream whole(bytes + "TAIL", std::ios::binary);
    VekWV3 a;
    a.Read(whole);
    EXPECT_TRUE(whole.good());
    EXPECT_EQ(a.GetRecordCount(), 3);
    std::string rest;
    whole >> rest;
    EXPECT_EQ(rest, "TAIL");

    // Cut: the stream has failed at its end, and the records before the cut are there.
    std::istringstream cut(bytes.substr(0, bytes.size() - 1500), std::ios::binary);
    VekWV3 b;
    b.Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_TRUE(cut.eof());
    EXPECT_EQ(b.GetRecordCount(), 2);
    EXPECT_EQ(b.GetReadOutcome(), VekReadOutcome::Truncated);
}

TEST(WV3File, AWriteTheStreamDoesNotTakeShowsAsFailed) {
    // Takes at most 1000 bytes, as a full disk would.
    struct Limited : VekOStream {
        bool AtEnd() override { return false; }
        // A write that crosses the limit is taken in part and marks the stream as failed. Once
        // 1000 bytes are in, n is 0 and later writes add nothing, so taken stays at exactly 1000.
        int32_t Write(const void*, int32_t count) override {
            const int32_t n = std::min(count, 1000 - taken);
            taken += n;
            if (n < count)
                SetFailed();
            return n;
        }
        int32_t taken = 0;
    } sink;
    VekWV3 job;
    // These are 1286 bytes, so the limit falls inside the last record and the failure has to
    // survive until Write returns.
    job.SetRecordCount(3);  // 224 + 3 x 354 bytes
    job.Write(sink);
    EXPECT_TRUE(sink.Failed());
    EXPECT_EQ(sink.taken, 1000);
}

// A header that no job has is refused with nothing read: a record count beyond the index range,
// or a file that does not begin with "Wz" (another kind of file under a job's name). Both ways
// of reading, field by field and from a file's whole bytes, refuse alike.
TEST(WV3File, AHeaderNoJobHasIsRefused) {
    VekWV3 job;
    job.SetRecordCount(2);
    const std::string whole = WriteToBytes(job);
    std::string tooMany = whole;
    // Record counts are set as int16_t, so 32767 is the highest a job can have.
    const uint32_t count = 40000;
    std::memcpy(tooMany.data() + 166, &count, 4);
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"record count beyond the index range", tooMany, "40000"},
        {"first byte not W", "X" + whole.substr(1), "not a job file"},
        {"second byte not z", "WZ" + whole.substr(2), "not a job file"},
        {"a calibration file", std::string("\x0e\x00\x00\x00", 4) + std::string(400, '\x01'),
         "not a job file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekWV3 fieldByField;
        // One record beforehand shows that a refusal leaves the job's contents alone, unlike a
        // cut, which keeps only the records read.
        fieldByField.SetRecordCount(1);
        EXPECT_EQ(ReadFromBytes(fieldByField, c.bytes), 0);
        VekWV3 wholeFile;
        wholeFile.SetRecordCount(1);
        std::istringstream in(c.bytes, std::ios::binary);
        wholeFile.Read(in);
        // The problem text must name the reason: the bad count itself or the wrong beginning.
        for (const VekWV3* back : {&fieldByField, &wholeFile}) {
            EXPECT_EQ(back->GetRecordCount(), 1);
            EXPECT_EQ(back->GetReadOutcome(), VekReadOutcome::Refused);
            EXPECT_NE(back->GetReadProblem().find(c.problem), std::string::npos);
        }
    }
}

TEST(WV3Record, DateRepairs) {
    struct Case {
        const char* stored;
        const char* read;
    };
    // As the rows show, years from 1999 to 2099 and months from 1 to 12 pass, with days up to the
    // month's length. February has 29 days in any year, so 02/29/2005 stays. A date that passes
    // keeps its spelling, "1/1/1999" included, and the others become 01/01/2001.
    const Case cases[] = {
        {"2/30/2005", "01/01/2001"},  {"12/31/2040", "12/31/2040"}, {"1/1/1998", "01/01/2001"},
        {"02/29/2005", "02/29/2005"}, {"12/31/2041", "12/31/2041"}, {"06/15/2099", "06/15/2099"},
        {"01/01/2100", "01/01/2001"}, {"13/01/2010", "01/01/2001"}, {"4/31/2010", "01/01/2001"},
        {"4/30/2010", "4/30/2010"},   {"", "01/01/2001"},           {"03/14", "01/01/2001"},
        {"1/1/1999", "1/1/1999"},     {"0/10/2010", "01/01/2001"},
    };
    // Distinct valid times, so only the dates are repaired.
    std::vector<std::string> times;
    std::vector<std::pair<const char*, const char*>> stamps;
    for (size_t i = 0; i < std::size(cases); ++i)
        times.push_back(VekFormat("10:00:%02d", static_cast<int>(i)));
    // A second loop, because stamps points into the strings of times: adding to that vector while
    // pointers are held could move the strings and leave the pointers dangling.
    for (size_t i = 0; i < std::size(cases); ++i)
        stamps.emplace_back(cases[i].stored, times[i].c_str());
    const auto records = ReadBackStamps(stamps);
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_STREQ(records[i]->GetDate(), cases[i].read) << cases[i].stored;
}

TEST(WV3Record, TimeRepairs) {
    struct Case {
        std::vector<const char*> stored;
        std::vector<const char*> read;
    };
    // A time already used in the job moves to the next free second, so three times 10:00:00 take
    // :00, :01 and :02 and push a genuine 10:00:01 to :03. An hour or minute out of range
    // continues from the record before, seconds out of range become 0, and missing ones are added
    // as 00. 00:00:00 is never given out: it becomes 00:00:01, also when a search wraps past
    // 23:59:59.
    const Case cases[] = {
        {{"10:00:00", "10:00:00"}, {"10:00:00", "10:00:01"}},
        {{"08:00:00", "25:10:10"}, {"08:00:00", "08:00:01"}},
        {{"00:00:00"}, {"00:00:01"}},
        {{"10:00:00", "10:61:05"}, {"10:00:00", "10:00:01"}},
        {{"9:5:7"}, {"9:5:7"}},
        {{"23:59:59", "23:59:59"}, {"23:59:59", "00:00:01"}},
        {{"10:00:00", "10:00:00", "10:00:00", "10:00:01"},
         {"10:00:00", "10:00:01", "10:00:02", "10:00:03"}},
        {{"12:30"}, {"12:30:00"}},
        {{"07:20:00", "garbage"}, {"07:20:00", "00:00:01"}},  // no numbers: 00:00:00
        {{"-3:10:10"}, {"00:00:01"}},
        {{"11:10:75", "11:10:75"}, {"11:10:00", "11:10:01"}},
    };
    // Each row gets a job of its own, so times taken in one row do not count in the next.
    for (const auto& c : cases) {
        std::vector<std::pair<const char*, const char*>> stamps;
        for (const char* t : c.stored)
            stamps.emplace_back("01/02/2020", t);
        const auto records = ReadBackStamps(stamps);
        ASSERT_EQ(records.size(), c.read.size());
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_STREQ(records[i]->GetTime(), c.read[i]) << c.stored[0] << " #" << i;
    }
}

TEST(WV3Record, TimeCheckStaysFastAndEndsWhenTheDayIsFull) {
    // 100,000 records of one time: each finds the next free second at once, and once all
    // 86,399 seconds are taken the time stays as it is instead of searching forever.
    VekWV3TimeTable table;
    const auto start = std::chrono::steady_clock::now();
    RefPtr<VekWV3Record> record(new VekWV3Record);
    // One record object stands in for all 100,000 by taking a new index each round. The time is
    // set again each time because CheckTime may have moved it on.
    for (int32_t i = 0; i < 100000; ++i) {
        record->SetTime("12:00:00");
        record->SetTimeTable(&table, i);
        record->CheckTime();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The limit is generous so a slow machine passes, while a search over all the taken seconds
    // for each record would not fit in it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 20);
    EXPECT_EQ(table.TimeOf(0), 12 * 3600);
    EXPECT_EQ(table.TimeOf(1), 12 * 3600 + 1);
    // Index i gets 43200 + i until index 43199 holds 86399. Index 43200 then starts again at 1, so
    // index 86398 gets 1 + 43198 = 43199, the last free second.
    EXPECT_EQ(table.TimeOf(86398), 12 * 3600 - 1);  // wrapped through midnight, skipping 0
    EXPECT_EQ(table.NextFree(5), -1);
}

TEST(WV3Record, DoneLogAndGauged) {
    RefPtr<VekWV3Record> r(new VekWV3Record);
    EXPECT_TRUE(r->IsDone());
    r->SetLayerCount(2);
    r->GetLayer(1)->SetName("E-coat");
    r->GetLayer(1)->SetShortText("EC");
    r->GetLayer(1)->SetVelocity(81000.0f);
    // The calibration data is made from the record's own layers on the first call and handed out
    // again on later ones.
    auto cal = r->GetCalData();
    ASSERT_NE(cal, nullptr);
    ASSERT_EQ(cal->GetLayerCount(), 2);
    EXPECT_STREQ(cal->GetLayer(1)->GetName(), "E-coat");
    EXPECT_STREQ(cal->GetLayer(1)->GetShortText(), "EC");
    EXPECT_EQ(cal->GetLayer(1)->GetVelocity(), 81000.0f);
    EXPECT_EQ(r->GetCalData(), cal);  // kept

    // A fresh record, since the first one already holds its calibration data. With "done" at 0
    // none is made.
    r = new VekWV3Record;
    r->GetVarTable()->FindOrAdd("done");
    r->GetVarTable()->SetInt("done", 0);
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(r->GetCalData(), nullptr);
    r->GetVarTable()->SetInt("done", 2);
    EXPECT_TRUE(r->IsDone());

    // Neither 0 nor 1, so a GetInt that stored nothing would show.
    int32_t stored = 99;
    EXPECT_EQ(r->GetLogFlag(), 1);
    EXPECT_TRUE(r->SetLogFlag(1));
    EXPECT_EQ(r->GetVarTable()->Find("log"), nullptr);  // absent already reads as 1
    EXPECT_TRUE(r->SetLogFlag(0));
    r->GetVarTable()->GetInt("log", &stored);
    EXPECT_EQ(stored, 0);
    // The variable exists by now, so 1 is stored instead of being left to the default.
    EXPECT_TRUE(r->SetLogFlag(1));
    r->GetVarTable()->GetInt("log", &stored);
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(r->SetLogFlag(-1));
    EXPECT_EQ(r->GetLogFlag(), -1);
}

TEST(WV3Record, LogFlagThatDoesNotFitIsRefusedNotDropped) {
    RefPtr<VekWV3Record> r(new VekWV3Record);
    auto vars = r->GetVarTable();
    vars->FindOrAdd("L");
    vars->SetString("L", "12345");
    vars->FindOrAdd("T");
    vars->SetString("T", "42");
    // With their line ends the texts take 8 + 5 + 7 = 20 bytes, and filling the block completely
    // is already too much. The refusal must leave no half-added "log" and no shortened neighbour.
    EXPECT_FALSE(r->SetLogFlag(-1));  // "L=12345" "T=42" "log=-1" need the whole 20 bytes
    EXPECT_EQ(vars->Find("log"), nullptr);
    EXPECT_EQ(r->GetLogFlag(), 1);
    char text[16] = {};
    vars->GetString("L", text, sizeof text);
    EXPECT_STREQ(text, "12345");
}

TEST(WV3Record, GaugedWhenALayerAboveTheSubstrateIsPlaced) {
    struct Case {
        std::vector<int16_t> peaks;
        bool gauged;
    };
    // The last layer is the substrate, and its peak does not count: 300 in the third of three, or
    // 57 in a single layer, leaves the record not gauged. Among the others a peak has to be above
    // 0, so 1 is enough while 0 and -1 are not.
    const Case cases[] = {
        {{120, -1, -1}, true}, {{-1, 95, -1}, true}, {{-1, -1, 300}, false},
        {{0, 0, -1}, false},  // 0 is what the document stores for an echo not found
        {{57}, false},         {{}, false},          {{1, -1}, true},
    };
    for (const auto& c : cases) {
        RefPtr<VekWV3Record> r(new VekWV3Record);
        r->SetLayerCount(static_cast<int32_t>(c.peaks.size()));
        for (size_t i = 0; i < c.peaks.size(); ++i)
            r->GetLayer(static_cast<int32_t>(i))->SetPeakIndex(c.peaks[i]);
        EXPECT_EQ(r->IsGauged(), c.gauged) << ::testing::PrintToString(c.peaks);
    }
}

TEST(WV3Record, CalibrationDataGivesLayersTheirIdentity) {
    RefPtr<VekCa2Data> cal(new VekCa2Data);
    cal->SetLayerCount(3);
    for (int16_t i = 0; i < 3; ++i) {
        cal->GetLayer(i)->SetName(("Coat" + std::to_string(i)).c_str());
        cal->GetLayer(i)->SetCode("C1");
        cal->GetLayer(i)->SetVendor("ACME");
        cal->GetLayer(i)->SetShortText("x");
        cal->GetLayer(i)->SetVelocity(70000.0f + i);
    }
    RefPtr<VekWV3Record> r(new VekWV3Record);
    // Fewer layers than the calibration has, so SetCalData must add the third one as well as fill
    // in the first two.
    r->SetLayerCount(2);
    r->GetLayer(0)->SetPeakIndex(44);
    r->GetLayer(0)->SetThickness(2.5f);
    r->SetCalData(nullptr);  // changes nothing
    EXPECT_EQ(r->GetLayerCount(), 2);
    r->SetCalData(RefPtr<VekCalDataX>(cal));
    ASSERT_EQ(r->GetLayerCount(), 3);
    EXPECT_STREQ(r->GetLayer(2)->GetName(), "Coat2");
    EXPECT_STREQ(r->GetLayer(0)->GetVendor(), "ACME");
    EXPECT_EQ(r->GetLayer(1)->GetVelocity(), 70001.0f);
    EXPECT_EQ(r->GetLayer(0)->GetPeakIndex(), 44);  // placement stays
    EXPECT_EQ(r->GetLayer(0)->GetThickness(), 2.5f);
    // The record now hands out the very object it was given instead of making one from its layers.
    EXPECT_EQ(r->GetCalData().Get(), cal.Get());
}

TEST(WV3Record, LayerListOperations) {
    RefPtr<VekWV3Record> r(new VekWV3Record);
    r->SetLayerCount(2);
    r->GetLayer(0)->SetName("top");
    r->GetLayer(1)->SetName("bottom");
    EXPECT_TRUE(r->InsertLayer(1));
    r->GetLayer(1)->SetName("middle");
    EXPECT_TRUE(r->InsertLayer(3));  // at the count: appends
    // Indexes up to the count are allowed, here 4. The WV2 record differs: it moves a larger index
    // down to its count.
    EXPECT_FALSE(r->InsertLayer(5));
    EXPECT_EQ(r->GetLayerCount(), 4);
    r->EraseLayer(0);
    r->EraseLayer(9);  // outside: nothing
    EXPECT_STREQ(r->GetLayer(0)->GetName(), "middle");
    EXPECT_STREQ(r->GetLayer(1)->GetName(), "bottom");
    EXPECT_EQ(r->GetLayer(3), nullptr);
    r->GetLayer(0)->SetName("a name longer than fifteen");
    // Fifteen characters and the terminator fill the 16 bytes a name has in the file.
    EXPECT_STREQ(r->GetLayer(0)->GetName(), "a name longer t");
}

}  // namespace
