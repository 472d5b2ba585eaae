// Calibration records and guide waves as clipboard and drag payloads: the bytes, the readers'
// refusal of damaged payloads, the marker adaptation and the drop rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/CalTransfer.h"
#include "core/VekCal.h"
#include "core/VekStream.h"
#include "tests/core/CalTestBytes.h"
#include "tests/support/TempFolder.h"

using namespace caltransfer;

namespace {

// Built from the iterator pair, so zero bytes inside a payload stay in the string instead of
// ending it.
std::string Str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Builds a wave from plain sample values; the interval is a parameter because the decoder refuses
// samples whose interval is not a positive finite number.
RefPtr<Data<short>> Wave(std::vector<short> samples, double interval) {
    RefPtr<Data<short>> wave(new Data<short>(static_cast<int32_t>(samples.size())));
    wave->interval = interval;
    for (size_t i = 0; i < samples.size(); ++i)
        wave->samples[i] = samples[i];
    return wave;
}

// Record "ABC" group "G1" with two layers and one guide wave of three samples and two markers.
RefPtr<VekCa2Record> SampleRecord() {
    RefPtr<VekCa2Record> rec(new VekCa2Record());
    rec->SetRecordId("ABC");
    rec->SetGroup("G1");
    rec->SetSerialNumber("S9");
    rec->SetLayerCount(2);
    rec->GetLayer(0)->SetName("Primer");
    rec->GetLayer(1)->SetName("Base");
    // 2200.5 has an exact float value, so the tests can compare the decoded velocity with
    // EXPECT_EQ and no tolerance.
    rec->GetLayer(1)->SetVelocity(2200.5f);
    rec->SetGuideWaveCount(1);
    auto gw = rec->GetGuideWave(0);
    gw->SetWave(Wave({1, -2, 3}, 1e-8));
    gw->SetNsPerDivision(250);
    gw->SetMarkerCount(2);
    gw->SetMarkerPositionWide(0, 1);
    gw->SetMarkerPositionWide(1, 2);
    // Only the second marker gets a window end. Its 9 next to a window start of 0 shows a reader
    // that mixes up the two fields or the two markers.
    gw->SetMarkerWindowEnd(1, 9);
    return rec;
}

// Hands the bytes to a Python reader that shares no code with the C++ encoder, and returns what it
// prints. The status is the one from pclose, 0 when the script ended well, or -1 when the folder
// or the pipe could not be made.
std::string RunRecordReader(const std::string& bytes, int* status) {
    const trovtest::TempFolder folder("trov-caltransfer");
    if (!folder.IsValid()) {
        *status = -1;
        return {};
    }
    const std::string path = folder / "record.bin";
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // before the script opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    // TROV_SOURCE_DIR has to be a string literal, since it is joined to its neighbours at compile
    // time. The single quotes keep paths with spaces whole, and 2>&1 brings the script's error
    // text into the failure message.
    const std::string cmd =
        "/usr/bin/python3 '" TROV_SOURCE_DIR "/tests/ca2_reader.py' --record '" + path + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    if (pipe) {
        char buf[4096];
        size_t n;
        // The output is read to its end before pclose waits for the script, which could otherwise
        // block on a full pipe.
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        *status = pclose(pipe);
    } else {
        *status = -1;
    }
    return out;
}

}  // namespace

// ---- payload bytes ------------------------------------------------------------------------------

