/*
 * Adapts one owned VekAG to the JobAutogaugeEngine interface, mostly by forwarding calls. Tier
 * scoring has two phases: BeginTierScoring sets the driver up and stores the boundary count, which
 * ScoreTier then uses for each tier, so it must run first. The calibration queries accept a
 * missing driver or record, while the other calls need a driver. The factory at the end makes an
 * engine from the user's choices.
 */
#include "jobs/VekAGJobEngine.h"

#include <algorithm>
#include <utility>

#include "autogauge/CPlacement.h"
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
    // Handed over before each load, so a changed option applies from the next record on.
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

int32_t VekAGJobEngine::GetCalLayerCount() const {
    return HasCalRecord() ? m_driver->GetCalRecord()->GetLayerCount() : 0;
}

int32_t VekAGJobEngine::BeginTierScoring(int32_t boundaries) {
    // Cleared first, so that after an early return ScoreTier sees no boundaries and returns empty
    // scores.
    m_nScoredBoundaries = 0;
    if (m_driver->GetNewRecord()) {
        const AGResult r = m_driver->Initialise(boundaries, nullptr, nullptr);
        // Cleared whatever Initialise returned: a failed setup is not repeated by the next call,
        // which then relies on the marker count test.
        m_driver->SetNewRecord(0);
        // An engine that could not be set up for these boundaries has no tier to score.
        if (r != 0)
            return 0;
    }
    if (m_driver->GetMarkers() != boundaries)
        return 0;
    m_nScoredBoundaries = boundaries;
    return m_driver->GetGuideWaves();
}

AGTierScores VekAGJobEngine::ScoreTier(int32_t tier) {
    AGTierScores scores;
    scores.boundaries.resize(static_cast<size_t>(std::max(0, m_nScoredBoundaries)));
    m_driver->SetGuideWaveIndex(tier);
    // A guide wave that cannot be prepared scores nothing.
    if (m_nScoredBoundaries <= 0 || m_driver->PrepareTier() != 0)
        return scores;
    CPlacement placement(m_nScoredBoundaries);
    m_driver->ScorePlacement(placement);
    // The ranking is computed with the driver and the overall score below without it, so the two
    // may differ.
    scores.ranking = placement.GetOverallScore(false, m_driver.get());
    for (int32_t b = 0; b < m_nScoredBoundaries; ++b) {
        CLayerScore& entry = placement.GetLayer(b);
        AGTierScores::Boundary& out = scores.boundaries[static_cast<size_t>(b)];
        // A boundary without pairs keeps its default scores but still gets its composite.
        if (entry.HasPairs())
            for (int a = 0; a < 3; ++a)
                out.scores[static_cast<size_t>(a)] = entry.GetPair(a).score;
        out.composite = entry.GetComposite();
    }
    for (int a = 0; a < 3; ++a)
        scores.attributes[static_cast<size_t>(a)] = placement.GetAttributeScore(a, nullptr);
    scores.overall = placement.GetOverallScore(false, nullptr);
    return scores;
}

JobAutogaugeEngineFactory MakeVekAGJobEngineFactory(CalRecordChooser chooser) {
    return [chooser = std::move(chooser)]() -> std::unique_ptr<JobAutogaugeEngine> {
        // A missing chooseFile acts like a cancelled choice, and a missing askRecordNumber stands
        // for record 1.
        const std::string path = chooser.chooseFile ? chooser.chooseFile() : std::string();
        if (path.empty())
            return nullptr;
        if (chooser.openAsDocument)
            chooser.openAsDocument(path);
        const int32_t number = chooser.askRecordNumber ? chooser.askRecordNumber() : 1;
        return std::make_unique<VekAGJobEngine>(std::make_unique<VekAG>(path, number));
    };
}
