#pragma once
// The waveform control's view of the program settings. The settings object points the fields at
// its own settings and raises the change flags while it tells the observers (the job views, the
// calibration-data form) what changed.

#include <cstdint>

#include "core/VekObserver.h"

class CWaveCtrlOptions : public CVekSubject {
public:
    // Change flags, set only while a notification is delivered.
    enum : uint32_t {
        kUnitsChanged = 2,
        kAutoMarkVerifiedChanged = 4,
        kLpfCutoffChanged = 8,
        kAutoBaselineChanged = 16,
    };

    // The one instance, created on first use and kept for the life of the process; null when it
    // could not be allocated, so every caller checks.
    static CWaveCtrlOptions* GetInstance();

    ~CWaveCtrlOptions() override;

    uint32_t m_dwChanged = 0;
    int32_t* m_pAutoMarkVerified = nullptr;
    int32_t* m_pAutoBaseline = nullptr;
    int32_t* m_pUnits = nullptr;
    int32_t* m_pLpfCutoff = nullptr;
    int32_t* m_pSortWaveRecordsBy = nullptr;

private:
    CWaveCtrlOptions() = default;
};
