/*
 * Holds one waveform job in memory and carries out the work on it: reading and saving, verified
 * marks, boundary positions with the thicknesses that follow from them, autogauging, and undoing
 * changes per record. The marks, backups and thickness ratios are vectors indexed by record
 * number, so they are set up again after a job is created or read. Methods that change a record
 * call BackupRecord before the first change, which lets RestoreRecord put values back and
 * IsStoredStateUnchanged decide whether the document is still modified. Save and export commands
 * pass a verification check before anything is written.
 */
#include "jobs/CWVXDoc.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <utility>

#include "autogauge/ParabolicPeakOffset.h"
#include "core/CIniFile.h"
#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "core/VekWV2.h"
#include "core/VekWV3.h"
#include "jobs/ConfidenceList.h"
#include "jobs/JobWaveFilter.h"
#include "platform/FileSystemName.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"
#include "settings/COptions.h"

namespace {

// A function-local static is constructed on first use, so a factory can be installed from any
// start-up code regardless of initialisation order. All documents share it.
JobAutogaugeEngineFactory& EngineFactory() {
    static JobAutogaugeEngineFactory factory;
    return factory;
}

JobAutogaugeDialogFactory& DialogFactory() {
    static JobAutogaugeDialogFactory factory;
    return factory;
}

JobConfidenceListFactory& ConfidenceListFactory() {
    static JobConfidenceListFactory factory;
    return factory;
}

struct ExportRunners {
    CWVXDoc::ExportRunner text;
    CWVXDoc::ExportRunner database;
};

ExportRunners& Exporters() {
    static ExportRunners runners;
    return runners;
}

// The extension of the path's file name from its last ".", dot included; empty when none.
QString FileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsExtension(const QString& path, const char* extension) {
    return FileExtension(path).compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

// Null stands for a template this class cannot save; OnSaveDocument refuses in that case.
const char* RequiredExtension(int templateId) {
    switch (templateId) {
        case CWVXDoc::kTemplateWv2:
            return ".wv2";
        case CWVXDoc::kTemplateWv3:
            return ".wv3";
        default:
            return nullptr;
    }
}

// The record's serialised form. Comparing two of these catches a change in whatever the record
// writes, not just in the fields backed up one by one.
std::string RecordBytes(VekWVX::Record& record) {
    std::ostringstream out;
    record.Write(out);
    return std::move(out).str();
}

// A caliper that is not placed counts as sample 0 wherever positions are measured.
int32_t PlacedOrZero(int32_t caliper) {
    return VekIsPeakPlaced(caliper) ? caliper : 0;
}

std::string ToLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// A ratio of the entry's two numbers, with the mode choosing which one divides. The test keeps
// zero, negative and vanishing values out of the division. In mode 0 the pair 3 and 4 gives 0.75;
// in another mode it gives about 1.33, as the result is not limited to 1.
double AGConfidenceValue(const AGConfidence& entry) {
    if (entry.first <= 1e-64 || entry.second <= 1e-64)
        return 0.0;
    return entry.mode == 0 ? entry.first / entry.second : entry.second / entry.first;
}

CWVXDoc::CWVXDoc() {
    // The job's File commands: the saves pass the verification gate first.
    constexpr int kExportMeasurementData = 32780;
    SetCommandHandler(docviewcmd::kFileSave, [this] {
        if (CDocManager* manager = GetDocManager())
            OnFileSave(*manager);
    });
    SetCommandHandler(docviewcmd::kFileSaveAs, [this] {
        if (CDocManager* manager = GetDocManager())
            OnFileSaveAs(*manager);
    });
    SetCommandHandler(kExportMeasurementData, [this] { OnExportMeasurementData(); });
}
CWVXDoc::~CWVXDoc() {
    // The pointer is cleared before Close runs, so nothing called from Close finds the window
    // through this document. After OnCloseDocument it is already null here.
    if (JobConfidenceListView* list = std::exchange(m_pConfListDlg, nullptr))
        list->Close();
}

void CWVXDoc::SetEngineFactory(JobAutogaugeEngineFactory factory) {
    EngineFactory() = std::move(factory);
}
void CWVXDoc::SetDialogFactory(JobAutogaugeDialogFactory factory) {
    DialogFactory() = std::move(factory);
}
void CWVXDoc::SetConfidenceListFactory(JobConfidenceListFactory factory) {
    ConfidenceListFactory() = std::move(factory);
}

int CWVXDoc::GetTemplateId() const {
    const CDocTemplate* docTemplate = GetDocTemplate();
    return docTemplate ? docTemplate->GetResourceId() : 0;
}

// ---------------------------------------------------------------------------------------------
// New, open, save, close

bool CWVXDoc::OnNewDocument() {
    if (!CRecordFileDoc::OnNewDocument())
        return false;
    // New jobs exist for the ".wv3" template alone; under another template the command fails
    // before a file object is made.
    if (GetTemplateId() != kTemplateWv3)
        return false;
    m_pFile = new VekWV3;
    // A new job has no file yet: Save asks where to put it.
    SetTitle(QStringLiteral("untitled.wv3"));

    m_pFile->SetRecordCount(1);
    const RefPtr<VekWVX::Record> record = m_pFile->GetRecord(0);
    record->SetNsPerDivision(25);
    record->SetGain(0);
    record->SetLPF(175.0f);
    record->SetPanel("Point 1 of 1");
    record->SetStartTime(2713);
    record->SetTimeSpan(250);
    constexpr int32_t n = 500;
    RefPtr<Data<short>> wave(new Data<short>(n));
    // In seconds: 500 samples of 0.5 ns cover 250 ns, the same figure as the time span set above.
    wave->interval = 5e-10;
    // A synthetic echo train.
    for (int32_t i = 0; i < n; ++i) {
        const double value = (0.1 * std::sin(i * 30.0 * std::numbers::pi / n) +
                              std::sin(i * 3.0 * std::numbers::pi / n)) *
                             1000.0;
        // The two sines reach at most 1.1 together, so values stay within about 1100 either way
        // and fit a short.
        wave->samples[i] = static_cast<short>(std::trunc(value));
    }
    record->SetWave(wave);
    record->SetRevision(3200000.0f);
    record->SetLayerCount(3);

    // Both calls size their vectors by the record count and read the gauged flag, so they come
    // after the record is filled in.
    TakeBackups();
    InitRecordImages();
    return true;
}

bool CWVXDoc::OnOpenDocument(const QString& path) {
    if (!IsExtension(path, ".wv2") && !IsExtension(path, ".wv3"))
        return false;
    // The document template, not the path's extension, decides which reader is created.
    const int templateId = GetTemplateId();
    RefPtr<VekWVX> file;
    if (templateId == kTemplateWv2)
        file = new VekWV2;
    else if (templateId == kTemplateWv3)
        file = new VekWV3;
    else
        return false;
    RegularFileInput in(FileNameToBytes(path));
    if (!in)
        return false;
    m_pFile = file;
    // An exception from the reader counts as a failed open and does not leave this function.
    try {
        m_pFile->Read(in);
    } catch (...) {
        return false;
    }
    switch (m_pFile->GetReadOutcome()) {
        case VekReadOutcome::Complete:
            break;
        case VekReadOutcome::Refused:
            return false;  // nothing was read
        case VekReadOutcome::Truncated:
            // Not one record arrived: nothing to show, and nothing that could be saved back.
            if (m_pFile->GetRecordCount() == 0)
                return false;
            // Opened with what was read; the original is not replaced by it unasked.
            m_readInPartPath = CDocManager::NormalisePath(path);
            // The path was kept in normalised form just above, so that OnSaveDocument can
            // recognise the same file when it is spelled differently.
            ShowMessageBox(
                VekFormatString(kMsgOpenedInPart, ToLocal(path), m_pFile->GetReadProblem()),
                kMbOk | kMbIconExclamation);
            break;
    }
    // The ratios compare stored thicknesses with stored calipers, so they must be computed before
    // any caliper is moved and a thickness recomputed.
    ComputeThicknessRatios();
    TakeBackups();
    InitRecordImages();
    emit viewStatus(kStatusOpened, 0);
    m_nPeakInterpolation = kMainFrameStatusAnswer;
    return true;
}

// Saves to a path whose extension fits the template. The modified flag and the backups are touched
// after a successful write alone, so a refused or failed save leaves the document modified and its
// changes still restorable.
bool CWVXDoc::OnSaveDocument(const QString& path) {
    const char* extension = RequiredExtension(GetTemplateId());
    if (!extension || !IsExtension(path, extension)) {
        ShowMessageBox(VekLoadString(kMsgInvalidFileType), kMbOk | kMbIconExclamation);
        return false;
    }
    // The question comes up when the target is the very file that was read in part; saving under
    // another name goes ahead without it. The second button, No, is the default.
    if (IsReadInPart() && CDocManager::NormalisePath(path) == m_readInPartPath &&
        ShowMessageBox(VekFormatString(kMsgReplaceReadInPart, ToLocal(path)),
                       kMbYesNo | kMbIconExclamation | kMbDefButton2) != kIdYes)
        return false;
    std::string problem;
    if (!m_pFile || !WriteJob(path, &problem)) {
        ShowMessageBox(VekLoadString(kMsgUnableToSave), kMbOk | kMbIconExclamation);
        return false;
    }
    m_readInPartPath.clear();
    SetModifiedFlag(false);
    // The saved state becomes the new restore point, so later comparisons are made against what
    // was just written.
    TakeBackups();
    return true;
}

// Serialises into memory first, so a failure there never reaches the target file. Needs a loaded
// job and a non-null problem pointer; OnSaveDocument tests m_pFile before calling.
bool CWVXDoc::WriteJob(const QString& path, std::string* problem) const {
    std::ostringstream out;
    m_pFile->Write(out);
    if (!out) {
        *problem = "the job could not be serialised";
        return false;
    }
    const std::string bytes = std::move(out).str();
    return ReplaceFileContents(FileNameToBytes(path), bytes, problem) == FileReplace::kDone;
}

void CWVXDoc::OnCloseDocument() {
    // The dialog and the window work on this document, so both are ended before the base class
    // closes it.
    if (m_pAGDlg)
        m_pAGDlg->OnCancel();
    // The window goes with the document; it is not asked for again.
    if (JobConfidenceListView* list = std::exchange(m_pConfListDlg, nullptr))
        list->Close();
    CRecordFileDoc::OnCloseDocument();
}

void CWVXDoc::SetModifiedFlag(bool modified) {
    CRecordFileDoc::SetModifiedFlag(modified);
    if (!modified) {
        // The two directions differ: clearing the flag emits the signal if MarkTitle returns true,
        // while setting it emits every time.
        if (MarkTitle(false))
            emit markSelectedItem(false);
        return;
    }
    MarkTitle(true);
    emit markSelectedItem(true);
}

// ---------------------------------------------------------------------------------------------
// Save commands

bool CWVXDoc::AreAllRecordsVerified() const {
    // True for a job without records as well, so an empty job passes the save and export checks.
    return std::all_of(m_images.begin(), m_images.end(),
                       [](int32_t image) { return image == kImageVerified; });
}

bool CWVXDoc::OnFileSave(CDocManager& manager) {
    return SaveCommand(manager, false);
}
bool CWVXDoc::OnFileSaveAs(CDocManager& manager) {
    return SaveCommand(manager, true);
}

bool CWVXDoc::SaveCommand(CDocManager& manager, bool askForPath) {
    COptions* settings = COptions::GetInstance();
    if (AreAllRecordsVerified())
        return manager.DoSave(*this, askForPath);
    // Without an ini file the value is -1. Only 1 lets an unverified job be saved, and then after
    // a question; any other value leads to the refusal below.
    const int allowSave =
        settings->IniFile ? settings->IniFile->GetValueB("WVXDoc", "AllowSave") : -1;
    if (allowSave == 1) {
        if (ShowMessageBox(VekLoadString(kMsgNotVerifiedAsk), kMbYesNo | kMbIconExclamation) !=
            kIdYes)
            return false;
        return manager.DoSave(*this, askForPath);
    }
    ShowMessageBox(VekLoadString(kMsgNotVerifiedRefused), kMbOk | kMbIconExclamation);
    return false;
}

void CWVXDoc::SetExportRunners(ExportRunner textExport, ExportRunner databaseExport) {
    Exporters() = {std::move(textExport), std::move(databaseExport)};
}

void CWVXDoc::OnExportMeasurementData() {
    COptions::GetInstance();
    if (!AreAllRecordsVerified()) {
        ShowMessageBox(VekLoadString(kMsgNotVerifiedExport), kMbOk | kMbIconExclamation);
        return;
    }
    const ExportRunners& runners = Exporters();
    // Any other option value, or a runner that was never installed, ends the command without a
    // message.
    switch (COptions::ExportToIpqc) {
        case 0:
            if (runners.text)
                runners.text(*this);
            break;
        case 1:
            if (runners.database)
                runners.database(*this);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Records and verified marks

RefPtr<VekWVX::Record> CWVXDoc::GetRecord(int record) const {
    // The bounds check on which the other methods rely: they pass record numbers through unchecked
    // and test the result for null.
    if (!m_pFile || record < 0 || record >= m_pFile->GetRecordCount())
        return nullptr;
    return m_pFile->GetRecord(record);
}

int CWVXDoc::LayerCount(const VekWVX::Record& record) const {
    // Layers are numbered with signed 16-bit numbers.
    return std::min<int32_t>(record.GetLayerCount(), std::numeric_limits<int16_t>::max());
}

RefPtr<VekWVX::Record::Layer> CWVXDoc::GetLayer(int record, int layer) const {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || layer < 0 || layer >= LayerCount(*rec))
        return nullptr;
    return rec->GetLayer(layer);
}

void CWVXDoc::InitRecordImages() {
    const int count = m_pFile ? m_pFile->GetRecordCount() : 0;
    m_images.assign(static_cast<size_t>(count), kImageNotVerified);
    // Saved marks start as not verified even for records that open verified, so
    // ClearRecordVerified takes such a record back to not verified.
    m_savedImages.assign(static_cast<size_t>(count), kImageNotVerified);
    // Leaves early because the revision test below dereferences record 0.
    if (count == 0)
        return;
    // Jobs with location variables open verified.
    const bool locationJob =
        jobwave::IsLocationRevision(jobwave::RevisionNumber(GetRecord(0)->GetRevision()));
    for (int r = 0; r < count; ++r)
        m_images[static_cast<size_t>(r)] =
            locationJob || GetRecord(r)->IsGauged() ? kImageVerified : kImageNotVerified;
}

int32_t CWVXDoc::GetRecordImage(int record) const {
    return record >= 0 && record < static_cast<int>(m_images.size())
               ? m_images[static_cast<size_t>(record)]
               : -1;
}

void CWVXDoc::SetRecordImage(int record, int32_t image) {
    if (record >= 0 && record < static_cast<int>(m_images.size()))
        m_images[static_cast<size_t>(record)] = image;
}

int32_t CWVXDoc::GetSavedImage(int record) const {
    return record >= 0 && record < static_cast<int>(m_savedImages.size())
               ? m_savedImages[static_cast<size_t>(record)]
               : -1;
}

void CWVXDoc::SetSavedImage(int record, int32_t image) {
    if (record >= 0 && record < static_cast<int>(m_savedImages.size()))
        m_savedImages[static_cast<size_t>(record)] = image;
}

// Marks a record as checked by the user. Layers with zero confidence are raised to 1 and other
// confidences stay; the last layer is left out, as it has no boundary of its own.
void CWVXDoc::MarkRecordVerified(int record, bool rememberImage) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec)
        return;
    BackupRecord(record);
    bool changed = false;
    for (int j = 0; j < LayerCount(*rec) - 1; ++j) {
        const RefPtr<VekWVX::Record::Layer> layer = rec->GetLayer(j);
        if (layer->GetConfidence() != 0.0f)
            continue;
        layer->SetConfidence(1.0f);
        // Read back after setting, so a value the layer did not take is not reported as a change.
        changed = changed || layer->GetConfidence() != 0.0f;
    }
    const bool wasGauged = rec->IsGauged();
    rec->SetGauged(1);
    changed = changed || rec->IsGauged() != wasGauged;
    // Must come before the new image is set, or the saved image would be the verified one and
    // ClearRecordVerified could not return to the earlier mark.
    if (rememberImage)
        SetSavedImage(record, GetRecordImage(record));
    SetRecordImage(record, kImageVerified);
    if (changed)
        SetModifiedFlag(true);
}

// Resets the gauged flag and shows the saved image again. Confidences that MarkRecordVerified
// raised to 1 stay raised; RestoreRecord is what puts those back.
void CWVXDoc::ClearRecordVerified(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec)
        return;
    BackupRecord(record);
    const bool wasGauged = rec->IsGauged();
    rec->SetGauged(0);
    SetRecordImage(record, GetSavedImage(record));
    if (rec->IsGauged() != wasGauged)
        SetModifiedFlag(true);
}

