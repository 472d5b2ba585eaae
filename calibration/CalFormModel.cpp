/*
 * Holds the samples of one form and ties them to the job or log whose records are their trials.
 * Attaching a source sets up the watching that later cuts it off; each access to its records goes
 * through Provider, which gives null once the source is closed. Samples are built from the source
 * or read from the form file, and the cached sample and layer counts must follow the list before
 * the grid or the velocity computation uses them. User edits emit modifiedByUser, while changes
 * the grid must redraw emit dataChanged.
 */
#include "calibration/CalFormModel.h"

#include <algorithm>

#include "core/ShowMessageBox.h"
#include "core/VekCLocale.h"
#include "core/VekStringTable.h"
#include "jobs/CLoXDoc.h"
#include "jobs/CLogCtrlDataProvider.h"
#include "jobs/CWVXDoc.h"
#include "platform/Cp1252Text.h"
#include "platform/docview/CDocManager.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"

CalFormModel::CalFormModel() {
    m_data.trials = kDefaultTrials;
    // The file object keeps a pointer to m_data, so both must stay members of the same model.
    m_file.SetForm(&m_data);
    if (CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance())
        Subscribe(options, &CalFormModel::OnUnitsChanged);
}

// Must undo the constructor's subscription with the same handler, or a later units change would
// reach a destroyed model.
CalFormModel::~CalFormModel() {
    if (CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance())
        Unsubscribe(options, &CalFormModel::OnUnitsChanged);
}

// With 3 trials, 12 records give 4 samples and ok; 13 also give 4 samples, but not ok. Zero
// records are ok with 0 samples. The range check also keeps the division away from 0.
CalFormModel::TrialsSplit CalFormModel::SplitRecords(int records, int trials) {
    TrialsSplit split;
    if (trials < kMinTrials || trials > kMaxTrials || records < 0)
        return split;
    split.samples = records / trials;
    split.ok = records % trials == 0;
    return split;
}

int CalFormModel::BuildSamples(CLogCtrlDataProvider& provider, int sampleCount, int trials,
                               int32_t units, std::vector<CalSample>& samples) {
    samples.clear();
    int layers = 0;
    const int records = std::max(0, static_cast<int>(provider.GetRecordCount()));
    for (int s = 0; s < sampleCount; ++s) {
        CalSample sample;
        sample.enabled = 1;
        sample.units = units;
        // With 3 trials, sample 2 starts at record 6. A sample whose first record lies past the
        // end is still added, without layers.
        const int first = trials * s;
        const int recordLayers =
            first < records ? static_cast<int>(provider.GetLayerCount(first)) : 0;
        // A record of 5 layers gives 3 thicknesses; the two boundary layers have none.
        sample.layerCount = std::max(0, recordLayers - 2);
        sample.thickness.assign(static_cast<size_t>(sample.layerCount), 0.0f);
        layers = std::max(layers, static_cast<int>(sample.layerCount));
        samples.push_back(std::move(sample));
    }
    return layers;
}

// The layer count serves directly as the column count because the two boundary layers are as many
// as the two leading columns: 5 layers make 2 + 3 columns.
int CalFormModel::GridColumnsOf(CLogCtrlDataProvider& provider) {
    int columns = kFirstLayerColumn;
    const int records = std::max(0, static_cast<int>(provider.GetRecordCount()));
    for (int r = 0; r < records; ++r)
        columns = std::max(columns, static_cast<int>(provider.GetLayerCount(r)));
    return columns;
}

QString CalFormModel::FormatThickness(float value, int32_t units) {
    // Written as a negated comparison so that NaN also shows as blank.
    if (!(value > 0.0f))
        return QStringLiteral(" ");
    // The width of 6 includes the point and pads with zeros: 1.5 shows as "01.500" in mils and
    // "001.50" in microns.
    return QString::fromStdString(
        VekFormat(units == CalSample::kMicrons ? "%06.2f" : "%06.3f", static_cast<double>(value)));
}

float CalFormModel::ParseThickness(const QString& text) {
    const std::string bytes = text.toStdString();
    return static_cast<float>(VekStrToD(bytes.c_str(), nullptr));
}

QString CalFormModel::UnitsCaption(int32_t units) {
    const uint32_t name = units == CalSample::kMils      ? kStrMils
                          : units == CalSample::kMicrons ? kStrMicrons
                                                         : kStrUnknownUnits;
    return QString::fromStdString(VekFormatString(kStrUnitsCaption, VekLoadString(name).c_str()));
}

// --- the source ---------------------------------------------------------------------------

void CalFormModel::AttachJob(CWVXDoc* doc, QObject* frame) {
    m_pJob = doc;
    m_pLog = nullptr;
    m_sourceType = kSourceJob;
    WatchSource(doc, frame);
}

