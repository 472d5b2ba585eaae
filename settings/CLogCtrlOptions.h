#pragma once
// The record-table control's view of the program settings: the units setting, whether the
// Autogauge confidence column is shown, and change flags raised while the settings object tells
// the observers (every record-table control, the log data view) what changed.

#include <cstdint>

#include "core/VekObserver.h"

class CLogCtrlOptions : public CVekSubject {
public:
    // Change flags, set only while a notification is delivered.
    enum : uint32_t {
        kNumberFormatChanged = 2,
        kConfidenceDisplayChanged = 4,
    };

    // The one instance, created on first use and kept for the life of the process; null when it
    // could not be allocated, so every caller checks.
    static CLogCtrlOptions* GetInstance();

    ~CLogCtrlOptions() override;

    uint32_t m_dwChanged = 0;
    int32_t* m_pUnits = nullptr;
    int32_t m_bShowConfidence = 0;

private:
    CLogCtrlOptions() = default;
};
