// The job document's comparison with a reference job: batch mode gauges a job unattended and
// then checks that every caliper landed where the reference has it.
#include "core/RegularFile.h"
#include "core/VekCLocale.h"
#include "core/VekWV3.h"
#include "jobs/CWVXDoc.h"
#include "jobs/JobWaveFilter.h"
#include "platform/FileSystemName.h"

namespace {

// The writer lives in a function-local static, so it is built on the first call whatever the
// start-up order of other statics. It is shared by every document in the process and is empty
// until SetBatchLogWriter fills it, which is why CompareMessage tests it before calling.
std::function<void(const std::string&)>& BatchLogWriter() {
    static std::function<void(const std::string&)> writer;
    return writer;
}

}  // namespace

void CWVXDoc::SetBatchLogWriter(std::function<void(const std::string&)> writer) {
    BatchLogWriter() = std::move(writer);
}

// The writer, when one is set, gets each text. m_szMessage changes only with keep, so a progress
// line can go to the log without replacing the message the document holds.
void CWVXDoc::CompareMessage(const std::string& text, bool keep) {
    if (BatchLogWriter())
        BatchLogWriter()(text);
    if (keep)
        m_szMessage = text;
}

bool CWVXDoc::LoadCompareFile(const std::string& path) {
    // Path and object are stored before the file is opened. After a failure CompareAutogaugeResult
    // therefore finds a path, a non-null object and a filled m_compareProblem, and reports the
    // read problem instead of a missing option.
    m_comparePath = path;
    m_pCompareFile = new VekWV3;
    m_compareProblem.clear();
    RegularFileInput in(path);
    if (!in) {
        m_compareProblem = "the file could not be opened.";
        return false;
    }
    try {
        m_pCompareFile->Read(in);
    } catch (...) {
        m_compareProblem = "the file could not be read.";
        return false;
    }
    // An empty or damaged reference would otherwise compare as a job without differences.
    if (m_pCompareFile->GetReadOutcome() != VekReadOutcome::Complete) {
        m_compareProblem = m_pCompareFile->GetReadProblem();
        return false;
    }
    return true;
}

// Returns 0 when no compare path was given, -1 when the comparison was not done or was stopped, 1
// when all calipers match and 2 when at least one differs.
int32_t CWVXDoc::CompareAutogaugeResult() {
    if (m_comparePath.empty()) {
        CompareMessage(
            "No compare file was specified with the 'AutogaugeCompareFile=' cmd line option.");
        return 0;
    }
    const std::string shownPath = ShownFileNameBytes(m_comparePath);
    CompareMessage(VekFormat("Comparing Autogauge Result to file '%s'", shownPath.c_str()), false);
    if (!m_pCompareFile || !m_pFile) {
        CompareMessage("Did not do compare because no autogauge wave was null.");
        return -1;
    }
    // This test has to come before the records are used, because a failed load leaves the object
    // in place, possibly only partly filled.
    if (!m_compareProblem.empty()) {
        CompareMessage(
            VekFormat("Did not do compare because compare file '%s' could not be read: %s",
                      shownPath.c_str(), m_compareProblem.c_str()));
        return -1;
    }
    const VekWVX& job = *m_pFile;
    const VekWVX& reference = *m_pCompareFile;
    const int32_t records = job.GetRecordCount();
    // The loop below uses one index for both jobs, so equal counts are what keeps it within the
    // reference.
    if (records != reference.GetRecordCount()) {
        CompareMessage(VekFormat(
            "Did not do compare because this WV3 had %d records, but compare file has %d.", records,
            reference.GetRecordCount()));
        return -1;
    }
    int32_t compared = 0;
    int32_t mismatches = 0;
    for (int32_t i = 0; i < records; ++i) {
        const RefPtr<VekWVX::Record> mine = job.GetRecord(i);
        const RefPtr<VekWVX::Record> theirs = reference.GetRecord(i);
        // A revision that no integer holds (NaN, huge) is a family of its own, not undefined.
        const int32_t family = jobwave::RevisionNumber(mine->GetRevision()) / 10000;
        const int32_t referenceFamily = jobwave::RevisionNumber(theirs->GetRevision()) / 10000;
        // Integer division drops the last four digits: revision numbers 30012 and 39999 both give
        // 3 and are compared, while 40000 gives 4 and ends the comparison.
        if (family != referenceFamily) {
            CompareMessage(VekFormat(
                "Did not do compare because this WV3 record src was %d , but compare file has %d.",
                family, referenceFamily));
            return -1;
        }
        const int32_t layers = mine->GetLayerCount();
        // Stopping here can follow differences already logged for earlier records; no totals are
        // given then.
        if (layers != theirs->GetLayerCount()) {
            CompareMessage(
                VekFormat("Stopped because this WV3 record[%d] had %d layers, but compare file had "
                          "%d layers.",
                          i + 1, layers, theirs->GetLayerCount()));
            return -1;
        }
        compared += layers;
        for (int32_t j = 0; j < layers; ++j) {
            // Positions must be equal to the index, without tolerance. The message counts records
            // from 1 but layers from 0.
            const int32_t position = mine->GetLayer(j)->GetPeakIndex();
            const int32_t referencePosition = theirs->GetLayer(j)->GetPeakIndex();
            if (position == referencePosition)
                continue;
            CompareMessage(VekFormat(
                "Difference Detected at record[%3d], layer[%d] this caliper: %3d, compare wv3 "
                "caliper: %3d",
                i + 1, j, position, referencePosition));
            ++mismatches;
        }
    }
    if (mismatches == 0) {
        CompareMessage(VekFormat("Compared %d calipers in %d records, No Differences found.",
                                 compared, records));
        return 1;
    }
    // With 3 mismatches in 40 calipers this gives 7.5. The factor 100.0f comes first, so the
    // division is done in floating point.
    const float percent =
        compared > 0 ? 100.0f * static_cast<float>(mismatches) / static_cast<float>(compared)
                     : 0.0f;
    CompareMessage(VekFormat(
        "Compared %d records, Found %d of %d caliper locations did not match (%f percent).",
        records, mismatches, compared, static_cast<double>(percent)));
    return 2;
}
