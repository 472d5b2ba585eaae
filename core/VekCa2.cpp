/*
 * Moves calibration records between memory and a little-endian byte stream as a tree: the file
 * header announces its records, a record its layers and guide waves, a guide wave its markers.
 * Each Write sends the fields in the order in which the matching read takes them, so the two must
 * change together. The ReadFields methods pass a three-way result upward, which lets a container
 * leave out a child that got nothing, keep one cut in the middle, and report a failed read in both
 * cases. VekCa2Data then offers a record's contents under a separate object.
 */
#include "core/VekCa2.h"

#include <cstring>

#include "core/VekStream.h"

using vekio::ReadLE;
using vekio::WriteLE;

namespace {

// The Write methods drop the results of single writes; the stream's failure state, asked once at
// the end, stands for all of them.
int Done(const VekOStream& os) {
    return os.Failed() ? 0 : 1;
}

// Reads fields in turn, remembering whether any field got no byte at all.
class FieldReader {
public:
    explicit FieldReader(VekIStream& is) : m_is(is) {}

    template <class T>
    FieldReader& Num(T& value) {
        // After the first field that got nothing, later calls in the chain do nothing, so their
        // targets keep the values they had.
        if (m_bOk)
            Note(ReadLE(m_is, value));
        return *this;
    }
    template <size_t N>
    FieldReader& Text(VekTextField<N>& field) {
        if (m_bOk)
            Note(field.Read(m_is));
        return *this;
    }

    bool Ok() const { return m_bOk; }
    // Nothing when the first field got no byte, Incomplete when a later one did not.
    VekReadResult Result() const {
        if (m_bOk)
            return VekReadResult::Complete;
        // A stream that ends after three fields gives m_nFields 3 and Incomplete; one already at
        // its end gives 0 and Nothing.
        return m_nFields == 0 ? VekReadResult::Nothing : VekReadResult::Incomplete;
    }

private:
    void Note(int32_t got) {
        if (got == 0)
            m_bOk = false;
        else
            ++m_nFields;
    }

    VekIStream& m_is;
    bool m_bOk = true;
    int m_nFields = 0;
};

// Reads up to count elements of a container, stopping once the stream has ended: an element
// that got nothing is not created, one cut in the middle is kept and ends the reading. Returns
// true when every element was read whole.
template <class T>
bool ReadElements(std::vector<RefPtr<T>>& list, int32_t count, VekIStream& is) {
    list.clear();
    for (int32_t i = 0; i < count; ++i) {
        // A fresh object per element leaves those handed out earlier, such as layers shared with a
        // VekCa2Data, untouched by a new read. With count 5 and a stream cut inside the third
        // element, the list holds three entries and the result is false.
        RefPtr<T> element(new T());
        const VekReadResult r = element->ReadFields(is);
        if (r == VekReadResult::Nothing)
            return false;
        list.push_back(element);
        if (r != VekReadResult::Complete)
            return false;
    }
    return true;
}

// Counts the bytes that pass, to tell a sample array read whole from one whose last sample
// arrived in part (which the array itself accepts).
class CountingIStream : public VekIStream {
public:
    explicit CountingIStream(VekIStream& is) : m_is(is) {}
    bool AtEnd() override { return m_is.AtEnd(); }
    int32_t Read(void* buf, int32_t count) override {
        const int32_t got = m_is.Read(buf, count);
        if (got > 0)
            m_nCount += got;
        return got;
    }
    int64_t Count() const { return m_nCount; }

private:
    VekIStream& m_is;
    int64_t m_nCount = 0;
};

}  // namespace

// ---- VekCa2Layer ------------------------------------------------------------------------------

int VekCa2Layer::Write(VekOStream& os) {
    m_name.Write(os);
    m_code.Write(os);
    m_vendor.Write(os);
    m_shortText.Write(os);
    WriteLE(os, m_velocity);
    // Reserved words go out as they were read, so loading and saving a file keeps them.
    for (uint32_t word : m_reserved)
        WriteLE(os, word);
    m_reservedField1.Write(os);
    m_reservedField2.Write(os);
    return Done(os);
}

int VekCa2Layer::Read(VekIStream& is) {
    return ReadFields(is) == VekReadResult::Complete ? 1 : 0;
}

