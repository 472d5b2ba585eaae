/*
 * Exercises the reference-counting pointer and the byte streams, over memory as well as over
 * standard streams. A stream reports a shortfall by returning fewer bytes than asked; output
 * streams also keep a failed state, which the tests read after the write or flush that should set
 * it. The ReadThrough test takes its expected results from a one-byte-at-a-time reference instead
 * of writing them out. The buffered output tests put a recording stream behind the buffer, so that
 * both the bytes and the sizes of the writes passed on can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/VekObj.h"
#include "core/VekStream.h"
#include "core/VekStreamAdapters.h"
#include "tests/core/JobTestBytes.h"

namespace {

// A data object that counts its deletions and writes a fixed payload.
struct Counted : VekObj {
    // The counter belongs to the test and must outlive the object, since the destructor writes to
    // it.
    explicit Counted(int* deletions) : m_pDeletions(deletions) {}
    ~Counted() override { ++*m_pDeletions; }
    int* m_pDeletions;
};

TEST(RefPtr, CountsAndDeletesOnLastRelease) {
    int deletions = 0;
    auto* obj = new Counted(&deletions);
    // A new object starts at 0, not 1: the first RefPtr to take it brings the count to 1 and the
    // last to let go deletes it.
    EXPECT_EQ(obj->GetRefCount(), 0u);
    {
        RefPtr<Counted> a(obj);
        EXPECT_EQ(obj->GetRefCount(), 1u);
        {
            RefPtr<Counted> b = a;
            EXPECT_EQ(obj->GetRefCount(), 2u);
            b = a;  // the object already held: no change
            EXPECT_EQ(obj->GetRefCount(), 2u);
            b = b;  // self-assignment
            EXPECT_EQ(obj->GetRefCount(), 2u);
        }
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(obj->GetRefCount(), 1u);
    }
    // obj dangles from here on, so the deletion is read from the test's own counter and not from
    // the object.
    EXPECT_EQ(deletions, 1);

    RefPtr<Counted> empty;
    empty.Release();  // releasing null does nothing
    EXPECT_TRUE(empty == nullptr);
}

TEST(RefPtr, ReassignmentReleasesTheOldObject) {
    int deletions = 0;
    RefPtr<Counted> a(new Counted(&deletions));
    // The count of 1 afterwards is the first object's deletion; the second lives until the null
    // assignment makes it 2.
    a = new Counted(&deletions);
    EXPECT_EQ(deletions, 1);
    a = nullptr;
    EXPECT_EQ(deletions, 2);
}

TEST(VekObj, StandardStreamFormWithoutByteFormWritesNothing) {
    int deletions = 0;
    // It stands on the stack and is not handed to a RefPtr, whose last release would delete it.
    // Counted overrides no Write, so the base class's form runs.
    Counted obj(&deletions);
    std::ostringstream os;
    std::ostream& r = obj.Write(os);
    EXPECT_EQ(&r, &os);
    EXPECT_TRUE(os.str().empty());
    EXPECT_TRUE(os.good());
}

TEST(VekIMemStream, ShortReadsAndEnd) {
    const uint8_t block[5] = {1, 2, 3, 4, 5};
    VekIMemStream is(block, 5);
    uint8_t buf[8] = {};
    EXPECT_EQ(is.Read(buf, 8), 5);
    EXPECT_TRUE(is.AtEnd());
    EXPECT_EQ(is.Read(buf, 8), 0);
    // Tell() is expected to be 0 after five bytes were taken, so it is no count of the bytes
    // consumed.
    EXPECT_EQ(is.Tell(), 0);
}

TEST(VekCIStream, FailedFileReadsNothing) {
    std::ifstream missing("/nonexistent/definitely/not/here.bin", std::ios::binary);
    VekCIStream is(missing);
    uint8_t buf[4];
    EXPECT_EQ(is.Read(buf, 4), 0);
    EXPECT_EQ(is.Read(buf, 4), 0);
}

TEST(VekCIStream, PartialFieldKeepsRestOfOldValue) {
    std::istringstream in(std::string("\x11\x22", 2));
    VekCIStream is(in);
    // The two bytes read replace the low half, 0x0000 by 0x2211, and the high half 0x7F00 stays.
    // The result 2 is a byte count, so a caller must compare it with the field's size to notice a
    // cut field.
    int32_t v = 0x7F000000;
    EXPECT_EQ(vekio::ReadLE(is, v), 2);
    EXPECT_EQ(v, 0x7F002211);
    EXPECT_TRUE(is.AtEnd());
    EXPECT_EQ(vekio::ReadLE(is, v), 0);
}

TEST(VekCOStream, WriteFailureIsVisible) {
    std::ostringstream os;
    os.setstate(std::ios::badbit);
    VekCOStream s(os);
    EXPECT_EQ(s.Write("abc", 3), 0);
    EXPECT_TRUE(s.Failed());

    // A full device: writes fail once flushed.
    std::ofstream full("/dev/full", std::ios::binary);
    // Where the device cannot be opened this part is skipped.
    if (full.is_open()) {
        VekCOStream f(full);
        std::vector<char> big(1 << 16, 'x');
        for (int i = 0; i < 4 && !f.Failed(); ++i)
            f.Write(big.data(), static_cast<int32_t>(big.size()));
        full.flush();
        // The file stream has a buffer of its own, so the error may show in the adapter during the
        // loop or in the file stream after the flush; either will do.
        EXPECT_TRUE(f.Failed() || !full.good());
    }
}

TEST(VekOMemStream, GrowthFollowsDoublingRule) {
    struct Case {
        int32_t bytes;
        int32_t capacity;
    };
    // Capacity starts at 1024 and doubles until the data fits, several times within one write if
    // need be: 4097 bytes go through 2048 and 4096 to 8192.
    const Case cases[] = {{0, 1024}, {1024, 1024}, {1025, 2048}, {1500, 2048}, {4097, 8192}};
    for (const auto& c : cases) {
        VekOMemStream os;
        std::vector<uint8_t> data(static_cast<size_t>(c.bytes), 7);
        if (c.bytes) {
            EXPECT_EQ(os.Write(data.data(), c.bytes), c.bytes);
        }
        EXPECT_EQ(os.GetCapacity(), c.capacity) << c.bytes;
        EXPECT_EQ(os.GetLength(), c.bytes);
        EXPECT_FALSE(os.Failed());
    }
}

TEST(VekOMemStream, LimitIsAnErrorTheWriterSees) {
    VekOMemStream os;
    // This is 2^24 + 1. Sixteen writes of 1 MiB bring the total to limit - 1, which leaves room
    // for exactly one byte.
    const int32_t limit = 16777217;
    std::vector<uint8_t> data(1 << 20, 0xAB);
    int32_t total = 0;
    while (total < limit - 1) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(data.size()), limit - 1 - total);
        ASSERT_EQ(os.Write(data.data(), n), n);
        total += n;
    }
    EXPECT_FALSE(os.Failed());
    EXPECT_EQ(os.Write(data.data(), 1), 1);  // byte 16,777,217 is the last taken
    // Being full is not a failure: AtEnd() turns true with the last byte taken, Failed() with the
    // first one refused.
    EXPECT_TRUE(os.AtEnd());
    EXPECT_FALSE(os.Failed());
    EXPECT_EQ(os.Write(data.data(), 1), 0);
    EXPECT_TRUE(os.Failed());
    EXPECT_EQ(os.GetLength(), limit);

    // A write that crosses the limit returns short and marks the stream failed.
    VekOMemStream crossing;
    std::vector<uint8_t> huge(static_cast<size_t>(limit) + 10, 1);
    EXPECT_EQ(crossing.Write(huge.data(), static_cast<int32_t>(huge.size())), limit);
    EXPECT_TRUE(crossing.Failed());
}

TEST(VekOMemStream, RoundTripThroughMemory) {
    VekOMemStream os;
    vekio::WriteLE(os, int32_t(-5));
    vekio::WriteLE(os, 2.5);
    VekIMemStream is(os.GetData(), os.GetLength());
    int32_t a = 0;
    double b = 0;
    EXPECT_EQ(vekio::ReadLE(is, a), 4);
    EXPECT_EQ(vekio::ReadLE(is, b), 8);
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, 2.5);
}

// One ReadThrough, then everything left: the bytes each part got.
std::pair<std::string, std::string> ThroughThenRest(VekIStream& is, int32_t count) {
    // The clamp keeps a negative count from turning into a huge size.
    std::string through(static_cast<size_t>(std::max(count, 0)), '?');
    const int32_t n = is.ReadThrough(through.data(), count, '\n');
    through.resize(static_cast<size_t>(n));
    std::string rest;
    char c;
    // Draining the stream shows whether ReadThrough consumed more than it returned: a byte lost or
    // given twice changes the pair.
    while (is.Read(&c, 1) == 1)
        rest += c;
    return {through, rest};
}

TEST(VekIStream, ReadThroughTakesWhatOneByteReadsWouldTake) {
    struct Case {
        std::string bytes;
        int32_t count;
    };
    const Case cases[] = {
        {"key=value\nnext\n", 256},  // the line end inside
        {"\nrest", 256},             // an empty line
        {"no end at all", 256},      // the stream ends first
        {"abcdef\ngh", 6},           // the count ends first, just before the line end
        {"abcdef\ngh", 7},           // ... and just at it
        {"", 10},
        {"abc\n", 0},
    };
    for (const auto& c : cases) {
        OneByteAtATime reference(c.bytes);
        const auto expected = ThroughThenRest(reference, c.count);

        VekIMemStream mem(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(ThroughThenRest(mem, c.count), expected) << c.bytes << " / " << c.count;

        // In front of another stream, with the bytes split at every point, the stream behind
        // held in memory or handing out one byte at a time.
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            const std::string front = c.bytes.substr(0, split);
            const std::string back = c.bytes.substr(split);
            VekIMemStream behindMem(back.data(), static_cast<int32_t>(back.size()));
            VekPrefixedIStream overMem(reinterpret_cast<const uint8_t*>(front.data()),
                                       static_cast<int32_t>(front.size()), behindMem);
            EXPECT_EQ(ThroughThenRest(overMem, c.count), expected) << c.bytes << " @" << split;
            // A new stream over the same bytes is needed, as the one before has been read to its
            // end.
            OneByteAtATime behindTrickle(back);
            VekPrefixedIStream overTrickle(reinterpret_cast<const uint8_t*>(front.data()),
                                           static_cast<int32_t>(front.size()), behindTrickle);
            EXPECT_EQ(ThroughThenRest(overTrickle, c.count), expected) << c.bytes << " @" << split;
        }
    }
}

// Keeps every write the buffered stream hands on; fails once `room` bytes are taken.
class Recorder : public VekOStream {
public:
    explicit Recorder(size_t room = size_t(-1)) : m_room(room) {}
    bool AtEnd() override { return false; }
    int32_t Write(const void* buf, int32_t count) override {
        // The subtraction cannot wrap: n is capped by the room left, so bytes.size() stays at or
        // below m_room.
        const size_t n = std::min(static_cast<size_t>(count), m_room - bytes.size());
        bytes.append(static_cast<const char*>(buf), n);
        writes.push_back(n);
        if (n < static_cast<size_t>(count))
            SetFailed();
        return static_cast<int32_t>(n);
    }
    std::string bytes;
    std::vector<size_t> writes;

private:
    size_t m_room;
};

TEST(VekBufferedOStream, PassesEveryByteOnInOrder) {
    // Write sizes as a job writes them: small fields, samples of every size, a run of records.
    const std::vector<std::vector<size_t>> runs = {
        {2, 4, 80, 80, 4, 54},
        {2, 200000, 3},
        {300, 5000, 7, 70000, 1, 300000, 2},
        std::vector<size_t>(20000, 37),
    };
    for (const auto& sizes : runs) {
        std::string expected;
        Recorder target;
        {
            VekBufferedOStream os(target);
            for (size_t size : sizes) {
                std::string piece(size, '\0');
                // The letters run on across pieces, so that pieces swapped or lost show in the
                // comparison: after a first write of 2 bytes the next one starts with 'c'.
                for (size_t i = 0; i < size; ++i)
                    piece[i] = static_cast<char>('a' + (expected.size() + i) % 26);
                expected += piece;
                ASSERT_EQ(os.Write(piece.data(), static_cast<int32_t>(size)),
                          static_cast<int32_t>(size));
            }
            os.Flush();
            EXPECT_FALSE(os.Failed());
        }
        EXPECT_EQ(target.bytes, expected);
        // A write passed on may exceed 256 KiB only up to the largest single write of its run,
        // 300,000 bytes in the third.
        for (size_t n : target.writes)
            EXPECT_LE(n,
                      std::max<size_t>(256 * 1024, *std::max_element(sizes.begin(), sizes.end())));
    }
}

TEST(VekBufferedOStream, SmallWritesArriveInLargeBlocks) {
    // 740,000 bytes in writes of 37: the stream behind sees a few dozen writes at most.
    Recorder target;
    {
        VekBufferedOStream os(target);
        const std::string piece(37, 'x');
        // There is no Flush() here: what is still buffered must reach the target when os goes out
        // of scope, hence the checks after it.
        for (int i = 0; i < 20000; ++i)
            os.Write(piece.data(), 37);
    }
    EXPECT_EQ(target.bytes.size(), 740000u);
    EXPECT_LT(target.writes.size(), 50u);
}

TEST(VekBufferedOStream, AWriteTheStreamBehindDoesNotTakeShows) {
    for (size_t size : {size_t(100), size_t(100000)}) {
        Recorder target(50);
        VekBufferedOStream os(target);
        const std::string piece(size, 'x');
        // The result is not checked, because a buffered write may be accepted and its failure show
        // only at the flush.
        os.Write(piece.data(), static_cast<int32_t>(size));
        os.Flush();
        EXPECT_TRUE(os.Failed()) << size;
        EXPECT_EQ(target.bytes.size(), 50u);
    }
}

}  // namespace
