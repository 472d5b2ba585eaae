#include "jobs/VekAGJobEngine.h"

#include <utility>

#include "settings/COptions.h"

VekAGJobEngine::VekAGJobEngine(std::unique_ptr<VekAG> driver) : m_driver(std::move(driver)) {}

VekAGJobEngine::~VekAGJobEngine() = default;

bool VekAGJobEngine::HasCalRecord() const {
    return m_driver && m_driver->GetCalRecord();
}

int32_t VekAGJobEngine::GetBoundaryCount() const {
    if (!HasCalRecord())
        return 0;
    const int32_t layers = m_driver->GetCalRecord()->GetLayerCount();
    return layers > 1 ? layers - 1 : 0;
}

void VekAGJobEngine::LoadRecord(int32_t lpfOverride, const RefPtr<VekWVX::Record>& record,
                                int32_t skip, int32_t max) {
    m_driver->SetLpfCutoffSetting(COptions::LpfCutoff);
    m_driver->LoadRecord(lpfOverride, record, skip, max);
}

int32_t VekAGJobEngine::Step() {
    return m_driver->Step(nullptr, nullptr);
}

int32_t VekAGJobEngine::GetCaliper(int32_t boundary) const {
    return m_driver->GetCaliper(boundary);
}

AGConfidence VekAGJobEngine::GetConfidence(int32_t boundary) const {
    const Confidence* entry = m_driver->GetConfidence(boundary);
    if (!entry)
        return {};
    return {entry->GetMode(), entry->GetSum(), entry->GetCount()};
}

JobAutogaugeEngineFactory MakeVekAGJobEngineFactory(CalRecordChooser chooser) {
    return [chooser = std::move(chooser)]() -> std::unique_ptr<JobAutogaugeEngine> {
        const std::string path = chooser.chooseFile ? chooser.chooseFile() : std::string();
        if (path.empty())
            return nullptr;
        if (chooser.openAsDocument)
            chooser.openAsDocument(path);
        const int32_t number = chooser.askRecordNumber ? chooser.askRecordNumber() : 1;
        return std::make_unique<VekAGJobEngine>(std::make_unique<VekAG>(path, number));
    };
}