VekReadResult VekCa2Layer::ReadFields(VekIStream& is) {
    FieldReader r(is);
    r.Text(m_name).Text(m_code).Text(m_vendor).Text(m_shortText).Num(m_velocity);
    for (uint32_t& word : m_reserved)
        r.Num(word);
    r.Text(m_reservedField1).Text(m_reservedField2);
    return r.Result();
}

// ---- VekCa2GuideWave --------------------------------------------------------------------------

VekCa2GuideWave::VekCa2GuideWave() : m_wave(new Data<short>()) {}

int16_t VekCa2GuideWave::GetMarkerValue(int16_t marker, MarkerValue value) const {
    if (marker < 0 || marker >= static_cast<int32_t>(m_markers.size()))
        return 0;
    // The cast keeps the low 16 bits: a stored position of 40000 comes back as 40000 - 65536 =
    // -25536. GetMarkerPositionWide returns the full value.
    return static_cast<int16_t>(m_markers[static_cast<size_t>(marker)].*value);
}

void VekCa2GuideWave::SetMarkerValue(int16_t marker, MarkerValue value, int16_t v) {
    if (marker >= 0 && marker < static_cast<int32_t>(m_markers.size()))
        m_markers[static_cast<size_t>(marker)].*value = v;
}

// The 32-bit index also reaches markers past 32767, which the unsigned 16-bit count of a file can
// announce.
int32_t VekCa2GuideWave::GetMarkerPositionWide(int32_t marker) const {
    if (marker < 0 || marker >= static_cast<int32_t>(m_markers.size()))
        return 0;
    return m_markers[static_cast<size_t>(marker)].position;
}

void VekCa2GuideWave::SetMarkerPositionWide(int32_t marker, int32_t position) {
    if (marker >= 0 && marker < static_cast<int32_t>(m_markers.size()))
        m_markers[static_cast<size_t>(marker)].position = position;
}

void VekCa2GuideWave::SetMarkerCount(int16_t count) {
    // A negative count has to be stopped here, as the cast would turn it into a huge size.
    // Shrinking drops markers from the end; growing appends zeroed ones.
    if (count >= 0)
        m_markers.resize(static_cast<size_t>(count));
}

int VekCa2GuideWave::Write(VekOStream& os) {
    WriteLE(os, m_nsPerDivision);
    WriteLE(os, static_cast<uint16_t>(m_markers.size()));
    for (const Marker& m : m_markers) {
        WriteLE(os, m.position);
        WriteLE(os, m.windowStart);
        WriteLE(os, m.windowEnd);
    }
    if (m_wave) {
        m_wave->Write(os);
    } else {
        // The reader expects a wave after the markers, so a null one is written as an empty
        // Data<short> to keep the following data in place.
        Data<short> empty;
        empty.Write(os);
    }
    return Done(os);
}

int VekCa2GuideWave::Read(VekIStream& is) {
    return ReadFields(is) == VekReadResult::Complete ? 1 : 0;
}

VekReadResult VekCa2GuideWave::ReadFields(VekIStream& is) {
    if (ReadLE(is, m_nsPerDivision) == 0)
        return VekReadResult::Nothing;
    uint16_t count = 0;
    if (ReadLE(is, count) == 0)
        return VekReadResult::Incomplete;
    m_markers.clear();
    for (uint32_t i = 0; i < count; ++i) {
        Marker m;
        FieldReader r(is);
        r.Num(m.position).Num(m.windowStart).Num(m.windowEnd);
        if (r.Result() == VekReadResult::Nothing)
            break;
        m_markers.push_back(m);
        if (!r.Ok())
            break;
    }
    // A final marker cut in the middle is kept and passes this test: with count 2 and the second
    // marker cut, the size is 2. The wave read that follows then finds no bytes and makes the
    // result Incomplete.
    if (m_markers.size() < count)
        return VekReadResult::Incomplete;
    // A new object is filled rather than the present one, because GetWave may have given that one
    // to a caller.
    m_wave = new Data<short>();
    CountingIStream counted(is);
    if (m_wave->Read(counted) != 1)
        return VekReadResult::Incomplete;
    // The array's own count decides how many bytes should have passed: 100 samples need 8 + 4 + 2
    // * 100 = 212. The product is taken in 64 bits so that a large count can't overflow.
    const int64_t size = 8 + 4 + int64_t(sizeof(short)) * m_wave->count;
    return counted.Count() == size ? VekReadResult::Complete : VekReadResult::Incomplete;
}

