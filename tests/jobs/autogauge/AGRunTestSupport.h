#pragma once
// Shared by the run and source tests: a job window made in the test (the record tree's order,
// the record shown, the refreshed images) and a driver answering with given results.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EventLog.h"
#include "jobs/autogauge/CAGRunController.h"
#include "platform/RegistryStore.h"
#include "tests/jobs/JobDocFixture.h"

// The record tree and wave view of a job frame, reduced to what the dialog uses. Selecting a
// record shows it and tells the dialog, as the views do.
class FakeJobView : public JobAutogaugeView {
public:
    int32_t GetShownRecord() const override { return shown; }
    RefPtr<Data<short>> GetDisplayedWave() const override {
        const RefPtr<VekWVX::Record> record =
            doc ? doc->GetRecord(shown) : RefPtr<VekWVX::Record>();
        if (!record || !record->GetWave())
            return {};
        return RefPtr<Data<short>>(new Data<short>(*record->GetWave()));
    }
    bool SelectRecord(int32_t record) override {
        if (std::find(order.begin(), order.end(), record) == order.end() || refused.count(record))
            return false;
        selections.push_back(record);
        shown = record;
        if (controller)
            controller->SyncToCurrentRecord();
        return true;
    }
    std::vector<int32_t> GetRecordsInTreeOrder() const override { return order; }
    void RefreshRecordImage(int32_t record) override { refreshed.push_back(record); }
    QObject* GetFrameWindow() const override { return nullptr; }

    CWVXDoc* doc = nullptr;
    CAGRunController* controller = nullptr;
    int32_t shown = 0;
    std::vector<int32_t> order;
    std::vector<int32_t> selections;
    std::vector<int32_t> refreshed;
    std::set<int32_t> refused;  // records whose selection the tree refuses
};

// What a test tells the drivers to answer, and what they saw.
struct EngineScript {
    int32_t steps = 3;
    int32_t result = 0;
    std::vector<int32_t> calipers;  // per boundary; the marker count unless markers is set
    std::vector<double> confidences;
    std::vector<bool> tooThin;
    int32_t markers = -1;
    bool tooThinParam = true;
    double tooThinConfidence = 0.3;
    bool loadParameters = true;
    std::map<std::string, std::string> parameters;
    // Once this many steps are recorded the engine holds: its steps neither advance nor are
    // recorded until the test raises the mark, so a run is still in progress at that point
    // however fast the machine runs it.
    size_t holdAt = SIZE_MAX;

    // Seen.
    int made = 0;
    int parameterLoads = 0;
    std::vector<int32_t> loaded;  // records (by their index in the job) loaded for a run
    std::vector<float> lpfAtLoad;
    std::vector<const VekCaX::Record*> calRecords;
    std::vector<std::string> calIds;
    std::vector<int32_t> guideWavesAtStep;
};

class ScriptedEngine : public AGRunEngine {
public:
    ScriptedEngine(EngineScript& script, const VekWVX* job, RefPtr<VekCaX::Record> cal)
        : m_script(script), m_job(job), m_cal(std::move(cal)) {
        ++m_script.made;
        m_script.calRecords.push_back(m_cal.Get());
        m_script.calIds.push_back(m_cal && m_cal->GetRecordId() ? m_cal->GetRecordId() : "");
    }
    bool LoadParameters(CIniFile&) override {
        ++m_script.parameterLoads;
        return m_script.loadParameters;
    }
    bool LookupParameter(const char* name, std::string& value) const override {
        const auto at = m_script.parameters.find(name);
        if (at == m_script.parameters.end())
            return false;
        value = at->second;
        return true;
    }
    void LoadRecord(int32_t, const RefPtr<VekWVX::Record>& record) override {
        for (int32_t r = 0; m_job && r < m_job->GetRecordCount(); ++r)
            if (m_job->GetRecord(r).Get() == record.Get())
                m_script.loaded.push_back(r);
        m_script.lpfAtLoad.push_back(record->GetLPF());
        m_left = m_script.steps;
    }
    int32_t Step() override {
        if (m_script.guideWavesAtStep.size() >= m_script.holdAt)
            return 1;
        m_script.guideWavesAtStep.push_back(m_cal ? m_cal->GetGuideWaveCount() : -1);
        return --m_left > 0 ? 1 : m_script.result;
    }
    int32_t GetMarkerCount() const override {
        return m_script.markers >= 0 ? m_script.markers
                                     : static_cast<int32_t>(m_script.calipers.size());
    }
    int32_t GetCaliper(int32_t b) const override {
        return m_script.calipers.at(static_cast<size_t>(b));
    }
    double GetBoundaryConfidence(int32_t b) const override {
        return m_script.confidences.at(static_cast<size_t>(b));
    }
    bool IsLayerTooThin(int32_t layer) const override {
        return static_cast<size_t>(layer) < m_script.tooThin.size() &&
               m_script.tooThin[static_cast<size_t>(layer)];
    }
    bool GetLayerTooThinParam() const override { return m_script.tooThinParam; }
    double GetLayerTooThinConfidence() const override { return m_script.tooThinConfidence; }

private:
    EngineScript& m_script;
    const VekWVX* m_job;
    RefPtr<VekCaX::Record> m_cal;
    int32_t m_left = 0;
};

