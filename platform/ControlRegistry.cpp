/*
 * Finds control plugins by the ProgID in their metadata and creates controls from them. The first
 * lookup, by FileOf() or CreateControl(), scans the folders and fills a map of plugin loaders;
 * later lookups use the map until SetFolders() resets it. Only CreateControl() loads a plugin's
 * code, and it logs each way it can fail.
 */
#include "platform/ControlRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include "core/EventLog.h"

namespace {

std::string Local(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

ControlRegistry::ControlRegistry() = default;
ControlRegistry::~ControlRegistry() = default;

ControlRegistry& ControlRegistry::Global() {
    static ControlRegistry registry;
    return registry;
}

QStringList ControlRegistry::DefaultFolders() {
    const QString variable = qEnvironmentVariable(kFoldersVariable);
    // A set variable replaces the program's folder instead of adding to it. Empty parts are
    // skipped, so "/a::/b" gives two folders.
    if (!variable.isEmpty())
        return variable.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    // The program's folder is known only once the application object exists; before that there is
    // none to look in.
    if (QCoreApplication::instance())
        return {QCoreApplication::applicationDirPath()};
    return {};
}

void ControlRegistry::SetFolders(const QStringList& folders) {
    // An empty list is still a list that was set: it means no folders, not the default ones.
    m_pFolders = std::make_unique<QStringList>(folders);
    m_bScanned = false;
    m_plugins.clear();  // a plugin already loaded stays loaded; only the map forgets it
}

QStringList ControlRegistry::Folders() const {
    return m_pFolders ? *m_pFolders : DefaultFolders();
}

void ControlRegistry::ScanIfNeeded() {
    if (m_bScanned)
        return;
    // Files added to a folder after the scan stay unknown until SetFolders() is called again.
    m_bScanned = true;
    for (const QString& folder : Folders()) {
        const QDir dir(folder);
        // Sorted by name, so when two files in a folder share a ProgID, the first by name wins.
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (!QLibrary::isLibrary(name))
                continue;
            auto loader = std::make_unique<QPluginLoader>(dir.absoluteFilePath(name));
            // Reads the JSON embedded in the plugin without running its code. A library without
            // metadata yields an empty ProgID.
            const QString progId = loader->metaData()
                                       .value(QLatin1String("MetaData"))
                                       .toObject()
                                       .value(QLatin1String("ProgID"))
                                       .toString();
            if (progId.isEmpty()) {
                EventLog().Log(EventLog::kInformation, kMsgNoControl,
                               Local(dir.absoluteFilePath(name)));
                continue;
            }
            m_plugins.emplace(progId, std::move(loader));  // an earlier folder's stays
        }
    }
}

QString ControlRegistry::FileOf(const QString& progId) {
    ScanIfNeeded();
    const auto found = m_plugins.find(progId);
    return found == m_plugins.end() ? QString() : found->second->fileName();
}

QObject* ControlRegistry::CreateControl(const QString& progId, QObject* parent) {
    ScanIfNeeded();
    const auto found = m_plugins.find(progId);
    if (found == m_plugins.end()) {
        EventLog().Log(EventLog::kInformation, kMsgUnknownProgId, Local(progId));
        return nullptr;
    }
    QPluginLoader& loader = *found->second;
    // Loads the library on first use and gives the same root object afterwards, so one factory
    // makes all controls of this ProgID.
    QObject* factory = loader.instance();
    if (!factory) {
        EventLog().Log(EventLog::kInformation, kMsgLoadFailed, Local(progId),
                       Local(loader.fileName()), Local(loader.errorString()));
        return nullptr;
    }
    QObject* control = nullptr;
    // The method is found by name and argument types at run time, so a plugin lacking it fails
    // here, not in the build. The direct call is needed to get the return value at once.
    if (!QMetaObject::invokeMethod(factory, "CreateControl", Qt::DirectConnection,
                                   Q_RETURN_ARG(QObject*, control), Q_ARG(QObject*, parent)) ||
        !control) {
        EventLog().Log(EventLog::kInformation, kMsgNotCreated, Local(progId),
                       Local(loader.fileName()));
        return nullptr;
    }
    return control;
}
