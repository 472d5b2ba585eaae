/*
 * Packs calibration records and guide waves into byte strings for a transfer, unpacks them, and
 * decides what a drop onto the record tree does. Binary payloads pass through Precheck, which
 * walks them with Layout, before a reader builds any object; the text form goes straight to its
 * line reader. Decoders return null and report a DecodeError on failure, encoders return an empty
 * string. A decoded guide wave reaches its destination through ApplyDroppedGuideWave, which fits
 * the markers to the layer count with AdaptMarkers. The drop rules are pure functions of their
 * arguments and change no state.
 */
#include "core/CalTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "core/VekCal.h"
#include "core/VekStream.h"

namespace caltransfer {

namespace {

// Walks a payload's layout by its counts without making anything, so that a count that does
// not fit the bytes is found before any reader sizes a list or an array from it.
class Layout {
public:
    explicit Layout(std::string_view bytes) : m_bytes(bytes) {}

    // Refusing negative sizes and comparing with Remaining() before adding keeps m_pos between 0
    // and the payload size. A failed Skip or Take leaves the position where it was.
    bool Skip(int64_t n) {
        if (n < 0 || n > Remaining())
            return false;
        m_pos += n;
        return true;
    }
    template <class T>
    bool Take(T& value) {
        if (static_cast<int64_t>(sizeof(T)) > Remaining())
            return false;
        // The payload gives no alignment for its numbers, so the value is copied out byte by byte
        // instead of being read through a cast pointer.
        std::memcpy(&value, m_bytes.data() + m_pos, sizeof(T));
        m_pos += static_cast<int64_t>(sizeof(T));
        return true;
    }
    int64_t Remaining() const { return static_cast<int64_t>(m_bytes.size()) - m_pos; }

    // A guide wave takes 16 fixed bytes, 12 for each marker and 2 for each sample: 3 markers and
    // 1,000 samples need 16 + 36 + 2,000 = 2,052 bytes. The chain follows the order of the payload
    // and stops at the first part that does not fit. The interval is only stepped over here;
    // DecodeGuideWave judges its value.
    bool GuideWave() {
        uint16_t nsPerDivision = 0;
        uint16_t markers = 0;
        int32_t samples = 0;
        double interval = 0.0;
        return Take(nsPerDivision) && Take(markers) && Skip(int64_t(markers) * 12) &&
               Take(interval) && Take(samples) && samples >= 0 &&
               samples <= Data<short>::kMaxCount && Skip(int64_t(samples) * 2);
    }

