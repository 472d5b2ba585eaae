#pragma once
// Points the program's settings store (platform/RegistryStore.h) at folders of a test's own for
// the object's lifetime: the user's store below `user`, the machine-wide one below `machine`. The
// store follows XDG_CONFIG_HOME and the first folder of XDG_CONFIG_DIRS; both come back as they
// were (set or not) afterwards.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace trovtest {

class SettingsStoreFolders {
public:
    SettingsStoreFolders(const QString& user, const QString& machine)
        : m_home(Saved("XDG_CONFIG_HOME")), m_dirs(Saved("XDG_CONFIG_DIRS")) {
        SetUser(user);
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(machine));
    }
    ~SettingsStoreFolders() {
        Restore("XDG_CONFIG_HOME", m_home);
        Restore("XDG_CONFIG_DIRS", m_dirs);
    }
    SettingsStoreFolders(const SettingsStoreFolders&) = delete;
    SettingsStoreFolders& operator=(const SettingsStoreFolders&) = delete;

    // Moves the user's store below another folder (until the object goes).
    static void SetUser(const QString& user) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user));
    }

private:
    struct Value {
        bool set = false;
        QByteArray bytes;
    };
    static Value Saved(const char* name) {
        return {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    static void Restore(const char* name, const Value& value) {
        if (value.set)
            qputenv(name, value.bytes);
        else
            qunsetenv(name);
    }

    Value m_home;
    Value m_dirs;
};

}  // namespace trovtest