// ---------------------------------------------------------------------------------------------
// Calipers, thicknesses and backups

int16_t CWVXDoc::GetCaliper(int record, int boundary) const {
    // A missing boundary reads as 0. A stored position is returned as it is, placed or not, so
    // callers test it with VekIsPeakPlaced or pass it through PlacedOrZero.
    const RefPtr<VekWVX::Record::Layer> layer = GetLayer(record, boundary);
    return layer ? layer->GetPeakIndex() : 0;
}

// Setting 1 interpolates for all records, setting 2 leaves the choice to each record's revision,
// and any other value keeps whole samples.
bool CWVXDoc::IsInterpolating(const VekWVX::Record& record) const {
    return m_nPeakInterpolation == 1 ||
           (m_nPeakInterpolation == 2 &&
            jobwave::IsInterpolationRevision(jobwave::RevisionNumber(record.GetRevision())));
}

// Turns the layer's time in nanoseconds into a thickness and divides by the record's ratio, so
// that it agrees with the scale of the stored thicknesses. The layer must exist, as it is used
// without a null test. For the last layer GetLayerTime gives 0, so its thickness becomes 0.
void CWVXDoc::RecomputeThickness(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> target = GetLayer(record, layer);
    const double time = GetLayerTime(record, layer);
    const double velocity = target->GetVelocity();
    const double ratio = GetThicknessRatio(record, layer);
    target->SetThickness(static_cast<float>(time * 1e-6 * velocity * 0.5 / ratio));
}

