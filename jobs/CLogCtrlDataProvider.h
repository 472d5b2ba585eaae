#pragma once
// The read interface through which the record-table control, the job views and the Autogauge
// code reach the records of a document without knowing its file family. The job document and
// the log document implement it; the record-table control offers it as CLogCtrl::DataProvider.
//
// Records are numbered 0 to count - 1, layers 0 to layer count - 1 within their record. Texts
// are owned by the record and stay valid while the document holds its file and the field is not
// changed. Times are in nanoseconds, thicknesses as stored (negative: the layer has none),
// confidences 0 to 1, the low-pass setting in MHz (0: none stored).

#include <cstdint>

#include "core/AsciiVar1.h"
#include "core/VekObj.h"

struct CLogCtrlDataProvider {
    virtual int16_t GetRecordCount() = 0;
    virtual int16_t GetLayerCount(int record) = 0;
    virtual float GetRevision(int record) = 0;
    virtual const char* GetDate(int record) = 0;
    virtual const char* GetTime(int record) = 0;
    virtual const char* GetPanelName(int record) = 0;
    virtual const char* GetJobNumber(int record) = 0;
    virtual const char* GetOperator(int record) = 0;
    virtual float GetLpfCutoff(int record) = 0;
    virtual const char* GetLayerName(int record, int layer) = 0;
    virtual const char* GetLayerCode(int record, int layer) = 0;
    virtual const char* GetLayerVendor(int record, int layer) = 0;
    virtual float GetLayerVelocity(int record, int layer) = 0;
    virtual float GetLayerTime(int record, int layer) = 0;
    virtual float GetLayerThickness(int record, int layer) = 0;
    virtual float GetLayerConfidence(int record, int layer) = 0;
    // Whether the record is to be logged (the "Log:" check box): -1 yes, 0 no.
    virtual void SetLogFlag(int record, int32_t flag) = 0;
    // -1 or 1 yes, 0 no.
    virtual int16_t GetLogFlag(int record) = 0;
    // The record's name=value variables; may be null.
    virtual RefPtr<AsciiVarTableX> GetVariables(int record) = 0;

protected:
    // Nobody deletes a document through this interface.
    ~CLogCtrlDataProvider() = default;
};
