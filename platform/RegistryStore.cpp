#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "core/CVekFileSpec.h"
#include "core/RegularFile.h"
#include "platform/FileSystemName.h"
#include "platform/XdgFolders.h"

namespace {

// The store's name below a configuration folder.
constexpr const char* kStoreName = "/ZOM/TROVManager.ini";

// The user's store, in the user's configuration folder.
QString UserStoreFile() {
    return xdgfolders::ConfigHome() + kStoreName;
}

// The machine-wide store: in the first of the system's configuration folders, the one an
// administrator presets.
QString MachineStoreFile() {
    return xdgfolders::ConfigDirs().constFirst() + kStoreName;
}

// Qt opens a store file with a plain blocking open and reads it to its end: a FIFO in its place
// would keep the program waiting for a writer for ever, and a device could be read without end.
// So a store file is looked at without blocking first, and one that is not a regular file is
// never handed to Qt. The errno of the look: 0 for a regular file, ENOENT when there is none.
int LookAtStoreFile(const QString& path) {
    if (path.isEmpty())
        return ENOENT;
    const int fd = OpenRegularFile(FileNameToBytes(path), O_RDONLY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

bool IsSpecialFileError(int error) {
    return error == kNotRegularFileErrno || error == EISDIR;
}

QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QStringList KeyParts(std::string_view key) {
    QString path = ToQString(key);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString FindNoCase(const QStringList& names, const QString& wanted) {
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

// Enters the groups of a key, taking the spelling each part already has in the store. False
// when a part is missing and create is false.
bool EnterKey(QSettings& settings, std::string_view key, bool create) {
    for (const QString& part : KeyParts(key)) {
        QString stored = FindNoCase(settings.childGroups(), part);
        if (stored.isEmpty()) {
            if (!create)
                return false;
            stored = part;
        }
        settings.beginGroup(stored);
    }
    return true;
}

bool ReadFrom(const QString& file, std::string_view key, std::string_view valueName,
              std::string& value) {
    // A store that is not there holds nothing; one that cannot be read is passed over.
    if (LookAtStoreFile(file) != 0)
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    if (!EnterKey(settings, key, false))
        return false;
    const QString name = FindNoCase(settings.childKeys(), ToQString(valueName));
    if (name.isEmpty())
        return false;
    value = settings.value(name).toString().toStdString();
    return true;
}

const char* Reason(QSettings::Status status) {
    switch (status) {
        case QSettings::AccessError:
            return "Access is denied.";
        case QSettings::FormatError:
            return "The settings file is not in a form that can be read.";
        default:
            return "Unknown error.";
    }
}

}  // namespace

bool ReadRegistryString(std::string_view key, std::string_view valueName, std::string& value) {
    return ReadFrom(UserStoreFile(), key, valueName, value) ||
           ReadFrom(MachineStoreFile(), key, valueName, value);
}

void WriteRegistryString(std::string_view key, std::string_view valueName, std::string_view text) {
    const QString file = UserStoreFile();
    // Writing reads the store first, and takes Qt's lock file beside it, which Qt reads too when
    // it is there already.
    int error = LookAtStoreFile(file);
    if (!IsSpecialFileError(error))
        error = LookAtStoreFile(file + ".lock");
    if (IsSpecialFileError(error)) {
        std::printf("RegCreateKeyEx failed: %s\n", OpenErrorText(error).c_str());
        std::fflush(stdout);
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    EnterKey(settings, key, true);
    QString name = FindNoCase(settings.childKeys(), ToQString(valueName));
    if (name.isEmpty())
        name = ToQString(valueName);
    settings.setValue(name, ToQString(text));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        std::printf("RegCreateKeyEx failed: %s\n", Reason(settings.status()));
        std::fflush(stdout);
    }
}

std::string ReadRememberedFolder(std::string_view valueName) {
    std::string folder;
    ReadRegistryString(kRegKeyFileDialogFolders, valueName, folder);
    return folder;
}

void RememberFolder(std::string_view valueName, std::string_view folder) {
    std::string text(folder);
    if (text.empty())
        return;
    if (text.back() != '/')
        text += '/';
    WriteRegistryString(kRegKeyFileDialogFolders, valueName, text);
}

void RememberFolderOf(std::string_view valueName, std::string_view chosenFile) {
    RememberFolder(valueName, CVekFileSpec(std::string(chosenFile)).GetFolder());
}