// Boundary b lies between layers b and b + 1 and is stored as the peak index of layer b, so moving
// it changes both thicknesses: in a record of 5 layers, boundary 2 affects layers 2 and 3. Returns
// false with nothing changed for a missing record, boundary or 16-bit position. The modified flag
// is left to the caller.
bool CWVXDoc::SetCaliper(int record, int boundary, int32_t position) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec)
        return false;
    const int layers = LayerCount(*rec);
    // The last layer has no lower boundary. With a single layer the upper limit is -1 and every
    // boundary is refused.
    if (boundary < 0 || boundary > layers - 2)
        return false;
    if (position < std::numeric_limits<int16_t>::min() ||
        position > std::numeric_limits<int16_t>::max())
        return false;
    // Taken once the arguments have passed and before the first change, so a refused call creates
    // no backup.
    BackupRecord(record);
    rec->GetLayer(boundary)->SetPeakIndex(static_cast<int16_t>(position));
    // Without this boundary neither neighbouring layer can be measured. Layer 0 is left alone, as
    // it has no boundary above it.
    if (!VekIsPeakPlaced(position)) {
        if (boundary >= 1)
            rec->GetLayer(boundary)->SetThickness(kNoThickness);
        if (boundary + 1 < layers)
            rec->GetLayer(boundary + 1)->SetThickness(kNoThickness);
        return true;
    }
    if (boundary >= 1) {
        if (!VekIsPeakPlaced(GetCaliper(record, boundary - 1)))
            rec->GetLayer(boundary)->SetThickness(kNoThickness);
        else
            RecomputeThickness(record, boundary);
    }
    // Computed whether or not the next boundary is placed: unplaced, the time comes out negative.
    if (boundary + 1 < layers)
        RecomputeThickness(record, boundary + 1);
    return true;
}

