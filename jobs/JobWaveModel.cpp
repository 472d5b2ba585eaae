#include "jobs/JobWaveModel.h"

#include <algorithm>

#include "jobs/CWVXDoc.h"
#include "jobs/MovedCalipers.h"

JobWaveModel::JobWaveModel(CWVXDoc& doc) : m_doc(doc) {
    m_aLastMarkers.fill(-1);
}

int32_t JobWaveModel::LpfCutoff(int32_t lpfSetting, const VekWVX::Record& record) {
    return jobwave::EffectiveLpfCutoff(lpfSetting, record);
}

void JobWaveModel::RemoveBaseline(Data<double>& samples) {
    if (samples.count > 0)
        samples.RemoveOffset();
}

void JobWaveModel::Remember(int boundary, int32_t caliper) {
    if (boundary >= 0 && boundary < kRememberedBoundaries)
        m_aLastMarkers[static_cast<size_t>(boundary)] = caliper;
}

namespace {

// Boundary i of n layers spread evenly over the wave.
int EvenSpread(int64_t sampleCount, int i, int n) {
    return static_cast<int>(sampleCount * (i + 1) / n);
}

}  // namespace

std::vector<int> JobWaveModel::MarkerPositions(int record) const {
    const RefPtr<VekWVX::Record> rec = m_doc.GetRecord(record);
    if (!rec)
        return {};
    const int layers = m_doc.GetLayerCount(record);
    const int n = std::max(layers, 1);
    const RefPtr<Data<short>> wave = rec->GetWave();
    const int64_t sampleCount = wave ? wave->count : 0;
    const bool gauged = rec->IsGauged();
    std::vector<int> positions(static_cast<size_t>(n - 1));
    bool remembered = false;
    for (int i = 0; i < n - 1; ++i) {
        int position;
        if (gauged) {
            position = m_doc.GetCaliper(record, i);
        } else if (i < kRememberedBoundaries && m_aLastMarkers[static_cast<size_t>(i)] >= 0) {
            position = m_aLastMarkers[static_cast<size_t>(i)];
            remembered = true;
        } else {
            position = EvenSpread(sampleCount, i, n);
        }
        positions[static_cast<size_t>(i)] = position;
    }
    // Markers left on one sample or crossed on another record are not handed on: this record
    // would get layers of no or negative thickness that nobody placed here (and a record the
    // gauge finished keeps them as its calipers). It starts from the even spread instead.
    // Unplaced boundaries (0 or below) order nothing.
    if (remembered) {
        int previous = 0;
        bool ordered = true;
        for (const int position : positions) {
            if (position <= 0)
                continue;
            ordered = ordered && position > previous;
            previous = position;
        }
        if (!ordered)
            for (int i = 0; i < n - 1; ++i)
                positions[static_cast<size_t>(i)] = EvenSpread(sampleCount, i, n);
    }
    return positions;
}

JobWaveModel::Shown JobWaveModel::Show(int record, int32_t lpfSetting, bool autoBaseline) {
    Shown shown;
    shown.record = record;
    const RefPtr<VekWVX::Record> rec = m_doc.GetRecord(record);
    if (!rec)
        return shown;

    const jobwave::FilterDecision decision = jobwave::DecideFilter(lpfSetting, *rec);
    shown.cutoff = decision.cutoff;
    RefPtr<Data<double>> samples = jobwave::ConditionedWave(*rec, decision);
    if (autoBaseline)
        RemoveBaseline(*samples);

    std::vector<int> positions = MarkerPositions(record);

    // A record the gauge finished without placing its echoes gets the markers as its calipers,
    // so that its layers have thicknesses from the start.
    if (TakesMarkersAsCalipers(*rec)) {
        NoteRestorePoint(record);
        shown.calipersWritten = WriteMarkersAsCalipers(record, positions);
    }

    shown.done = rec->IsDone();
    if (!shown.done)
        return shown;
    shown.samples = samples;
    shown.windowStart = rec->GetStartTime();
    shown.timeBase = rec->GetNsPerDivision();
    shown.gain = rec->GetGain();
    shown.markers = std::move(positions);
    return shown;
}

bool JobWaveModel::TakesMarkersAsCalipers(const VekWVX::Record& record) {
    const int32_t revision = jobwave::RevisionNumber(record.GetRevision());
    return record.IsDone() && !record.IsGauged() &&
           (!jobwave::IsLocationRevision(revision) || record.GetLayerCount() > 1);
}

bool JobWaveModel::WriteMarkersAsCalipers(int record, const std::vector<int>& positions) {
    const RefPtr<VekWVX::Record> rec = m_doc.GetRecord(record);
    bool written = false;
    for (size_t i = 0; rec && i < positions.size(); ++i) {
        const int boundary = static_cast<int>(i);
        // A position past the 16-bit caliper range is not stored (it would wrap negative).
        if (!m_doc.SetCaliper(record, boundary, positions[i]))
            continue;
        written = true;
        if (rec->IsGauged())
            Remember(boundary, m_doc.GetCaliper(record, boundary));
    }
    return written;
}

void JobWaveModel::NoteRestorePoint(int record) {
    if (m_doc.HasRestorePoint(record))
        return;
    RestoreMarkers& kept = m_restoreMarkers[record];
    kept.generation = m_doc.RestorePointGeneration();
    kept.atRestorePoint = m_aLastMarkers;
    kept.moved = false;
}

void JobWaveModel::RecordRestored(int record) {
    const auto it = m_restoreMarkers.find(record);
    const RefPtr<VekWVX::Record> rec = m_doc.GetRecord(record);
    if (it == m_restoreMarkers.end() || !rec ||
        it->second.generation != m_doc.RestorePointGeneration() || rec->IsGauged())
        return;
    RestoreMarkers& kept = it->second;
    const Markers before = kept.moved ? kept.beforeMove : m_aLastMarkers;
    kept.moved = false;
    // From the markers remembered at the restore point the record gets the same calipers that
    // showing it wrote before the move.
    m_aLastMarkers = kept.atRestorePoint;
    if (TakesMarkersAsCalipers(*rec))
        WriteMarkersAsCalipers(record, MarkerPositions(record));
    m_aLastMarkers = before;
}

bool JobWaveModel::MarkersMoved(int record, const std::vector<int>& positions) {
    const RefPtr<VekWVX::Record> rec = m_doc.GetRecord(record);
    if (!rec)
        return false;
    NoteRestorePoint(record);
    const auto kept = m_restoreMarkers.find(record);
    if (kept != m_restoreMarkers.end() && !kept->second.moved &&
        kept->second.generation == m_doc.RestorePointGeneration()) {
        kept->second.moved = true;
        kept->second.beforeMove = m_aLastMarkers;
    }
    m_doc.BackupRecord(record);
    if (!rec->IsGauged())
        rec->SetGauged(1);
    const int layers = m_doc.GetLayerCount(record);
    const int boundaries = std::min(layers - 1, static_cast<int>(positions.size()));
    for (int i = 0; i < boundaries; ++i) {
        const int position = positions[static_cast<size_t>(i)];
        if (position == m_doc.GetCaliper(record, i))
            continue;
        // A position the caliper cannot hold changes nothing, confidences included.
        if (!m_doc.SetCaliper(record, i, position))
            continue;
        for (int layer : LayersConfirmedByMovedBoundary(i, layers))
            if (const auto target = rec->GetLayer(layer))
                target->SetConfidence(1.0f);
        Remember(i, m_doc.GetCaliper(record, i));
    }
    m_doc.SetModifiedFlag(true);
    return true;
}