// ---- VekCa2Record -----------------------------------------------------------------------------

RefPtr<VekCalDataX> VekCa2Record::GetCalData() {
    return RefPtr<VekCalDataX>(new VekCa2Data(*this));
}

int VekCa2Record::Write(VekOStream& os) {
    m_recordId.Write(os);
    m_group.Write(os);
    WriteLE(os, m_recordType);
    m_serialNumber.Write(os);
    WriteLE(os, static_cast<uint16_t>(m_layers.size()));
    WriteLE(os, static_cast<uint16_t>(m_guideWaves.size()));
    WriteLE(os, m_reserved1);
    WriteLE(os, m_reserved2);
    m_expirationDate.Write(os);
    for (const auto& layer : m_layers)
        layer->Write(os);
    for (const auto& wave : m_guideWaves)
        wave->Write(os);
    return Done(os);
}

int VekCa2Record::Read(VekIStream& is) {
    return ReadFields(is) == VekReadResult::Complete ? 1 : 0;
}

VekReadResult VekCa2Record::ReadFields(VekIStream& is) {
    uint16_t layerCount = 0;
    uint16_t guideWaveCount = 0;
    FieldReader r(is);
    r.Text(m_recordId).Text(m_group).Num(m_recordType).Text(m_serialNumber);
    r.Num(layerCount).Num(guideWaveCount).Num(m_reserved1).Num(m_reserved2);
    r.Text(m_expirationDate);
    if (!r.Ok())
        return r.Result();
    // Layers and guide waves are addressed by 16-bit signed indexes: a larger count is damage.
    if (layerCount > 32767 || guideWaveCount > 32767)
        return VekReadResult::Incomplete;
    // Cleared before the layers are read; otherwise a stream cut among the layers would leave the
    // guide waves of the previous contents beside the new header.
    m_guideWaves.clear();
    if (!ReadElements(m_layers, layerCount, is))
        return VekReadResult::Incomplete;
    if (!ReadElements(m_guideWaves, guideWaveCount, is))
        return VekReadResult::Incomplete;
    return VekReadResult::Complete;
}

// ---- VekCa2 -----------------------------------------------------------------------------------

int VekCa2::Write(VekOStream& os) {
    // Writing changes the object too: a file read with another revision reports 1.02 afterwards.
    SetVersion(kRevision);
    WriteLE(os, m_version);
    WriteLE(os, static_cast<uint16_t>(m_records.size()));
    WriteLE(os, m_reserved1);
    WriteLE(os, m_reserved2);
    m_reservedField.Write(os);
    for (const auto& record : m_records)
        record->Write(os);
    return Done(os);
}

int VekCa2::Read(VekIStream& is) {
    // The header is taken whole or not at all.
    float version = m_version;
    uint16_t count = 0;
    uint32_t reserved1 = m_reserved1;
    uint32_t reserved2 = m_reserved2;
    VekTextField<16> reservedField = m_reservedField;
    FieldReader r(is);
    r.Num(version).Num(count).Num(reserved1).Num(reserved2).Text(reservedField);
    if (!r.Ok() || count > kMaxRecords) {
        // With the header refused, the records are still the old ones, so a flag left from an
        // earlier partial read must not describe this one.
        m_bPartial = false;
        return 0;
    }
    m_version = version;
    m_reserved1 = reserved1;
    m_reserved2 = reserved2;
    m_reservedField = reservedField;
    const bool whole = ReadElements(m_records, count, is);
    m_bPartial = !whole;
    return whole ? 1 : 0;
}

// ---- VekCa2Data -------------------------------------------------------------------------------

VekCa2Data::VekCa2Data() = default;

// Copying the vector copies references, not layers. A velocity set through this object therefore
// shows in the record, while inserting or erasing a layer here changes only this list. The texts
// are separate copies.
VekCa2Data::VekCa2Data(const VekCa2Record& record)
    : m_recordType(record.GetRecordType()), m_layers(record.Layers()) {
    m_serialNumber.Set(record.GetSerialNumber());
    m_group.Set(record.GetGroup());
    m_recordId.Set(record.GetRecordId());
    m_expirationDate.Set(record.GetExpirationDate());
}