// The divisor RecomputeThickness uses. Every case without a usable ratio yields 1.0, which leaves
// the thickness unscaled.
double CWVXDoc::GetThicknessRatio(int record, int layer) const {
    if (record < 0 || record >= static_cast<int>(m_ratios.size()))
        return 1.0;
    const std::vector<double>& ratios = m_ratios[static_cast<size_t>(record)];
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || ratios.empty() ||
        !jobwave::IsLocationRevision(jobwave::RevisionNumber(rec->GetRevision())))
        return 1.0;
    if (layer < 1 || layer > LayerCount(*rec) - 1 || layer >= static_cast<int>(ratios.size()))
        return 1.0;
    const double ratio = ratios[static_cast<size_t>(layer)];
    // Slots that ComputeThicknessRatios did not fill hold 0, and calipers with no distance between
    // them also give 0; neither may be used as a divisor.
    return ratio == 0.0 ? 1.0 : ratio;
}

// Finds how far the thickness computed from the calipers is from the stored one. With 200 samples
// of 5e-10 s and velocity 2000000 the computed value is 100; if 80 is stored, the ratio is 1.25,
// and RecomputeThickness later gives 100 / 1.25 = 80 for the same calipers. The factor 1000 here
// equals the 1e9 of GetLayerTime times the 1e-6 of RecomputeThickness.
void CWVXDoc::ComputeThicknessRatios() {
    const int count = m_pFile ? m_pFile->GetRecordCount() : 0;
    m_ratios.clear();
    for (int r = 0; r < count; ++r) {
        const RefPtr<VekWVX::Record> rec = GetRecord(r);
        if (!jobwave::IsLocationRevision(jobwave::RevisionNumber(rec->GetRevision())))
            continue;
        // Only jobs with records of the location family have ratios at all.
        if (m_ratios.empty())
            m_ratios.resize(static_cast<size_t>(count));
        const int layers = LayerCount(*rec);
        const RefPtr<Data<short>> wave = rec->GetWave();
        const double interval = wave ? wave->interval : 0.0;
        std::vector<double>& ratios = m_ratios[static_cast<size_t>(r)];
        ratios.assign(static_cast<size_t>(layers), 0.0);
        // The first and last layers are not enclosed by two boundaries, so their slots keep 0.
        for (int i = 1; i <= layers - 2; ++i) {
            const RefPtr<VekWVX::Record::Layer> layer = rec->GetLayer(i);
            const double stored = layer->GetThickness();
            // A zero or negative thickness means there is nothing to compare with, and it would
            // spoil the division below.
            if (stored <= 0.0) {
                ratios[static_cast<size_t>(i)] = 1.0;
                continue;
            }
            const int32_t span =
                PlacedOrZero(GetCaliper(r, i)) - PlacedOrZero(GetCaliper(r, i - 1));
            ratios[static_cast<size_t>(i)] =
                span * interval * 1000.0 * layer->GetVelocity() * 0.5 / stored;
        }
    }
}

