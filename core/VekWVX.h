#pragma once
// The abstract job file: what the gauge stores for one measuring job. One record per measured
// point, each with the point's identity texts, the gauge's display and filter settings, the
// digitised echo waveform and one layer per coating layer, from the top coat down to the
// substrate. VekWV3 (".wv3") and VekWV2 (".wv2") implement it.
//
// Container operations take 16-bit indexes: inserting puts a new empty element before the index
// (an index equal to the count appends), erasing removes and releases it, setting the count
// appends new empty elements or releases them from the end. An index outside the container
// leaves it unchanged and a get returns a null handle.

#include <cstdint>
#include <string>

#include "core/AsciiVar1.h"
#include "core/Data.h"
#include "core/VekCaX.h"
#include "core/VekObj.h"

// A layer's peak index says where the echo at its lower boundary lies in the record's waveform.
// The gauge writes -1 for a boundary it did not place and the job document stores 0 for one that
// Autogauge did not find; both mean "not placed" wherever the index is read.
inline bool VekIsPeakPlaced(int32_t peakIndex) {
    return peakIndex > 0;
}

// How the last file read went.
enum class VekReadOutcome {
    Complete,   // every record was read
    Truncated,  // the file ended inside a record: the records before it were kept
    Refused,    // the file announces more records than a job can hold; nothing was read
};

class VekWVX : public VekObj {
public:
    class Record;

    // Jobs index their records with signed 16-bit numbers.
    static constexpr int32_t kMaxRecords = 32767;

    virtual void EraseRecord(int16_t index) = 0;
    virtual void InsertRecord(int16_t index) = 0;
    virtual void SetRecordCount(int16_t count) = 0;
    virtual int32_t GetRecordCount() const = 0;
    virtual RefPtr<Record> GetRecord(int32_t index) const = 0;

    // The outcome of the last Read, with a sentence for the event log. The document warns on
    // anything but Complete and never saves a partly read job over its file unasked.
    VekReadOutcome GetReadOutcome() const { return m_readOutcome; }
    const std::string& GetReadProblem() const { return m_readProblem; }

protected:
    void SetReadOutcome(VekReadOutcome outcome, std::string problem = {}) {
        m_readOutcome = outcome;
        m_readProblem = std::move(problem);
    }

private:
    VekReadOutcome m_readOutcome = VekReadOutcome::Complete;
    std::string m_readProblem;
};

class VekWVX::Record : public VekObj {
public:
    class Layer;

    // The record's name=value variables: "done", "log" and the gauge's own such as "L" and "T".
    virtual RefPtr<AsciiVarTableX> GetVarTable() = 0;
    // Time of the waveform's first sample after the transmit pulse, ns.
    virtual int32_t GetStartTime() const = 0;
    virtual void SetStartTime(int32_t ns) = 0;
    // Length of the recorded time window, ns.
    virtual int32_t GetTimeSpan() const = 0;
    virtual void SetTimeSpan(int32_t ns) = 0;
    virtual uint16_t GetNsPerDivision() const = 0;
    virtual void SetNsPerDivision(uint16_t nsPerDivision) = 0;
    // The gauge's gain setting, dB.
    virtual int16_t GetGain() const = 0;
    virtual void SetGain(int16_t gain) = 0;
    // Revision of the gauge software that made the record (3200000.0 and the like).
    virtual float GetRevision() const = 0;
    virtual void SetRevision(float revision) = 0;
    // Cut-off of the waveform's low-pass filter, MHz.
    virtual float GetLPF() const = 0;
    virtual void SetLPF(float mhz) = 0;
    virtual int16_t GetLogFlag() const = 0;
    // False when the flag could not be stored (the record's variables are full).
    virtual bool SetLogFlag(int16_t value) = 0;
    virtual RefPtr<Data<short>> GetWave() const = 0;
    virtual void SetWave(RefPtr<Data<short>> wave) = 0;
    // Month/day/year and hours:minutes:seconds.
    virtual const char* GetDate() const = 0;
    virtual void SetDate(const char* text) = 0;
    virtual const char* GetTime() const = 0;
    virtual void SetTime(const char* text) = 0;
    virtual const char* GetPanel() const = 0;
    virtual void SetPanel(const char* text) = 0;
    virtual const char* GetJob() const = 0;
    virtual void SetJob(const char* text) = 0;
    virtual const char* GetOperator() const = 0;
    virtual void SetOperator(const char* text) = 0;
    // Whether layer echoes have been placed (the record tree shows it as verified).
    virtual bool IsGauged() const = 0;
    virtual void SetGauged(uint8_t gauged) = 0;
    // Whether the record's wave data was captured.
    virtual bool IsDone() const = 0;
    // Layer identity exchanged with calibration data.
    virtual void SetCalData(RefPtr<VekCalDataX> calData) = 0;
    virtual RefPtr<VekCalDataX> GetCalData() = 0;

    virtual void EraseLayer(int16_t index) = 0;
    // False when the record cannot hold another layer.
    virtual bool InsertLayer(int16_t index) = 0;
    // False when the record cannot hold that many layers.
    virtual bool SetLayerCount(int32_t count) = 0;
    virtual int32_t GetLayerCount() const = 0;
    virtual RefPtr<Layer> GetLayer(int32_t index) const = 0;
};

class VekWVX::Record::Layer : public VekObj {
public:
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* text) = 0;
    virtual const char* GetCode() const = 0;
    virtual void SetCode(const char* text) = 0;
    virtual const char* GetVendor() const = 0;
    virtual void SetVendor(const char* text) = 0;
    virtual const char* GetShortText() const = 0;
    virtual void SetShortText(const char* text) = 0;
    // Velocity of sound in the coating, from calibration.
    virtual float GetVelocity() const = 0;
    virtual void SetVelocity(float velocity) = 0;
    // Negative when the layer has no measured thickness.
    virtual float GetThickness() const = 0;
    virtual void SetThickness(float thickness) = 0;
    // Sample index of the echo at the layer's lower boundary (see VekIsPeakPlaced).
    virtual int16_t GetPeakIndex() const = 0;
    virtual void SetPeakIndex(int16_t index) = 0;
    // Confidence of the placement, 0 to 1.
    virtual float GetConfidence() const = 0;
    virtual void SetConfidence(float confidence) = 0;
};
