#include "platform/docview/CDocManager.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "core/RegularFile.h"
#include "platform/FileSystemName.h"

CDocManager::CDocManager() = default;

CDocManager::~CDocManager() {
    for (auto& doc : m_documents)
        doc->OnCloseDocument();
}

CDocTemplate* CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
    if (!docTemplate)
        return nullptr;
    m_templates.push_back(std::move(docTemplate));
    return m_templates.back().get();
}

std::vector<CDocTemplate*> CDocManager::GetTemplates() const {
    std::vector<CDocTemplate*> list;
    for (const auto& t : m_templates)
        list.push_back(t.get());
    return list;
}

CDocTemplate* CDocManager::FindTemplate(int resourceId) const {
    for (const auto& t : m_templates)
        if (t->GetResourceId() == resourceId)
            return t.get();
    return nullptr;
}

CDocTemplate* CDocManager::MatchTemplate(const QString& path) const {
    if (m_templates.empty())
        return nullptr;
    for (const auto& t : m_templates)
        if (t->MatchesExtension(path))
            return t.get();
    return m_templates.front().get();
}

QString CDocManager::NormalisePath(const QString& path) {
    if (path.isEmpty())
        return path;
    // Through the name's bytes, so a name that is not UTF-8 is resolved as well.
    if (char* resolved = ::realpath(FileNameToBytes(path).c_str(), nullptr)) {
        const QString canonical = FileNameFromBytes(resolved);
        std::free(resolved);
        return canonical;
    }
    // A file not there yet (a name to save under): its folder is resolved as the kernel will.
    return FileNameFromBytes(WithResolvedFolder(FileNameToBytes(AbsoluteFileName(path))));
}

CDocument* CDocManager::FindOpenDocument(const QString& path) const {
    const QString wanted = NormalisePath(path);
    for (const auto& doc : m_documents)
        if (!doc->GetPathName().isEmpty() && NormalisePath(doc->GetPathName()) == wanted)
            return doc.get();
    return nullptr;
}

CDocument* CDocManager::OpenDocumentFile(const QString& path) {
    if (path.isEmpty())
        return nullptr;
    // A name that is not UTF-8 reaches here from a file dialog or the recent-file list with
    // U+FFFD in it: the file it shows is still the one opened.
    const QString full = NormalisePath(FindShownFile(path));
    if (CDocument* open = FindOpenDocument(full)) {
        emit documentActivated(open);
        return open;
    }
    CDocTemplate* docTemplate = MatchTemplate(full);
    if (!docTemplate)
        return nullptr;
    std::unique_ptr<CDocument> doc = docTemplate->CreateNewDocument();
    if (!doc)
        return nullptr;
    doc->m_docTemplate = docTemplate;
    // A document starts unmodified; one that corrected what it read stays modified.
    if (!doc->OnOpenDocument(full))
        return nullptr;
    doc->SetPathName(full);
    m_recentFiles.Add(full);
    emit recentFilesChanged();
    return Adopt(std::move(doc), docTemplate);
}

CDocument* CDocManager::OpenNewDocument(CDocTemplate* docTemplate) {
    if (!docTemplate)
        return nullptr;
    std::unique_ptr<CDocument> doc = docTemplate->CreateNewDocument();
    if (!doc)
        return nullptr;
    doc->m_docTemplate = docTemplate;
    if (!doc->OnNewDocument())
        return nullptr;
    // A family that names its new documents itself keeps that name.
    if (doc->GetTitle().isEmpty())
        doc->SetTitle(docTemplate->NextNewTitle());
    doc->SetModifiedFlag(false);
    return Adopt(std::move(doc), docTemplate);
}

CDocument* CDocManager::Adopt(std::unique_ptr<CDocument> doc, CDocTemplate*) {
    CDocument* raw = doc.get();
    raw->m_docManager = this;
    CCmdTarget& standard = raw->StandardCommands();
    standard.SetCommandHandler(docviewcmd::kFileClose, [this, raw] { CloseDocument(raw); });
    standard.SetCommandHandler(docviewcmd::kFileSave, [this, raw] { DoSave(*raw, false); });
    standard.SetCommandHandler(docviewcmd::kFileSaveAs, [this, raw] { DoSave(*raw, true); });
    m_documents.push_back(std::move(doc));
    emit documentOpened(raw);
    return raw;
}

std::vector<CDocTemplate*> CDocManager::GetNewFileTemplates() const {
    std::vector<CDocTemplate*> list;
    for (const auto& t : m_templates)
        if (!t->GetStrings().newFileName.isEmpty())
            list.push_back(t.get());
    return list;
}

bool CDocManager::DoSave(CDocument& doc, bool askForPath) {
    QString path = doc.GetPathName();
    // A new document carries only a name ("untitled.wv3"): it is saved where the user says, never
    // into whatever folder the program runs in.
    if (askForPath || path.isEmpty() || QFileInfo(path).isRelative()) {
        if (!m_saveAsPrompt)
            return false;
        path = m_saveAsPrompt(doc);
        if (path.isEmpty())
            return false;
    }
    return SaveDocumentAs(doc, path);
}

bool CDocManager::SaveDocumentAs(CDocument& doc, const QString& chosen) {
    if (chosen.isEmpty())
        return false;
    const QString path = NormalisePath(chosen);
    if (!doc.OnSaveDocument(path))
        return false;
    if (path != doc.GetPathName()) {
        doc.SetPathName(path);
        m_recentFiles.Add(path);
        emit recentFilesChanged();
    }
    doc.SetModifiedFlag(false);
    return true;
}

bool CDocManager::SaveModified(CDocument& doc) {
    if (!doc.IsModified())
        return true;
    // Without a way to ask, a modified document is not saved behind the user's back.
    const SaveAnswer answer = m_savePrompt ? m_savePrompt(doc) : SaveAnswer::No;
    switch (answer) {
        case SaveAnswer::Cancel:
            return false;
        case SaveAnswer::No:
            return true;
        case SaveAnswer::Yes:
            return DoSave(doc, false);
    }
    return false;
}

bool CDocManager::CloseDocument(CDocument* doc, bool askToSave) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [doc](const auto& owned) { return owned.get() == doc; });
    if (it == m_documents.end())
        return false;
    if (askToSave && !SaveModified(*doc))
        return false;
    // Take it out of the list first, so that nothing reached from the signal finds it again.
    std::unique_ptr<CDocument> owned = std::move(*it);
    m_documents.erase(it);
    emit documentClosing(owned.get());
    owned->OnCloseDocument();
    return true;
}

bool CDocManager::CloseAllDocuments(bool askToSave) {
    if (askToSave) {
        for (CDocument* doc : GetDocuments())
            if (!SaveModified(*doc))
                return false;
    }
    for (CDocument* doc : GetDocuments())
        CloseDocument(doc, false);
    return true;
}

std::vector<CDocument*> CDocManager::GetDocuments() const {
    std::vector<CDocument*> list;
    for (const auto& doc : m_documents)
        list.push_back(doc.get());
    return list;
}
