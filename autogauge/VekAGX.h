#pragma once
// The Autogauge engine: finds, for each layer boundary of a coating, the sample of a record's
// waveform that carries the boundary's echo, by comparing the waveform with the guide waves of a
// calibration record. This base holds the engine's parameters, its data wave and its working
// guide wave; the driver (VekAG) supplies the guide waves and loads the records.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autogauge/AGParameters.h"
#include "autogauge/CPlacement.h"
#include "core/AsciiVar1.h"
#include "core/VekCaX.h"
#include "core/VekObj.h"
#include "core/VekWVX.h"

class CDataWave;
class CGuideWave;
class CIniFile;
class COffsetLookupTable;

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
// Decimal only, whatever the text begins with.
int32_t AGTextToDecimalInt(const char* text);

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
    void SetParameters(const RefPtr<AsciiVar1Table>& params) {
        m_pParams = params;
        m_bHoldParameters = false;
    }

    // The parameters in force for the engine's calibration record: during a run, those read at
    // its first step; outside a run, read from the table now.
    AGParameterReader ParameterReader() const;
    AGStartParameters StartParameters() const;
    AGWaveParameters WaveParameters() const;
    AGLookupTableParameters LookupTableParameters() const;
    AGFinalParameters FinalParameters() const;

    // The calibration record whose guide waves are searched; its group text and record id choose
    // the group parameters.
    const RefPtr<VekCaX::Record>& GetCalRecord() const { return m_pCalRecord; }
    void SetCalRecord(const RefPtr<VekCaX::Record>& record) {
        m_pCalRecord = record;
        m_bHoldParameters = false;
    }

    // The job record being gauged (set by the driver with the record it loads).
    const RefPtr<VekWVX::Record>& GetJobRecord() const { return m_pJobRecord; }
    void SetJobRecord(const RefPtr<VekWVX::Record>& record) { m_pJobRecord = record; }
    // Sample interval of the job record's wave in seconds; without a record, the data wave's.
    double GetRecordInterval() const;

    // --- The run -----------------------------------------------------------------------------
    // One step of a run: evaluates at most one placement. Returns kCallAgain until the run is
    // over, then 0 (results valid) or an error code. Null spacing arrays take the spacings from
    // the guide waves.
    AGResult Autogage(const int32_t* spacingMeans, const int32_t* spacingSigmas);
    // Prepares a run for markerCount markers (below 8).
    AGResult Initialise(int32_t markerCount, const int32_t* spacingMeans,
                        const int32_t* spacingSigmas);
    // Loads guide wave m_nGuideWave, brings it onto the data wave and builds its look-up table.
    AGResult PrepareTier();
    AGResult AllocateLayerArrays(int32_t markerCount);
    // Reads the parameters the scoring uses, once per record.
    void ReadScoreParameters();
    void ScorePlacement(CPlacement& p);
    void ScoreSpace(CPlacement& p, const double* means, const double* sigmas);
    void ScoreSize(CPlacement& p);
    void ScoreZeroX(CPlacement& p);
    void UpdateBest(CPlacement& p);
    void TakeBest(CPlacement& p);
    AGResult FinishResults(CPlacement* best, int32_t* finalPositions);
    void AdjustConfForCloseScores();
    void CheckForAdjacentCalipers();
    void CheckMarker2Fault();
    void CheckLayerTooThin();
    void AdjustConfForTOFRatio();

    // Results of a run that returned 0.
    int32_t GetCaliper(int32_t marker) const;
    double GetBoundaryConfidence(int32_t marker) const;
    Confidence* GetConfidence(int32_t marker);
    bool IsLayerTooThin(int32_t layer) const;
    bool GetLayerTooThinParam() const { return m_score.layerTooThin; }
    double GetLayerTooThinConfidence() const { return m_score.layerTooThinConfidence; }

    // Run state that the job document's confidence list reads and sets.
    int32_t GetGuideWaves() const { return m_nGuideWaves; }
    int32_t GetGuideWaveIndex() const { return m_nGuideWave; }
    void SetGuideWaveIndex(int32_t n) { m_nGuideWave = n; }
    int32_t GetBestGuideWave() const { return m_nBestGuideWave; }
    int32_t GetSecondGuideWave() const { return m_nSecondGuideWave; }
    int32_t GetMarkers() const { return m_nMarkers; }
    int32_t GetCurrentTier() const { return m_nCurrentTier; }
    int32_t GetLayerTier(int32_t marker) const;
    int32_t GetEvaluated() const { return m_nEvaluated; }
    bool HaveBest() const { return m_bHaveBest; }
    bool IsPoorData() const { return m_bPoorData; }
    CPlacement* GetBest() const { return m_pBest.get(); }
    CPlacement* GetSecond() const { return m_pSecond.get(); }
    COffsetLookupTable* GetOffsetLookupTable() const { return m_pOffsetLookupTable.get(); }
    double GetSpacingMean(int32_t i) const {
        return i >= 0 && i < kMaxMarkers ? m_dSpacingMean[i] : 0.0;
    }
    double GetSpacingSigma(int32_t i) const {
        return i >= 0 && i < kMaxMarkers ? m_dSpacingSigma[i] : 0.0;
    }
    double GetMarkerFactorA(int32_t i) const {
        return i >= 0 && i < kMaxMarkers ? m_dMarkerFactorA[i] : 0.0;
    }
    double GetMarkerFactorB(int32_t i) const {
        return i >= 0 && i < kMaxMarkers ? m_dMarkerFactorB[i] : 0.0;
    }
    double GetShapeWeight() const { return m_score.echoSHAPEWeight; }

    // Diagnostics files.
    bool GetDiagFiles() const { return m_bDiagFiles; }
    // The diagnostics folder (DiagFilePath) joined with a file name.
    std::string DiagFilePath(const char* name) const;
    void WriteWaveData();
    void WriteScores(CPlacement& p);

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

    std::unique_ptr<CPlacement> m_pBest;
    std::unique_ptr<CPlacement> m_pSecond;
    int32_t m_nBestGuideWave = -1;
    int32_t m_nSecondGuideWave = -1;
    std::unique_ptr<CGuideWave> m_pGuideWave;
    std::unique_ptr<CDataWave> m_pDataWave;
    std::unique_ptr<COffsetLookupTable> m_pOffsetLookupTable;
    RefPtr<VekCaX::Record> m_pCalRecord;
    // Scoring parameters, read once per record.
    AGScoreParameters m_score;
    // The marker whose echo is the size reference (from 0).
    int32_t m_nSizeReferenceEcho = 0;
    double m_dDiagScoreBetterThan = 0.0;
    int32_t m_nDataFullScale = 4096;
    bool m_bPoorData = false;
    bool m_bSpacingFromGuideWaves = false;
    int32_t m_nSampleCount = 0;
    int32_t m_bNewRecord = 1;
    char m_szPanel[16] = {};
    int32_t m_nLastMarker = 0;
    int32_t m_nFinalCalipers[kMaxMarkers] = {};
    bool m_bDiagFiles = false;
    std::string m_szDiagFilePath;
    RefPtr<AsciiVar1Table> m_pParams;
    double m_dMarkerFactorA[kMaxMarkers] = {};
    double m_dMarkerFactorB[kMaxMarkers] = {};
    double m_dSpacingMean[kMaxMarkers] = {};
    double m_dSpacingSigma[kMaxMarkers] = {};
    int32_t m_nGuideWaves = 0;
    int32_t m_nMarkers = 0;
    int32_t m_nCurrentTier = 0;
    std::vector<int32_t> m_pLayerTier;
    bool m_bHaveBest = false;
    int32_t m_nEvaluated = 0;
    int32_t m_nGuideWave = 0;
    std::vector<uint8_t> m_pLayerTooThin;
    std::vector<int32_t> m_pCalipers;
    std::vector<Confidence> m_pConfidence;
    RefPtr<VekWVX::Record> m_pJobRecord;
    std::ofstream m_scores;

private:
    // One step of the run (Autogage without the parameters' keeping).
    AGResult RunStep(const int32_t* spacingMeans, const int32_t* spacingSigmas);
    // Evaluates the look-up table's current combination (the scratch placement is reused).
    void EvaluateCurrent();
    // The final stage: results, confidence adjustments and the closing diagnostics.
    AGResult FinalStage();
    // The best and second-best tables in "scores.dat", then the file is closed.
    void CloseScores(bool writeTables);
    void AddConfidence(int32_t marker, double v);
    double ConfidenceValue(int32_t marker) const;
    // Size-ratio term of the confidences: how the last echo's size against the first compares
    // with the guide's.
    double SizeRatioTerm(const CPlacement& p) const;
    std::unique_ptr<CPlacement> m_pScratch;
    // The parameters of the run in progress, read at its first step; kept while
    // m_bHoldParameters is set (from the first step to the run's end).
    AGRunParameters m_runParameters;
    bool m_bHoldParameters = false;
};