void CalFormModel::AttachLog(CLoXDoc* doc, QObject* frame) {
    m_pLog = doc;
    m_pJob = nullptr;
    m_sourceType = kSourceLog;
    WatchSource(doc, frame);
}

void CalFormModel::WatchSource(CDocument* doc, QObject* frame) {
    m_pSourceFrame = frame;
    // A weak pointer is null both when no window was given and when the window has died; this flag
    // tells the two apart.
    m_bWatchFrame = frame != nullptr;
    m_bSourceGoneTold = false;
    if (!doc)
        return;
    connect(doc, &QObject::destroyed, this, &CalFormModel::OnSourceGone);
    // A closing document may be announced before it is destroyed, so both signals are watched. The
    // manager reports other documents too, hence the comparison with the current source.
    if (CDocManager* manager = doc->GetDocManager())
        connect(manager, &CDocManager::documentClosing, this, [this](CDocument* closing) {
            if (closing && closing == SourceDocument())
                OnSourceGone();
        });
    if (frame)
        connect(frame, &QObject::destroyed, this, &CalFormModel::OnSourceGone);
}

// One closing can arrive here through several signals. The flag lets sourceClosed go out once per
// attachment and makes IsSourceOpen false from then on, even while the document object still
// exists.
void CalFormModel::OnSourceGone() {
    if (m_bSourceGoneTold)
        return;
    m_bSourceGoneTold = true;
    emit sourceClosed();
}

CDocument* CalFormModel::SourceDocument() const {
    if (m_sourceType == kSourceJob)
        return m_pJob.data();
    if (m_sourceType == kSourceLog)
        return m_pLog.data();
    return nullptr;
}

// The branch is needed because each document type converts to the provider interface from its own
// class. IsSourceOpen has already ruled out having no source, so what is left is a log.
CLogCtrlDataProvider* CalFormModel::Provider() const {
    if (!IsSourceOpen())
        return nullptr;
    if (m_sourceType == kSourceJob)
        return m_pJob.data();
    return m_pLog.data();
}

bool CalFormModel::IsSourceOpen() const {
    if (m_bSourceGoneTold)
        return false;
    CDocument* doc = SourceDocument();
    if (!doc || (m_bWatchFrame && !m_pSourceFrame))
        return false;
    const CDocManager* manager = doc->GetDocManager();
    if (!manager)
        return false;
    // A live pointer is not enough: the document must still be in its manager's list.
    const std::vector<CDocument*> open = manager->GetDocuments();
    return std::find(open.begin(), open.end(), doc) != open.end();
}

int CalFormModel::SourceRecordCount() const {
    CLogCtrlDataProvider* provider = Provider();
    return provider ? std::max(0, static_cast<int>(provider->GetRecordCount())) : -1;
}

// --- the form's data ------------------------------------------------------------------------

void CalFormModel::BuildSamples(int sampleCount) {
    // The old samples are dropped even when no source is open; the grid's column count then stays
    // as it was.
    m_data.samples.clear();
    m_nSamples = 0;
    m_nLayers = 0;
    CLogCtrlDataProvider* provider = Provider();
    if (!provider)
        return;
    m_nLayers = BuildSamples(*provider, std::max(0, sampleCount), m_data.trials, COptions::Units,
                             m_data.samples);
    m_nSamples = static_cast<int>(m_data.samples.size());
    m_nGridColumns = GridColumnsOf(*provider);
    emit dataChanged();
}

// Must run after the sample list is replaced from outside, since the cell methods and the velocity
// computation use the cached counts. The column count can only grow here; building samples from a
// source sets it afresh.
void CalFormModel::UpdateCounts() {
    m_nSamples = static_cast<int>(m_data.samples.size());
    m_nLayers = 0;
    for (const CalSample& s : m_data.samples)
        m_nLayers = std::max(m_nLayers, static_cast<int>(s.layerCount));
    // A stored sample may have more layers than the source's records: show them all.
    m_nGridColumns = std::max(m_nGridColumns, kFirstLayerColumn + m_nLayers);
    emit dataChanged();
}

QString CalFormModel::CellText(int row, int columnId) const {
    // The row is checked against both the cached count and the list itself, because the list can
    // be replaced through Data() or a file read before the counts are updated.
    if (row < 0 || row >= m_nSamples || row >= static_cast<int>(m_data.samples.size()))
        return QStringLiteral(" ");
    if (columnId == kSampleColumn)
        return QString::number(row + 1);
    if (columnId < kFirstLayerColumn)
        return QStringLiteral(" ");
    const CalSample& sample = m_data.samples[static_cast<size_t>(row)];
    const int layer = columnId - kFirstLayerColumn;
    if (layer >= sample.layerCount || layer >= static_cast<int>(sample.thickness.size()))
        return QStringLiteral(" ");
    return FormatThickness(sample.thickness[static_cast<size_t>(layer)], sample.units);
}

