#pragma once
// The Autogauge engine: finds, for each layer boundary of a coating, the sample of a record's
// waveform that carries the boundary's echo, by comparing the waveform with the guide waves of a
// calibration record. This base holds the engine's parameters, its data wave and its working
// guide wave; the driver (VekAG) supplies the guide waves and loads the records.

#include <cstdint>
#include <memory>
#include <string>

#include "core/AsciiVar1.h"
#include "core/VekCaX.h"
#include "core/VekObj.h"
#include "core/VekWVX.h"

class CDataWave;
class CGuideWave;
class CIniFile;

// Result of an Autogauge step or run: 0 finished, 1 call again, 2 cancelled by the user (the
// Autogauge dialog), any other value an error code.
using AGResult = int32_t;
namespace agresult {
constexpr AGResult kFinished = 0;
constexpr AGResult kCallAgain = 1;
constexpr AGResult kCancelled = 2;
constexpr AGResult kFindFeatureFailed = 0x10;
constexpr AGResult kGuideWaveNotLoaded = 0x11;
constexpr AGResult kNoModelSelected = 0x13;
constexpr AGResult kModelCountExceeded = 0x14;
constexpr AGResult kGuideFileReadFailed = 0x15;
constexpr AGResult kNoBasisFunction = 0x16;
constexpr AGResult kInvalidRecord = 0x20;
constexpr AGResult kInvalidGuideWave = 0x21;
constexpr AGResult kMarkersOutOfOrder = 0x24;
constexpr AGResult kMarkersCoincide = 0x25;
constexpr AGResult kPoorDataQuality = 0x30;
constexpr AGResult kInvalidCorrelogram = 0x31;
constexpr AGResult kStepException = 0x40;
constexpr AGResult kAllocationFailed = 0x41;
constexpr AGResult kBadHeapNode = 0x42;
constexpr AGResult kUnknownError = 0xff;
}  // namespace agresult

// Truth words of the engine's switches, compared without regard to case: 1 when the text starts
// with "1" or is Y, YES, TRUE, ON or IN; 0 when it starts with "0" or is N, NO, FALSE, OFF or OUT;
// -1 for any other text.
int AGTruthWord(const char* text);

// A text read as the engine reads integer parameters: "0x" (either case) starts a hexadecimal
// number, anything else is read as a decimal integer (leading blanks, an optional sign, leading
// digits; 0 when there are none). Limited to the 32-bit range.
int32_t AGTextToInt(const char* text);

// A text read as a number with "." as the decimal point whatever the locale; 0 when it is not one.
double AGTextToDouble(const char* text);

class VekAGX : public VekErrLog {
public:
    // Largest number of markers (layer boundaries) a run handles.
    static constexpr int32_t kMaxMarkers = 7;
    // Buffer size of a parameter look-up: at most 119 characters and the terminating zero.
    static constexpr int kParamBufferSize = 120;

    VekAGX();
    ~VekAGX() override;
    VekAGX(const VekAGX&) = delete;
    VekAGX& operator=(const VekAGX&) = delete;

    // One step of a run; see the driver.
    virtual int32_t Step(const int32_t* spacingMeans, const int32_t* spacingSigmas) = 0;
    // Loads guide wave n of the calibration record into the working guide wave; 0 on success.
    virtual int32_t LoadGuideWave(int32_t n) = 0;
    virtual int32_t GetGuideWaveCount() = 0;

    // Flattens a read Autogauge INI file into the parameter table: "$Group:%d" names the group
    // sections in file order (the default group "*" takes no number), group values are stored
    // as group + ":" + name, other values under their bare name. False when the engine has no
    // table or the table ran out of slots (the names up to then are in it).
    bool LoadParameters(CIniFile& ini);

    // Parameters. Group look-ups choose the parameter for the engine's calibration record (its
    // group text and record id); plain look-ups take the bare name.
    bool LookupParameter(const char* name, char* buffer) const;
    std::string LookupParameter(const char* name) const;
    void GetGroupParamBool(const char* name, bool& flag) const;
    bool GetGroupParamInt(const char* name, int32_t& value) const;
    // Group double: unchanged when the parameter is absent.
    bool GetGroupParamDouble(const char* name, double& value) const;
    // Plain text of the bare name (at most 119 characters); empty when absent.
    std::string GetPlainParameter(const char* name) const;
    void GetParamDouble(const char* name, double& value) const;
    void GetParamBool(const char* name, bool& flag) const;

    const RefPtr<AsciiVar1Table>& GetParameters() const { return m_pParams; }
    void SetParameters(const RefPtr<AsciiVar1Table>& params) { m_pParams = params; }

    // The calibration record whose guide waves are searched; its group text and record id choose
    // the group parameters.
    const RefPtr<VekCaX::Record>& GetCalRecord() const { return m_pCalRecord; }
    void SetCalRecord(const RefPtr<VekCaX::Record>& record) { m_pCalRecord = record; }

    // The job record being gauged (set by the driver with the record it loads).
    const RefPtr<VekWVX::Record>& GetJobRecord() const { return m_pJobRecord; }
    void SetJobRecord(const RefPtr<VekWVX::Record>& record) { m_pJobRecord = record; }
    // Sample interval of the job record's wave in seconds; without a record, the data wave's.
    double GetRecordInterval() const;

    CDataWave* GetDataWave() const { return m_pDataWave.get(); }
    CGuideWave* GetGuideWave() const { return m_pGuideWave.get(); }
    int32_t GetFinalCaliper(int32_t i) const {
        return i >= 0 && i < kMaxMarkers ? m_nFinalCalipers[i] : 0;
    }
    const char* GetPanel() const { return m_szPanel; }
    int32_t GetSampleCount() const { return m_nSampleCount; }
    int32_t GetLastMarker() const { return m_nLastMarker; }
    int32_t GetNewRecord() const { return m_bNewRecord; }
    void SetNewRecord(int32_t v) { m_bNewRecord = v; }

protected:
    // The group text and record id of the calibration record in use (empty without one).
    void GetCalRecordKeys(std::string& group, std::string& recordId) const;
    void SetPanel(const char* name);

    std::unique_ptr<CGuideWave> m_pGuideWave;
    std::unique_ptr<CDataWave> m_pDataWave;
    RefPtr<VekCaX::Record> m_pCalRecord;
    int32_t m_nSampleCount = 0;
    int32_t m_bNewRecord = 1;
    char m_szPanel[16] = {};
    int32_t m_nLastMarker = 0;
    int32_t m_nFinalCalipers[kMaxMarkers] = {};
    RefPtr<AsciiVar1Table> m_pParams;
    RefPtr<VekWVX::Record> m_pJobRecord;
};
