#pragma once
// The current job file ".wv3": a 224-byte header and the records one after the other, each a
// 342-byte head with a variable block, 104 bytes per layer and the waveform. Blocks whose meaning
// the program does not use are carried: read into the objects and written back unchanged.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/VekPool.h"
#include "core/VekTextField.h"
#include "core/VekWVX.h"

// The times of the records read so far in one file read, by record index, with a "next free
// second" map, so that making a time unique costs nearly nothing however many records share it.
class VekWV3TimeTable {
public:
    static constexpr int32_t kDay = 86400;

    VekWV3TimeTable() = default;
    ~VekWV3TimeTable();
    VekWV3TimeTable(const VekWV3TimeTable&) = delete;
    VekWV3TimeTable& operator=(const VekWV3TimeTable&) = delete;

    // Room for the times of this many records.
    void Reserve(int32_t records);
    // Seconds since midnight of record index, or -1 when it has none.
    int32_t TimeOf(int32_t index) const;
    // The first second at or after `second` (1..86399, wrapping from 23:59:59 to 00:00:01) that
    // no record holds; -1 when every such second is taken.
    int32_t NextFree(int32_t second);
    // Records the time of record index and takes its second.
    void Take(int32_t index, int32_t second);

private:
    // The links are made five minutes at a time, as records first reach them: a job whose times
    // lie close together (and a read that ends after a record or two) makes little of the table.
    static constexpr int32_t kPiece = 300;
    int32_t& Link(int32_t second);
    int32_t LinkOf(int32_t second) const;

    std::vector<int32_t> m_times;
    // Per second of the day: 0 when free, else a later second to try (at first the next one).
    // The pieces are pooled memory; m_made lists the ones made, so that letting them go walks
    // only those.
    std::array<int32_t*, kDay / kPiece> m_pieces{};
    std::array<uint16_t, kDay / kPiece> m_made{};
    int32_t m_madeCount = 0;
    int32_t m_used = 0;
};

class VekWV3FileBytes;

class VekWV3Layer : public VekWVX::Record::Layer, public VekPooled {
public:
    static constexpr int32_t kFileSize = 104;

    VekWV3Layer() = default;
    // The layer as stored in its 104 bytes.
    explicit VekWV3Layer(const uint8_t* bytes);

    using VekObj::Read;
    using VekObj::Write;
    int Write(VekOStream& os) override;
    // Reads the layer's 104 bytes; 0 when a field got no byte.
    int Read(VekIStream& is) override;
    // Takes the layer from its 104 bytes in memory.
    void Parse(const uint8_t* bytes) { *this = VekWV3Layer(bytes); }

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
    float GetThickness() const override { return m_thickness; }
    void SetThickness(float thickness) override { m_thickness = thickness; }
    int16_t GetPeakIndex() const override { return m_peakIndex; }
    void SetPeakIndex(int16_t index) override { m_peakIndex = index; }
    float GetConfidence() const override { return m_confidence; }
    void SetConfidence(float confidence) override { m_confidence = confidence; }

private:
    VekTextField<16> m_name;
    VekTextField<16> m_code;
    VekTextField<9> m_vendor;
    VekTextField<5> m_shortText;
    float m_velocity = 0.0f;
    int16_t m_peakIndex = -1;
    float m_thickness = 0.0f;
    float m_confidence = 0.0f;
    std::array<uint8_t, 12> m_carriedWords{};
    std::array<uint8_t, 32> m_carriedBlocks{};
};

class VekWV3Record : public VekWVX::Record, public VekPooled {
public:
    // The record head before the variable block, layer count included.
    static constexpr int32_t kHeadSize = 318;
    static constexpr int32_t kVarBlockSize = 24;
    static constexpr int32_t kVarSlots = 4;
    static constexpr int32_t kVarBudget = 20;
    static constexpr int32_t kMaxLayers = 65535;

    VekWV3Record();
    ~VekWV3Record() override;
    // The record with the fields of its stored head (its first kHeadSize bytes), no layer and
    // no sample yet.
    explicit VekWV3Record(const uint8_t* head);

    using VekObj::Read;
    using VekObj::Write;
    // Writes the record; 0 when a variable did not fit the record's 20-byte block and was left
    // out of the file (everything else is written).
    int Write(VekOStream& os) override;
    // Reads one record, repairing a date or time that is not valid; the result is the waveform's.
    int Read(VekIStream& is) override;
    // Reads the next record where it lies in the job file's bytes, as Read would read it into a
    // new record (its place in the file's time table given), its samples kept in the job's
    // sample memory; null, with nothing taken, when the record is not there whole (the file
    // ends inside it) or its variables reach beyond their block: Read then takes it.
    static RefPtr<VekWV3Record> ReadInPlace(VekWV3FileBytes& file, VekWV3TimeTable& times,
                                            int32_t index);
    // After a Read that returned 1: whether every byte of the waveform arrived (a last sample
    // that arrived only in part still reads as 1).
    bool WasWaveReadWhole() const { return m_bWaveWhole; }

