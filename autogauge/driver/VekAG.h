#pragma once
// The Autogauge driver: completes the engine with a calibration record as the source of guide
// waves, loads a job record's waveform into the engine (low-pass filtered or smoothed as the
// record's gauge revision asks), runs the engine one step per call and turns the engine's
// reports into event-log entries. The driver shows no window: whoever picks the ".ca2" file and
// its record (the job document) passes them in.

#include <cstdint>
#include <functional>
#include <string>

#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "core/VekCa2.h"
#include "core/VekWVX.h"

class VekAG : public VekAGX {
public:
    // Cut-off value meaning "the waveform is not filtered".
    static constexpr float kUnfiltered = -5555.0f;

    // Driver status.
    static constexpr int32_t kStatusLoaded = 0;
    static constexpr int32_t kStatusRunning = 4;
    static constexpr int32_t kStatusFinished = 5;
    static constexpr int32_t kStatusFailed = 8;

    // Status codes handed to the status handler by LoadRecord: the cut-off used (-5555 when the
    // waveform was not filtered) and the record's stored cut-off after the load.
    static constexpr int32_t kStatusCutoffUsed = 101;
    static constexpr int32_t kStatusRecordCutoff = 102;
    using StatusHandler = std::function<void(int32_t code, int32_t value)>;

    // A driver over a chosen calibration record and parameter table (the Autogauge dialog).
    // Warns in the event log when the record has no guide wave.
    VekAG(const RefPtr<VekCaX::Record>& calRecord, const RefPtr<AsciiVar1Table>& params);
    // A driver over record recordNumber (1-based, limited to the file's record count) of the
    // ".ca2" file at ca2Path (the job document, after its file and record-number prompts). It has
    // no parameter table, so every parameter keeps its default. Without a usable record (a
    // number of 0 or less, a file without records) GetCalRecord() is null.
    VekAG(const std::string& ca2Path, int32_t recordNumber);
    ~VekAG() override;

    // Loads a job record for the next run. lpfOverride is a cut-off in whole MHz (0 or less:
    // none); skip leading samples are left out (negative counts as 0); max, when above 0, limits
    // the number of samples taken.
    void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record, int32_t skip = 0,
                    int32_t max = 0);
    // The program's "LpfCutoff" setting, which LoadRecord consults for smoothed gauge revisions
    // (negative: smooth instead of filter). The owner passes it in; the default is the setting's.
    void SetLpfCutoffSetting(int32_t value) { m_nLpfCutoffSetting = value; }
    // The cut-off in MHz with which LoadRecord filters the record, or -5555 for none.
    float GetLowPassCutoff(int32_t lpfOverride, const VekWVX::Record& record) const;

    // One step of the run; the caller repeats it while it returns 1.
    int32_t Step(const int32_t* spacingMeans, const int32_t* spacingSigmas) override;
    int32_t LoadGuideWave(int32_t n) override;
    int32_t GetGuideWaveCount() override;

    // The engine's reports, into the event log.
    void Report(int level, int code, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));

    // False, with a warning in the event log, when the calibration record has no guide wave.
    bool CheckGuideWaves();

    int32_t GetStatus() const { return m_nStatus; }
    int32_t GetCalRecordIndex() const { return m_nCalRecordIndex; }
    const RefPtr<VekCa2>& GetCa2() const { return m_pCa2; }
    void SetStatusHandler(StatusHandler handler) { m_statusHandler = std::move(handler); }

private:
    void PostStatus(int32_t code, int32_t value) const;

    RefPtr<VekCa2> m_pCa2;
    int32_t m_nCalRecordIndex = -1;
    int32_t m_nStatus = kStatusLoaded;
    int32_t m_nLpfCutoffSetting = -2;
    StatusHandler m_statusHandler;
};

// Offset, in samples from the middle sample, of the vertex of the parabola through (-1, y0),
// (0, y1), (1, y2); 0 when the three are monotonic or flat or the vertex lies a sample away.
double ParabolicPeakOffset(double y0, double y1, double y2);