// Drops all record copies, which makes the present state the restore point. The gauged flags are
// recorded on the first call alone, so GetGaugedBackup keeps answering for that moment even after
// later saves.
void CWVXDoc::TakeBackups() {
    const int count = m_pFile ? m_pFile->GetRecordCount() : 0;
    const auto n = static_cast<size_t>(count);
    if (!m_backupsMade) {
        m_backupsMade = true;
        m_gaugedBackup.resize(n);
        for (int r = 0; r < count; ++r)
            m_gaugedBackup[static_cast<size_t>(r)] = GetRecord(r)->IsGauged() ? 1 : 0;
    }
    m_backups.clear();
    m_backups.resize(n);
    // Changes whenever the copies are dropped, so a value noted earlier no longer matches after a
    // save.
    ++m_restorePointGeneration;
}

// Copies a record the first time it is about to change; later calls return early, so the copy
// keeps the state from before the first change. If a caliper moves from 100 to 110 and then to
// 120, the backup still holds 100. It must run before the change it protects against.
void CWVXDoc::BackupRecord(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || record >= static_cast<int>(m_backups.size()))
        return;
    std::unique_ptr<RecordBackup>& backup = m_backups[static_cast<size_t>(record)];
    if (backup)
        return;
    backup = std::make_unique<RecordBackup>();
    const int layers = LayerCount(*rec);
    for (int j = 0; j < layers; ++j) {
        const RefPtr<VekWVX::Record::Layer> layer = rec->GetLayer(j);
        // There is one boundary fewer than layers, so calipers and confidences get one entry less
        // than thicknesses.
        if (j <= layers - 2) {
            backup->calipers.push_back(layer->GetPeakIndex());
            backup->confidences.push_back(layer->GetConfidence());
        }
        backup->thicknesses.push_back(layer->GetThickness());
    }
    backup->lpf = rec->GetLPF();
    backup->gauged = rec->IsGauged();
    // Kept beside the separate fields for IsStoredStateUnchanged, which compares whole records.
    backup->bytes = RecordBytes(*rec);
}