TEST(CalTransferPayload, GuideWaveHasItsGoldenBytesAndReadsBack) {
    const std::string bytes = EncodeGuideWave(Wave({1, -2, 3}, 0.5), 250, {1, 2});
    // Time per division and marker count as 16 bits, then position, window start and window end
    // for each marker, the interval as a double, the sample count and the samples: 4 + 2 * 12 + 8
    // + 4 + 3 * 2 = 46 bytes. Bare positions give windows of 0.
    const std::string golden = Str(CalBytes()
                                       .U16(250)
                                       .U16(2)
                                       .I32(1)
                                       .I32(0)
                                       .I32(0)
                                       .I32(2)
                                       .I32(0)
                                       .I32(0)
                                       .F64(0.5)
                                       .I32(3)
                                       .Num<int16_t>(1)
                                       .Num<int16_t>(-2)
                                       .Num<int16_t>(3)
                                       .b);
    EXPECT_EQ(bytes, golden);

    // Starts at a value the decoder must overwrite, so None afterwards proves that success is
    // reported too.
    DecodeError error = DecodeError::Damaged;
    auto back = DecodeGuideWave(bytes, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(error, DecodeError::None);
    EXPECT_EQ(back->GetNsPerDivision(), 250);
    ASSERT_EQ(back->GetMarkerCount(), 2);
    EXPECT_EQ(back->GetMarkerPositionWide(1), 2);
    ASSERT_EQ(back->GetWave()->count, 3);
    EXPECT_EQ(back->GetWave()->samples[1], -2);
    EXPECT_EQ(back->GetWave()->interval, 0.5);
    // This overload takes the decoded guide wave itself; equal bytes show that nothing was lost on
    // the way in.
    EXPECT_EQ(EncodeGuideWave(*back), bytes);
}

TEST(CalTransferPayload, GuideWaveMarkersKeepPositionsPastThe16BitRange) {
    // Position 39999 kept as a signed 16-bit number would come back as -25537. The wave needs
    // 40000 samples because a marker outside it would be refused.
    std::vector<short> samples(40000, 0);
    const std::string bytes = EncodeGuideWave(Wave(samples, 1e-9), 100, {39999});
    auto back = DecodeGuideWave(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetMarkerPositionWide(0), 39999);
}

TEST(CalTransferPayload, RecordIsTheRecordBytesOfAFileAndTheIndependentReaderAgrees) {
    auto rec = SampleRecord();
    const std::string bytes = EncodeCa2Record(*rec);

    // The same bytes as the record inside a file, after the file header.
    VekCa2 file;
    file.SetRecordCount(1);
    *file.GetCa2Record(0) = *rec;
    const std::string fileBytes = Str(WrittenBytes(file));
    // In a file with a single record, everything after the header belongs to that record, so the
    // tail can be compared as a whole.
    EXPECT_EQ(fileBytes.substr(VekCa2::kHeaderSize), bytes);

    int status = 0;
    const std::string dump = RunRecordReader(bytes, &status);
    ASSERT_EQ(status, 0) << dump;
    // The script prints text as hexadecimal bytes: 414243 is "ABC", 4731 is "G1", 5339 is "S9"
    // and, below, 42617365 is "Base".
    EXPECT_NE(dump.find("record 0 id=414243 group=4731 type=1 serial=5339 layers=2 guidewaves=1"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("layer 0.1 name=42617365"), std::string::npos) << dump;
    EXPECT_NE(dump.find("guidewave 0.0 nsdiv=250 markers=2"), std::string::npos) << dump;
    // The numbers after "marker" are record, guide wave and marker, all counted from 0.
    EXPECT_NE(dump.find("marker 0.0.1 position=2 start=0 end=9"), std::string::npos) << dump;
    EXPECT_NE(dump.find("count=3 samples=1,-2,3"), std::string::npos) << dump;

    auto back = DecodeCa2Record(bytes);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetRecordId(), "ABC");
    EXPECT_STREQ(back->GetGroup(), "G1");
    EXPECT_EQ(back->GetLayer(1)->GetVelocity(), 2200.5f);
    EXPECT_EQ(back->GetGuideWave(0)->GetMarkerWindowEnd(1), 9);
    // Encoding the decoded record again also covers the fields not checked one by one above.
    EXPECT_EQ(EncodeCa2Record(*back), bytes);
}

TEST(CalTransferPayload, TextRecordGivesItsLayersOnly) {
    RefPtr<VekCalRecord> text(new VekCalRecord());
    text->SetLayerCount(3);
    const char* names[] = {"Primer", "Base", "Clear"};
    for (int16_t i = 0; i < 3; ++i) {
        text->GetLayer(i)->SetName(names[i]);
        text->GetLayer(i)->SetCode("C");
        text->GetLayer(i)->SetVendor("V");
        text->GetLayer(i)->SetVelocity(1000.0f * i);
    }
    text->SetBuildNumber(5);
    const std::string bytes = Str(WrittenBytes(*text));

    DecodeError error = DecodeError::Damaged;
    // The text record is turned into a VekCa2Record: the layers come across with name, vendor and
    // velocity, while record id and group stay empty, there are no guide waves and the type is 1.
    auto rec = DecodeCalRecord(bytes, &error);
    ASSERT_TRUE(rec);
    EXPECT_EQ(error, DecodeError::None);
    EXPECT_EQ(rec->GetRecordType(), 1);
    EXPECT_STREQ(rec->GetRecordId(), "");
    EXPECT_STREQ(rec->GetGroup(), "");
    EXPECT_EQ(rec->GetGuideWaveCount(), 0);
    ASSERT_EQ(rec->GetLayerCount(), 3);
    EXPECT_STREQ(rec->GetLayer(2)->GetName(), "Clear");
    EXPECT_STREQ(rec->GetLayer(2)->GetVendor(), "V");
    EXPECT_EQ(rec->GetLayer(2)->GetVelocity(), 2000.0f);

    // One byte too many is told apart from bytes that are missing: the first gives BytesLeftOver,
    // a half or empty payload gives Damaged.
    EXPECT_FALSE(DecodeCalRecord(bytes + "x", &error));
    EXPECT_EQ(error, DecodeError::BytesLeftOver);
    EXPECT_FALSE(DecodeCalRecord(bytes.substr(0, bytes.size() / 2), &error));
    EXPECT_EQ(error, DecodeError::Damaged);
    EXPECT_FALSE(DecodeCalRecord("", &error));
    EXPECT_EQ(error, DecodeError::Damaged);
}

// ---- damaged payloads
// -----------------------------------------------------------------------------

TEST(CalTransferPayload, EveryCutShortPayloadIsRefused) {
    // The decoder is stricter here than the blob reader of a gauge transfer, which keeps a cut
    // record with the fields it got. A payload must be whole, so each shorter length is refused,
    // from 0 to one byte less than the full size.
    const std::string record = EncodeCa2Record(*SampleRecord());
    const std::string wave = EncodeGuideWave(Wave({1, -2, 3}, 0.5), 250, {1, 2});
    for (size_t n = 0; n < record.size(); ++n)
        EXPECT_FALSE(DecodeCa2Record(std::string_view(record).substr(0, n))) << n;
    for (size_t n = 0; n < wave.size(); ++n)
        EXPECT_FALSE(DecodeGuideWave(std::string_view(wave).substr(0, n))) << n;
}

TEST(CalTransferPayload, DamagedPayloadsAreRefusedWithTheirReason) {
    const std::string record = EncodeCa2Record(*SampleRecord());
    // Announced counts and the data really present are separate arguments, so a payload can
    // contradict itself, such as 1000 samples claimed with 2 written. Window start and end are
    // written as 0.
    auto waveBytes = [](uint16_t markers, std::vector<int32_t> positions, int32_t count,
                        size_t samplesPresent, double interval = 1e-9) {
        CalBytes b;
        b.U16(100).U16(markers);
        for (int32_t p : positions)
            b.I32(p).I32(0).I32(0);
        b.F64(interval).I32(count);
        for (size_t i = 0; i < samplesPresent; ++i)
            b.Num<int16_t>(7);
        return Str(b.b);
    };
    std::string hugeLayers = record;
    // Bytes 50 and 51 hold the layer count, low byte first: ff 7f gives 0x7fff = 32767. The guide
    // wave count follows in bytes 52 and 53, where ff ff gives 65535. The rest of the record stays
    // valid, so the count alone causes the refusal.
    hugeLayers[50] = '\xff';  // layer count 0x..ff
    hugeLayers[51] = '\x7f';
    std::string hugeGuides = record;
    hugeGuides[52] = '\xff';
    hugeGuides[53] = '\xff';

    struct Case {
        const char* what;
        bool isRecord;
        std::string bytes;
        DecodeError want;
    };
    // Valid marker positions run from 0 to count - 1, so 3 is outside a wave of 3 samples, and an
    // empty wave has no valid position at all. A marker error has its own reason, while counts
    // that the bytes cannot back up are Damaged. A trailing zero byte counts as left over like any
    // other byte.
    const Case cases[] = {
        {"record with a byte over", true, record + '\0', DecodeError::BytesLeftOver},
        {"record announcing 32767 layers", true, hugeLayers, DecodeError::Damaged},
        {"record announcing 65535 guide waves", true, hugeGuides, DecodeError::Damaged},
        {"guide wave with a byte over", false, waveBytes(1, {0}, 1, 1) + 'x',
         DecodeError::BytesLeftOver},
        {"65535 markers announced, one present", false, waveBytes(65535, {0}, 1, 1),
         DecodeError::Damaged},
        {"negative sample count", false, waveBytes(0, {}, -1, 0), DecodeError::Damaged},
        {"sample count past the array limit", false, waveBytes(0, {}, 65536, 0),
         DecodeError::Damaged},
        {"sample count past the bytes", false, waveBytes(0, {}, 1000, 2), DecodeError::Damaged},
        {"marker at the sample count", false, waveBytes(1, {3}, 3, 3),
         DecodeError::MarkerOutsideWave},
        {"negative marker", false, waveBytes(1, {-1}, 3, 3), DecodeError::MarkerOutsideWave},
        {"marker on a wave without samples", false, waveBytes(1, {0}, 0, 0),
         DecodeError::MarkerOutsideWave},
        // Samples without a usable time between them: a flat wave nothing can be placed on.
        {"NaN sample interval", false, waveBytes(1, {1}, 3, 3, std::nan("")), DecodeError::Damaged},
        {"infinite sample interval", false, waveBytes(1, {1}, 3, 3, HUGE_VAL),
         DecodeError::Damaged},
        {"zero sample interval", false, waveBytes(1, {1}, 3, 3, 0.0), DecodeError::Damaged},
        {"negative sample interval", false, waveBytes(1, {1}, 3, 3, -1e-9), DecodeError::Damaged},
        {"NaN interval on a wave without samples", false, waveBytes(0, {}, 0, 0, std::nan("")),
         DecodeError::Damaged},
    };
    for (const Case& c : cases) {
        // Starts at None so that a refusal which forgets to set its reason fails the comparison.
        DecodeError error = DecodeError::None;
        const bool taken = c.isRecord ? bool(DecodeCa2Record(c.bytes, &error))
                                      : bool(DecodeGuideWave(c.bytes, &error));
        EXPECT_FALSE(taken) << c.what;
        EXPECT_EQ(error, c.want) << c.what;
    }
    // The last marker on the last sample and an empty guide wave are whole payloads.
    EXPECT_TRUE(DecodeGuideWave(waveBytes(1, {2}, 3, 3)));
    // An interval of 0 is accepted on a wave without samples but refused as soon as there are
    // samples; NaN is refused in both cases.
    EXPECT_TRUE(DecodeGuideWave(waveBytes(0, {}, 0, 0)));
    // A guide wave not taken yet has no interval either.
    EXPECT_TRUE(DecodeGuideWave(waveBytes(0, {}, 0, 0, 0.0)));
}

// ---- markers ------------------------------------------------------------------------------------

TEST(CalTransferMarkers, AdaptToOneMarkerPerLayerBoundary) {
    struct Case {
        std::vector<int32_t> dropped;
        int layers;
        int32_t samples;
        std::vector<int32_t> want;
        MarkerNotice notice;
    };
    // A record with n layers has n - 1 boundaries and so needs n - 1 markers. Surplus ones are
    // dropped from the end; missing ones are added 15 samples after the one before, or after 0
    // when there is none. From 190 with 210 samples the next would be 205 and then 220, which is
    // held at 209. Without samples the added positions are 0. The notice tells whether the dropped
    // wave had fewer or more markers than needed.
    const Case cases[] = {
        {{100, 200}, 3, 1000, {100, 200}, MarkerNotice::None},
        {{100, 200}, 5, 1000, {100, 200, 215, 230}, MarkerNotice::Fewer},
        {{10, 20, 30, 40}, 3, 1000, {10, 20}, MarkerNotice::More},
        {{}, 4, 1000, {15, 30, 45}, MarkerNotice::Fewer},
        {{}, 1, 1000, {}, MarkerNotice::None},
        {{5}, 1, 1000, {}, MarkerNotice::More},
        // Added markers stop at the last sample.
        {{190}, 4, 210, {190, 205, 209}, MarkerNotice::Fewer},
        {{}, 3, 0, {0, 0}, MarkerNotice::Fewer},
    };
    for (const Case& c : cases) {
        const MarkerPlan plan = AdaptMarkers(c.dropped, c.layers, c.samples);
        EXPECT_EQ(plan.positions, c.want) << c.layers << "," << c.samples;
        EXPECT_EQ(plan.notice, c.notice) << c.layers << "," << c.samples;
    }
}

TEST(CalTransferMarkers, DroppedGuideWaveGivesPositionsOnly) {
    // Encoding and decoding first gives the guide wave that a real drop would deliver, windows at
    // 0 included.
    auto dropped = DecodeGuideWave(EncodeGuideWave(Wave({4, 5, 6, 7}, 2e-9), 500, {1, 3}));
    ASSERT_TRUE(dropped);
    VekCa2GuideWave dest;
    dest.SetMarkerCount(1);
    // Position 99 must be replaced by the dropped one, while the window 11 to 12 of this marker
    // must survive the drop.
    dest.SetMarkerPositionWide(0, 99);
    dest.SetMarkerWindowStart(0, 11);
    dest.SetMarkerWindowEnd(0, 12);

    // Four layers need three markers and the drop brings two, so one is added and the notice is
    // Fewer.
    EXPECT_EQ(ApplyDroppedGuideWave(dest, *dropped, 4), MarkerNotice::Fewer);
    EXPECT_EQ(dest.GetNsPerDivision(), 500);
    ASSERT_EQ(dest.GetWave()->count, 4);
    EXPECT_EQ(dest.GetWave()->samples[3], 7);
    // The destination gets a wave object of its own, so later changes to one guide wave's samples
    // do not show up in the other.
    EXPECT_NE(dest.GetWave().Get(), dropped->GetWave().Get());
    ASSERT_EQ(dest.GetMarkerCount(), 3);
    // The added marker stops at the last of the 4 samples.
    const int want[3][3] = {{1, 11, 12}, {3, 0, 0}, {3, 0, 0}};
    for (int16_t m = 0; m < 3; ++m) {
        EXPECT_EQ(dest.GetMarkerPositionWide(m), want[m][0]) << m;
        EXPECT_EQ(dest.GetMarkerWindowStart(m), want[m][1]) << m;
        EXPECT_EQ(dest.GetMarkerWindowEnd(m), want[m][2]) << m;
    }
}

// ---- drop rules
// -----------------------------------------------------------------------------------

TEST(CalTransferDrop, FormatsLandOnTheirNodes) {
    // The arguments say whether guide wave, text record and binary record are on offer, in that
    // order. When several are, the first of them wins.
    EXPECT_EQ(ChooseFormat(true, true, true), Format::GuideWave);
    EXPECT_EQ(ChooseFormat(false, true, true), Format::CalRecord);
    EXPECT_EQ(ChooseFormat(false, false, true), Format::Ca2Record);
    EXPECT_EQ(ChooseFormat(false, false, false), Format::None);

    const NodeKind kinds[] = {NodeKind::None, NodeKind::Root, NodeKind::Record,
                              NodeKind::GuideWave};
    // Both tables run parallel to kinds, so a new node kind needs an entry in each and a new loop
    // limit. A guide wave can land on a record or on another guide wave, a record on the root or
    // on another record.
    const bool guideWave[] = {false, false, true, true};
    const bool record[] = {false, true, true, false};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Accepts(Format::GuideWave, kinds[k]), guideWave[k]) << k;
        EXPECT_EQ(Accepts(Format::Ca2Record, kinds[k]), record[k]) << k;
        EXPECT_EQ(Accepts(Format::CalRecord, kinds[k]), record[k]) << k;
        EXPECT_FALSE(Accepts(Format::None, kinds[k])) << k;
    }
}

