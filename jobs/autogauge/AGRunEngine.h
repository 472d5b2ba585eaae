#pragma once
// What a run of the Autogauge dialog needs of its driver: one fresh driver per record, made
// over the calibration record and the parameter table of that run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/AsciiVar1.h"
#include "core/CIniFile.h"
#include "core/VekCaX.h"
#include "core/VekWVX.h"

class AGRunEngine {
public:
    virtual ~AGRunEngine() = default;

    // Flattens the INI file into the parameter table; false when it did not fit.
    virtual bool LoadParameters(CIniFile& ini) = 0;
    // A parameter's text; false when absent.
    virtual bool LookupParameter(const char* name, std::string& value) const = 0;
    virtual void LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record) = 0;
    // 0 finished, 1 call again, anything else an error code.
    virtual int32_t Step() = 0;

    // Results of a finished run.
    virtual int32_t GetMarkerCount() const = 0;
    virtual int32_t GetCaliper(int32_t boundary) const = 0;
    virtual double GetBoundaryConfidence(int32_t boundary) const = 0;
    // The layer between boundaries `layer` and `layer` + 1 was found too thin.
    virtual bool IsLayerTooThin(int32_t layer) const = 0;
    virtual bool GetLayerTooThinParam() const = 0;
    virtual double GetLayerTooThinConfidence() const = 0;
};

using AGRunEngineFactory = std::function<std::unique_ptr<AGRunEngine>(
    const RefPtr<VekCaX::Record>& calRecord, const RefPtr<AsciiVar1Table>& params)>;

// The real driver (VekAG).
std::unique_ptr<AGRunEngine> MakeVekAGRunEngine(const RefPtr<VekCaX::Record>& calRecord,
                                                const RefPtr<AsciiVar1Table>& params);
