#pragma once
// A minimal engine for the tests: parameters from INI text, a data wave loaded from samples, a
// guide wave made on demand, final calipers set by hand and reports recorded.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autogauge/CGuideWave.h"
#include "autogauge/CWave.h"
#include "autogauge/VekAGX.h"
#include "core/AsciiVar1.h"
#include "core/CIniFile.h"
#include "tests/support/TempFolder.h"

namespace agtest {

struct Report {
    int level;
    int code;
    std::string text;
};

// Loads INI text into an engine's parameter table through a temporary file, as the Autogauge
// dialog does with the real file.
inline bool LoadIniText(VekAGX& engine, const std::string& text) {
    const trovtest::TempFolder folder("trov-agtest");
    if (!folder.IsValid())
        return false;
    const std::string path = folder / "Autogauge.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    CIniFile ini;
    ini.SetPath(path);
    const bool read = ini.ReadFile();
    return read && engine.LoadParameters(ini);
}

class TestEngine : public VekAGX {
public:
    TestEngine() { SetParameters(RefPtr<AsciiVar1Table>(new AsciiVar1Table(256, 120))); }

    int32_t Step(const int32_t*, const int32_t*) override { return agresult::kFinished; }
    int32_t LoadGuideWave(int32_t) override { return agresult::kInvalidGuideWave; }
    int32_t GetGuideWaveCount() override { return 0; }

    void Report(int level, int code, const char* format, ...) override
        __attribute__((format(printf, 4, 5))) {
        char text[512] = {};
        if (format) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(text, sizeof text, format, args);
            va_end(args);
        }
        reports.push_back({level, code, text});
    }

    bool LoadIni(const std::string& text) { return LoadIniText(*this, text); }

    void SetParam(const std::string& name, const std::string& value) {
        m_pParams->FindOrAdd(name.c_str())->SetString(value.c_str());
    }

    void LoadData(const std::vector<double>& samples, double intervalNs = 0.5,
                  double startNs = 0.0) {
        m_pDataWave->LoadSamples(0, static_cast<int32_t>(samples.size()), samples.data(), startNs,
                                 intervalNs);
        m_nSampleCount = static_cast<int32_t>(samples.size());
    }

    CGuideWave& MakeGuide(int32_t sampleCount, int32_t markers) {
        m_pGuideWave = std::make_unique<CGuideWave>(this, sampleCount, markers);
        return *m_pGuideWave;
    }

    void SetFinalCalipers(int32_t first, int32_t second) {
        m_nFinalCalipers[0] = first;
        m_nFinalCalipers[1] = second;
    }
    void SetPanelName(const char* name) { SetPanel(name); }

    std::vector<agtest::Report> reports;
};

// An echo as the gauge sees one: a cosine of period `period` samples under a Gaussian window of
// width sigma, centred on `centre`.
inline void AddEcho(std::vector<double>& wave, double centre, double amplitude, double period,
                    double sigma) {
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = static_cast<double>(i) - centre;
        wave[i] +=
            amplitude * std::cos(2.0 * M_PI * t / period) * std::exp(-t * t / (2 * sigma * sigma));
    }
}

}  // namespace agtest
