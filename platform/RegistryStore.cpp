#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSettings>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <vector>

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

// A group of the store that spells the first parts of a key: its path ("SOFTWARE/ZOM/") and how
// many of the key's parts it spells.
struct Spelling {
    QString group;
    qsizetype parts = 0;
};

// Every group of the store that spells a beginning of the key's path, the key's parts compared
// without regard to case, in the store's order, each group before those within it. A store may
// spell one part in several ways ("[software]" and "[SOFTWARE]", both written by hand): each is
// followed, so that they read as one key.
void CollectSpellings(QSettings& settings, const QStringList& parts, const Spelling& here,
                      std::vector<Spelling>& out) {
    out.push_back(here);
    if (here.parts == parts.size())
        return;
    const QString& wanted = parts[here.parts];
    for (const QString& name : settings.childGroups()) {
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        settings.beginGroup(name);
        CollectSpellings(settings, parts, {here.group + name + "/", here.parts + 1}, out);
        settings.endGroup();
    }
}

// The name of the value in a group of the store, in the store's spelling; empty when the group
// lacks it.
QString ValueNameIn(QSettings& settings, const QString& group, const QString& valueName) {
    settings.beginGroup(group);
    const QString name = FindNoCase(settings.childKeys(), valueName);
    settings.endGroup();
    return name;
}

std::vector<Spelling> SpellingsOf(QSettings& settings, const QStringList& parts) {
    std::vector<Spelling> spellings;
    CollectSpellings(settings, parts, {}, spellings);
    return spellings;
}

// The value's full name in the store: the first whole spelling of the key (of parts parts) that
// holds it. Empty when none does.
QString FindValue(QSettings& settings, const std::vector<Spelling>& spellings, qsizetype parts,
                  const QString& valueName) {
    for (const Spelling& spelling : spellings) {
        if (spelling.parts != parts)
            continue;
        const QString name = ValueNameIn(settings, spelling.group, valueName);
        if (!name.isEmpty())
            return spelling.group + name;
    }
    return {};
}

// The full name a value is written under: where the store holds it already, else in the first
// spelling of the key, else below the group that spells the most of its path, the rest spelt as
// given. So a value is never written again under another spelling of its key.
QString NameToWrite(QSettings& settings, const QStringList& parts, const QString& valueName) {
    const std::vector<Spelling> spellings = SpellingsOf(settings, parts);
    const QString found = FindValue(settings, spellings, parts.size(), valueName);
    if (!found.isEmpty())
        return found;
    Spelling deepest;
    for (const Spelling& spelling : spellings)
        if (spelling.parts > deepest.parts)
            deepest = spelling;
    QString name = deepest.group;
    for (qsizetype i = deepest.parts; i < parts.size(); ++i)
        name += parts[i] + "/";
    return name + valueName;
}

bool ReadFrom(const QString& file, std::string_view key, std::string_view valueName,
              std::string& value) {
    // A store that is not there holds nothing; one that cannot be read is passed over.
    if (LookAtStoreFile(file) != 0)
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setFallbacksEnabled(false);
    const QStringList parts = KeyParts(key);
    const QString name =
        FindValue(settings, SpellingsOf(settings, parts), parts.size(), ToQString(valueName));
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
    settings.setValue(NameToWrite(settings, KeyParts(key), ToQString(valueName)), ToQString(text));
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