bool CalFormModel::SetCellText(int row, int columnId, const QString& text) {
    if (row < 0 || row >= m_nSamples || row >= static_cast<int>(m_data.samples.size()) ||
        columnId < kFirstLayerColumn)
        return false;
    CalSample& sample = m_data.samples[static_cast<size_t>(row)];
    const int layer = columnId - kFirstLayerColumn;
    if (layer >= sample.layerCount || layer >= static_cast<int>(sample.thickness.size()))
        return false;
    const float value = ParseThickness(text);
    float& stored = sample.thickness[static_cast<size_t>(layer)];
    // Taking the same number again leaves the form unmodified.
    if (value == stored)
        return false;
    stored = value;
    emit modifiedByUser();
    return true;
}

bool CalFormModel::ToggleSample(int row) {
    if (row < 0 || row >= m_nSamples || row >= static_cast<int>(m_data.samples.size()))
        return false;
    CalSample& sample = m_data.samples[static_cast<size_t>(row)];
    sample.enabled = sample.enabled ? 0 : 1;
    emit modifiedByUser();
    return true;
}

// Layer counts, units and comments stay. The grid is always told to redraw, but the form becomes
// modified only when a sample was off or a thickness was not 0.
void CalFormModel::ClearAll() {
    bool changed = false;
    for (CalSample& sample : m_data.samples) {
        changed = changed || !sample.enabled;
        sample.enabled = 1;
        for (float& value : sample.thickness) {
            changed = changed || value != 0.0f;
            value = 0.0f;
        }
    }
    emit dataChanged();
    if (changed)
        emit modifiedByUser();
}

QString CalFormModel::GetComments() const {
    return FromCp1252(m_data.comments);
}

void CalFormModel::SetComments(const QString& text) {
    // Compared in the stored encoding, so setting the text already held does not mark the form
    // modified.
    const std::string bytes = ToCp1252(text);
    if (bytes == m_data.comments)
        return;
    m_data.comments = bytes;
    emit modifiedByUser();
}

void CalFormModel::ConvertUnits(int32_t units) {
    // Must come before the loop: an open edit taken afterwards would put a number typed in the old
    // units into an already converted sample.
    emit unitsChanging();
    for (CalSample& sample : m_data.samples)
        sample.ConvertUnits(units);
    emit dataChanged();
}

bool CalFormModel::Save() {
    return m_file.Save();
}

// Static because it is registered as a plain callback; the model is recovered from the observer
// pointer. Changes without the units bit are ignored.
void CalFormModel::OnUnitsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t) {
    auto* model = dynamic_cast<CalFormModel*>(observer);
    auto* options = dynamic_cast<CWaveCtrlOptions*>(subject);
    if (!model || !options || !(options->m_dwChanged & CWaveCtrlOptions::kUnitsChanged))
        return;
    const int32_t units = options->m_pUnits ? *options->m_pUnits : COptions::Units;
    model->ConvertUnits(units);
}

// Here providerLayer counts the record's own layers, boundary layers included, unlike the layer
// index of a sample. A closed source or an index out of range gives 0.
float CalFormModel::GetLayerTime(int record, int providerLayer) {
    CLogCtrlDataProvider* provider = Provider();
    if (!provider || record < 0 || record >= static_cast<int>(provider->GetRecordCount()) ||
        providerLayer < 0 || providerLayer >= static_cast<int>(provider->GetLayerCount(record)))
        return 0.0f;
    return provider->GetLayerTime(record, providerLayer);
}

bool CalFormModel::ComputeVelocities() {
    // Checked up front because GetLayerTime answers 0 without a source, which the computation
    // could not tell from a real time.
    if (!Provider())
        return false;
    VelocityFailure failure;
    const bool computed = velocity::ComputeVelocities(
        m_data.samples, m_data.trials, m_nLayers,
        [this](int record, int providerLayer) { return GetLayerTime(record, providerLayer); },
        m_results, m_nEnabled, &failure);
    if (!computed)
        ShowMessageBox(VekFormatString(velocity::kMsgUnknownUnits, failure.sample, failure.layer),
                       kMbOk | kMbIconExclamation);
    return computed;
}

// Gives 0 for a layer without results, as before the first computation.
float CalFormModel::GetStdDev(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(m_results.size()))
        return 0.0f;
    return velocity::GetStdDev(m_results[static_cast<size_t>(layer)].velocities);
}
