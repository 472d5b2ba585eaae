#pragma once
// A test that points the settings store at a temporary folder of its own points it back here when
// it ends: a folder of the test program's, gone when the program ends. Otherwise the next test of
// the same program that writes a setting would make the removed folder again, and leave it.
#include <QSettings>
#include <QString>

#include "tests/support/QtTempFolder.h"

namespace trovtest {

inline void UseProgramSettingsStore() {
    static const QtTempFolder folder("trov-settings");
    // The program's own settings are INI files; Qt's own (the file dialog's) are native ones.
    for (const QSettings::Format format : {QSettings::IniFormat, QSettings::NativeFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder.path());
        QSettings::setPath(format, QSettings::SystemScope, folder.filePath("machine"));
    }
}

}  // namespace trovtest
