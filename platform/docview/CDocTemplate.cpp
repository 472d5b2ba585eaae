/*
 * Makes a family's documents through its factory, matches paths by how the file name ends, and
 * numbers new titles.
 */
#include "platform/docview/CDocTemplate.h"

CDocTemplate::CDocTemplate(int resourceId, Strings strings, DocumentFactory factory)
    : m_resourceId(resourceId), m_strings(std::move(strings)), m_factory(std::move(factory)) {}

CDocTemplate::~CDocTemplate() = default;

bool CDocTemplate::MatchesExtension(const QString& path) const {
    const QString& ext = m_strings.extension;
    // Every path ends with an empty string, so a family without an extension would otherwise match
    // them all.
    if (ext.isEmpty() || path.size() < ext.size())
        return false;
    // With no slash this is -1, and the name starts at 0.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The extension belongs to the file name, never to a folder name.
    if (path.size() - ext.size() < slash + 1)
        return false;
    return path.endsWith(ext, Qt::CaseInsensitive);
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument() const {
    return m_factory ? m_factory() : nullptr;
}

QString CDocTemplate::NextNewTitle() {
    const QString root =
        m_strings.docName.isEmpty() ? QStringLiteral("Untitled") : m_strings.docName;
    // The count only rises, so closing a document does not free its number.
    return root + QString::number(++m_newCount);
}