    RefPtr<AsciiVarTableX> GetVarTable() override { return RefPtr<AsciiVarTableX>(&Vars()); }
    int32_t GetStartTime() const override { return m_startTime; }
    void SetStartTime(int32_t ns) override { m_startTime = ns; }
    int32_t GetTimeSpan() const override { return m_timeSpan; }
    void SetTimeSpan(int32_t ns) override { m_timeSpan = ns; }
    uint16_t GetNsPerDivision() const override { return m_nsPerDivision; }
    void SetNsPerDivision(uint16_t nsPerDivision) override { m_nsPerDivision = nsPerDivision; }
    int16_t GetGain() const override { return m_gain; }
    void SetGain(int16_t gain) override { m_gain = gain; }
    float GetRevision() const override { return m_revision; }
    void SetRevision(float revision) override { m_revision = revision; }
    float GetLPF() const override { return m_lpf; }
    void SetLPF(float mhz) override { m_lpf = mhz; }
    int16_t GetLogFlag() const override;
    bool SetLogFlag(int16_t value) override;
    RefPtr<Data<short>> GetWave() const override { return m_wave; }
    void SetWave(RefPtr<Data<short>> wave) override;
    // The wave takes its own copy of samples it borrows from its job's sample memory: called
    // when the job lets go of a record that is still held elsewhere.
    void OwnSamples();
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
    // At least two layers, and a placed echo on a layer other than the last (the substrate).
    bool IsGauged() const override;
    // The gauged state follows from the peak indexes alone.
    void SetGauged(uint8_t) override {}
    bool IsDone() const override;
    void SetCalData(RefPtr<VekCalDataX> calData) override;
    RefPtr<VekCalDataX> GetCalData() override;

    void EraseLayer(int16_t index) override;
    bool InsertLayer(int16_t index) override;
    bool SetLayerCount(int32_t count) override;
    int32_t GetLayerCount() const override { return static_cast<int32_t>(m_layers.size()); }
    RefPtr<Layer> GetLayer(int32_t index) const override;

    // While a file is read: the file's table of the times of the records read before this one,
    // and this record's place in it. Null outside a file read.
    void SetTimeTable(VekWV3TimeTable* table, int32_t index);
    // Makes the time field valid and unique among the records read before this one.
    void CheckTime();
    // Makes the date field a valid month/day/year, else "01/01/2001".
    void CheckDate();

private:
    // The variable table, made when first needed: most records carry no variable.
    AsciiVar1Table& Vars();
    // Drops the wave; one held elsewhere takes its own copy of borrowed samples first.
    void LetGoOfWave();
    void WriteHead(VekOStream& os) const;
    void ParseHead(const uint8_t* head);

    std::array<uint8_t, 16> m_carried0{};
    float m_revision = 1.0f;
    VekTextField<64> m_job;
    VekTextField<64> m_panel;
    VekTextField<64> m_operator;
    uint8_t m_carriedByte1 = 0;
    uint8_t m_carriedByte2 = 0;
    VekTextField<32> m_date;
    VekTextField<32> m_time;
    uint16_t m_carriedWord1 = 0;
    int32_t m_startTime = 0;
    int32_t m_timeSpan = 0;
    uint16_t m_nsPerDivision = 0;
    int16_t m_gain = 0;
    uint16_t m_carriedWord2 = 0;
    float m_lpf = 0.0f;
    uint16_t m_carriedWord3 = 0;
    std::array<uint8_t, 16> m_carried1{};

    RefPtr<AsciiVar1Table> m_vars;  // null until a variable is read or asked for
    std::vector<RefPtr<VekWV3Layer>, VekPoolAllocator<RefPtr<VekWV3Layer>>> m_layers;
    RefPtr<Data<short>> m_wave;
    RefPtr<VekCalDataX> m_calData;

    bool m_bWaveWhole = false;
    VekWV3TimeTable* m_timeTable = nullptr;
    int32_t m_timeIndex = 0;
};

class VekWV3 : public VekWVX {
public:
    static constexpr int32_t kHeaderSize = 224;

    VekWV3();
    ~VekWV3() override;
    // Its records refer to its sample memory: a job moves with both, and is not copied.
    VekWV3(VekWV3&&) = default;
    VekWV3(const VekWV3&) = delete;
    VekWV3& operator=(const VekWV3&) = delete;

