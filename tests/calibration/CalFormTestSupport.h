#pragma once
// Shared by the calibration-data form tests: a data provider whose records, layers and layer
// times the test sets, and message boxes answered from a script.
#include <QFile>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "core/VekCSVLog.h"
#include "core/VekLog.h"
#include "jobs/CLogCtrlDataProvider.h"
#include "tools/SampleGen.h"

// A ".csv" log of generated records, each of `layers` layers, whose inner layers' echo times (ns)
// are time(record, layer); written with "," and "." at path. False when it could not be written.
inline bool WriteTrialLog(const QString& path, int records, int layers,
                          const std::function<float(int record, int layer)>& time) {
    samplegen::Options options;
    options.records = records;
    options.layerCounts = {layers};
    RefPtr<VekLoX> log = samplegen::MakeLog(options, true, ',');
    for (int r = 0; r < records; ++r)
        for (int l = 1; l + 1 < layers; ++l)
            log->GetRecord(r)->GetLayer(l)->SetTime(time(r, l));
    const VekCSVLog current(',');
    std::ostringstream out;
    out.imbue(VekLog::NumberLocale(VekLog::DecimalPointFor(',')));
    log->Write(out);
    QFile file(path);
    const std::string bytes = std::move(out).str();
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

// Records with the given layer counts; every layer time is `time` unless set per record.
class FakeProvider : public CLogCtrlDataProvider {
public:
    explicit FakeProvider(std::vector<int> layerCounts, float time = 50.0f)
        : m_layers(std::move(layerCounts)), m_times(m_layers.size()), m_time(time) {}
    virtual ~FakeProvider() = default;

    void SetTimes(int record, std::vector<float> times) {
        m_times[static_cast<size_t>(record)] = std::move(times);
    }
    int timeCalls = 0;

    int16_t GetRecordCount() override { return static_cast<int16_t>(m_layers.size()); }
    int16_t GetLayerCount(int record) override {
        return static_cast<int16_t>(m_layers.at(static_cast<size_t>(record)));
    }
    float GetLayerTime(int record, int layer) override {
        ++timeCalls;
        const auto& times = m_times.at(static_cast<size_t>(record));
        if (layer < 0 || layer >= m_layers.at(static_cast<size_t>(record)))
            return -1e9f;  // a read past the record's layers shows in any result
        return static_cast<size_t>(layer) < times.size() ? times[static_cast<size_t>(layer)]
                                                         : m_time;
    }
    float GetRevision(int) override { return 0; }
    const char* GetDate(int) override { return ""; }
    const char* GetTime(int) override { return ""; }
    const char* GetPanelName(int) override { return ""; }
    const char* GetJobNumber(int) override { return ""; }
    const char* GetOperator(int) override { return ""; }
    float GetLpfCutoff(int) override { return 0; }
    const char* GetLayerName(int, int) override { return ""; }
    const char* GetLayerCode(int, int) override { return ""; }
    const char* GetLayerVendor(int, int) override { return ""; }
    float GetLayerVelocity(int, int) override { return 0; }
    float GetLayerThickness(int, int) override { return 0; }
    float GetLayerConfidence(int, int) override { return 0; }
    void SetLogFlag(int, int32_t) override {}
    int16_t GetLogFlag(int) override { return 0; }
    RefPtr<AsciiVarTableX> GetVariables(int) override { return {}; }

private:
    std::vector<int> m_layers;
    std::vector<std::vector<float>> m_times;
    float m_time;
};

// Answers each box with the next scripted button (OK, or the type's default, when the script
// has run out) and keeps what was shown.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                types.push_back(type);
                if (m_answers.empty())
                    return MessageBoxDefaultButton(type);
                const int answer = m_answers.front();
                m_answers.pop_front();
                return answer;
            });
    }
    ~ScriptedBoxes() { SetMessageBoxHandler(m_previous); }
    void Answer(int button) { m_answers.push_back(button); }
    bool Shown(const std::string& text) const {
        for (const std::string& t : texts)
            if (t == text)
                return true;
        return false;
    }

    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};
