#pragma once
// Measurement-log records for the log tests: fixed texts and numbers that a test changes where
// it is about them, and layers from a table.

#include <initializer_list>

#include "core/VekLoX.h"

struct LogLayerSpec {
    const char* name;
    const char* code;
    const char* vendor;
    float velocity;
    float time;
    float thickness;
    float confidence;
};

inline void SetLogLayer(VekLoX::Record::Layer& layer, const LogLayerSpec& spec) {
    layer.SetName(spec.name);
    layer.SetCode(spec.code);
    layer.SetVendor(spec.vendor);
    layer.SetVelocity(spec.velocity);
    layer.SetTime(spec.time);
    layer.SetThickness(spec.thickness);
    layer.SetConfidence(spec.confidence);
}

// Appends a record: 01/02/2024 12:34:56, revision 4.2, operator Ann, job J-17, panel Hood,
// 500 samples, attenuation 3, grade 85, and the layers given.
inline RefPtr<VekLoX::Record> AppendLogRecord(VekLoX& log,
                                              std::initializer_list<LogLayerSpec> layers) {
    const int32_t n = log.GetRecordCount();
    log.SetRecordCount(static_cast<int16_t>(n + 1));
    RefPtr<VekLoX::Record> r = log.GetRecord(n);
    r->SetDate("01/02/2024");
    r->SetTime("12:34:56");
    r->SetRevision(4.2f);
    r->SetOperator("Ann");
    r->SetJob("J-17");
    r->SetPanel("Hood");
    r->SetSampleCount(500);
    r->SetAtten(3);
    r->SetGrade("85");
    r->SetLayerCount(static_cast<int16_t>(layers.size()));
    int32_t i = 0;
    for (const LogLayerSpec& spec : layers)
        SetLogLayer(*r->GetLayer(i++), spec);
    return r;
}
