#pragma once
// What the driver tests share: a driver that can make its working guide wave the way the engine
// does, an event log written to a temporary file, and small records built in memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "autogauge/driver/VekAG.h"
#include "core/Data.h"
#include "core/EventLog.h"
#include "core/VekCa2.h"
#include "core/VekWV3.h"
#include "tests/support/TempFolder.h"

namespace agdriver {

class Driver : public VekAG {
public:
    using VekAG::VekAG;
    // The engine makes the working guide wave before it asks for one.
    void MakeGuide() { m_pGuideWave = std::make_unique<CGuideWave>(this, 0, 0); }
};

// The event log goes to a fresh file for each test; warnings show no box.
class EventLogFile {
public:
    EventLogFile() { EventLog::SetLogPath(dir_ / "Events.log"); }
    ~EventLogFile() { EventLog::SetLogPath("Events.log"); }
    // The logged lines, each from its message on (severity and time left out), and their
    // severity names.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::ifstream in(dir_ / "Events.log");
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    }
    // The message part of each line (after the time stamp's four blanks).
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const std::string& line : Lines()) {
            const size_t at = line.find("    ", 13);
            out.push_back(at == std::string::npos ? line : line.substr(at + 4));
        }
        return out;
    }
    const std::string& Dir() const { return dir_.Path(); }

private:
    const trovtest::TempFolder dir_{"trov-agdriver"};
};

inline RefPtr<Data<short>> MakeWave(const std::vector<short>& samples,
                                    double intervalSeconds = 0.5e-9) {
    RefPtr<Data<short>> wave(new Data<short>(static_cast<int32_t>(samples.size())));
    wave->interval = intervalSeconds;
    for (size_t i = 0; i < samples.size(); ++i)
        wave->samples[i] = samples[i];
    return wave;
}

// A job record with the given wave, revision and stored cut-off.
inline RefPtr<VekWVX::Record> MakeRecord(RefPtr<Data<short>> wave, float revision, float lpf,
                                         const char* panel = "Hood") {
    RefPtr<VekWVX::Record> record(new VekWV3Record);
    record->SetWave(wave);
    record->SetRevision(revision);
    record->SetLPF(lpf);
    record->SetPanel(panel);
    record->SetStartTime(100);
    return record;
}

// A calibration record of `layers` layers with one guide wave per entry of `markerSets`.
inline RefPtr<VekCaX::Record> MakeCalRecord(int16_t layers,
                                            const std::vector<std::vector<int16_t>>& markerSets,
                                            RefPtr<Data<short>> wave) {
    RefPtr<VekCa2Record> record(new VekCa2Record);
    record->SetLayerCount(layers);
    record->SetGuideWaveCount(static_cast<int16_t>(markerSets.size()));
    for (size_t g = 0; g < markerSets.size(); ++g) {
        auto guide = record->GetGuideWave(static_cast<int16_t>(g));
        guide->SetWave(wave);
        guide->SetMarkerCount(static_cast<int16_t>(markerSets[g].size()));
        for (size_t k = 0; k < markerSets[g].size(); ++k)
            guide->SetMarkerPosition(static_cast<int16_t>(k), markerSets[g][k]);
    }
    return record;
}

}  // namespace agdriver
