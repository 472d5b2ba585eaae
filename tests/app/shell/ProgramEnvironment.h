#pragma once
// The environment for a run of the real program in a test: its own home, settings, data and
// runtime folders below `dir`, and no display.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include "tests/support/QtTempFolder.h"

inline QProcessEnvironment IsolatedProgramEnvironment(const trovtest::QtTempFolder& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, folder);
    }
    return env;
}
