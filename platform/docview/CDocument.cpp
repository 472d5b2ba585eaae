/*
 * Keeps a document's path, title and modified flag, and signals title and flag only when they
 * change. Opening and saving fail by default, so a family that uses files must override both.
 */
#include "platform/docview/CDocument.h"

#include <QFileInfo>

#include "platform/FileSystemName.h"

CDocument::CDocument() = default;
CDocument::~CDocument() = default;

void CDocument::SetPathName(const QString& path) {
    // Stored before the title, so a titleChanged listener already reads the new path.
    m_pathName = path;
    SetTitle(ShownFileName(QFileInfo(path).fileName()));
}

void CDocument::SetTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}

void CDocument::SetModifiedFlag(bool modified) {
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(m_modified);
}

bool CDocument::OnNewDocument() {
    return true;
}
bool CDocument::OnOpenDocument(const QString&) {
    return false;
}
bool CDocument::OnSaveDocument(const QString&) {
    return false;
}
void CDocument::OnCloseDocument() {}
