/*
 * Checks how a CalRecList turns its entries into the byte blob of a gauge transfer and back, and
 * how the list names, compares, copies and loads calibration records. A blob field is a 12-byte
 * header (length, negated length, type) followed by its payload; the entry count leads the blob,
 * then each entry gives name, record number, time stamp and record, in that order. The helpers run
 * whole lists through memory streams, so the tests can compare exact bytes and then cut or damage
 * them. A bad field header surfaces as ExceptionCalRec, while a record that runs out of bytes
 * keeps what it got and the error shows only at the next field.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/CalRecList.h"
#include "core/VekStream.h"
#include "tests/core/CalRecTestUtil.h"
#include "tests/core/CalTestBytes.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<uint8_t> Bytes(VekOMemStream& os) {
    return std::vector<uint8_t>(os.GetData(), os.GetData() + os.GetLength());
}

// Writes a whole blob as the gauge transfer does: the entry count, then every entry.
std::vector<uint8_t> WriteBlob(const CalRecList& list) {
    VekOMemStream os;
    const int32_t n = list.GetCount();
    CalRecBlobField(CalRecBlobField::kEntryCount, &n, 4).Write(os);
    // The check below has to be an EXPECT: gtest's ASSERT macros return without a value, which
    // does not compile in a function that returns the bytes.
    for (int32_t i = 0; i < n; ++i)
        EXPECT_EQ(list.WriteEntry(i, os), 1);
    return Bytes(os);
}

// Lets ExceptionCalRec pass through to the caller, with the entries read so far left in the list.
// The test of a cut file relies on that to inspect the half-read entry.
void ReadBlob(CalRecList& list, const std::vector<uint8_t>& bytes) {
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    CalRecBlobField count;
    count.Read(CalRecBlobField::kEntryCount, is);
    // The count comes from the stream, so a count payload that is missing reads as 0 and the loop
    // does not run at all.
    for (int32_t i = 0; i < count.GetInt32(); ++i)
        list.ReadEntry(is);
}

// Returns the message of the ExceptionCalRec that reading one field throws. A field that reads
// without error gives an empty string, which matches none of the expected messages and so fails
// the comparison.
std::string ReadError(const std::vector<uint8_t>& bytes, int32_t expectedType) {
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    try {
        CalRecBlobField field;
        field.Read(expectedType, is);
    } catch (const ExceptionCalRec& e) {
        return e.what();
    }
    return "";
}

TEST(CalRecBlob, EmptyBlobIsTheCountFieldOnly) {
    CalRecList list;
    const auto bytes = WriteBlob(list);
    // Length 4, its negation, type 5 for the entry count, then the count 0: 16 bytes in all.
    EXPECT_EQ(bytes, CalBytes().I32(4).I32(-4).I32(5).I32(0).b);
    CalRecList back;
    ReadBlob(back, bytes);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(CalRecBlob, EntryHasNameNumberTimeAndRecordFields) {
    CalRecList list;
    // The time stamp needs more than 32 bits: cut to 32 it would come back as 1, so the test
    // notices a narrowed field.
    list.Append(3, "Roof1", RefPtr<VekCa2Record>(new VekCa2Record()), 0x100000001LL);
    VekOMemStream os;
    ASSERT_EQ(list.WriteEntry(0, os), 1);
    const auto bytes = Bytes(os);
    // Name 12 + 5, record number 12 + 4, time stamp 12 + 8, and the record's header plus the 78
    // bytes that a record without layers and guide waves takes.
    ASSERT_EQ(bytes.size(), 17u + 16u + 20u + (12u + 78u));
    CalBytes expected;
    expected.I32(5).I32(-5).I32(2).Raw("Roof1");
    expected.I32(4).I32(-4).I32(3).I32(3);
    expected.I32(8).I32(-8).I32(4).Num(int64_t(0x100000001LL));
    expected.I32(78).I32(-78).I32(1);
    expected.Append(WrittenBytes(*list.GetEntry(0)->record));
    EXPECT_EQ(bytes, expected.b);

    CalRecList back;
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    CalRecList::Entry* e = back.ReadEntry(is);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Roof1");
    EXPECT_EQ(e->recordNumber, 3);
    EXPECT_EQ(e->timeStamp, 0x100000001LL);
    // The state flags and the match index are not in the blob, so a freshly read entry starts with
    // both at 0.
    EXPECT_EQ(e->stateFlags, 0u);
    EXPECT_EQ(e->matchIndex, 0);
    EXPECT_EQ(e->record->GetRecordType(), 1);
}

TEST(CalRecBlob, WholeBlobRoundTrips) {
    CalRecList list;
    list.Append(0, "a.ca2", trovtest::CalRecord("R1", "Sedan", 3), 1700000000);
    // The name of 300 characters is cut to 259 on Append, before anything is written, so the round
    // trip compares the cut name on both sides.
    list.Append(7, std::string(300, 'n').c_str(), trovtest::CalRecord("R2", "", 1), 0);
    EXPECT_EQ(list.GetEntry(1)->name.size(), 259u);
    const auto bytes = WriteBlob(list);
    CalRecList back;
    ReadBlob(back, bytes);
    ASSERT_EQ(back.GetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetEntry(i)->name, list.GetEntry(i)->name);
        EXPECT_EQ(back.GetEntry(i)->recordNumber, list.GetEntry(i)->recordNumber);
        EXPECT_EQ(back.GetEntry(i)->timeStamp, list.GetEntry(i)->timeStamp);
        EXPECT_EQ(WrittenBytes(*back.GetEntry(i)->record), WrittenBytes(*list.GetEntry(i)->record));
    }
    // Writing the read list again must give the same bytes, which also covers record content that
    // the loop above does not compare field by field.
    EXPECT_EQ(WriteBlob(back), bytes);
    EXPECT_TRUE(back.GetEntry(2) == nullptr);
}

TEST(CalRecBlob, DamagedFieldsThrowTheirMessages) {
    struct Case {
        const char* what;
        CalBytes bytes;
        int32_t expectedType;
        const char* message;
    };
    // The smallest int32 is its own negation in two's complement, so comparing length and negated
    // length alone would let it through; negative lengths have to be refused too. An ended stream
    // reads as zeros: length 0 passes, and type 0 fails against the expected 2. When 0 itself is
    // expected the types agree, and the check for types outside 1 to 5 gives the other message.
    // Type 9 with 9 expected ends there as well.
    const Case cases[] = {
        {"negated length does not match", CalBytes().I32(4).I32(-5).I32(3).I32(1), 3,
         "Error: Blob length field corrupted"},
        {"negative length", CalBytes().I32(-4).I32(4).I32(3).I32(1), 3,
         "Error: Blob length field corrupted"},
        {"smallest length", CalBytes().I32(INT32_MIN).I32(INT32_MIN).I32(3), 3,
         "Error: Blob length field corrupted"},
        {"type 3 where a name is expected", CalBytes().I32(4).I32(-4).I32(3).I32(1), 2,
         "Error: Unexpected blob type"},
        {"the stream has ended", CalBytes(), 2, "Error: Unexpected blob type"},
        {"a type outside 1 to 5", CalBytes().I32(0).I32(0).I32(9), 9,
         "Error - unexpected blobtype"},
        {"the type the stream gives when it has ended", CalBytes(), 0,
         "Error - unexpected blobtype"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadError(c.bytes.b, c.expectedType), c.message);
    }
}

TEST(CalRecBlob, WritingARecordOrUnknownFieldThrowsAfterItsHeader) {
    const struct {
        int32_t type;
        const char* message;
    } cases[] = {
        {1, "Error - generic blob write can't be Ca2 Record type blob."},
        {6, "Error - unexpected blobtype"},
    };
    for (const auto& c : cases) {
        VekOMemStream os;
        try {
            CalRecBlobField(c.type, nullptr, 0).Write(os);
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionCalRec& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The three header integers are already in the stream when the payload type is refused, so
        // a caller that catches the exception still has 12 bytes of output.
        EXPECT_EQ(os.GetLength(), 12);
    }
}

TEST(CalRecBlob, HugeLengthAllocatesOnlyWhatArrives) {
    // A gauge file whose name field claims 2 GiB: the payload takes the bytes that are there.
    auto bytes = CalBytes().I32(INT32_MAX).I32(-INT32_MAX).I32(2).Raw("short").b;
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    CalRecBlobField field;
    field.Read(CalRecBlobField::kName, is);
    // The field keeps the length its header claimed, while the data holds just the 5 bytes of
    // "short". Code that loops over the payload must go by the data's size, not by GetLength.
    EXPECT_EQ(field.GetLength(), INT32_MAX);
    EXPECT_EQ(field.GetData().size(), 5u);
    // The entry reader stops at the next field.
    CalRecList list;
    VekIMemStream again(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The name is taken, then the record number's header meets the end of the stream and its type
    // reads as 0 instead of 3. No entry has been added at that point.
    EXPECT_THROW(list.ReadEntry(again), ExceptionCalRec);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CalRecBlob, ShortPayloadsCountMissingBytesAsZero) {
    // Each header claims a length that its payload really has, so the following field starts where
    // it should although the payload is shorter than the value it fills.
    auto bytes = CalBytes().I32(0).I32(0).I32(2);  // empty name
    bytes.I32(2).I32(-2).I32(3).Raw("\x01\x02");   // a 2-byte record number
    bytes.I32(1).I32(-1).I32(4).Raw("\x05");       // a 1-byte time stamp
    bytes.Append(CalBytes().I32(78).I32(-78).I32(1).b);
    bytes.Append(WrittenBytes(*trovtest::CalRecord("Z", "G", 0)));
    CalRecList list;
    VekIMemStream is(bytes.b.data(), static_cast<int32_t>(bytes.b.size()));
    auto* e = list.ReadEntry(is);
    EXPECT_EQ(e->name, "");
    // Little-endian: the bytes 01 02 fill the low half and the two missing high bytes count as
    // zero, giving 0x0201 = 513.
    EXPECT_EQ(e->recordNumber, 0x0201);
    EXPECT_EQ(e->timeStamp, 5);
    EXPECT_STREQ(e->record->GetGroup(), "G");
}

TEST(CalRecBlob, FileCutInsideARecordKeepsItsFieldsAndThenThrows) {
    CalRecList list;
    list.Append(0, "one", trovtest::CalRecord("R1", "Sedan", 2), 0);
    list.Append(1, "two", trovtest::CalRecord("R2", "Coupe", 2), 0);
    const auto whole = WriteBlob(list);
    // Cut in the middle of the first record's first layer.
    const size_t cut = 16 + (12 + 3) + 16 + 20 + 12 + 78 + 40;
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
    CalRecList back;
    try {
        ReadBlob(back, bytes);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionCalRec& e) {
        // The first record swallows the end of the file without an error. It is the second
        // ReadEntry, expecting a name and finding nothing, that throws.
        EXPECT_STREQ(e.what(), "Error: Unexpected blob type");
    }
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_STREQ(back.GetEntry(0)->record->GetGroup(), "Sedan");
    // The record was written with two layers, but only the one whose bytes began to arrive is
    // kept.
    EXPECT_EQ(back.GetEntry(0)->record->GetLayerCount(), 1);
    EXPECT_STREQ(back.GetEntry(0)->record->GetLayer(0)->GetName(), "Layer0");

    // Every cut before the last record's bytes ends in the exception; a cut inside the last
    // record leaves that record with the fields it got (the gauge's own format reports no
    // error inside a record). None crashes.
    const size_t lastRecord = whole.size() - WrittenBytes(*list.GetEntry(1)->record).size();
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        CalRecList part;
        const std::vector<uint8_t> cutBytes(whole.begin(), whole.begin() + n);
        // The type sits at bytes 8 to 11, low byte first. With 9 bytes its 5 is there and the
        // missing bytes read as zero, so the header is accepted. From 13 bytes on, the count's low
        // byte 2 is there too, and the reader goes looking for entries.
        if (n >= 9 && n <= 12) {
            // The count field's type arrived, its payload not: an entry count of 0.
            EXPECT_NO_THROW(ReadBlob(part, cutBytes));
            EXPECT_EQ(part.GetCount(), 0);
        } else if (n + 3 < lastRecord) {  // the record field's type byte 1 suffices
            // The last record's type occupies the four bytes before lastRecord. Its low byte is
            // present once n reaches lastRecord - 3, and from there the field counts as a record
            // with no or few bytes; one byte less and the type reads as 0.
            EXPECT_THROW(ReadBlob(part, cutBytes), ExceptionCalRec);
        } else {
            EXPECT_NO_THROW(ReadBlob(part, cutBytes));
            EXPECT_EQ(part.GetCount(), 2);
        }
    }
}

TEST(CalRecBlob, RecordTooLargeForTheBlobIsRefused) {
    // 130 guide waves of 65,535 samples: past the 16 MiB the record's memory stream holds.
    RefPtr<VekCa2Record> rec(new VekCa2Record());
    rec->SetGuideWaveCount(130);
    // The samples alone come to 130 * 65,535 * 2 = 17,039,100 bytes, against 16,777,216 in 16 MiB.
    // All guide waves are given the same wave object, so the test itself builds the samples just
    // once.
    RefPtr<Data<short>> wave(new Data<short>(65535));
    for (int16_t g = 0; g < 130; ++g)
        rec->GetGuideWave(g)->SetWave(wave);
    CalRecList list;
    list.Append(0, "big", rec, 0);
    VekOMemStream os;
    EXPECT_THROW(list.WriteEntry(0, os), ExceptionCalRec);
    EXPECT_EQ(list.WriteEntry(1, os), 0);  // no such entry
}

TEST(CalRecList, DisplayName) {
    struct Case {
        const char* group;
        int layers;
        const char* thirdName;
        const char* shown;
    };
    // The group wins when it is set. Otherwise the third layer's name is shown, provided it has at
    // least two characters: "Ab" is taken, "A" is not. With two layers there is no third name to
    // fall back on.
    const Case cases[] = {
        {"Sedan", 3, "Ab", "Sedan"},
        {"", 3, "Ab", "Ab"},
        {"", 3, "A", "(No Name)"},
        {"", 2, "", "(No Name)"},
    };
    CalRecList list;
    for (const Case& c : cases) {
        auto rec = trovtest::CalRecord("R", c.group, c.layers);
        if (c.layers > 2)
            rec->GetLayer(2)->SetName(c.thirdName);
        list.Append(0, "x", rec, 0);
        // The list grows with each case, so the entry to look at is the last one.
        EXPECT_EQ(list.GetDisplayName(list.GetCount() - 1), c.shown);
    }
}

TEST(CalRecList, SeparatorCharacters) {
    struct Case {
        const char* what;
        void (*change)(VekCa2Record&);
        bool has;
    };
    // Commas and semicolons count in the serial number, group, record id and the layers' vendor
    // and code, in whichever layer they stand. The expiration date is left out of the search.
    const Case cases[] = {
        {"none", [](VekCa2Record&) {}, false},
        {"comma in the serial number", [](VekCa2Record& r) { r.SetSerialNumber("A,B"); }, true},
        {"semicolon in the group", [](VekCa2Record& r) { r.SetGroup("A;B"); }, true},
        {"comma in the record id", [](VekCa2Record& r) { r.SetRecordId(","); }, true},
        {"semicolon in a layer vendor", [](VekCa2Record& r) { r.GetLayer(1)->SetVendor("Ac;me"); },
         true},
        {"comma in a layer code", [](VekCa2Record& r) { r.GetLayer(0)->SetCode("K,1"); }, true},
        {"comma in the expiration date", [](VekCa2Record& r) { r.SetExpirationDate("1,2,2030"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalRecList list;
        auto rec = trovtest::CalRecord("R", "G", 2);
        c.change(*rec);
        list.Append(0, "x", rec, 0);
        EXPECT_EQ(list.HasSeparatorChars(0), c.has);
    }
    // An index outside the list answers false instead of failing.
    EXPECT_FALSE(CalRecList().HasSeparatorChars(0));
}

TEST(CalRecList, SameAndSimilarRecords) {
    struct Case {
        const char* what;
        void (*change)(VekCa2Record&);
        bool same;
        bool similar;
    };
    // Similar looks at record id, group, layer count and vendor, and lets serial number,
    // expiration date and velocity differ. Same needs those to agree as well, but ignores the
    // record type. Velocities agree when their whole parts do: 2450.2 and 2450.9 both give 2450,
    // whereas rounding would part them into 2450 and 2451.
    const Case cases[] = {
        {"identical", [](VekCa2Record&) {}, true, true},
        {"record type differs", [](VekCa2Record& r) { r.SetRecordType(7); }, true, true},
        {"velocity 2450.2 against 2450.9",
         [](VekCa2Record& r) { r.GetLayer(1)->SetVelocity(2450.9f); }, true, true},
        {"velocity 2450.2 against 2451",
         [](VekCa2Record& r) { r.GetLayer(1)->SetVelocity(2451.0f); }, false, true},
        {"serial number differs", [](VekCa2Record& r) { r.SetSerialNumber("SN2"); }, false, true},
        {"expiration date differs", [](VekCa2Record& r) { r.SetExpirationDate("x"); }, false, true},
        {"record id differs", [](VekCa2Record& r) { r.SetRecordId("Q"); }, false, false},
        {"group differs", [](VekCa2Record& r) { r.SetGroup("Q"); }, false, false},
        {"layer vendor differs", [](VekCa2Record& r) { r.GetLayer(2)->SetVendor("Q"); }, false,
         false},
        {"one layer more", [](VekCa2Record& r) { r.SetLayerCount(4); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalRecList pc, gauge;
        auto a = trovtest::CalRecord("R", "G", 3);
        a->GetLayer(1)->SetVelocity(2450.2f);
        auto b = trovtest::CalRecord("R", "G", 3);
        b->GetLayer(1)->SetVelocity(2450.2f);
        c.change(*b);
        pc.Append(0, "a", a, 0);
        gauge.Append(0, "b", b, 0);
        EXPECT_EQ(pc.IsSameRecord(0, gauge, 0), c.same);
        // The comparison must not depend on which list asks.
        EXPECT_EQ(gauge.IsSameRecord(0, pc, 0), c.same);
        EXPECT_EQ(pc.IsSimilarRecord(0, gauge, 0), c.similar);
        EXPECT_FALSE(pc.IsSameRecord(0, gauge, 1));
    }
}

TEST(CalRecList, CopyEntryIsEqualAndIndependent) {
    CalRecList source, dest;
    source.Append(4, "pc.ca2", trovtest::CalRecord("R", "G", 3), 99);
    dest.Append(0, "first", trovtest::CalRecord("X", "Y", 1), 5);
    // The result is the index of the new entry in the destination, 1 here because one entry was
    // there before.
    EXPECT_EQ(dest.CopyEntry(source, 0), 1);
    const auto* copy = dest.GetEntry(1);
    EXPECT_EQ(copy->name, "pc.ca2");
    // The copy does not take over the source's number 4 or time stamp 99: it gets number 1 and
    // time stamp 0.
    EXPECT_EQ(copy->recordNumber, 1);
    EXPECT_EQ(copy->timeStamp, 0);
    EXPECT_TRUE(dest.IsSameRecord(1, source, 0));
    // Changing a layer of the copy must not reach the source, so the record has to be copied with
    // its layers and not shared through the RefPtr.
    copy->record->GetLayer(0)->SetName("changed");
    EXPECT_STREQ(source.GetEntry(0)->record->GetLayer(0)->GetName(), "Layer0");
    EXPECT_FALSE(dest.IsSameRecord(1, source, 0));
    EXPECT_EQ(dest.CopyEntry(source, 3), -1);
}

TEST(CalRecList, LoadCa2File) {
    const trovtest::TempFolder folder("trov-calrec");
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder / "Plant 2.ca2";
    VekCa2 file;
    file.SetRecordCount(2);
    file.GetRecord(1)->SetGroup("Second");
    {
        // The inner block closes the stream, so the bytes are on disk before LoadCa2File opens the
        // same path.
        std::ofstream os(path, std::ios::binary);
        file.Write(os);
    }
    CalRecList list;
    EXPECT_TRUE(list.LoadCa2File(path));
    ASSERT_EQ(list.GetCount(), 2);
    // Each entry carries the file name without its folder, and its record number is the record's
    // place in the file.
    EXPECT_EQ(list.GetEntry(0)->name, "Plant 2.ca2");
    EXPECT_EQ(list.GetEntry(1)->name, "Plant 2.ca2");
    EXPECT_EQ(list.GetEntry(0)->recordNumber, 0);
    EXPECT_EQ(list.GetEntry(1)->recordNumber, 1);
    EXPECT_EQ(list.GetEntry(1)->timeStamp, 0);
    EXPECT_STREQ(list.GetEntry(1)->record->GetGroup(), "Second");

    // A short header or a missing file loads nothing; a file cut in its records loads what was
    // read and says so.
    const auto bytes = WrittenBytes(file);
    const struct {
        size_t length;
        bool ok;
        int32_t loaded;
    } cuts[] = {{10, false, 0}, {30 + 78 + 5, false, 2}, {bytes.size(), true, 2}};
    for (const auto& c : cuts) {
        {
            std::ofstream os(path, std::ios::binary | std::ios::trunc);
            os.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(c.length));
        }
        CalRecList cut;
        EXPECT_EQ(cut.LoadCa2File(path), c.ok);
        EXPECT_EQ(cut.GetCount(), c.loaded);
    }
    std::remove(path.c_str());
    EXPECT_FALSE(list.LoadCa2File(path));
    // A file that cannot be opened leaves the entries loaded earlier in place.
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(CalRecList, ExceptionMessageIsCut) {
    const std::string longText(2000, 'e');
    ExceptionCalRec e(longText.c_str());
    // Messages longer than 1023 characters lose their tail; nothing is thrown or reported for the
    // lost part.
    EXPECT_EQ(std::string(e.what()).size(), 1023u);
}

}  // namespace