bool CWVXDoc::GetGaugedBackup(int record) const {
    return record >= 0 && record < static_cast<int>(m_gaugedBackup.size()) &&
           m_gaugedBackup[static_cast<size_t>(record)] != 0;
}

// True once a copy exists, that is, after a first BackupRecord since the last TakeBackups; it does
// not say that the record differs from the copy.
bool CWVXDoc::HasRestorePoint(int record) const {
    return record >= 0 && record < static_cast<int>(m_backups.size()) &&
           m_backups[static_cast<size_t>(record)];
}

// Looks at calipers and confidences alone. A change of thickness, low-pass setting or flag does
// not count here but can show in IsStoredStateUnchanged.
bool CWVXDoc::IsRecordChanged(int record) const {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || record >= static_cast<int>(m_backups.size()))
        return false;
    const RecordBackup* backup = m_backups[static_cast<size_t>(record)].get();
    if (!backup)
        return false;  // not changed since the restore point
    const int boundaries =
        std::min<int>(LayerCount(*rec) - 1, static_cast<int>(backup->calipers.size()));
    for (int j = 0; j < boundaries; ++j) {
        const RefPtr<VekWVX::Record::Layer> layer = rec->GetLayer(j);
        // Widening a float to double is exact, so an untouched confidence compares equal.
        if (static_cast<double>(layer->GetConfidence()) !=
                backup->confidences[static_cast<size_t>(j)] ||
            layer->GetPeakIndex() != backup->calipers[static_cast<size_t>(j)])
            return true;
    }
    return false;
}

// A record without a copy has not changed and is skipped without being serialised, which keeps the
// check cheap for large jobs. A differing count means the backups do not belong to the present
// records and is treated as a change.
bool CWVXDoc::IsStoredStateUnchanged() const {
    const int count = m_pFile ? m_pFile->GetRecordCount() : 0;
    if (count != static_cast<int>(m_backups.size()))
        return false;
    for (int r = 0; r < count; ++r) {
        const RecordBackup* backup = m_backups[static_cast<size_t>(r)].get();
        if (backup && RecordBytes(*GetRecord(r)) != backup->bytes)
            return false;
    }
    return true;
}

// Puts back calipers, confidences, thicknesses, the gauged flag and the low-pass setting; other
// fields, such as the log flag, stay as they are. The copy is kept, so a record can be changed and
// restored again to the same point.
void CWVXDoc::RestoreRecord(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || record >= static_cast<int>(m_backups.size()))
        return;
    // A record that has not changed is its own restore point: nothing to put back.
    if (const RecordBackup* backup = m_backups[static_cast<size_t>(record)].get()) {
        const int layers = LayerCount(*rec);
        const int boundaries = std::min<int>(layers - 1, static_cast<int>(backup->calipers.size()));
        for (int j = 0; j < boundaries; ++j) {
            // SetCaliper also recomputes the neighbouring thicknesses, which is why the stored
            // ones have to be written in a separate pass after this loop.
            SetCaliper(record, j, static_cast<int16_t>(backup->calipers[static_cast<size_t>(j)]));
            rec->GetLayer(j)->SetConfidence(
                static_cast<float>(backup->confidences[static_cast<size_t>(j)]));
        }
        // The thicknesses as they were, not as recomputed from the calipers.
        const int thicknesses = std::min<int>(layers, static_cast<int>(backup->thicknesses.size()));
        for (int j = 0; j < thicknesses; ++j)
            rec->GetLayer(j)->SetThickness(backup->thicknesses[static_cast<size_t>(j)]);
        rec->SetGauged(backup->gauged ? 1 : 0);
        rec->SetLPF(static_cast<float>(backup->lpf));
    }
    // Reached without a copy as well, so views are told about the restore in either case.
    const double lpf = rec->GetLPF();
    emit viewStatus(kStatusRestored, static_cast<qint64>(std::trunc(lpf)));
    // Restoring one record is not enough: the flag is cleared only when all records match their
    // copies.
    if (IsStoredStateUnchanged())
        SetModifiedFlag(false);
    emit recordRestored(record);
}

// ---------------------------------------------------------------------------------------------
// Autogauge

bool CWVXDoc::EnsureEngine() {
    if (m_pEngine)
        return true;
    if (!EngineFactory())
        return false;
    std::unique_ptr<JobAutogaugeEngine> engine = EngineFactory()();
    if (!engine || !engine->HasCalRecord())
        return false;
    m_pEngine = std::move(engine);
    return true;
}

