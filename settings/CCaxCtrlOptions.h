#pragma once
// The calibration-record editor's view of the "Calibration Layer Read Only" setting. Layer
// editing is allowed only while the pointer is set and the setting it points to is 0.

#include <cstdint>

#include "core/VekObserver.h"

class CCaxCtrlOptions : public CVekSubject {
public:
    // Change flag, set only while a notification is delivered.
    enum : uint32_t { kReadOnlyChanged = 1 };

    // The one instance, created on first use and kept for the life of the process; null when it
    // could not be allocated, so every caller checks.
    static CCaxCtrlOptions* Instance();

    ~CCaxCtrlOptions() override;

    // True only when the setting is known and says the layers may be edited.
    bool IsLayerEditingAllowed() const { return m_pReadOnly && *m_pReadOnly == 0; }

    uint32_t m_dwChanged = 0;
    int32_t* m_pReadOnly = nullptr;

private:
    CCaxCtrlOptions() = default;
};
