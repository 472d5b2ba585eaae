#include "platform/RegistryStore.h"

#include <QSettings>
#include <QStringList>
#include <cstdio>

#include "core/CVekFileSpec.h"

namespace {

constexpr const char* kOrganization = "ZOM";
constexpr const char* kApplication = "TROVManager";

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

bool ReadFrom(QSettings::Scope scope, std::string_view key, std::string_view valueName,
              std::string& value) {
    QSettings settings(QSettings::IniFormat, scope, kOrganization, kApplication);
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
    return ReadFrom(QSettings::UserScope, key, valueName, value) ||
           ReadFrom(QSettings::SystemScope, key, valueName, value);
}

void WriteRegistryString(std::string_view key, std::string_view valueName, std::string_view text) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication);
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