// Runs the engine on one record and stores its boundaries and confidences. A failed run, or one
// position out of range, stores none of them.
void CWVXDoc::AutogaugeRecord(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || !EnsureEngine())
        return;
    // Loading may set the record's low-pass cut-off.
    BackupRecord(record);
    m_pEngine->LoadRecord(m_nLpfOverride, rec, 0, 0);
    int32_t result = 1;
    // Step returns 1 while there is more to do; 0 means success and any other value ends the run
    // without a result.
    while (result == 1)
        result = m_pEngine->Step();
    if (result != 0)
        return;
    // The engine and the record may disagree on the number of boundaries, so the smaller count
    // applies.
    const int boundaries = std::min<int>(GetLayerCount(record) - 1, m_pEngine->GetBoundaryCount());
    // Positions outside the 16-bit range cannot be stored: such a result is refused whole.
    for (int b = 0; b < boundaries; ++b) {
        const int32_t caliper = m_pEngine->GetCaliper(b);
        if (caliper < std::numeric_limits<int16_t>::min() ||
            caliper > std::numeric_limits<int16_t>::max())
            return;
    }
    for (int b = 0; b < boundaries; ++b) {
        // This also computes layer b + 1 with the old position of its lower boundary; the next
        // pass sets that boundary and computes the layer again.
        SetCaliper(record, b, m_pEngine->GetCaliper(b));
        if (b >= 1) {
            // A layer is as certain as the weaker of its two boundaries: 0.9 above and 0.6 below
            // give 0.6. Layer 0 has no upper boundary and is left out.
            const double confidence = std::min(AGConfidenceValue(m_pEngine->GetConfidence(b - 1)),
                                               AGConfidenceValue(m_pEngine->GetConfidence(b)));
            rec->GetLayer(b)->SetConfidence(static_cast<float>(confidence));
        }
    }
    SetModifiedFlag(true);
}

// Scores the record, shows the best tier's cells and also writes the resulting confidences into
// the record, so the document becomes modified. The number of layers comes from the engine's
// calibration, not from the record.
void CWVXDoc::ShowConfidenceList(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || !EnsureEngine())
        return;
    BackupRecord(record);
    m_pEngine->LoadRecord(m_nLpfOverride, rec, 0, 0);
    const int layers = m_pEngine->GetCalLayerCount();
    // Without two layers there is no boundary: nothing to score, show or set.
    if (layers < 2) {
        ShowMessageBox(VekLoadString(kMsgNoBoundariesToScore), kMbOk | kMbIconExclamation);
        return;
    }
    const int boundaries = layers - 1;
    const int tiers = m_pEngine->BeginTierScoring(boundaries);
    const AGTierScores best = conflist::BestTier(*m_pEngine, tiers, boundaries);

    // The window is created once and then reused. Without a factory nothing is shown, but the
    // confidences below are still stored.
    if (!m_pConfListDlg && ConfidenceListFactory())
        m_pConfListDlg = ConfidenceListFactory()(*this, layers);
    if (m_pConfListDlg)
        m_pConfListDlg->ShowCells(conflist::Cells(best, boundaries));

    // The record may have fewer layers than the calibration, so the loop is bounded by both
    // counts.
    const int recordLayers = LayerCount(*rec);
    for (int j = 1; j <= layers - 2 && j < recordLayers; ++j)
        rec->GetLayer(j)->SetConfidence(static_cast<float>(conflist::LayerConfidence(best, j)));
    SetModifiedFlag(true);
}

void CWVXDoc::OnToolsAutogauge() {
    // One dialog at a time: a second command does nothing while the first dialog exists.
    // AutogaugeJob relies on this dialog and has no effect without it.
    if (m_pAGDlg || !DialogFactory())
        return;
    m_pAGDlg = DialogFactory()(*this, m_bBatch != 0);
}

void CWVXDoc::AutogaugeJob() {
    if (m_pAGDlg)
        m_pAGDlg->OnAutogaugeAll();
}

bool CWVXDoc::IsAutogaugeRunning() const {
    return m_pAGDlg && m_pAGDlg->IsAutogaugeAllRunning();
}

// ---------------------------------------------------------------------------------------------
// Record data provider

int16_t CWVXDoc::GetRecordCount() {
    return m_pFile ? static_cast<int16_t>(m_pFile->GetRecordCount()) : 0;
}

int16_t CWVXDoc::GetLayerCount(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    // The limit in LayerCount makes this cast lossless.
    return rec ? static_cast<int16_t>(LayerCount(*rec)) : 0;
}

float CWVXDoc::GetRevision(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetRevision() : 0.0f;
}

// A missing record gives an empty text instead of null, so callers can use the result without a
// test; the other text getters below do the same.
const char* CWVXDoc::GetDate(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetDate() : "";
}

const char* CWVXDoc::GetTime(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetTime() : "";
}

const char* CWVXDoc::GetPanelName(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetPanel() : "";
}

const char* CWVXDoc::GetJobNumber(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetJob() : "";
}

const char* CWVXDoc::GetOperator(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetOperator() : "";
}

float CWVXDoc::GetLpfCutoff(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetLPF() : 0.0f;
}

const char* CWVXDoc::GetLayerName(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetName() : "";
}

const char* CWVXDoc::GetLayerCode(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetCode() : "";
}

const char* CWVXDoc::GetLayerVendor(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetVendor() : "";
}

float CWVXDoc::GetLayerVelocity(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetVelocity() : 0.0f;
}

