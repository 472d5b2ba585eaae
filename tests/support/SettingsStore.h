#pragma once
// Qt keeps the settings folder it first saw for its own settings (the file dialog's): a test that
// moved the configuration folder to a temporary one points Qt back here when it ends, at a folder
// of the test program's, gone when the program ends. Otherwise the next test of the same program
// that opens a file dialog would make the removed folder again, and leave it. The program's own
// store follows XDG_CONFIG_HOME, which SettingsStoreFolders.h puts back.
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
