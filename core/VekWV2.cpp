/*
 * Converts job files between their fixed byte layout and objects: a header, then records that each
 * hold seven layer slots and a waveform. VekWV2::Read checks the header and lets each VekWV2Record
 * read itself until one does not arrive whole; Write goes the opposite way. A record keeps its
 * 704-byte head raw and reaches numbers by offset, while texts, date and time live in separate
 * fields that Write lays over the head. The record's Read and Write must walk the layer parts in
 * the same order, so a change to one needs the same change in the other.
 */
#include "core/VekWV2.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/VekCaX.h"
#include "core/VekStream.h"
#include "core/VekStreamAdapters.h"

namespace {

// Byte positions within the record head. The three texts take 16 bytes each and follow one
// another: 30, 46 and 62.
constexpr size_t kJobOffset = 30;
constexpr size_t kOperatorOffset = 46;
constexpr size_t kPanelOffset = 62;
constexpr size_t kZeroByteOffset = 369;
constexpr size_t kDateTimeOffset = 428;
constexpr size_t kDateTimeSize = 15;

// Goes through the field's Read so that all N stored bytes are kept, including those after the
// terminator.
template <size_t N>
void CopyText(VekTextField<N>& field, const uint8_t* bytes) {
    VekIMemStream mem(bytes, static_cast<int32_t>(N));
    field.Read(mem);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record

VekWV2Record::VekWV2Record() : m_wave(new Data<short>) {
    // Every slot holds a layer from the start, which lets Read and Write use all seven without a
    // null check.
    for (auto& layer : m_layers)
        layer = new VekWV2Layer;
}

VekWV2Record::~VekWV2Record() = default;

// Builds the 1502 fixed bytes in memory, writes them in one go and appends the waveform. All seven
// slots are written whatever the layer count says, because the layout has no room for variation.
int VekWV2Record::Write(VekOStream& os) {
    std::array<uint8_t, kFileSize> bytes{};
    // The raw head goes in first; the texts, the zero byte and the date-time below must overwrite
    // its older bytes.
    std::memcpy(bytes.data(), m_head.data(), kHeadSize);
    m_job.CopyRaw(bytes.data() + kJobOffset);
    m_operator.CopyRaw(bytes.data() + kOperatorOffset);
    m_panel.CopyRaw(bytes.data() + kPanelOffset);
    bytes[kZeroByteOffset] = 0;
    // Hours, minutes and seconds, then month, day and year, from the digit positions of the
    // "hh:mm:ss" and "mm/dd/yyyy" shapes whatever the texts hold.
    static constexpr int kTimeDigits[6] = {0, 1, 3, 4, 6, 7};
    static constexpr int kDateDigits[8] = {0, 1, 3, 4, 6, 7, 8, 9};
    uint8_t* dateTime = bytes.data() + kDateTimeOffset;
    // Separators are dropped: "12:34:56" is stored as 123456 and "03/07/2001" as 03072001. With
    // the closing zero that makes 6 + 8 + 1 = 15 bytes.
    for (int i = 0; i < 6; ++i)
        dateTime[i] = m_time.RawAt(kTimeDigits[i]);
    for (int i = 0; i < 8; ++i)
        dateTime[6 + i] = m_date.RawAt(kDateDigits[i]);
    dateTime[14] = 0;

    uint8_t* p = bytes.data() + kHeadSize;
    auto put = [&p](const void* src, size_t n) {
        std::memcpy(p, src, n);
        p += n;
    };
    // The layers are stored by part, not one after another: 7 slots of 54 bytes here, then 112
    // bytes for B to E, three runs of 14, and 7 times 38 for part I. That is 798 bytes, which with
    // the head makes 1502.
    for (const auto& layer : m_layers) {  // part A
        layer->m_name.CopyRaw(p);
        layer->m_code.CopyRaw(p + 16);
        layer->m_vendor.CopyRaw(p + 32);
        p += 41;
        *p++ = 0;
        put(&layer->m_velocity, 4);
        put(layer->m_partA.data(), 8);
    }
    for (size_t word = 0; word < 4; ++word)  // parts B to E
        for (const auto& layer : m_layers)
            put(layer->m_partsBE.data() + 4 * word, 4);
    for (const auto& layer : m_layers)
        put(layer->m_partF.data(), 2);
    for (const auto& layer : m_layers)
        put(&layer->m_peakIndex, 2);
    for (const auto& layer : m_layers)
        put(layer->m_partH.data(), 2);
    for (const auto& layer : m_layers) {  // part I
        put(layer->m_partI.data(), layer->m_partI.size());
        put(&layer->m_thickness, 4);
    }
    os.Write(bytes.data(), kFileSize);

    if (GetRevision() >= 5.0f) {
        // SetWave may have stored a null wave. An empty one is written in its place, since Read
        // expects a waveform after each record and would otherwise take the next record's bytes
        // for it.
        if (m_wave)
            m_wave->Write(os);
        else
            Data<short>().Write(os);
        return 1;
    }
    // Older gauges store exactly 512 samples and nothing else.
    std::array<int16_t, kRawSamples> samples{};
    // A shorter waveform is padded with zeros and a longer one is cut at 512 samples.
    if (m_wave && m_wave->samples)
        std::copy_n(m_wave->samples, std::min(m_wave->count, kRawSamples), samples.begin());
    os.Write(samples.data(), 2 * kRawSamples);
    return 1;
}

// Returns 0 when the fixed part or the waveform cannot be read. VekWV2::Read tells a normal end
// from a cut record by GetBytesRead(), so the counters are reset before the first return.
int VekWV2Record::Read(VekIStream& in) {
    m_bReadWhole = false;
    m_nBytesRead = 0;
    if (in.AtEnd())
        return 0;
    VekCountingIStream is(in);
    std::array<uint8_t, kFileSize> bytes{};
    // A record that comes short leaves the stream at its end: its waveform cannot be read, so
    // the record fails whatever its fields hold.
    const int32_t got = vekio::ReadFull(is, bytes.data(), kFileSize);
    m_nBytesRead = got;
    if (got < kFileSize)
        return 0;

    std::memcpy(m_head.data(), bytes.data(), kHeadSize);
    // The zero byte and the date-time are blanked in the head because Write produces both itself.
    m_head[kZeroByteOffset] = 0;
    std::memset(m_head.data() + kDateTimeOffset, 0, kDateTimeSize);
    CopyText(m_job, bytes.data() + kJobOffset);
    CopyText(m_operator, bytes.data() + kOperatorOffset);
    CopyText(m_panel, bytes.data() + kPanelOffset);

    const char* dt = reinterpret_cast<const char*>(bytes.data() + kDateTimeOffset);
    const char time[9] = {dt[0], dt[1], ':', dt[2], dt[3], ':', dt[4], dt[5], 0};
    m_time.Set(time);
    // The last byte of a full eight-digit date is its final year digit. If it is zero, the month
    // has one digit and everything after it sits one place earlier: 3072001 becomes "03/07/2001".
    // Write then stores the eight-digit form.
    if (dt[13] != 0) {
        const char date[11] = {dt[6],  dt[7],  '/',    dt[8],  dt[9], '/',
                               dt[10], dt[11], dt[12], dt[13], 0};
        m_date.Set(date);
    } else {  // stored with a one-digit month
        const char date[11] = {'0',   dt[6],  '/',    dt[7],  dt[8], '/',
                               dt[9], dt[10], dt[11], dt[12], 0};
        m_date.Set(date);
    }

    const uint8_t* p = bytes.data() + kHeadSize;
    auto take = [&p](void* dst, size_t n) {
        std::memcpy(dst, p, n);
        p += n;
    };
    for (auto& layer : m_layers) {
        CopyText(layer->m_name, p);
        CopyText(layer->m_code, p + 16);
        CopyText(layer->m_vendor, p + 32);
        // 16 + 16 + 9 text bytes and the zero byte make 42.
        p += 42;  // the three texts and the zero byte
        take(&layer->m_velocity, 4);
        take(layer->m_partA.data(), 8);
    }
    for (size_t word = 0; word < 4; ++word)
        for (auto& layer : m_layers)
            take(layer->m_partsBE.data() + 4 * word, 4);
    for (auto& layer : m_layers)
        take(layer->m_partF.data(), 2);
    for (auto& layer : m_layers)
        take(&layer->m_peakIndex, 2);
    for (auto& layer : m_layers)
        take(layer->m_partH.data(), 2);
    for (auto& layer : m_layers) {
        take(layer->m_partI.data(), layer->m_partI.size());
        take(&layer->m_thickness, 4);
    }

    // A new object, not a refill, so a caller still holding the earlier waveform keeps it
    // unchanged.
    m_wave = new Data<short>;
    int result = 0;
    int64_t expected = 0;
    if (GetRevision() >= 5.0f) {
        result = m_wave->Read(is);
        // Twelve bytes plus two per sample: with 512 samples that is 1036, so a whole record takes
        // 2538 bytes.
        expected = 12 + 2 * int64_t(m_wave->count);
    } else {
        m_wave->Resize(kRawSamples);
        // The factor is 1/512, which spreads the time span over the samples: a span of 5120 ns
        // gives an interval of 1e-8.
        m_wave->interval = GetTimeSpan() * 1e-9 * 0.001953125;
        result = vekio::ReadFull(is, m_wave->samples, 2 * kRawSamples) == 2 * kRawSamples ? 1 : 0;
        expected = 2 * kRawSamples;
    }
    m_nBytesRead = static_cast<int32_t>(is.Taken());
    // The byte count is compared as well, because a positive result alone does not prove that the
    // last sample arrived in full.
    m_bReadWhole = result > 0 && is.Taken() == kFileSize + expected;
    return result;
}

// The view holds a reference to this record, so it keeps the record alive, and values set through
// it go straight into the head.
RefPtr<AsciiVarTableX> VekWV2Record::GetVarTable() {
    return RefPtr<AsciiVarTableX>(new WV2RecordVarTable(RefPtr<VekWV2Record>(this)));
}

RefPtr<VekCalDataX> VekWV2Record::GetCalData() {
    return nullptr;
}

int32_t VekWV2Record::GetLayerCount() const {
    // The stored word is the count minus 2, in 16 bits. Zero layers are stored as 65534, and
    // adding 2 wraps back to 0 through the cast; seven are stored as 5.
    const int32_t count = static_cast<uint16_t>(Get<uint16_t>(374) + 2);
    return std::min(count, kLayerSlots);
}

// Changes only the stored word. Layers beyond a lowered count stay in their slots and reappear
// when the count is raised again.
bool VekWV2Record::SetLayerCount(int32_t count) {
    if (count < 0 || count > kLayerSlots)
        return false;
    SetStoredLayerCount(count);
    return true;
}

void VekWV2Record::EraseLayer(int16_t index) {
    const int32_t count = GetLayerCount();
    if (index < 0 || index >= count)
        return;
    for (int32_t i = index; i + 1 < count; ++i)
        m_layers[static_cast<size_t>(i)] = m_layers[static_cast<size_t>(i) + 1];
    // After the shift the last used slot still points to the same layer as the one before it. A
    // fresh layer stops the two from sharing edits and keeps the slot non-null.
    m_layers[static_cast<size_t>(count) - 1] = new VekWV2Layer;
    SetStoredLayerCount(count - 1);
}

bool VekWV2Record::InsertLayer(int16_t index) {
    const int32_t count = GetLayerCount();
    if (count >= kLayerSlots || index < 0)
        return false;
    // An index at or past the count appends: with 3 layers, index 50 fills slot 3.
    int32_t at = index;
    if (index < count) {
        // Runs from the top down so that no layer is overwritten before it has moved. The count is
        // below seven here, so slot i exists.
        for (int32_t i = count; i > index; --i)
            m_layers[static_cast<size_t>(i)] = m_layers[static_cast<size_t>(i) - 1];
    } else {
        at = count;
    }
    m_layers[static_cast<size_t>(at)] = new VekWV2Layer;
    SetStoredLayerCount(count + 1);
    return true;
}

RefPtr<VekWVX::Record::Layer> VekWV2Record::GetLayer(int32_t index) const {
    // The bound is the seven slots, not the layer count, so unused slots can be reached too. The
    // caller gets the record's own layer, not a copy.
    if (index < 0 || index >= kLayerSlots)
        return nullptr;
    return RefPtr<Layer>(m_layers[static_cast<size_t>(index)].Get());
}

// ---------------------------------------------------------------------------------------------
// Variable view

int WV2RecordVarTable::GetInt(const char* name, int32_t* value) const {
    if (!name || !m_record)
        return -1;
    int32_t v = 0;
    if (std::strcmp(name, "done") == 0)
        v = m_record->GetNotDoneWord() == 0 ? 1 : 0;
    else if (std::strcmp(name, "log") == 0)
        v = m_record->GetLogFlag();
    else if (std::strcmp(name, "gaged") == 0)
        v = m_record->GetGaugedWord();
    else
        return -1;
    if (value)
        *value = v;
    return 0;
}

int WV2RecordVarTable::SetInt(const char* name, int32_t value) {
    if (!name || !m_record)
        return -1;
    // The stored word has the opposite sense: any non-zero "done" stores 0, and 0 stores 1.
    if (std::strcmp(name, "done") == 0)
        m_record->SetNotDoneWord(value == 0 ? 1 : 0);
    else if (std::strcmp(name, "log") == 0)
        m_record->SetLogFlag(static_cast<int16_t>(value));
    else if (std::strcmp(name, "gaged") == 0)
        m_record->SetGaugedWord(static_cast<int16_t>(value));
    else
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// File

VekWV2::VekWV2() = default;
VekWV2::~VekWV2() = default;

int VekWV2::Write(VekOStream& os) {
    const uint8_t magic[2] = {'W', 'z'};
    os.Write(magic, 2);
    os.Write(m_carried0.data(), 80);
    os.Write(m_carried1.data(), 80);
    const uint16_t count = static_cast<uint16_t>(m_records.size());
    // Derived from the record list at each write: 5 records give 0, 2, 5. Read skips these six
    // bytes, at offset 162, and does not rely on them.
    const uint16_t words[3] = {0, std::min<uint16_t>(count, 2), count};
    os.Write(words, sizeof words);
    os.Write(m_carried2.data(), 100);
    for (const auto& record : m_records)
        record->Write(os);
    return 1;
}

int VekWV2::Read(VekIStream& is) {
    // Beyond the two leading bytes that every job file starts with, the header's contents are
    // not checked: the reader takes records until the input ends. A header that does not arrive
    // whole, or a file that does not start with those bytes, is no job: opening it as an empty
    // job would hide that, and saving it back would replace it.
    uint8_t header[kHeaderSize] = {};
    if (vekio::ReadFull(is, header, kHeaderSize) < kHeaderSize) {
        m_records.clear();
        SetReadOutcome(VekReadOutcome::Truncated, "The job file ends inside its header.");
        return 0;
    }
    if (header[0] != 'W' || header[1] != 'z') {
        m_records.clear();
        SetReadOutcome(VekReadOutcome::Refused, "The file is not a job file.");
        return 0;
    }
    // Blocks carried unchanged from Read to Write. They are replaced only once the leading bytes
    // have been accepted.
    std::memcpy(m_carried0.data(), header + 2, 80);
    std::memcpy(m_carried1.data(), header + 82, 80);
    std::memcpy(m_carried2.data(), header + 168, 100);

    m_records.clear();
    for (;;) {
        RefPtr<VekWV2Record> record(new VekWV2Record);
        const int result = record->Read(is);
        const bool whole = result > 0 && record->WasReadWhole();
        if (!whole) {
            // No bytes taken means the input ended exactly between two records, which is the
            // normal end. Otherwise the partial record is dropped and the whole ones before it are
            // kept.
            if (record->GetBytesRead() > 0)
                SetReadOutcome(VekReadOutcome::Truncated,
                               "The job file ends inside record " +
                                   std::to_string(m_records.size() + 1) + "; " +
                                   std::to_string(m_records.size()) + " records were read.");
            else
                SetReadOutcome(VekReadOutcome::Complete);
            return 1;
        }
        // Checked only for a record that arrived whole, so a job with exactly kMaxRecords records
        // is accepted. One more empties the list and refuses the file.
        if (static_cast<int32_t>(m_records.size()) >= kMaxRecords) {
            m_records.clear();
            SetReadOutcome(VekReadOutcome::Refused, "The job file holds more than " +
                                                        std::to_string(kMaxRecords) +
                                                        " records, more than a job can hold.");
            return 0;
        }
        m_records.push_back(std::move(record));
    }
}

// Index handling is left to the vekcal helpers here and in the two methods below. The header's
// count words need no update, since Write derives them from m_records.
void VekWV2::EraseRecord(int16_t index) {
    vekcal::EraseAt(m_records, index);
}
void VekWV2::InsertRecord(int16_t index) {
    vekcal::InsertAt(m_records, index);
}
void VekWV2::SetRecordCount(int16_t count) {
    vekcal::ResizeTo(m_records, count);
}

RefPtr<VekWVX::Record> VekWV2::GetRecord(int32_t index) const {
    return RefPtr<Record>(vekcal::At(m_records, index).Get());
}
