#pragma once
// The binary calibration file ".ca2" (file revision 1.02) and its record, layer and guide-wave
// classes. All numbers are little-endian; text fields are written whole, bytes after the
// terminator included.
//
//   file header (30 bytes): revision f32, record count u16, reserved u32 x 2, reserved 16 bytes
//   record (78 bytes): record id 16, group 16, record type u16, serial number 16, layer count
//       u16, guide-wave count u16, reserved u32 x 2, expiration date 16; then the layers, then
//       the guide waves
//   layer (98 bytes): name 16, code 16, vendor 9, short text 5, velocity f32, reserved u32 x 4,
//       reserved 16 x 2
//   guide wave: ns per division u16, marker count u16, markers of 3 x i32 (position, window
//       start, window end), then the wave as a Data<short>
//
// Reading stops creating elements once the stream has ended: a file cut short gives the
// elements read before the cut (an element cut in the middle keeps the fields it got) and the
// read reports 0, so a caller can warn rather than save a shorter file over the original.

#include <cstdint>
#include <vector>

#include "core/Data.h"
#include "core/VekCaX.h"
#include "core/VekTextField.h"

// How far a read of one element got.
enum class VekReadResult {
    Complete,    // every field
    Incomplete,  // some fields, then the stream ended (or a count was out of range)
    Nothing,     // the stream had ended before the first field
};

class VekCa2Layer : public VekCalDataX::Layer {
public:
    static constexpr int32_t kByteSize = 98;

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;
    VekReadResult ReadFields(VekIStream& is);

    const char* GetName() const override { return m_name.Get(); }
    void SetName(const char* text) override { m_name.Set(text); }
    const char* GetCode() const override { return m_code.Get(); }
    void SetCode(const char* text) override { m_code.Set(text); }
    const char* GetVendor() const override { return m_vendor.Get(); }
    void SetVendor(const char* text) override { m_vendor.Set(text); }
    const char* GetShortText() const override { return m_shortText.Get(); }
    void SetShortText(const char* text) override { m_shortText.Set(text); }
    float GetVelocity() const override { return m_velocity; }
    void SetVelocity(float velocity) override { m_velocity = velocity; }

private:
    VekTextField<16> m_name;
    VekTextField<16> m_code;
    VekTextField<9> m_vendor;
    VekTextField<5> m_shortText;
    float m_velocity = 0.0f;
    uint32_t m_reserved[4] = {};
    VekTextField<16> m_reservedField1;
    VekTextField<16> m_reservedField2;
};

class VekCa2GuideWave : public VekCaX::Record::GuideWave {
public:
    VekCa2GuideWave();

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;
    VekReadResult ReadFields(VekIStream& is);

    RefPtr<Data<short>> GetWave() const override { return m_wave; }
    void SetWave(RefPtr<Data<short>> wave) override { m_wave = std::move(wave); }
    uint16_t GetNsPerDivision() const override { return m_nsPerDivision; }
    void SetNsPerDivision(uint16_t nsPerDivision) override { m_nsPerDivision = nsPerDivision; }
    int16_t GetMarkerPosition(int16_t marker) const override {
        return GetMarkerValue(marker, &Marker::position);
    }
    void SetMarkerPosition(int16_t marker, int16_t position) override {
        SetMarkerValue(marker, &Marker::position, position);
    }
    int16_t GetMarkerWindowStart(int16_t marker) const override {
        return GetMarkerValue(marker, &Marker::windowStart);
    }
    void SetMarkerWindowStart(int16_t marker, int16_t sample) override {
        SetMarkerValue(marker, &Marker::windowStart, sample);
    }
    int16_t GetMarkerWindowEnd(int16_t marker) const override {
        return GetMarkerValue(marker, &Marker::windowEnd);
    }
    void SetMarkerWindowEnd(int16_t marker, int16_t sample) override {
        SetMarkerValue(marker, &Marker::windowEnd, sample);
    }
    int32_t GetMarkerPositionWide(int32_t marker) const override;
    void SetMarkerPositionWide(int32_t marker, int32_t position) override;
    void SetMarkerCount(int16_t count) override;
    int32_t GetMarkerCount() const override { return static_cast<int32_t>(m_markers.size()); }

private:
    struct Marker {
        int32_t position = 0;
        int32_t windowStart = 0;
        int32_t windowEnd = 0;
    };
    using MarkerValue = int32_t Marker::*;
    // A marker index outside the markers reads 0 and sets nothing.
    int16_t GetMarkerValue(int16_t marker, MarkerValue value) const;
    void SetMarkerValue(int16_t marker, MarkerValue value, int16_t v);

    RefPtr<Data<short>> m_wave;
    uint16_t m_nsPerDivision = 0;
    std::vector<Marker> m_markers;
};

class VekCa2Record : public VekCaX::Record {
public:
    static constexpr int32_t kHeaderSize = 78;

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;
    VekReadResult ReadFields(VekIStream& is);

    RefPtr<VekCalDataX> GetCalData() override;
    uint16_t GetRecordType() const override { return m_recordType; }
    void SetRecordType(uint16_t type) override { m_recordType = type; }
    const char* GetSerialNumber() const override { return m_serialNumber.Get(); }
    void SetSerialNumber(const char* text) override { m_serialNumber.Set(text); }
    const char* GetGroup() const override { return m_group.Get(); }
    void SetGroup(const char* text) override { m_group.Set(text); }
    const char* GetRecordId() const override { return m_recordId.Get(); }
    void SetRecordId(const char* text) override { m_recordId.Set(text); }
    const char* GetExpirationDate() const override { return m_expirationDate.Get(); }
    void SetExpirationDate(const char* text) override { m_expirationDate.Set(text); }