// Returns the filtered or smoothed wave, keeping the latest result so that asking for one layer
// after another does not filter the same wave each time. There is a single slot, so switching
// between records computes again.
RefPtr<Data<double>> CWVXDoc::ConditionedSamples(int record, const VekWVX::Record& rec) const {
    const jobwave::FilterDecision decision = jobwave::DecideFilter(jobwave::LpfSetting(), rec);
    const RefPtr<Data<short>> source = rec.GetWave();
    ConditionedCache& c = m_conditioned;
    // Replacing the wave or changing the filter setting misses the cache. The waves are compared
    // by address, so samples altered in place would go unnoticed.
    if (c.samples && c.record == record && c.source.Get() == source.Get() &&
        c.decision.conditioning == decision.conditioning && c.decision.cutoff == decision.cutoff)
        return c.samples;
    c.record = record;
    c.source = source;
    c.decision = decision;
    c.samples = jobwave::ConditionedWave(rec, decision);
    return c.samples;
}

// The time between the two boundaries around a layer, numbered layer - 1 and layer. The first and
// last layers lack one of them and give 0. Calipers at 100 and 300 with an interval of 5e-10 s
// give 200 * 0.5 = 100 ns. An unplaced lower caliper counts as 0, which makes the time negative.
float CWVXDoc::GetLayerTime(int record, int layer) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    if (!rec || layer < 1 || layer > LayerCount(*rec) - 2)
        return 0.0f;
    // The record's own revision and cut-off decide, whatever record a view shows.
    const bool interpolate = IsInterpolating(*rec);
    if (!interpolate) {
        // Whole samples: the conditioned wave is not needed, only its interval (a record table
        // over a large job asks for every layer's time).
        const RefPtr<Data<short>> wave = rec->GetWave();
        const double interval = wave ? wave->interval : 0.0;
        const int32_t p0 = PlacedOrZero(GetCaliper(record, layer - 1));
        const int32_t p1 = PlacedOrZero(GetCaliper(record, layer));
        return static_cast<float>((static_cast<double>(p1) - p0) * interval * 1e9);
    }
    // Only the three conditioned samples around each caliper count. Smoothing gives them from
    // their neighbours alone (a record table over a large job asks for every layer's time); a
    // low-pass filter runs over the whole wave, which is kept for the record.
    const RefPtr<Data<short>> wave = rec->GetWave();
    const jobwave::FilterDecision decision = jobwave::DecideFilter(jobwave::LpfSetting(), *rec);
    RefPtr<Data<double>> filtered;
    if (decision.conditioning == jobwave::Conditioning::LowPass)
        filtered = ConditionedSamples(record, *rec);
    // Without any wave the count is 0, so the range test in refined fails and sample is never
    // called on a null wave.
    const int32_t count = filtered ? filtered->count : wave ? wave->count : 0;
    const double interval = filtered ? filtered->interval : wave ? wave->interval : 0.0;
    const auto sample = [&](int32_t i) {
        if (filtered)
            return filtered->samples[i];
        if (decision.conditioning == jobwave::Conditioning::Smooth)
            return SmoothedSample(wave->samples, wave->count, i);
        return static_cast<double>(wave->samples[i]);
    };
    // Adds the peak's offset between samples to a whole position. The lower limit keeps caliper -
    // 1 from going below the first sample, and the count test does the same at the end; outside
    // that range, as for an unplaced caliper at 0, the whole position is used. An offset of 0.3 on
    // the lower caliper at 300 lengthens the 100 ns above to 100.15 ns.
    const auto refined = [&](int32_t caliper, int32_t lowest) {
        double position = caliper;
        if (interpolate && caliper >= lowest && caliper + 1 < count)
            position +=
                ParabolicPeakOffset(sample(caliper - 1), sample(caliper), sample(caliper + 1));
        return position;
    };
    const double p0 = refined(PlacedOrZero(GetCaliper(record, layer - 1)), 1);
    const double p1 = refined(PlacedOrZero(GetCaliper(record, layer)), 2);
    return static_cast<float>((p1 - p0) * interval * 1e9);
}

float CWVXDoc::GetLayerThickness(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetThickness() : 0.0f;
}

float CWVXDoc::GetLayerConfidence(int record, int layer) {
    const RefPtr<VekWVX::Record::Layer> l = GetLayer(record, layer);
    return l ? l->GetConfidence() : 0.0f;
}

void CWVXDoc::SetLogFlag(int record, int32_t flag) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    // Copied before the attempt, since the old state is gone afterwards. If the flag is then not
    // stored, the copy still matches the record and does no harm.
    if (rec)
        BackupRecord(record);
    // A flag the record could not store (its variables are full) leaves the document as it was.
    if (rec && rec->SetLogFlag(static_cast<int16_t>(flag)))
        SetModifiedFlag(true);
}

int16_t CWVXDoc::GetLogFlag(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetLogFlag() : 0;
}

// Null for a missing record, which RecordLocation answers by reading the panel name instead.
RefPtr<AsciiVarTableX> CWVXDoc::GetVariables(int record) {
    const RefPtr<VekWVX::Record> rec = GetRecord(record);
    return rec ? rec->GetVarTable() : nullptr;
}
