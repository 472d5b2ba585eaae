/*
 * Keeps one calibration file in memory and moves it to and from disk. Opening reads into a
 * separate object and swaps it in once the read is accepted, then checks the guide-wave markers.
 * Both save commands end in DoSave, which settles the path and calls OnSaveDocument, and that in
 * turn has WriteFile build the bytes and replace the target. The path, the saved flag and the
 * read-in-part path decide whether a save asks the user first. The accessors at the end give the
 * editor access to the same file object by record and layer index.
 */
#include "calibration/CCaXDoc.h"

#include <unistd.h>

#include <sstream>

#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "platform/RegistryStore.h"
#include "platform/docview/CDocManager.h"

namespace {

// Stands in for a null text in the setters and for a missing record or layer in the getters, so
// neither case passes a null pointer on.
constexpr const char* kEmpty = "";

// One prompt is shared by all documents. As a function-local static it is constructed on first
// use, so it can be installed at any point of start-up.
CCaXDoc::SavePathPrompt& SavePrompt() {
    static CCaXDoc::SavePathPrompt prompt;
    return prompt;
}

// Used for message texts and the remembered folder; opening, checking and writing files go through
// FileNameToBytes instead.
std::string ToLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The file name part of a path: the text after its last separator, the whole text without one.
QString FileNamePart(const QString& path) {
    // lastIndexOf gives -1 when a separator is absent, so with neither present the cut is -1 and
    // mid(0) returns the whole text.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

// Hands back the previous prompt, so a caller can put it back later.
CCaXDoc::SavePathPrompt CCaXDoc::SetSavePathPrompt(SavePathPrompt prompt) {
    return std::exchange(SavePrompt(), std::move(prompt));
}

// The handlers look up the manager when the command runs, not while the document is being
// constructed.
CCaXDoc::CCaXDoc() : m_pFile(new VekCa2) {
    // Saves keep the calibration file's own rules: ".ca2" always, and the remembered folder.
    SetCommandHandler(docviewcmd::kFileSave, [this] { OnFileSave(GetDocManager()); });
    SetCommandHandler(docviewcmd::kFileSaveAs, [this] { OnFileSaveAs(GetDocManager()); });
}
CCaXDoc::~CCaXDoc() = default;

// ---------------------------------------------------------------------------------------------
// New, open, save

bool CCaXDoc::OnNewDocument() {
    if (!CRecordFileDoc::OnNewDocument())
        return false;
    m_pFile = new VekCa2;
    m_bSaved = false;
    m_readInPartPath.clear();
    // A new file has no path yet: Save asks where to put it, proposing this name.
    SetTitle(QStringLiteral("untitled.ca2"));
    m_pFile->InsertRecord(0);
    return true;
}

bool CCaXDoc::OnOpenDocument(const QString& path) {
    RegularFileInput in(FileNameToBytes(path));
    if (!in)
        return false;
    if (!path.contains(QLatin1Char('.')))
        return false;
    // The read fills a local object, so a failure or an exception leaves the current m_pFile and
    // its flags untouched.
    RefPtr<VekCa2> file(new VekCa2);
    int complete = 0;
    try {
        VekCIStream stream(in);
        complete = file->Read(stream);
    } catch (...) {
        return false;
    }
    // A file too short to hold even the header is no calibration file.
    if (!complete && !file->IsPartial())
        return false;
    m_pFile = file;
    m_bSaved = true;
    m_readInPartPath.clear();
    if (!complete) {
        // Opened with what was read; the original is not replaced by it unasked.
        m_readInPartPath = CDocManager::NormalisePath(path);
        ShowMessageBox(
            VekFormatString(kMsgOpenedInPart, ToLocal(path),
                            VekFormatCount(kPhraseRecordsRead, m_pFile->GetRecordCount())),
            kMbOk | kMbIconExclamation);
    }
    // Must follow the assignment of m_pFile, which it walks. A correction leaves the freshly
    // opened document already marked modified.
    CheckGuideMarkers();
    return true;
}

bool CCaXDoc::OnSaveDocument(const QString& path) {
    // The question appears only when the target is the very file that was read in part; a save to
    // another path skips it. "No" is the default button, so pressing Enter by habit keeps the
    // original.
    if (IsReadInPart() && CDocManager::NormalisePath(path) == m_readInPartPath &&
        ShowMessageBox(VekFormatString(kMsgReplaceReadInPart, ToLocal(path)),
                       kMbYesNo | kMbIconExclamation | kMbDefButton2) != kIdYes)
        return false;
    if (!WriteFile(path)) {
        ShowMessageBox(VekLoadString(kMsgUnableToSave), kMbOk | kMbIconExclamation);
        return false;
    }
    m_readInPartPath.clear();
    SetTitle(ShownFileName(FileNamePart(path)));
    SetModifiedFlag(false);
    emit recordsRelabel();
    return true;
}

bool CCaXDoc::WriteFile(const QString& path) const {
    // The whole file is built in memory first, so a failed Write returns before the disk is
    // touched.
    std::ostringstream out;
    {
        VekCOStream stream(out);
        if (!m_pFile->Write(stream))
            return false;
    }
    if (!out)
        return false;
    // A write-protected file stays as it is: it is not replaced behind its flag.
    return ReplaceFileContents(FileNameToBytes(path), std::move(out).str()) == FileReplace::kDone;
}

// The dot is looked for in the file name alone, so one in a folder name does not count: "/a.b/job"
// becomes "/a.b/job.ca2". Only the last extension goes: for "x.tar.cal" the name has 9 characters
// with its last dot at 5, so 4 are chopped and the result is "x.tar.ca2".
QString CCaXDoc::WithCa2Extension(const QString& path) {
    const QString name = FileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString result = path;
    if (dot >= 0)
        result.chop(name.size() - dot);
    return result + QStringLiteral(".ca2");
}

bool CCaXDoc::DoSave(const QString& pathIn, CDocManager* manager) {
    QString path = pathIn;
    if (path.isEmpty()) {
        // The proposed name: the document's path, or its title for a file never saved (in the
        // current folder).
        QString proposed = GetPathName().isEmpty() ? GetTitle() : GetPathName();
        // A modified document's title carries the two-character mark " *", which must not end up
        // in the proposed file name.
        if (proposed.endsWith(QLatin1String(CRecordFileDoc::kModifiedMark)))
            proposed.chop(2);
        const SavePathPrompt& prompt = SavePrompt();
        // With no prompt installed the save counts as cancelled.
        if (!prompt)
            return false;
        const QString chosen = prompt(proposed);
        if (chosen.isEmpty())
            return false;
        path = WithCa2Extension(CDocManager::NormalisePath(chosen));
        // Happens before the write, so the folder is remembered even if the save then fails.
        RememberFolderOf(kFolderCalibration, ToLocal(path));
    }
    // The write goes to a temporary file first, so a failure leaves every file as it was and
    // nothing needs deleting.
    if (!OnSaveDocument(path))
        return false;
    // Set only after a successful write; a failed Save As leaves the document attached to its
    // former path.
    SetPathName(path);
    m_bSaved = true;
    if (manager) {
        manager->RecentFiles().Add(path);
        emit manager->recentFilesChanged();
    }
    return true;
}

bool CCaXDoc::OnFileSave(CDocManager* manager) {
    const QString& path = GetPathName();
    // A document never saved, or whose file is gone or write protected, is saved as.
    const std::string bytes = FileNameToBytes(path);
    // The empty path passed on here is what makes DoSave ask the user.
    if (!m_bSaved || path.isEmpty() || ::access(bytes.c_str(), F_OK) != 0 ||
        IsWriteProtectedFile(bytes))
        return DoSave(QString(), manager);
    return DoSave(path, manager);
}

bool CCaXDoc::OnFileSaveAs(CDocManager* manager) {
    return DoSave(QString(), manager);
}

// ---------------------------------------------------------------------------------------------
// Title and modified state

void CCaXDoc::SetModifiedFlag(bool modified) {
    CRecordFileDoc::SetModifiedFlag(modified);
    MarkTitle(modified);
}

void CCaXDoc::MarkModified() {
    // Leaves early when the flag is set, so repeated edits do not mark the title again.
    if (IsModified())
        return;
    MarkTitle(true);
    CRecordFileDoc::SetModifiedFlag(true);
}

// Example: a record of 4 layers needs 3 markers in each guide wave, so one with 5 is reported and
// set to 3. Records of one or two layers are skipped.
int CCaXDoc::CheckGuideMarkers() {
    int corrected = 0;
    const int records = m_pFile->GetRecordCount();
    for (int r = 0; r < records; ++r) {
        const RefPtr<VekCa2Record> record = m_pFile->GetCa2Record(r);
        const int layers = record->GetLayerCount();
        if (layers <= 2)
            continue;
        const int guides = record->GetGuideWaveCount();
        for (int g = 0; g < guides; ++g) {
            const RefPtr<VekCaX::Record::GuideWave> guide =
                record->GetGuideWave(static_cast<int16_t>(g));
            if (guide->GetMarkerCount() == layers - 1)
                continue;
            // Record and guide wave are numbered from 1 in the message, while the loops count from
            // 0.
            ShowMessageBox(VekFormatString(kMsgGuideMarkers, g + 1, r + 1, record->GetRecordId()),
                           kMbOk | kMbIconExclamation);
            guide->SetMarkerCount(static_cast<int16_t>(layers - 1));
            MarkModified();
            ++corrected;
        }
    }
    return corrected;
}

// ---------------------------------------------------------------------------------------------
// CCaxCtrl::DataInterface

RefPtr<VekCa2Record> CCaXDoc::Record(int record) const {
    // The index is passed on unchecked; Layer and the accessors below test the result for null
    // before using it.
    return m_pFile->GetCa2Record(record);
}

RefPtr<VekCalDataX::Layer> CCaXDoc::Layer(int record, int layer) const {
    const RefPtr<VekCa2Record> r = Record(record);
    // The range is tested on the full int, before the cast to int16_t; otherwise a layer index of
    // 65536 would wrap to 0 and reach the first layer.
    if (!r || layer < 0 || layer >= r->GetLayerCount())
        return nullptr;
    return r->GetLayer(static_cast<int16_t>(layer));
}

// Neither this setter nor those below touch the modified flag or the title.
void CCaXDoc::SetFileRev(float revision) {
    m_pFile->SetVersion(revision);
}
float CCaXDoc::GetFileRev() {
    return m_pFile->GetVersion();
}

void CCaXDoc::SetRecordType(int record, int16_t type) {
    // The record keeps the type unsigned while the interface is signed; the casts here and in the
    // getter undo each other, so -1 is stored as 65535 and reads back as -1.
    if (const auto r = Record(record))
        r->SetRecordType(static_cast<uint16_t>(type));
}
int16_t CCaXDoc::GetRecordType(int record) {
    const auto r = Record(record);
    return r ? static_cast<int16_t>(r->GetRecordType()) : 0;
}

void CCaXDoc::SetSerialNumber(int record, const char* text) {
    if (const auto r = Record(record))
        r->SetSerialNumber(text ? text : kEmpty);
}
const char* CCaXDoc::GetSerialNumber(int record) {
    const auto r = Record(record);
    // Passes on the record's pointer without copying the text, and the local reference to the
    // record ends on return. Callers should not hold the pointer across edits or a newly opened
    // file. The other text getters work the same way.
    return r ? r->GetSerialNumber() : kEmpty;
}

void CCaXDoc::SetGroup(int record, const char* text) {
    if (const auto r = Record(record))
        r->SetGroup(text ? text : kEmpty);
}
const char* CCaXDoc::GetGroup(int record) {
    const auto r = Record(record);
    return r ? r->GetGroup() : kEmpty;
}

void CCaXDoc::SetRecordId(int record, const char* text) {
    if (const auto r = Record(record))
        r->SetRecordId(text ? text : kEmpty);
}
const char* CCaXDoc::GetRecordId(int record) {
    const auto r = Record(record);
    return r ? r->GetRecordId() : kEmpty;
}

void CCaXDoc::SetExpirationDate(int record, const char* text) {
    if (const auto r = Record(record))
        r->SetExpirationDate(text ? text : kEmpty);
}
const char* CCaXDoc::GetExpirationDate(int record) {
    const auto r = Record(record);
    return r ? r->GetExpirationDate() : kEmpty;
}

int CCaXDoc::GetRecordCount() {
    return m_pFile->GetRecordCount();
}

void CCaXDoc::SetLayerCount(int record, int16_t count) {
    if (const auto r = Record(record))
        r->SetLayerCount(count);
}
int16_t CCaXDoc::GetLayerCount(int record) {
    const auto r = Record(record);
    // A result of 0 can also mean that there is no such record.
    return r ? static_cast<int16_t>(r->GetLayerCount()) : 0;
}

void CCaXDoc::SetLayerName(int record, int layer, const char* text) {
    if (const auto l = Layer(record, layer))
        l->SetName(text ? text : kEmpty);
}
const char* CCaXDoc::GetLayerName(int record, int layer) {
    const auto l = Layer(record, layer);
    return l ? l->GetName() : kEmpty;
}

void CCaXDoc::SetLayerCode(int record, int layer, const char* text) {
    if (const auto l = Layer(record, layer))
        l->SetCode(text ? text : kEmpty);
}
const char* CCaXDoc::GetLayerCode(int record, int layer) {
    const auto l = Layer(record, layer);
    return l ? l->GetCode() : kEmpty;
}

void CCaXDoc::SetLayerVendor(int record, int layer, const char* text) {
    if (const auto l = Layer(record, layer))
        l->SetVendor(text ? text : kEmpty);
}
const char* CCaXDoc::GetLayerVendor(int record, int layer) {
    const auto l = Layer(record, layer);
    return l ? l->GetVendor() : kEmpty;
}

void CCaXDoc::SetLayerVelocity(int record, int layer, float velocity) {
    if (const auto l = Layer(record, layer))
        l->SetVelocity(velocity);
}
float CCaXDoc::GetLayerVelocity(int record, int layer) {
    const auto l = Layer(record, layer);
    // A missing layer reads as 0, which looks the same as a stored velocity of 0.
    return l ? l->GetVelocity() : 0.0f;
}
