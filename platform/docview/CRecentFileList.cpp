/*
 * Keeps a capped list of distinct paths, newest first; paths compare exactly, so a different
 * letter case makes another entry.
 */
#include "platform/docview/CRecentFileList.h"

CRecentFileList::CRecentFileList(int maxEntries) : m_maxEntries(maxEntries) {}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty())
        return;
    // Removed first, so adding a known path again moves it to the front.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > m_maxEntries)
        m_entries.removeLast();
}

void CRecentFileList::Remove(const QString& path) {
    m_entries.removeAll(path);
}

void CRecentFileList::Load(const QStringList& entries) {
    m_entries.clear();
    for (const QString& path : entries) {
        // Skipped entries take up no place.
        if (path.isEmpty() || m_entries.contains(path))
            continue;
        if (m_entries.size() >= m_maxEntries)
            break;
        m_entries.append(path);
    }
}
