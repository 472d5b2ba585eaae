#pragma once
// The text calibration file ".cal": the older form of a calibration file. Each record is a list
// of layer boundaries, three CR LF lines per boundary (the names of the upper and the lower
// layer, then the lower layer's numbers), followed by a nine-line build block:
//
//   Primer          P1              Vendor1
//   Base            B2              Vendor2
//   000.000 +0.000 +0.000 +0.000 002200 00.000 00.000
//   end coatings
//   <build number>
//   High | Low
//   <build value, %g>
//   <build code, %04d>
//   reserved1
//   reserved2
//   Linear
//   end build
//
// Numbers always use "." whatever the process locale. The velocity is written truncated to an
// integer: that is the format, and it reads back as a whole number.

#include <cstdint>
#include <string>
#include <vector>

#include "core/VekCa2.h"
#include "core/VekCaX.h"
#include "core/VekTextField.h"

class VekCalLayer : public VekCalDataX::Layer {
public:
    // A ".cal" layer has no byte form of its own: the record writes and reads its lines.
    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream&) override { return 1; }
    int Read(VekIStream&) override { return 1; }

    const char* GetName() const override { return m_name.Get(); }
    void SetName(const char* text) override { m_name.Set(text); }
    const char* GetCode() const override { return m_code.Get(); }
    void SetCode(const char* text) override { m_code.Set(text); }
    const char* GetVendor() const override { return m_vendor.Get(); }
    void SetVendor(const char* text) override { m_vendor.Set(text); }
    const char* GetShortText() const override { return ""; }
    void SetShortText(const char*) override {}
    float GetVelocity() const override { return m_velocity; }
    void SetVelocity(float velocity) override { m_velocity = velocity; }
    float GetCalColumn1() const override { return m_columns[0]; }
    void SetCalColumn1(float v) override { m_columns[0] = v; }
    float GetCalColumn2() const override { return m_columns[1]; }
    void SetCalColumn2(float v) override { m_columns[1] = v; }
    float GetCalColumn3() const override { return m_columns[2]; }
    void SetCalColumn3(float v) override { m_columns[2] = v; }
    float GetCalColumn4() const override { return m_columns[3]; }
    void SetCalColumn4(float v) override { m_columns[3] = v; }

private:
    friend class VekCalRecord;

    VekTextField<16> m_name;
    VekTextField<16> m_code;
    VekTextField<9> m_vendor;
    float m_velocity = 0.0f;
    float m_columns[4] = {};
    // Number columns 6 and 7 of the text (column 5 is the velocity).
    float m_column6 = 0.0f;
    float m_column7 = 0.0f;
};

class VekCalRecord : public VekCaX::Record {
public:
    static constexpr int kMaxLine = 511;
    static constexpr int kMaxToken = 127;

    using VekObj::Read;
    using VekObj::Write;
    // Writes the record's lines; returns 0 when the stream failed.
    int Write(VekOStream& os) override;
    // Returns 1 when the record's build block was read whole.
    int Read(VekIStream& is) override;
    // Nothing when the first line is empty or the stream had ended; Incomplete when the record
    // was cut before the end of its build block.
    VekReadResult ReadLines(VekIStream& is);

    RefPtr<VekCalDataX> GetCalData() override { return nullptr; }
    uint16_t GetRecordType() const override { return 0; }
    void SetRecordType(uint16_t) override {}
    const char* GetSerialNumber() const override { return ""; }
    void SetSerialNumber(const char*) override {}
    const char* GetGroup() const override { return ""; }
    void SetGroup(const char*) override {}
    const char* GetRecordId() const override { return ""; }
    void SetRecordId(const char*) override {}
    const char* GetExpirationDate() const override { return ""; }
    void SetExpirationDate(const char*) override {}
    int16_t GetHighLow() const override { return m_highLow; }
    void SetHighLow(int16_t flag) override { m_highLow = flag; }
    int16_t GetBuildNumber() const override { return m_buildNumber; }
    void SetBuildNumber(int16_t number) override { m_buildNumber = number; }

    void EraseLayer(int16_t index) override { vekcal::EraseAt(m_layers, index); }
    void InsertLayer(int16_t index) override { vekcal::InsertAt(m_layers, index); }
    void SetLayerCount(int16_t count) override { vekcal::ResizeTo(m_layers, count); }
    int32_t GetLayerCount() const override { return static_cast<int32_t>(m_layers.size()); }
    RefPtr<VekCalDataX::Layer> GetLayer(int16_t index) const override {
        return vekcal::At(m_layers, index);
    }

    // A ".cal" record has no guide waves.
    void EraseGuideWave(int16_t) override {}
    void InsertGuideWave(int16_t) override {}
    void SetGuideWaveCount(int16_t) override {}
    int32_t GetGuideWaveCount() const override { return 0; }
    RefPtr<GuideWave> GetGuideWave(int16_t) const override { return nullptr; }

private:
    std::vector<RefPtr<VekCalLayer>> m_layers;
    int16_t m_buildNumber = 0;
    int16_t m_highLow = 0;
    float m_buildValue = 0.0f;
    int16_t m_buildCode = 0;
};

class VekCal : public VekCaX {
public:
    static constexpr int32_t kMaxRecords = 32767;

    using VekObj::Read;
    using VekObj::Write;
    // Writes every record; returns 0 when the stream failed.
    int Write(VekOStream& os) override;
    // Keeps every record whose build block is complete, the last one too when its final line
    // has no line end. Returns 1 when the text ended cleanly after a whole record (or an empty
    // line), 0 when the last record was cut short (and dropped).
    int Read(VekIStream& is) override;

    // A ".cal" file has no revision.
    float GetVersion() const override { return 0.0f; }
    void SetVersion(float) override {}
    void EraseRecord(int16_t index) override { vekcal::EraseAt(m_records, index); }
    void InsertRecord(int16_t index) override { vekcal::InsertAt(m_records, index); }
    void SetRecordCount(int16_t count) override { vekcal::ResizeTo(m_records, count); }
    int32_t GetRecordCount() const override { return static_cast<int32_t>(m_records.size()); }
    RefPtr<Record> GetRecord(int32_t index) const override { return vekcal::At(m_records, index); }

private:
    std::vector<RefPtr<VekCalRecord>> m_records;
};
