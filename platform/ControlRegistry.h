#pragma once
// Controls that the program creates by ProgID, such as the grid's cell editor: separately built
// Qt plugins that the program never links nor loads by file name. The registry reads each plugin's
// metadata ("ProgID") without loading it, loads a plugin when its control is first asked for, and
// keeps it loaded until the program ends.
//
// It looks in the folders of the environment variable TROV_CONTROLS_PATH (separated as PATH is),
// else in the program's own folder, where the build and the installation put the controls.
// Failures (a file that is no control, a plugin that will not load or makes no control) give a
// null control and a line in the event log; they never end the program.
//
// A control is reached only through Qt's meta-object system (its properties, signals and
// invokable methods), the way the program's hosts drive any control. User-interface thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QPluginLoader;

class ControlRegistry {
public:
    static constexpr const char* kFoldersVariable = "TROV_CONTROLS_PATH";
    // String-table ids of the event-log lines.
    static constexpr uint32_t kMsgNoControl = 9660;
    static constexpr uint32_t kMsgUnknownProgId = 9661;
    static constexpr uint32_t kMsgLoadFailed = 9662;
    static constexpr uint32_t kMsgNotCreated = 9663;

    ControlRegistry();
    ~ControlRegistry();
    ControlRegistry(const ControlRegistry&) = delete;
    ControlRegistry& operator=(const ControlRegistry&) = delete;

    // The program's registry.
    static ControlRegistry& Global();

    // The folders looked in when none were set: TROV_CONTROLS_PATH, else the program's folder.
    static QStringList DefaultFolders();
    // Looks in these folders from now on (the next lookup scans them).
    void SetFolders(const QStringList& folders);
    QStringList Folders() const;

    // The plugin file that holds progId; empty when no folder has one.
    QString FileOf(const QString& progId);
    // A new control of progId as a child of parent (a widget for a visible control); null, with
    // an event-log line, when the ProgID is unknown or its plugin fails.
    QObject* CreateControl(const QString& progId, QObject* parent);

private:
    void ScanIfNeeded();

    std::unique_ptr<QStringList> m_pFolders;  // null: the default folders
    bool m_bScanned = false;
    // ProgID -> its plugin; the first folder that has a ProgID wins.
    std::map<QString, std::unique_ptr<QPluginLoader>> m_plugins;
};
