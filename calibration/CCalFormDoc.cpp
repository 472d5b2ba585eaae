#include "calibration/CCalFormDoc.h"

#include <QFileInfo>

#include "platform/docview/CDocManager.h"

CCalFormDoc::CCalFormDoc() : m_pForm(std::make_unique<CalFormModel>()) {
    connect(m_pForm.get(), &CalFormModel::modifiedByUser, this, [this] {
        if (!IsModified())
            SetModifiedFlag(true);
    });
    SetCommandHandler(docviewcmd::kFileSave, [this] { OnSave(); });
    // A form's file is fixed by its source: there is nowhere else to save it.
    SetCommandHandler(docviewcmd::kFileSaveAs, {}, [] { return false; });
}

CCalFormDoc::~CCalFormDoc() = default;

bool CCalFormDoc::OnNewDocument() {
    SetTitle(QString::fromLatin1(kNewTitle));
    return true;
}

bool CCalFormDoc::OnOpenDocument(const QString& path) {
    return QFileInfo(path).isFile();
}

bool CCalFormDoc::OnSaveDocument(const QString&) {
    return m_pForm->Save();
}

void CCalFormDoc::SetModifiedFlag(bool modified) {
    CDocument::SetModifiedFlag(modified);
    MarkTitle(modified);
}

bool CCalFormDoc::OnSave() {
    if (!m_pForm->Save())
        return false;
    SetModifiedFlag(false);
    return true;
}

void CCalFormDoc::TakeFormFile() {
    const QString path = m_pForm->File().GetPathName();
    if (path.isEmpty()) {
        // No file could be made: the form works in memory under its file's name.
        SetTitle(m_pForm->File().GetFileName());
        return;
    }
    SetPathName(path);
    if (CDocManager* manager = GetDocManager()) {
        manager->RecentFiles().Add(path);
        emit manager->recentFilesChanged();
    }
}
