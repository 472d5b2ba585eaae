#pragma once
// The older job file ".wv2" of the earlier gauge generation: a 268-byte header and records of a
// fixed 1502-byte layout with exactly seven layer slots, each followed by its waveform. The
// record's flags are offered as variables ("done", "log", "gaged") through a view, so callers need
// not know which file form they hold.

#include <array>
#include <cstdint>
#include <vector>

#include "core/VekTextField.h"
#include "core/VekWVX.h"

class VekWV2Layer : public VekWVX::Record::Layer {
public:
    VekWV2Layer() = default;

    using VekObj::Read;
    using VekObj::Write;
    // The record writes and reads the layer's fields itself.
    int Write(VekOStream&) override { return 1; }
    int Read(VekIStream&) override { return 1; }

    const char* GetName() const override { return m_name.Get(); }
    void SetName(const char* text) override { m_name.Set(text); }
    const char* GetCode() const override { return m_code.Get(); }
    void SetCode(const char* text) override { m_code.Set(text); }
    const char* GetVendor() const override { return m_vendor.Get(); }
    void SetVendor(const char* text) override { m_vendor.Set(text); }
    // The older layer has no short text and no confidence.
    const char* GetShortText() const override { return ""; }
    void SetShortText(const char*) override {}
    float GetVelocity() const override { return m_velocity; }
    void SetVelocity(float velocity) override { m_velocity = velocity; }
    float GetThickness() const override { return m_thickness; }
    void SetThickness(float thickness) override { m_thickness = thickness; }
    int16_t GetPeakIndex() const override { return m_peakIndex; }
    void SetPeakIndex(int16_t index) override { m_peakIndex = index; }
    float GetConfidence() const override { return 0.0f; }
    void SetConfidence(float) override {}

private:
    friend class VekWV2Record;

    VekTextField<16> m_name;
    VekTextField<16> m_code;
    VekTextField<9> m_vendor;
    float m_velocity = 0.0f;
    std::array<uint8_t, 8> m_partA{};     // two words after the velocity
    std::array<uint8_t, 16> m_partsBE{};  // one word each in parts B to E
    std::array<uint8_t, 2> m_partF{};
    int16_t m_peakIndex = 0;
    std::array<uint8_t, 2> m_partH{};
    std::array<uint8_t, 34> m_partI{};  // part I before the thickness
    float m_thickness = 0.0f;
};

class VekWV2Record : public VekWVX::Record {
public:
    static constexpr int32_t kLayerSlots = 7;
    static constexpr int32_t kHeadSize = 704;
    static constexpr int32_t kFileSize = 1502;   // without the waveform
    static constexpr int32_t kRawSamples = 512;  // the waveform below revision 5.0

    VekWV2Record();
    ~VekWV2Record() override;

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    int Read(VekIStream& is) override;
    // After a Read that returned 1: whether every byte of the record arrived (a waveform whose
    // last sample arrived only in part still reads as 1).
    bool WasReadWhole() const { return m_bReadWhole; }
    // Bytes the last Read took from the stream.
    int32_t GetBytesRead() const { return m_nBytesRead; }

    RefPtr<AsciiVarTableX> GetVarTable() override;
    int32_t GetStartTime() const override { return Get<int32_t>(0); }
    void SetStartTime(int32_t ns) override { Put<int32_t>(0, ns); }
    int32_t GetTimeSpan() const override { return Get<int32_t>(4); }
    void SetTimeSpan(int32_t ns) override { Put<int32_t>(4, ns); }
    int16_t GetGain() const override { return Get<int16_t>(8); }
    void SetGain(int16_t gain) override { Put<int16_t>(8, gain); }
    uint16_t GetNsPerDivision() const override { return Get<uint16_t>(14); }
    void SetNsPerDivision(uint16_t nsPerDivision) override { Put<uint16_t>(14, nsPerDivision); }
    float GetRevision() const override { return Get<float>(16); }
    void SetRevision(float revision) override { Put<float>(16, revision); }
    float GetLPF() const override { return Get<float>(406); }
    void SetLPF(float mhz) override { Put<float>(406, mhz); }
    int16_t GetLogFlag() const override { return Get<int16_t>(524); }
    bool SetLogFlag(int16_t value) override {
        Put<int16_t>(524, value);
        return true;
    }
    RefPtr<Data<short>> GetWave() const override { return m_wave; }
    void SetWave(RefPtr<Data<short>> wave) override { m_wave = std::move(wave); }
    const char* GetDate() const override { return m_date.Get(); }
    void SetDate(const char* text) override { m_date.Set(text); }
    const char* GetTime() const override { return m_time.Get(); }
    void SetTime(const char* text) override { m_time.Set(text); }
    const char* GetPanel() const override { return m_panel.Get(); }
    void SetPanel(const char* text) override { m_panel.Set(text); }
    const char* GetJob() const override { return m_job.Get(); }
    void SetJob(const char* text) override { m_job.Set(text); }
    const char* GetOperator() const override { return m_operator.Get(); }
    void SetOperator(const char* text) override { m_operator.Set(text); }
    bool IsGauged() const override { return GetGaugedWord() != 0; }
    void SetGauged(uint8_t gauged) override { SetGaugedWord(gauged); }
    bool IsDone() const override { return true; }
    void SetCalData(RefPtr<VekCalDataX>) override {}
    RefPtr<VekCalDataX> GetCalData() override;

