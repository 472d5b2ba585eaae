#pragma once
// The user's and the system's base folders as the XDG base-directory rules give them: a variable
// that is unset, empty or not an absolute path is passed over for its default, and so is every
// empty or relative entry of a list. Every folder the program takes from these variables comes
// from here.
#include <QString>
#include <QStringList>

namespace xdgfolders {

// $XDG_CONFIG_HOME, else ~/.config.
QString ConfigHome();
// The absolute entries of $XDG_CONFIG_DIRS in their order; /etc/xdg when there is none.
QStringList ConfigDirs();
// $XDG_DATA_HOME, else ~/.local/share.
QString DataHome();
// $XDG_RUNTIME_DIR; empty when it names no absolute folder.
QString RuntimeDir();

}  // namespace xdgfolders
