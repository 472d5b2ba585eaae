/*
 * Reads the environment afresh on each call and filters it through one absolute-path check, shared
 * by the single folders and the list. Whether a folder exists is not looked at.
 */
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>

namespace xdgfolders {
namespace {

// A variable's value as a folder name, when it is an absolute one.
QString AbsoluteOrEmpty(const QString& value) {
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString Variable(const char* name) {
    return QFile::decodeName(qgetenv(name));
}

QString HomeOr(const char* name, const char* belowHome) {
    const QString value = AbsoluteOrEmpty(Variable(name));
    return value.isEmpty() ? QDir::homePath() + belowHome : value;
}

}  // namespace

QString ConfigHome() {
    return HomeOr("XDG_CONFIG_HOME", "/.config");
}

QStringList ConfigDirs() {
    QStringList folders;
    // An unset variable splits into a single empty entry, which the check drops, so the default
    // below applies.
    for (const QString& entry : Variable("XDG_CONFIG_DIRS").split(QLatin1Char(':')))
        if (!AbsoluteOrEmpty(entry).isEmpty())
            folders << entry;
    if (folders.isEmpty())
        folders << QStringLiteral("/etc/xdg");
    return folders;
}

QString DataHome() {
    return HomeOr("XDG_DATA_HOME", "/.local/share");
}

QString RuntimeDir() {
    // No default stands in here, so callers must handle an empty result.
    return AbsoluteOrEmpty(Variable("XDG_RUNTIME_DIR"));
}

}  // namespace xdgfolders