    using VekObj::Read;
    using VekObj::Write;
    // Writes the file; 1, or 0 when some record's variables did not all fit its block (the
    // file is complete otherwise; GetRecordsWithVariablesLeftOut says how many).
    int Write(VekOStream& os) override;
    // The same read as from a byte stream; a stream that can tell its length is taken in one
    // read (the stream is left after the job, or failed at its end when the job ran past it).
    std::istream& Read(std::istream& is) override;
    // 1 when every announced record was read; 0 when the header or a record came short (the
    // records read before stay) or the file announces more records than a job can hold. A file
    // that ends inside the last sample of its last record reads as 1 with the outcome Truncated.
    int Read(VekIStream& is) override;

    void EraseRecord(int16_t index) override;
    void InsertRecord(int16_t index) override;
    void SetRecordCount(int16_t count) override;
    int32_t GetRecordCount() const override { return static_cast<int32_t>(m_records.size()); }
    RefPtr<Record> GetRecord(int32_t index) const override;

    // Blocks of the job's sample memory, in which the records read from a file keep their
    // samples (see VekWV3FileBytes). Pooled, so a job read after another was closed reuses
    // memory that is already mapped.
    using SampleMemory = std::vector<std::unique_ptr<uint8_t, vekpool::Deleter>>;

    float GetFileValue() const { return m_fileValue; }
    void SetFileValue(float value) { m_fileValue = value; }
    // Records of the last Write whose variables did not all fit.
    int32_t GetRecordsWithVariablesLeftOut() const { return m_nVarsLeftOut; }

private:
    // Reads the header; the record count, or -1 when the records cannot be read.
    int ReadHeader(VekIStream& is);
    // Reads the records after the header; `file` is the stream when it is the job file's bytes.
    int ReadRecords(VekIStream& is, VekWV3FileBytes* file, uint32_t count);
    // A record leaves the job: when it is held elsewhere its samples become its own, since
    // the job's sample memory goes with the job.
    static void LetGo(VekWV3Record& record);
    void LetGoOfRecords(size_t from);

    float m_fileValue = 1.0f;
    std::array<uint8_t, 80> m_carried0{};
    std::array<uint8_t, 80> m_carried1{};
    std::array<uint8_t, 54> m_carried2{};
    // Before the records: it outlives every record of the job that borrows from it.
    SampleMemory m_sampleMemory;
    std::vector<RefPtr<VekWV3Record>> m_records;
    int32_t m_nVarsLeftOut = 0;
};

// The job file's bytes, read ahead in large pieces, for the job reader: fields are read from
// it as from any stream, and a record that lies whole in the bytes read is parsed where it
// lies, its samples copied into the job's sample memory (blocks filled one sample array after
// the other). A record too large to take in place is read as from any stream.
class VekWV3FileBytes : public VekIStream {
public:
    // `left` is how many bytes the stream holds from here, -1 when it cannot tell: a small
    // file takes a block of its own size.
    VekWV3FileBytes(std::istream& in, int64_t left, VekWV3::SampleMemory& memory);

    bool AtEnd() override;
    int32_t Read(void* buf, int32_t count) override;
    // The next n bytes where they lie, read in as needed; null when the stream ends first or n
    // is more than a record may take in place.
    const uint8_t* Peek(size_t n);
    // Takes n bytes of those Peek gave.
    void Skip(size_t n);
    // Copies n bytes (of those Peek gave) to the end of the job's sample memory, where they stay
    // for the life of that memory; returns where they now lie.
    uint8_t* Keep(const uint8_t* bytes, size_t n);

    // Bytes taken by Read and Skip; whether a Read got fewer bytes than it asked for.
    int64_t Consumed() const { return m_consumed; }
    bool CameShort() const { return m_cameShort; }

    // Sample blocks are cut from the pool (see vekpool::kBlockSize), small enough to leave
    // little of a pool block unused.
    static constexpr size_t kBlockSize = vekpool::kBlockSize / 32;
    static constexpr size_t kBufferSize = size_t(1) << 17;
    static constexpr size_t kMostInPlace = kBufferSize / 2;

private:
    // Makes at least `need` bytes lie ahead when the stream has them.
    bool Fill(size_t need);

    std::istream& m_in;
    int64_t m_left;  // bytes the stream holds beyond those read in; -1: unknown
    VekWV3::SampleMemory& m_memory;
    uint8_t* m_block = nullptr;
    size_t m_blockSize = 0;
    size_t m_blockUsed = 0;
    std::unique_ptr<uint8_t[]> m_buffer;  // not pooled: it goes when the read ends
    size_t m_bufferSize = 0;
    size_t m_pos = 0;  // bytes read in and not yet taken: [m_pos, m_end) of the buffer
    size_t m_end = 0;
    bool m_ended = false;
    int64_t m_consumed = 0;
    bool m_cameShort = false;
};