// The batch messages taken from the run, each as its record and text.
inline std::vector<std::pair<int32_t, std::string>> TakeBatchMessages(CAGRunController& run) {
    std::vector<std::pair<int32_t, std::string>> taken;
    for (const JobAutogaugeMessage& message : run.TakeBatchMessages())
        taken.emplace_back(message.record, message.text);
    return taken;
}

// Lets the event loop run until `done` holds (or a generous bound passes).
template <class Done>
bool RunEventsUntil(Done done, int boundMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

class AGRunTest : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        EventLog::SetLogPath(PathOf("Events.log").toStdString());
        m_saved = {COptions::LpfCutoff, COptions::ShowAutogaugeConfidence,
                   COptions::AutogaugeThreshold, COptions::AutogaugeAdvancedLayout,
                   COptions::AutogaugeSourceTab};
        COptions::LpfCutoff = -3;
        COptions::ShowAutogaugeConfidence = 0;
        COptions::AutogaugeThreshold = 65;
        COptions::AutogaugeAdvancedLayout = 1;
        COptions::AutogaugeSourceTab = 0;
        COptions::AutogaugeCalPath.clear();
        WriteRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, "");
    }
    void TearDown() override {
        m_controller.reset();
        COptions::LpfCutoff = m_saved[0];
        COptions::ShowAutogaugeConfidence = m_saved[1];
        COptions::AutogaugeThreshold = m_saved[2];
        COptions::AutogaugeAdvancedLayout = m_saved[3];
        COptions::AutogaugeSourceTab = m_saved[4];
        EventLog::SetLogPath("Events.log");
        JobDocTest::TearDown();
    }

    // Opens the job, binds a window and a dialog with scripted drivers to it.
    CAGRunController& Bind(const QString& path, std::vector<int32_t> order = {}) {
        m_doc = Open(path);
        EXPECT_NE(m_doc, nullptr);
        m_view.doc = m_doc;
        if (order.empty())
            for (int32_t r = 0; r < m_doc->GetRecordCount(); ++r)
                order.push_back(r);
        m_view.order = order;
        m_view.shown = order.front();
        m_doc->SetJobView(&m_view);
        m_controller = std::make_unique<CAGRunController>(*m_doc);
        m_view.controller = m_controller.get();
        const VekWVX* job = m_doc->GetJobFile().Get();
        m_controller->SetEngineFactory(
            [this, job](const RefPtr<VekCaX::Record>& cal, const RefPtr<AsciiVar1Table>&) {
                return std::make_unique<ScriptedEngine>(m_script, job, cal);
            });
        m_controller->Initialise();
        return *m_controller;
    }

    // Puts the shown record on the guide list.
    void AddShownAsGuide() { m_controller->OnAddGuideWave(); }

    void WaitForRun() {
        ASSERT_TRUE(RunEventsUntil([this] { return !m_controller->IsRunning(); }));
    }
    void WaitForWalk() {
        ASSERT_TRUE(RunEventsUntil([this] {
            return !m_controller->IsAutogaugeAllRunning() && !m_controller->IsRunning();
        }));
    }

    CWVXDoc* m_doc = nullptr;
    FakeJobView m_view;
    EngineScript m_script;
    std::unique_ptr<CAGRunController> m_controller;
    std::vector<int32_t> m_saved;
};
