/*
 * Pins the byte layout of the ".ca2" calibration file by building the expected bytes by hand and
 * comparing them with what the classes write. FileHeader, RecordHeader and Layer produce the fixed
 * blocks of 30, 78 and 98 bytes, and the tests append them in file order: file header, then for a
 * record its header, its layers and its guide waves. Reading is checked in the other direction
 * through ReadFrom, which returns 1 for a complete read and 0 for a cut or refused one, with
 * IsPartial telling those two apart. ThreeLayerRecord and FileWith supply filled objects for the
 * round trips. The remaining tests cover the containers in memory, layer comparison and the
 * calibration data view that shares its layers with a record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "tests/core/CalTestBytes.h"

namespace {

// Adds up to 30 bytes: 4 for the revision, 2 for the record count, two reserved words of 4 and a
// reserved field of 16. The count is unsigned here so that tests can announce more records than a
// signed 16-bit index can address.
CalBytes FileHeader(float revision, uint16_t records) {
    CalBytes h;
    h.F32(revision).U16(records).U32(0).U32(0).Zeros(16);
    return h;
}

// Adds up to 78 bytes: four texts of 16, three 16-bit numbers and two reserved words. The two
// counts are only announced; the caller appends the matching layers and guide waves, or leaves
// them out to imitate a cut file.
CalBytes RecordHeader(const std::string& id, const std::string& group, uint16_t type,
                      const std::string& serial, uint16_t layers, uint16_t guideWaves,
                      const std::string& expiration) {
    CalBytes r;
    r.Text(16, id).Text(16, group).U16(type).Text(16, serial).U16(layers).U16(guideWaves);
    r.U32(0).U32(0).Text(16, expiration);
    return r;
}

// Adds up to 98 bytes: texts of 16, 16, 9 and 5, a 4-byte velocity, then 16 and 32 reserved bytes.
// The odd text sizes leave the velocity at offset 46, so the layout has no alignment padding.
CalBytes Layer(const std::string& name, const std::string& code, const std::string& vendor,
               const std::string& shortText, float velocity) {
    CalBytes l;
    l.Text(16, name).Text(16, code).Text(9, vendor).Text(5, shortText).F32(velocity);
    l.Zeros(16).Zeros(32);
    return l;
}

// Three named layers and one guide wave of two markers and 500 samples: the record the
// calibration editor makes for a primer, base and clear system.
RefPtr<VekCa2Record> ThreeLayerRecord() {
    RefPtr<VekCa2Record> rec(new VekCa2Record());
    rec->SetRecordId("R-17");
    rec->SetGroup("Sedan/Roof");
    rec->SetSerialNumber("SN0042");
    rec->SetExpirationDate("12/31/2027");
    rec->SetLayerCount(3);
    const char* names[] = {"Primer", "Base", "Clear"};
    const float velocities[] = {2450.7f, 2200.0f, 2000.0f};
    for (int16_t i = 0; i < 3; ++i) {
        auto layer = rec->GetLayer(i);
        layer->SetName(names[i]);
        layer->SetCode(("C" + std::to_string(i)).c_str());
        layer->SetVendor("Vendr");
        layer->SetShortText("P");
        layer->SetVelocity(velocities[i]);
    }
    rec->SetGuideWaveCount(1);
    auto gw = rec->GetGuideWave(0);
    gw->SetNsPerDivision(25);
    gw->SetMarkerCount(2);
    gw->SetMarkerPosition(0, 120);
    // The negative position shows that the sign survives the 32-bit field it is stored in. Marker
    // 0 gets no window, so the expected bytes hold 0 for its start and end.
    gw->SetMarkerPosition(1, -3);
    gw->SetMarkerWindowStart(1, 300);
    gw->SetMarkerWindowEnd(1, 340);
    RefPtr<Data<short>> wave(new Data<short>(500));
    wave->interval = 0.5e-9;
    // The samples run from -9000 to 499 * 37 - 9000 = 9463, so both signs occur and the values
    // stay inside 16 bits.
    for (int i = 0; i < 500; ++i)
        wave->samples[i] = static_cast<short>(i * 37 - 9000);
    gw->SetWave(wave);
    return rec;
}

// Fills the file by writing a source record to memory and reading those bytes into the slot of the
// same index. The file therefore holds its own records, and a later change to a source record does
// not reach it. The slots must exist before GetRecord is called, hence the count is set first.
RefPtr<VekCa2> FileWith(std::vector<RefPtr<VekCa2Record>> records) {
    RefPtr<VekCa2> file(new VekCa2());
    file->SetRecordCount(static_cast<int16_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        VekOMemStream os;
        records[i]->Write(os);
        VekIMemStream is(os.GetData(), os.GetLength());
        file->GetRecord(static_cast<int32_t>(i))->Read(is);
    }
    return file;
}

// The length is separate from the vector so that a test can offer just the first bytes of a whole
// file, as if it had been cut there.
int ReadFrom(VekCa2& file, const std::vector<uint8_t>& bytes, size_t length) {
    VekIMemStream is(bytes.data(), static_cast<int32_t>(length));
    return file.Read(is);
}

// Inserting at index 0 of an empty file appends. The size is the 30-byte file header plus one
// 78-byte record header, since a new record has no layers and no guide waves.
TEST(Ca2File, NewFileWithOneRecordIs108Bytes) {
    VekCa2 file;
    EXPECT_FLOAT_EQ(file.GetVersion(), 1.02f);
    file.InsertRecord(0);
    auto expected = FileHeader(1.02f, 1);
    expected.Append(RecordHeader("", "", 1, "", 0, 0, "").b);
    const auto bytes = WrittenBytes(file);
    ASSERT_EQ(bytes.size(), 108u);
    EXPECT_EQ(bytes, expected.b);
    // The revision's bytes as the gauge writes them.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<uint8_t>{0x5C, 0x8F, 0x82, 0x3F}));
}

TEST(Ca2File, ThreeLayerRecordWithGuideWaveHasTheDocumentedLayout) {
    auto rec = ThreeLayerRecord();
    const auto bytes = WrittenBytes(*rec);
    // The sum is 78 + 294 + 1040 = 1412. Checking the size first stops the test before a
    // comparison of two long byte vectors of different length.
    ASSERT_EQ(bytes.size(), 1412u);  // 78 + 3 x 98 + (4 + 2 x 12 + 12 + 500 x 2)

    auto expected = RecordHeader("R-17", "Sedan/Roof", 1, "SN0042", 3, 1, "12/31/2027");
    expected.Append(Layer("Primer", "C0", "Vendr", "P", 2450.7f).b);
    expected.Append(Layer("Base", "C1", "Vendr", "P", 2200.0f).b);
    expected.Append(Layer("Clear", "C2", "Vendr", "P", 2000.0f).b);
    // Scale and marker count come first, then position, window start and window end together for
    // one marker before the next begins. The sample interval and the sample count follow the last
    // marker.
    expected.U16(25).U16(2).I32(120).I32(0).I32(0).I32(-3).I32(300).I32(340);
    expected.F64(0.5e-9).I32(500);
    for (int i = 0; i < 500; ++i)
        expected.Num(static_cast<int16_t>(i * 37 - 9000));
    EXPECT_EQ(bytes, expected.b);

    // Read back into a fresh record, it writes the same bytes.
    VekCa2Record copy;
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(copy.Read(is), 1);
    // Comparing a second write covers the fields that have no check of their own below, because a
    // value lost in reading would change the bytes.
    EXPECT_EQ(WrittenBytes(copy), bytes);
    EXPECT_STREQ(copy.GetGroup(), "Sedan/Roof");
    EXPECT_EQ(copy.GetGuideWave(0)->GetMarkerPosition(1), -3);
    EXPECT_EQ(copy.GetGuideWave(0)->GetWave()->count, 500);
}

TEST(Ca2File, RevisionIsReadAndWrittenBackAs102) {
    auto bytes = FileHeader(1.01f, 1);
    bytes.Append(RecordHeader("A", "", 1, "", 0, 0, "").b);
    VekCa2 file;
    EXPECT_EQ(ReadFrom(file, bytes.b, bytes.b.size()), 1);
    // The version has to be checked before the file is written: Write sets the object's own
    // version to 1.02 as well as the bytes, which the check after WrittenBytes shows.
    EXPECT_FLOAT_EQ(file.GetVersion(), 1.01f);
    EXPECT_FALSE(file.IsPartial());
    const auto out = WrittenBytes(file);
    EXPECT_FLOAT_EQ(file.GetVersion(), 1.02f);
    auto expected = FileHeader(1.02f, 1);
    expected.Append(RecordHeader("A", "", 1, "", 0, 0, "").b);
    EXPECT_EQ(out, expected.b);
}

// The record has one layer and no guide wave, so the input is 30 + 78 + 98 = 206 bytes. The object
// must keep the raw contents of its fields, not just the text up to the terminator, or the final
// comparison fails.
TEST(Ca2File, UnchangedFileIsWrittenBackByteForByte) {
    // Text fields with bytes after the terminator, a full 16-byte field without one, Windows-1252
    // letters, and reserved words and fields that the program does not interpret.
    CalBytes f;
    f.F32(1.02f).U16(1).U32(0xDEADBEEF).U32(7).Raw(std::string("reserved\0junk!!!", 16));
    f.Raw(std::string("ID\0\x01\x02garbage.....", 16));
    f.Raw("GroupOf16Chars!!");
    f.U16(9).Raw(std::string("S\xE9rie\0\0\0\0\0\0\0\0\0\0\xFF", 16)).U16(1).U16(0);
    f.U32(1).U32(2).Raw(std::string("01/01/2030\0zzzzz", 16));
    f.Raw(std::string("Cl\xE4r\0name......", 16)).Raw(std::string("code", 4)).Zeros(12);
    f.Raw(std::string("VendorXYZ", 9)).Raw(std::string("ABCDE", 5)).F32(1234.5f);
    f.U32(11).U32(12).U32(13).U32(14).Raw("reserved-field-1").Raw("reserved-field-2");

    VekCa2 file;
    ASSERT_EQ(ReadFrom(file, f.b, f.b.size()), 1);
    auto rec = file.GetRecord(0);
    EXPECT_STREQ(rec->GetRecordId(), "ID");
    // The getter shows 15 characters, yet the sixteenth byte stays stored, since the comparison of
    // the written bytes below expects it back. The same holds for the vendor, where "VendorXYZ"
    // fills 9 bytes and reads as "VendorXY".
    EXPECT_STREQ(rec->GetGroup(), "GroupOf16Chars!");  // the last byte counts as terminator
    EXPECT_STREQ(rec->GetSerialNumber(), "S\xE9rie");
    EXPECT_EQ(rec->GetRecordType(), 9);
    auto layer = rec->GetLayer(0);
    EXPECT_STREQ(layer->GetName(), "Cl\xE4r");
    EXPECT_STREQ(layer->GetVendor(), "VendorXY");
    EXPECT_STREQ(layer->GetShortText(), "ABCD");
    EXPECT_EQ(WrittenBytes(file), f.b);

    // A setter clears the whole field: the bytes after the terminator go.
    rec->SetRecordId("NEW");
    auto out = WrittenBytes(file);
    // The first record starts right after the 30-byte file header, and its id is the first field.
    // "NEW" takes 3 bytes, so 13 zeros must follow.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[30]), 16),
              std::string("NEW") + std::string(13, '\0'));
}

// A setter keeps one byte of the field for the terminator: 15 characters of 16 bytes, 8 of 9 and 4
// of 5. A null text is accepted and leaves the field empty.
TEST(Ca2File, SettersCutTextsToTheirFields) {
    VekCa2Record rec;
    rec.SetGroup("0123456789abcdefXYZ");
    EXPECT_STREQ(rec.GetGroup(), "0123456789abcde");
    rec.SetLayerCount(1);
    auto layer = rec.GetLayer(0);
    layer->SetVendor("123456789");
    layer->SetShortText("ABCDEFG");
    EXPECT_STREQ(layer->GetVendor(), "12345678");
    EXPECT_STREQ(layer->GetShortText(), "ABCD");
    layer->SetName(nullptr);
    EXPECT_STREQ(layer->GetName(), "");
}

// The ids trace the moves: a, b, c becomes a, "", b, c after the insert at 1 and a, "", b, c, ""
// after the one at 4. Erasing index 0 leaves "", b, c, "", and a count of 2 then keeps "" and b.
TEST(Ca2File, ContainerOperations) {
    VekCa2 file;
    file.SetRecordCount(3);
    file.GetRecord(0)->SetRecordId("a");
    file.GetRecord(1)->SetRecordId("b");
    file.GetRecord(2)->SetRecordId("c");
    file.InsertRecord(1);  // before "b"
    file.InsertRecord(4);  // an index equal to the count appends
    ASSERT_EQ(file.GetRecordCount(), 5);
    EXPECT_STREQ(file.GetRecord(1)->GetRecordId(), "");
    EXPECT_STREQ(file.GetRecord(2)->GetRecordId(), "b");
    EXPECT_EQ(file.GetRecord(4)->GetRecordType(), 1);  // a new record is of type 1
    file.EraseRecord(0);
    EXPECT_STREQ(file.GetRecord(1)->GetRecordId(), "b");
    file.SetRecordCount(2);
    EXPECT_EQ(file.GetRecordCount(), 2);

    // Indexes outside the container change nothing.
    file.InsertRecord(5);
    file.EraseRecord(-1);
    file.EraseRecord(2);
    file.SetRecordCount(-4);
    EXPECT_EQ(file.GetRecordCount(), 2);
    EXPECT_TRUE(file.GetRecord(2) == nullptr);
    EXPECT_TRUE(file.GetRecord(-1) == nullptr);

    // A record keeps a handle alive after it leaves the file.
    auto kept = file.GetRecord(1);
    file.SetRecordCount(0);
    EXPECT_STREQ(kept->GetRecordId(), "b");

    VekCa2GuideWave gw;
    // A guide wave that was never given a wave still returns an empty one, so callers can read the
    // count without a null check.
    EXPECT_EQ(gw.GetWave()->count, 0);
    gw.SetMarkerCount(2);
    gw.SetMarkerPosition(1, 77);
    EXPECT_EQ(gw.GetMarkerPosition(1), 77);
    EXPECT_EQ(gw.GetMarkerPosition(2), 0);
    gw.SetMarkerPosition(5, 1);  // ignored
    // Shrinking to 1 must discard the 77 stored in marker 1. If the old value were merely hidden,
    // growing to 3 would bring it back.
    gw.SetMarkerCount(1);
    gw.SetMarkerCount(3);
    EXPECT_EQ(gw.GetMarkerCount(), 3);
    EXPECT_EQ(gw.GetMarkerPosition(1), 0);  // re-added markers are 0
}

TEST(Ca2File, MarkerValuesAreThirtyTwoBitsCutToSixteenOnTheWayOut) {
    CalBytes gw;
    gw.U16(10).U16(1).I32(70000).I32(-70000).I32(-1).F64(1e-9).I32(0);
    VekCa2GuideWave wave;
    VekIMemStream is(gw.b.data(), static_cast<int32_t>(gw.b.size()));
    ASSERT_EQ(wave.Read(is), 1);
    // 70000 - 65536 = 4464, and the window start gives -70000 + 65536 = -4464. The getters cut to
    // the low 16 bits, while the stored 32-bit values stay whole for writing.
    EXPECT_EQ(wave.GetMarkerPosition(0), static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(wave.GetMarkerWindowStart(0), static_cast<int16_t>(-70000));
    EXPECT_EQ(wave.GetMarkerWindowEnd(0), -1);
    EXPECT_EQ(WrittenBytes(wave), gw.b);  // the stored values go back unchanged
    wave.SetMarkerPosition(0, -2);        // sign-extended on the way in
    auto out = WrittenBytes(wave);
    // The first marker position lies at offset 4, after the 16-bit scale and the 16-bit marker
    // count. -2 as a 32-bit little-endian number is FE FF FF FF; without sign extension the last
    // two bytes would be 0.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

// Three markers are announced and the data ends after two. Read returns 0 but lowers the count
// from 3 to 2, so that it matches the markers really present, and the scale read before them is
// kept.
TEST(Ca2File, GuideWaveCutInsideItsMarkersKeepsTheMarkersRead) {
    CalBytes gw;
    gw.U16(20).U16(3).I32(5).I32(0).I32(0).I32(9).I32(1).I32(2);
    VekCa2GuideWave wave;
    VekIMemStream is(gw.b.data(), static_cast<int32_t>(gw.b.size()));
    EXPECT_EQ(wave.Read(is), 0);
    ASSERT_EQ(wave.GetMarkerCount(), 2);
    EXPECT_EQ(wave.GetMarkerPosition(1), 9);
    EXPECT_EQ(wave.GetMarkerWindowEnd(1), 2);
    EXPECT_EQ(wave.GetNsPerDivision(), 20);
}

// The header announces 3 layers but the data ends with it. The record survives with its texts, and
// its layer count must be 0, not 3 default layers that a later write would turn into real ones.
TEST(Ca2File, CutAfterARecordHeaderCreatesNoPhantomLayers) {
    auto bytes = FileHeader(1.02f, 1);
    bytes.Append(RecordHeader("R", "G", 1, "", 3, 0, "").b);
    VekCa2 file;
    EXPECT_EQ(ReadFrom(file, bytes.b, bytes.b.size()), 0);
    EXPECT_TRUE(file.IsPartial());
    ASSERT_EQ(file.GetRecordCount(), 1);
    EXPECT_STREQ(file.GetRecord(0)->GetGroup(), "G");
    EXPECT_EQ(file.GetRecord(0)->GetLayerCount(), 0);
}

// A count too large is handled differently by level. In the file header it refuses the whole read;
// in a record header it ends the read as partial, and that record is kept with no layers.
TEST(Ca2File, DamagedCountsCreateNothingBeyondTheData) {
    struct Case {
        const char* what;
        CalBytes bytes;
        int32_t records;  // -1: the read is refused and the file keeps what it held
        int32_t layers;   // of the first record
    };
    auto hugeRecords = FileHeader(1.02f, 32767);
    hugeRecords.Append(RecordHeader("only", "", 1, "", 0, 0, "").b);
    auto hugeLayers = FileHeader(1.02f, 1);
    hugeLayers.Append(RecordHeader("x", "", 1, "", 32767, 32767, "").b);
    hugeLayers.Append(Layer("one", "", "", "", 1.0f).b);
    auto wideLayers = FileHeader(1.02f, 1);
    wideLayers.Append(RecordHeader("x", "", 1, "", 65535, 0, "").b);
    const Case cases[] = {
        {"65,535 records is beyond the index range", FileHeader(1.02f, 65535), -1, 0},
        {"32,768 records is beyond the index range", FileHeader(1.02f, 32768), -1, 0},
        {"32,767 records announced, one present", hugeRecords, 1, 0},
        {"32,767 layers announced, one present", hugeLayers, 1, 1},
        {"65,535 layers in a record", wideLayers, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VekCa2 file;
        // Two records are put in beforehand so that a refused read, which leaves 2, can be told
        // from one that emptied the file.
        file.SetRecordCount(2);
        EXPECT_EQ(ReadFrom(file, c.bytes.b, c.bytes.b.size()), 0);
        if (c.records < 0) {
            // The partial flag means that the object now holds part of a file. After a refused
            // read it holds its old records, so the flag stays false although Read returned 0.
            EXPECT_FALSE(file.IsPartial());
            EXPECT_EQ(file.GetRecordCount(), 2);
            continue;
        }
        EXPECT_TRUE(file.IsPartial());
        ASSERT_EQ(file.GetRecordCount(), c.records);
        EXPECT_EQ(file.GetRecord(0)->GetLayerCount(), c.layers);
        // When a read stops among the layers, the guide waves that would follow are not attempted,
        // even with 32,767 of them announced.
        EXPECT_EQ(file.GetRecord(0)->GetGuideWaveCount(), 0);
    }
}

TEST(Ca2File, FileCutAtEveryOffsetOpensWithAReportedTruncation) {
    auto second = ThreeLayerRecord();
    second->SetRecordId("second");
    RefPtr<VekCa2Record> first(new VekCa2Record());
    first->SetRecordId("first");
    first->SetLayerCount(1);
    auto file = FileWith({first, second});
    const auto whole = WrittenBytes(*file);
    // The first record has one layer and no guide wave, so it ends at offset 206. The second takes
    // 1412 bytes more, which makes 1618 in all.
    const size_t firstEnd = 30 + 78 + 98;

    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        VekCa2 part;
        // Five records differ from any count the cut file can give, so the test sees whether Read
        // replaced the contents or left them alone.
        part.SetRecordCount(5);
        EXPECT_EQ(ReadFrom(part, whole, cut), 0);
        // The header is taken when each of its fields got a byte: from 15 bytes on.
        if (cut < 15) {
            EXPECT_FALSE(part.IsPartial());
            EXPECT_EQ(part.GetRecordCount(), 5);  // nothing changed
            continue;
        }
        EXPECT_TRUE(part.IsPartial());
        // A record counts from its first byte. A cut at 30 gives none, 31 gives one, 206 still one
        // and 207 two, the last of them mostly empty.
        const int32_t expectedRecords = cut <= 30 ? 0 : (cut <= firstEnd ? 1 : 2);
        ASSERT_EQ(part.GetRecordCount(), expectedRecords);
        if (cut > firstEnd) {
            EXPECT_STREQ(part.GetRecord(0)->GetRecordId(), "first");
        }
        // What was read can be written: never more than the original.
        EXPECT_LE(WrittenBytes(part).size(), whole.size());
    }
    VekCa2 all;
    EXPECT_EQ(ReadFrom(all, whole, whole.size()), 1);
    EXPECT_FALSE(all.IsPartial());
    EXPECT_EQ(WrittenBytes(all), whole);
}

// The same classes must work on standard streams as on the memory streams. Write takes the output
// stream directly, while reading goes through a VekCIStream around the input stream.
TEST(Ca2File, ReadsAndWritesThroughStandardStreams) {
    auto file = FileWith({ThreeLayerRecord()});
    std::ostringstream os;
    file->Write(os);
    ASSERT_TRUE(os.good());
    const std::string text = os.str();
    EXPECT_EQ(text.size(), 30u + 1412u);

    std::istringstream is(text);
    VekCa2 back;
    VekCIStream in(is);
    EXPECT_EQ(back.Read(in), 1);
    EXPECT_EQ(back.GetRecord(0)->GetLayerCount(), 3);
    EXPECT_FLOAT_EQ(back.GetRecord(0)->GetLayer(0)->GetVelocity(), 2450.7f);
}

// Both layers have the same code, and a case changes at most one property, so a wrong result
// points to the comparison of that property. Names are compared with case.
TEST(Ca2Layer, IsEqualComparesTextsAndTheStoredVelocity) {
    struct Case {
        const char* what;
        const char* vendor;
        float velocity;
        const char* name;
        bool equal;
    };
    const Case cases[] = {
        {"same", "V1", 2.5f, "Base", true},
        {"vendor differs", "V2", 2.5f, "Base", false},
        {"velocity differs", "V1", 2.51f, "Base", false},
        {"name differs in case", "V1", 2.5f, "base", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<VekCa2Layer> a(new VekCa2Layer());
        a->SetName("Base");
        a->SetCode("B1");
        a->SetVendor("V1");
        a->SetVelocity(2.5f);
        RefPtr<VekCa2Layer> b(new VekCa2Layer());
        b->SetName(c.name);
        b->SetCode("B1");
        b->SetVendor(c.vendor);
        b->SetVelocity(c.velocity);
        EXPECT_EQ(a->IsEqual(b.Get()), c.equal);
        // Comparing through the base-class handle must give the same answer as the raw pointer
        // form. The temporary handle adds a reference to b, which has to be gone afterwards,
        // leaving just the test's own.
        EXPECT_EQ(a->IsEqual(RefPtr<VekCalDataX::Layer>(b)), c.equal);
        EXPECT_EQ(b->GetRefCount(), 1u);  // the handle form releases its handle
    }
}

TEST(Ca2Data, SharesTheRecordsLayers) {
    auto rec = ThreeLayerRecord();
    rec->SetRecordType(4);
    auto data = rec->GetCalData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetRecordType(), 4);
    EXPECT_STREQ(data->GetSerialNumber(), "SN0042");
    EXPECT_STREQ(data->GetExpirationDate(), "12/31/2027");
    ASSERT_EQ(data->GetLayerCount(), 3);
    // A change made through the data must show up in the record, which proves that both refer to
    // the same layer object rather than to copies.
    data->GetLayer(1)->SetVelocity(1999.0f);
    EXPECT_FLOAT_EQ(rec->GetLayer(1)->GetVelocity(), 1999.0f);
    EXPECT_EQ(data->GetHighLow(), 0);
    // High/low flag and build number have no place in a ".ca2" record: the getters return 0 and
    // the setter is ignored without an error.
    data->SetBuildNumber(5);
    EXPECT_EQ(data->GetBuildNumber(), 0);

    // Data made without a record has type 0, unlike a new record, whose type is 1.
    VekCa2Data empty;
    EXPECT_EQ(empty.GetRecordType(), 0);
    EXPECT_EQ(empty.GetLayerCount(), 0);
    std::ostringstream os;
    empty.Write(os);  // no serial form
    EXPECT_TRUE(os.str().empty());
}

TEST(Ca2Data, IsEqualBySerialNumberElseByLayers) {
    // The two come from separate records, so changing a layer of b leaves a untouched. The record
    // handles are temporaries that end with the statement, so the data must itself keep alive what
    // it uses.
    auto a = ThreeLayerRecord()->GetCalData();
    auto b = ThreeLayerRecord()->GetCalData();
    EXPECT_TRUE(a->IsEqual(b));
    b->GetLayer(2)->SetVelocity(1.0f);
    EXPECT_TRUE(a->IsEqual(b));  // both have the serial number SN0042
    // Clearing one of the two serial numbers is enough to switch to the layer comparison. The
    // remaining difference, "SN0042" against an empty text, does not itself make the two unequal,
    // as the result after restoring the velocity shows.
    b->SetSerialNumber("");
    EXPECT_FALSE(a->IsEqual(b));  // layers compared now
    b->GetLayer(2)->SetVelocity(2000.0f);
    EXPECT_TRUE(a->IsEqual(b.Get()));
    // The first two layers still match, so the unequal result comes from the layer count alone.
    b->SetLayerCount(2);
    EXPECT_FALSE(a->IsEqual(b));
}

}  // namespace