TEST(CalTransferDrop, RecordDropIndexAndTheDropsThatChangeNothing) {
    struct Case {
        NodeKind target;
        int targetRecord;
        int dragged;  // -1: not dragged from this tree
        int index;
        bool noOp;
    };
    // The index is where the record goes in: 0 for the root, one past the target for a record, -1
    // where records cannot land. A dragged record stays put when the index is its own place or the
    // one right after it, so for record 2 both 2 and 3 change nothing. A drop from elsewhere has
    // dragged = -1, and at index 0 it would fit "the one right after", so it has to be excluded
    // explicitly.
    const Case cases[] = {
        {NodeKind::Root, -1, -1, 0, false},      // pasted on the root: first
        {NodeKind::Root, -1, 2, 0, false},       // dragged record 3 onto the root
        {NodeKind::Root, -1, 0, 0, true},        // the first record onto the root
        {NodeKind::Record, 1, 2, 2, true},       // record 3 onto record 2
        {NodeKind::Record, 2, 2, 3, true},       // record 3 onto itself
        {NodeKind::Record, 4, 2, 5, false},      // record 3 onto record 5
        {NodeKind::Record, 0, 2, 1, false},      // record 3 onto record 1
        {NodeKind::Record, 2, -1, 3, false},     // from elsewhere: never a no-op
        {NodeKind::GuideWave, 2, 2, -1, false},  // not a record target
        {NodeKind::None, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        const int index = RecordDropIndex(c.target, c.targetRecord);
        EXPECT_EQ(index, c.index) << int(c.target) << "," << c.targetRecord;
        // The noOp column is compared only where there is an index; in the two rows with -1 it has
        // no effect.
        if (index >= 0) {
            EXPECT_EQ(IsNoOpRecordDrop(index, c.dragged), c.noOp)
                << c.targetRecord << "," << c.dragged;
        }
    }
}

TEST(CalTransferDrop, GuideWaveOnItsOwnNodeChangesNothing) {
    struct Case {
        int dragRecord, dragGuide;
        NodeKind target;
        int targetRecord, targetGuide;
        bool noOp;
    };
    // Nothing changes only when the target is a guide wave node and both record and guide wave
    // number match. -1 for both dragged numbers stands for a wave that comes from outside this
    // tree.
    const Case cases[] = {
        {1, 2, NodeKind::GuideWave, 1, 2, true},
        {1, 2, NodeKind::GuideWave, 1, 1, false},
        {1, 2, NodeKind::GuideWave, 0, 2, false},
        {1, 2, NodeKind::Record, 1, -1, false},  // onto its own record: appended, then moved
        {-1, -1, NodeKind::GuideWave, 1, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            IsNoOpGuideWaveDrop(c.dragRecord, c.dragGuide, c.target, c.targetRecord, c.targetGuide),
            c.noOp)
            << c.dragRecord << "," << c.dragGuide << "->" << c.targetRecord << "," << c.targetGuide;
}

TEST(CalTransferDrop, EffectBySourceAndCtrl) {
    struct Case {
        bool readOnly, accepted, fromThisTree, ctrl, copyAllowed, moveAllowed;
        Effect want;
    };
    // Inside the tree a drag moves and Ctrl makes it a copy; from elsewhere it is the other way
    // round. A move that the source does not allow falls back to a copy, and with neither allowed
    // the result is None. A read-only tree or a target that does not accept the format gives None
    // whatever the other flags say.
    const Case cases[] = {
        {false, true, true, false, true, true, Effect::Move},
        {false, true, true, true, true, true, Effect::Copy},
        {false, true, false, false, true, true, Effect::Copy},
        {false, true, false, true, true, true, Effect::Move},
        // The waveform control offers a copy only: Ctrl still copies.
        {false, true, false, true, true, false, Effect::Copy},
        {false, true, true, false, false, false, Effect::None},
        {true, true, true, false, true, true, Effect::None},
        {true, true, false, true, true, true, Effect::None},
        {false, false, true, false, true, true, Effect::None},
        {false, false, false, true, true, true, Effect::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseEffect(c.readOnly, c.accepted, c.fromThisTree, c.ctrl, c.copyAllowed,
                               c.moveAllowed),
                  c.want)
            << c.readOnly << c.accepted << c.fromThisTree << c.ctrl << c.copyAllowed
            << c.moveAllowed;
}