    void EraseLayer(int16_t index) override;
    // A record holds at most seven layers: asking for more changes nothing and returns false.
    bool InsertLayer(int16_t index) override;
    bool SetLayerCount(int32_t count) override;
    // The stored count, held to the seven slots (a damaged word reads as 7).
    int32_t GetLayerCount() const override;
    RefPtr<Layer> GetLayer(int32_t index) const override;

    // The header words behind the variables.
    int16_t GetNotDoneWord() const { return Get<int16_t>(26); }
    void SetNotDoneWord(int16_t value) { Put<int16_t>(26, value); }
    int16_t GetGaugedWord() const { return Get<int16_t>(382); }
    void SetGaugedWord(int16_t value) { Put<int16_t>(382, value); }

private:
    template <class T>
    T Get(size_t offset) const {
        T value;
        std::memcpy(&value, m_head.data() + offset, sizeof(T));
        return value;
    }
    template <class T>
    void Put(size_t offset, T value) {
        std::memcpy(m_head.data() + offset, &value, sizeof(T));
    }
    void SetStoredLayerCount(int32_t count) {
        Put<uint16_t>(374, static_cast<uint16_t>(count - 2));
    }

    // The record head as stored; the texts and the date-time field live in their own fields.
    std::array<uint8_t, kHeadSize> m_head{};
    VekTextField<16> m_job;
    VekTextField<16> m_operator;
    VekTextField<16> m_panel;
    VekTextField<16> m_date;
    VekTextField<10> m_time;
    std::array<RefPtr<VekWV2Layer>, kLayerSlots> m_layers;
    RefPtr<Data<short>> m_wave;
    bool m_bReadWhole = false;
    int32_t m_nBytesRead = 0;
};

// The record's flags as variables: "done" (1 when the not-done word is 0), "log" (the log flag)
// and "gaged" (the gauged word). Names compare exactly. GetInt and SetInt give 0 for these
// names and -1 for any other; the view holds no variable objects and is never stored.
class WV2RecordVarTable : public AsciiVarTableX {
public:
    explicit WV2RecordVarTable(RefPtr<VekWV2Record> record) : m_record(std::move(record)) {}

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream&) override { return 0; }
    int Read(VekIStream&) override { return 0; }

    RefPtr<AsciiVarX> Find(const char*) const override { return nullptr; }
    RefPtr<AsciiVarX> FindOrAdd(const char*) override { return nullptr; }
    RefPtr<AsciiVarX> Remove(const char*) override { return nullptr; }
    int SetInt(const char* name, int32_t value) override;
    int GetInt(const char* name, int32_t* value) const override;
    int SetFloat(const char*, float) override { return -1; }
    int GetFloat(const char*, float*) const override { return -1; }
    int SetString(const char*, const char*) override { return -1; }
    int GetString(const char*, char*, int) const override { return -1; }
    int SetFormattedV(const char*, const char*, va_list) override { return -1; }
    int ScanFormattedV(const char*, const char*, va_list) override { return -1; }

private:
    RefPtr<VekWV2Record> m_record;
};

class VekWV2 : public VekWVX {
public:
    static constexpr int32_t kHeaderSize = 268;

    VekWV2();
    ~VekWV2() override;

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    // Reads records until the input ends and returns 1 (a record cut short is dropped and the
    // read outcome says so); 0 when the input ends inside the header (no records, outcome
    // Truncated) or holds more records than a job can.
    int Read(VekIStream& is) override;

    void EraseRecord(int16_t index) override;
    void InsertRecord(int16_t index) override;
    void SetRecordCount(int16_t count) override;
    int32_t GetRecordCount() const override { return static_cast<int32_t>(m_records.size()); }
    RefPtr<Record> GetRecord(int32_t index) const override;

private:
    std::array<uint8_t, 80> m_carried0{};
    std::array<uint8_t, 80> m_carried1{};
    std::array<uint8_t, 100> m_carried2{};
    std::vector<RefPtr<VekWV2Record>> m_records;
};
