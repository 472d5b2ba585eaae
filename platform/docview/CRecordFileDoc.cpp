/*
 * The modified mark is part of the title text, and MarkTitle reads it back from there, not from
 * the flag.
 */
#include "platform/docview/CRecordFileDoc.h"

#include "platform/FileSystemName.h"

void CRecordFileDoc::SetPathName(const QString& path) {
    CDocument::SetPathName(path);
    // Both separators count: paths from the gauge's world use backslashes.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // Without a separator cut is -1, so mid(0) takes the whole text.
    QString title = ShownFileName(path.mid(cut + 1));
    if (IsModified())
        title += QLatin1String(kModifiedMark);
    SetTitle(title);
}

bool CRecordFileDoc::MarkTitle(bool modified) {
    const QLatin1String mark(kModifiedMark);
    QString title = GetTitle();
    // The title is already as wanted; a second mark is never added.
    if (modified == title.endsWith(mark))
        return false;
    if (modified)
        title += mark;
    else
        title.chop(mark.size());
    SetTitle(title);
    return true;
}