    void EraseLayer(int16_t index) override { vekcal::EraseAt(m_layers, index); }
    void InsertLayer(int16_t index) override { vekcal::InsertAt(m_layers, index); }
    void SetLayerCount(int16_t count) override { vekcal::ResizeTo(m_layers, count); }
    int32_t GetLayerCount() const override { return static_cast<int32_t>(m_layers.size()); }
    RefPtr<VekCalDataX::Layer> GetLayer(int16_t index) const override {
        return vekcal::At(m_layers, index);
    }

    void EraseGuideWave(int16_t index) override { vekcal::EraseAt(m_guideWaves, index); }
    void InsertGuideWave(int16_t index) override { vekcal::InsertAt(m_guideWaves, index); }
    void SetGuideWaveCount(int16_t count) override { vekcal::ResizeTo(m_guideWaves, count); }
    int32_t GetGuideWaveCount() const override { return static_cast<int32_t>(m_guideWaves.size()); }
    RefPtr<GuideWave> GetGuideWave(int16_t index) const override {
        return vekcal::At(m_guideWaves, index);
    }

    // The record's own layer objects, for calibration data that shares them.
    const std::vector<RefPtr<VekCa2Layer>>& Layers() const { return m_layers; }

private:
    VekTextField<16> m_recordId;
    VekTextField<16> m_group;
    uint16_t m_recordType = 1;
    VekTextField<16> m_serialNumber;
    uint32_t m_reserved1 = 0;
    uint32_t m_reserved2 = 0;
    VekTextField<16> m_expirationDate;
    std::vector<RefPtr<VekCa2Layer>> m_layers;
    std::vector<RefPtr<VekCa2GuideWave>> m_guideWaves;
};

class VekCa2 : public VekCaX {
public:
    static constexpr float kRevision = 1.02f;
    static constexpr int32_t kHeaderSize = 30;
    static constexpr int32_t kMaxRecords = 32767;

    using VekObj::Read;
    using VekObj::Write;
    // Sets the revision to 1.02 and writes the file; returns 0 when the stream failed.
    int Write(VekOStream& os) override;
    // Returns 1 when the whole file was read. A header cut short (or announcing more records
    // than the index range holds) returns 0 and changes nothing; a file cut after its header
    // returns 0 with the records read before the cut, and IsPartial() tells that case.
    int Read(VekIStream& is) override;
    bool IsPartial() const { return m_bPartial; }

    float GetVersion() const override { return m_version; }
    void SetVersion(float version) override { m_version = version; }
    void EraseRecord(int16_t index) override { vekcal::EraseAt(m_records, index); }
    void InsertRecord(int16_t index) override { vekcal::InsertAt(m_records, index); }
    void SetRecordCount(int16_t count) override { vekcal::ResizeTo(m_records, count); }
    int32_t GetRecordCount() const override { return static_cast<int32_t>(m_records.size()); }
    RefPtr<Record> GetRecord(int32_t index) const override { return vekcal::At(m_records, index); }
    RefPtr<VekCa2Record> GetCa2Record(int32_t index) const { return vekcal::At(m_records, index); }

private:
    float m_version = kRevision;
    uint32_t m_reserved1 = 0;
    uint32_t m_reserved2 = 0;
    VekTextField<16> m_reservedField;
    std::vector<RefPtr<VekCa2Record>> m_records;
    bool m_bPartial = false;
};

// Calibration data made from a record: its type and texts copied, its layers shared with it.
// It has no serial form.
class VekCa2Data : public VekCalDataX {
public:
    VekCa2Data();
    explicit VekCa2Data(const VekCa2Record& record);

    uint16_t GetRecordType() const override { return m_recordType; }
    void SetRecordType(uint16_t type) override { m_recordType = type; }
    const char* GetSerialNumber() const override { return m_serialNumber.Get(); }
    void SetSerialNumber(const char* text) override { m_serialNumber.Set(text); }
    const char* GetGroup() const override { return m_group.Get(); }
    void SetGroup(const char* text) override { m_group.Set(text); }
    const char* GetRecordId() const override { return m_recordId.Get(); }
    void SetRecordId(const char* text) override { m_recordId.Set(text); }
    const char* GetExpirationDate() const override { return m_expirationDate.Get(); }
    void SetExpirationDate(const char* text) override { m_expirationDate.Set(text); }

    void EraseLayer(int16_t index) override { vekcal::EraseAt(m_layers, index); }
    void InsertLayer(int16_t index) override { vekcal::InsertAt(m_layers, index); }
    void SetLayerCount(int16_t count) override { vekcal::ResizeTo(m_layers, count); }
    int32_t GetLayerCount() const override { return static_cast<int32_t>(m_layers.size()); }
    RefPtr<Layer> GetLayer(int16_t index) const override { return vekcal::At(m_layers, index); }

private:
    uint16_t m_recordType = 0;
    VekTextField<16> m_serialNumber;
    VekTextField<16> m_group;
    VekTextField<16> m_recordId;
    VekTextField<16> m_expirationDate;
    std::vector<RefPtr<VekCa2Layer>> m_layers;
};
