/*
 * Lets a test drive a whole run without the driver. LoadData or LoadRecord fills the data wave and
 * sets the sample count, last marker and new-record flag, while `guides` is filled by hand or by
 * UseCalibration. Run then repeats Step, which hands over to Autogage, and the two guide-wave
 * overrides answer from `guides`. Load the data first, because LoadGuideWave copies the data
 * wave's start time into the guide. Everything passed to Report is kept as text in `reports`,
 * which a new load or run does not clear.
 */
#pragma once
// An engine for whole runs in the tests and benchmarks: guide waves served from memory (or from a
// calibration record) the way the driver serves them, records loaded the way the driver loads
// them.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "core/Data.h"
#include "core/VekCaX.h"
#include "core/VekWVX.h"

namespace agtest {

struct Guide {
    std::vector<double> samples;
    double intervalNs = 0.5;
    // Sample indices into `samples`, one for each marker; LoadGuideWave copies them as they are,
    // without checking them against the wave's length.
    std::vector<int32_t> markers;
};

class RunEngine : public VekAGX {
public:
    RunEngine() { SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(256, 120))); }

    int32_t Step(const int32_t* means, const int32_t* sigmas) override {
        return Autogage(means, sigmas);
    }
    int32_t GetGuideWaveCount() override { return static_cast<int32_t>(guides.size()); }
    int32_t LoadGuideWave(int32_t n) override {
        if (n < 0 || n >= GetGuideWaveCount() || !m_pGuideWave)
            return agresult::kInvalidGuideWave;
        const Guide& g = guides[static_cast<size_t>(n)];
        const int32_t markers = static_cast<int32_t>(g.markers.size());
        // The count is checked before anything is loaded, so a refused guide leaves the working
        // guide wave as it was.
        if (markers > kMaxMarkers)
            return agresult::kInvalidGuideWave;
        // The guide takes the data wave's start time, so both waves count time from the same
        // origin.
        m_pGuideWave->LoadSamples(markers, static_cast<int32_t>(g.samples.size()), g.samples.data(),
                                  m_pDataWave->GetStartTime(), g.intervalNs);
        for (int32_t k = 0; k < markers; ++k)
            m_pGuideWave->GetEcho(k).centre.index = g.markers[static_cast<size_t>(k)];
        return 0;
    }

    void Report(int level, int code, const char* format, ...) override
        __attribute__((format(printf, 4, 5))) {
        // Text past 511 characters is cut, and a null format is recorded with empty text after the
        // level and code.
        char text[512] = {};
        if (format) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
        }
        reports.push_back(std::to_string(level) + "/" + std::to_string(code) + ": " + text);
    }

    void SetParam(const std::string& name, const std::string& value) {
        m_pParams->FindOrAdd(name.c_str())->SetString(value.c_str());
    }

    // Samples given directly, for markerCount markers.
    void LoadData(const std::vector<double>& samples, int32_t markerCount, double intervalNs = 0.5,
                  const char* panel = "Test") {
        m_pDataWave->LoadSamples(0, static_cast<int32_t>(samples.size()), samples.data(), 0.0,
                                 intervalNs);
        m_nSampleCount = static_cast<int32_t>(samples.size());
        m_nLastMarker = markerCount - 1;
        m_bNewRecord = 1;
        SetPanel(panel);
    }

    // A job record, as the driver loads it (no filtering: the generated records need none).
    void LoadRecord(const RefPtr<VekWVX::Record>& record, int32_t layerCount) {
        RefPtr<Data<short>> wave = record->GetWave();
        const Data<double> samples(*wave);
        SetJobRecord(record);
        // The record holds its interval in seconds and the engine takes nanoseconds: 0.5e-9
        // becomes 0.5.
        m_pDataWave->LoadSamples(0, samples.count, samples.samples, record->GetStartTime(),
                                 wave->interval * 1e9);
        m_nSampleCount = samples.count;
        // Layers meet at one boundary fewer than their number, and markers count from 0: 5 layers
        // give 4 boundaries and last marker 3. Below two layers the value stays at 0 instead of
        // going negative.
        m_nLastMarker = layerCount >= 2 ? layerCount - 2 : 0;
        m_bNewRecord = 1;
        SetPanel(record->GetPanel());
    }

    // The guide waves of a calibration record.
    void UseCalibration(const RefPtr<VekCaX::Record>& cal) {
        SetCalRecord(cal);
        guides.clear();
        for (int16_t g = 0; g < cal->GetGuideWaveCount(); ++g)
            guides.push_back(GuideFrom(cal, g));
    }

    static Guide GuideFrom(const RefPtr<VekCaX::Record>& cal, int16_t g) {
        RefPtr<VekCaX::Record::GuideWave> guideWave = cal->GetGuideWave(g);
        RefPtr<Data<short>> wave = guideWave->GetWave();
        const Data<double> samples(*wave);
        Guide guide;
        guide.samples.assign(samples.samples, samples.samples + samples.count);
        guide.intervalNs = wave->interval * 1e9;
        for (int16_t k = 0; k < guideWave->GetMarkerCount(); ++k)
            guide.markers.push_back(guideWave->GetMarkerPosition(k));
        return guide;
    }

    // Steps until the run ends (at most maxSteps steps); the run's result.
    AGResult Run(int32_t maxSteps = 1000000) {
        steps = 0;
        AGResult r = agresult::kCallAgain;
        // A run that reaches maxSteps returns kCallAgain, so a caller can tell it from one that
        // ended; `steps` holds the number of steps made either way.
        while (r == agresult::kCallAgain && steps < maxSteps) {
            r = Step(nullptr, nullptr);
            ++steps;
        }
        return r;
    }

    std::vector<Guide> guides;
    std::vector<std::string> reports;
    int32_t steps = 0;
};

}  // namespace agtest