    bool Record() {
        uint16_t layers = 0;
        uint16_t guideWaves = 0;
        // The fixed part is 78 bytes: 50 before the two counts, 4 for the counts and 24 after
        // them.
        if (!Skip(16 + 16 + 2 + 16) || !Take(layers) || !Take(guideWaves) || !Skip(4 + 4 + 16))
            return false;
        // Layers are indexed with a signed 16-bit number, so a count such as 40,000 would turn
        // negative there.
        if (layers > 32767 || guideWaves > 32767)
            return false;
        if (!Skip(int64_t(layers) * VekCa2Layer::kByteSize))
            return false;
        // Guide waves vary in size, so each has to be walked to find the next. Each needs at least
        // 16 bytes, so a false count runs out of payload soon.
        for (int g = 0; g < guideWaves; ++g)
            if (!GuideWave())
                return false;
        return true;
    }

private:
    std::string_view m_bytes;
    int64_t m_pos = 0;
};

void Report(DecodeError* error, DecodeError value) {
    if (error)
        *error = value;
}

// Checks the size and the layout before the reader runs; None when the reader may go ahead.
template <class Check>
DecodeError Precheck(std::string_view bytes, Check check) {
    // The size is bounded first because the decoders later narrow it to int32_t for the memory
    // stream.
    if (bytes.size() > static_cast<size_t>(kMaxPayloadBytes))
        return DecodeError::TooLarge;
    Layout layout(bytes);
    if (!check(layout))
        return DecodeError::Damaged;
    // A layout that fits but ends early is told apart from a damaged one; both keep the reader
    // from running.
    return layout.Remaining() == 0 ? DecodeError::None : DecodeError::BytesLeftOver;
}

template <class T>
std::string Encode(T& object) {
    std::ostringstream os;
    VekCOStream out(os);
    // An empty string is the only sign of failure, whether the write failed or the result exceeds
    // the limit. The decoders apply the same limit, so an oversized payload is not handed out only
    // to be refused on arrival.
    if (object.Write(out) != 1 || out.Failed())
        return {};
    std::string bytes = os.str();
    if (bytes.size() > static_cast<size_t>(kMaxPayloadBytes))
        return {};
    return bytes;
}

}  // namespace

// ---- encoding ----------------------------------------------------------------------------------

std::string EncodeCa2Record(VekCa2Record& record) {
    return Encode(record);
}

std::string EncodeGuideWave(VekCa2GuideWave& guideWave) {
    return Encode(guideWave);
}

std::string EncodeGuideWave(RefPtr<Data<short>> wave, uint16_t nsPerDivision,
                            const std::vector<int>& markerPositions) {
    VekCa2GuideWave guide;
    if (wave)
        guide.SetWave(wave);
    guide.SetNsPerDivision(nsPerDivision);
    // The marker count is a 16-bit word in the payload and a signed 16-bit index in the model.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(markerPositions.size(), 32767));
    guide.SetMarkerCount(static_cast<int16_t>(count));
    for (int32_t i = 0; i < count; ++i)
        guide.SetMarkerPositionWide(i, markerPositions[static_cast<size_t>(i)]);
    return Encode(guide);
}

// ---- decoding ----------------------------------------------------------------------------------

RefPtr<VekCa2Record> DecodeCa2Record(std::string_view bytes, DecodeError* error) {
    const DecodeError pre = Precheck(bytes, [](Layout& l) { return l.Record(); });
    if (pre != DecodeError::None) {
        Report(error, pre);
        return nullptr;
    }
    RefPtr<VekCa2Record> record(new VekCa2Record());
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The reader must agree with the layout walk: it has to finish the record and use up every
    // byte. Otherwise the half-built record is released and null is returned.
    if (record->ReadFields(is) != VekReadResult::Complete || is.Remaining() != 0) {
        Report(error, DecodeError::Damaged);
        return nullptr;
    }
    Report(error, DecodeError::None);
    return record;
}

RefPtr<VekCa2Record> DecodeCalRecord(std::string_view bytes, DecodeError* error) {
    if (bytes.size() > static_cast<size_t>(kMaxPayloadBytes)) {
        Report(error, DecodeError::TooLarge);
        return nullptr;
    }
    // The text reader makes one layer per line pair it meets, so the payload's length bounds the
    // layers it can make.
    VekCalRecord text;
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (text.ReadLines(is) != VekReadResult::Complete) {
        Report(error, DecodeError::Damaged);
        return nullptr;
    }
    if (is.Remaining() != 0) {
        Report(error, DecodeError::BytesLeftOver);
        return nullptr;
    }
    // The text record is turned into the binary model so that callers handle one record type. Only
    // name, code, vendor and velocity are carried over; the other fields keep what a new
    // VekCa2Record starts with.
    RefPtr<VekCa2Record> record(new VekCa2Record());
    const int32_t layers = text.GetLayerCount();
    record->SetLayerCount(static_cast<int16_t>(layers));
    for (int32_t i = 0; i < layers; ++i) {
        const auto from = text.GetLayer(static_cast<int16_t>(i));
        const auto to = record->GetLayer(static_cast<int16_t>(i));
        to->SetName(from->GetName());
        to->SetCode(from->GetCode());
        to->SetVendor(from->GetVendor());
        to->SetVelocity(from->GetVelocity());
    }
    Report(error, DecodeError::None);
    return record;
}

RefPtr<VekCa2GuideWave> DecodeGuideWave(std::string_view bytes, DecodeError* error) {
    const DecodeError pre = Precheck(bytes, [](Layout& l) { return l.GuideWave(); });
    if (pre != DecodeError::None) {
        Report(error, pre);
        return nullptr;
    }
    RefPtr<VekCa2GuideWave> guide(new VekCa2GuideWave());
    VekIMemStream is(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (guide->ReadFields(is) != VekReadResult::Complete || is.Remaining() != 0) {
        Report(error, DecodeError::Damaged);
        return nullptr;
    }
    const int32_t samples = guide->GetWave() ? guide->GetWave()->count : 0;
    // Samples without a time between them cannot be shown or gauged against; only an empty wave
    // (a guide wave not taken yet) may have no interval.
    const double interval = guide->GetWave() ? guide->GetWave()->interval : 0.0;
    // An infinite or NaN interval is refused even for an empty wave. With 0 samples an interval of
    // 0 passes; with 500 samples it is reported as damaged.
    if (!std::isfinite(interval) || (samples > 0 && interval <= 0.0)) {
        Report(error, DecodeError::Damaged);
        return nullptr;
    }
    for (int32_t m = 0; m < guide->GetMarkerCount(); ++m) {
        const int32_t p = guide->GetMarkerPositionWide(m);
        // Positions are sample indexes: in a wave of 1,000 samples 999 is accepted and 1,000 is
        // not. An empty wave can therefore carry no markers at all.
        if (p < 0 || p >= samples) {
            Report(error, DecodeError::MarkerOutsideWave);
            return nullptr;
        }
    }
    Report(error, DecodeError::None);
    return guide;
}

// ---- markers -----------------------------------------------------------------------------------

MarkerPlan AdaptMarkers(const std::vector<int32_t>& dropped, int layerCount, int32_t sampleCount) {
    MarkerPlan plan;
    // One marker belongs between each two neighbouring layers, so 4 layers want 3 markers, and 1
    // or 0 layers want none.
    const size_t wanted = static_cast<size_t>(std::max(layerCount - 1, 0));
    if (dropped.size() >= wanted) {
        // Surplus markers are cut from the end: five dropped markers on a record of 3 layers keep
        // the first two and give the notice More.
        plan.positions.assign(dropped.begin(), dropped.begin() + static_cast<ptrdiff_t>(wanted));
        plan.notice = dropped.size() > wanted ? MarkerNotice::More : MarkerNotice::None;
        return plan;
    }
    plan.positions = dropped;
    // For an empty wave this gives 0 instead of -1, so added markers never get a negative
    // position.
    const int64_t last = std::max<int64_t>(int64_t(sampleCount) - 1, 0);
    int64_t next = dropped.empty() ? 0 : dropped.back();
    while (plan.positions.size() < wanted) {
        // Each added marker lies kAddedMarkerSpacing after the one before, starting from the last
        // dropped marker, or from 0 when there was none. Near the end of the wave they are held at
        // the last sample, so several can share that position. The sum is made in 64 bits so that
        // it cannot overflow before it is limited.
        next = std::min<int64_t>(next + kAddedMarkerSpacing, last);
        plan.positions.push_back(static_cast<int32_t>(next));
    }
    plan.notice = MarkerNotice::Fewer;
    return plan;
}

MarkerNotice ApplyDroppedGuideWave(VekCaX::Record::GuideWave& destination,
                                   const VekCa2GuideWave& dropped, int layerCount) {
    // A negative marker count is taken as 0; cast directly to size_t it would ask for an enormous
    // vector.
    std::vector<int32_t> positions(static_cast<size_t>(std::max(dropped.GetMarkerCount(), 0)));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = dropped.GetMarkerPositionWide(static_cast<int32_t>(i));
    const RefPtr<Data<short>> wave = dropped.GetWave();
    const MarkerPlan plan = AdaptMarkers(positions, layerCount, wave ? wave->count : 0);

    // The destination gets its own copy of the samples: the dropped guide wave may live on.
    destination.SetWave(RefPtr<Data<short>>(wave ? new Data<short>(*wave) : new Data<short>()));
    destination.SetNsPerDivision(dropped.GetNsPerDivision());
    // The count comes from the adapted plan, not from the dropped guide wave, so the destination
    // matches its own record's layers.
    destination.SetMarkerCount(static_cast<int16_t>(plan.positions.size()));
    for (size_t i = 0; i < plan.positions.size(); ++i)
        destination.SetMarkerPositionWide(static_cast<int32_t>(i), plan.positions[i]);
    return plan.notice;
}

// ---- drop rules --------------------------------------------------------------------------------

Format ChooseFormat(bool hasGuideWave, bool hasCalRecord, bool hasCa2Record) {
    // A source may offer several formats at once; the first match in this order is used, so a
    // CalRecord is taken ahead of a Ca2Record.
    if (hasGuideWave)
        return Format::GuideWave;
    if (hasCalRecord)
        return Format::CalRecord;
    if (hasCa2Record)
        return Format::Ca2Record;
    return Format::None;
}

bool Accepts(Format format, NodeKind target) {
    // Guide waves go onto a record or another guide wave, never onto the root; records go onto the
    // root or a record, never onto a guide wave.
    switch (format) {
        case Format::GuideWave:
            return target == NodeKind::Record || target == NodeKind::GuideWave;
        case Format::Ca2Record:
        case Format::CalRecord:
            return target == NodeKind::Root || target == NodeKind::Record;
        case Format::None:
            break;
    }
    return false;
}

// The result is an insertion position: the root puts the record first, and a drop on record 2
// gives 3, directly after it. Any other target gives -1.
int RecordDropIndex(NodeKind target, int targetRecord) {
    if (target == NodeKind::Root)
        return 0;
    if (target == NodeKind::Record && targetRecord >= 0)
        return targetRecord + 1;
    return -1;
}

bool IsNoOpRecordDrop(int index, int draggedRecord) {
    // Moving record 4 to position 4 or 5 puts it back where it was, before or after itself. A
    // negative draggedRecord never counts as a no-op.
    return draggedRecord >= 0 && (index == draggedRecord || index == draggedRecord + 1);
}

bool IsNoOpGuideWaveDrop(int draggedRecord, int draggedGuideWave, NodeKind target, int targetRecord,
                         int targetGuideWave) {
    // All indexes must match, because guide waves are numbered within their record: guide wave 0
    // of record 1 dropped on guide wave 0 of record 2 is a real change.
    return draggedRecord >= 0 && draggedGuideWave >= 0 && target == NodeKind::GuideWave &&
           targetRecord == draggedRecord && targetGuideWave == draggedGuideWave;
}

Effect ChooseEffect(bool readOnly, bool accepted, bool fromThisTree, bool ctrl, bool copyAllowed,
                    bool moveAllowed) {
    if (readOnly || !accepted)
        return Effect::None;
    // Within the tree a plain drag moves; from elsewhere it copies; Ctrl turns either round.
    const bool move = fromThisTree != ctrl;
    // The preferred effect is used if the source allows it, otherwise the other one: a plain drag
    // within the tree whose source allows only copying becomes a copy. None is left for when
    // neither is allowed.
    if (move ? moveAllowed : copyAllowed)
        return move ? Effect::Move : Effect::Copy;
    if (move ? copyAllowed : moveAllowed)
        return move ? Effect::Copy : Effect::Move;
    return Effect::None;
}

}  // namespace caltransfer
