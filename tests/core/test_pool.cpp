/*
 * Checks that objects read into pooled memory behave like ordinary ones and that the pool's blocks
 * are reused. JobBytes builds a job and writes it to bytes, ReadJob reads it back, and the tests
 * then keep pieces of it, close it, or move it between threads while watching the pool's counters.
 * Those counters are shared by the whole process, so the tests compare them with values taken
 * earlier or with the cap, never with a fixed count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Data.h"
#include "core/VekPool.h"
#include "core/VekWV3.h"
#include "tests/core/JobTestBytes.h"

namespace {

// A job of `records` records of four layers and 500 samples (about 1.8 KB each), every value
// derived from `seed`, as file bytes.
std::string JobBytes(int records, int seed) {
    VekWV3 job;
    job.SetRecordCount(static_cast<int16_t>(records));
    for (int r = 0; r < records; ++r) {
        RefPtr<VekWVX::Record> record = job.GetRecord(r);
        record->SetJob(("JOB-" + std::to_string(seed)).c_str());
        record->SetPanel(("P" + std::to_string(r + seed)).c_str());
        record->SetDate("03/14/2026");
        record->SetTime("10:15:30");
        // Seed and record number both enter the value, so data from another job or record shows
        // up: seed 1, record 5 gives gain 6 and panel "P6".
        record->SetGain(static_cast<int16_t>(seed + r));
        record->SetLayerCount(4);
        for (int l = 0; l < 4; ++l) {
            record->GetLayer(l)->SetName(("L" + std::to_string(seed * 10 + l)).c_str());
            record->GetLayer(l)->SetPeakIndex(static_cast<int16_t>(seed + l));
        }
        RefPtr<Data<short>> wave(new Data<short>(500));
        wave->interval = 0.5e-9;
        for (int i = 0; i < 500; ++i)
            wave->samples[i] = static_cast<short>(seed * 1000 + r * 7 + i);
        record->SetWave(wave);
    }
    return WriteToBytes(job);
}

// Reads as the job document does: a standard stream that can be positioned.
RefPtr<VekWV3> ReadJob(const std::string& bytes) {
    RefPtr<VekWV3> job(new VekWV3);
    std::istringstream is(bytes, std::ios::binary);
    job->Read(is);
    // A read that ends early fails the calling test here, before its own checks on the contents.
    EXPECT_EQ(job->GetReadOutcome(), VekReadOutcome::Complete);
    return job;
}

}  // namespace

TEST(Pool, RecordsOutliveTheirJobAndLaterReadsLeaveThemAlone) {
    const std::string first = JobBytes(600, 1);
    // The other seed makes every value differ, so memory reused too early would show the second
    // job's data.
    const std::string second = JobBytes(600, 2);
    RefPtr<VekWVX::Record> record;
    RefPtr<VekWVX::Record::Layer> layer;
    RefPtr<Data<short>> wave;
    std::string recordBytes;
    {
        RefPtr<VekWV3> job = ReadJob(first);
        record = job->GetRecord(5);
        layer = job->GetRecord(7)->GetLayer(2);
        wave = job->GetRecord(9)->GetWave();
        // Taken while the job is still open, as the reference for the comparison after its memory
        // has been reused.
        recordBytes = WriteToBytes(*record);
    }
    // The closed job's memory is taken again, more than once.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ReadJob(second)->GetRecordCount(), 600);

    EXPECT_STREQ(record->GetPanel(), "P6");
    EXPECT_EQ(record->GetGain(), 6);
    EXPECT_TRUE(WriteToBytes(*record) == recordBytes);
    // Layer 2 of a seed 1 job: 1 * 10 + 2 gives "L12", and 1 + 2 gives peak index 3.
    EXPECT_STREQ(layer->GetName(), "L12");
    EXPECT_EQ(layer->GetPeakIndex(), 3);
    ASSERT_EQ(wave->count, 500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(wave->samples[i], 1000 + 9 * 7 + i) << i;
    // They stay ordinary objects: editable, and their layers can change.
    wave->Resize(10);
    EXPECT_TRUE(record->InsertLayer(0));
    EXPECT_EQ(record->GetLayerCount(), 5);
}

TEST(Pool, ReadingAfterClosingAJobAsksTheSystemForNoNewMemory) {
    const std::string bytes = JobBytes(1500, 3);  // a few blocks
    // The returned job is dropped at once, so each round gives its blocks back. These rounds fill
    // the pool before the count is taken.
    for (int i = 0; i < 2; ++i)
        ReadJob(bytes);
    const uint64_t made = vekpool::BlocksMade();
    RefPtr<VekWV3> job = ReadJob(bytes);
    EXPECT_EQ(vekpool::BlocksMade(), made);
    EXPECT_EQ(job->GetRecordCount(), 1500);
}

TEST(Pool, AJobReadOnOneThreadIsClosedOnAnotherAndItsBlocksComeBack) {
    const std::string bytes = JobBytes(1500, 4);
    const size_t keptBefore = vekpool::KeptBlocks();
    const uint64_t madeBefore = vekpool::BlocksMade();
    RefPtr<VekWV3> job;
    std::thread reader([&] { job = ReadJob(bytes); });
    reader.join();  // the reader's last block stays in use by the job
    // Blocks kept before plus blocks made since, less those still kept, are the ones in use. With
    // 3 kept, 1 made and 2 left, the reader took 2.
    const size_t takenByTheReader =
        keptBefore + (vekpool::BlocksMade() - madeBefore) - vekpool::KeptBlocks();
    EXPECT_GE(takenByTheReader, 2u);
    ASSERT_EQ(job->GetRecordCount(), 1500);
    // 4000 + 10493 + 499 = 14992, the largest sample in this job and still within a short.
    EXPECT_EQ(job->GetRecord(1499)->GetWave()->samples[499], 4000 + 1499 * 7 + 499);
    // Drops the last reference on the main thread, although the reader thread allocated the
    // memory.
    job = nullptr;
    // With the job gone, the earlier kept blocks and the new ones should all be back, up to the
    // cap.
    const size_t all = keptBefore + (vekpool::BlocksMade() - madeBefore);
    EXPECT_EQ(vekpool::KeptBlocks(), std::min(all, vekpool::kKeptBlocks));
}

TEST(Pool, FreeBlocksKeptAreCapped) {
    std::vector<void*> taken;
    {
        // Ends before the memory is freed, so Free has to work without an open scope.
        VekPoolScope pool;
        // Three of these fill a block.
        for (size_t i = 0; i < 3 * (vekpool::kKeptBlocks + 8); ++i)
            taken.push_back(vekpool::Allocate(vekpool::kBlockSize / 4));
    }
    for (void* p : taken)
        vekpool::Free(p);
    // The allocations filled eight blocks more than the cap, so freeing them all must leave
    // exactly the cap.
    EXPECT_EQ(vekpool::KeptBlocks(), vekpool::kKeptBlocks);
}

TEST(Pool, PooledSamplesBehaveAsAnyOther) {
    RefPtr<Data<short>> data;
    {
        VekPoolScope pool;
        data = new Data<short>(4);
    }
    EXPECT_EQ(data->samples[3], 0);  // made as zero samples
    for (int i = 0; i < 4; ++i)
        data->samples[i] = static_cast<short>(100 * (i + 1));
    Data<short> copy(*data);
    // Smoothing the original must not reach the copy, which has samples of its own.
    data->Smooth();
    EXPECT_EQ(copy.samples[3], 400);
    // Detached samples are an ordinary array for delete[].
    short* detached = copy.Detach();
    EXPECT_EQ(detached[2], 300);
    // Detach hands the array to the caller, who must delete it; the copy is left with a count of
    // 0.
    delete[] detached;
    EXPECT_EQ(copy.count, 0);
}
