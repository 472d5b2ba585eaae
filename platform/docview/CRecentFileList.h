#pragma once
// The recent-file list of the File menu: the newest first, each path once, at most 8.
#include <QStringList>

class CRecentFileList {
public:
    static constexpr int kMaxEntries = 8;

    explicit CRecentFileList(int maxEntries = kMaxEntries);

    // Puts the path first, removing an older entry of the same path.
    void Add(const QString& path);
    void Remove(const QString& path);
    // Replaces the list with stored entries (empty ones skipped, the excess dropped).
    void Load(const QStringList& entries);
    const QStringList& Entries() const { return m_entries; }

private:
    int m_maxEntries;
    QStringList m_entries;
};
