#pragma once
// The program's pictures, drawn rather than loaded: the toolbar glyphs, the program icon and
// the logo in the empty MDI area.
#include <QIcon>
#include <QPixmap>

namespace trovart {
// The toolbar picture of a command.
QIcon CommandIcon(int commandId);
// The program icon (9815).
QIcon ProgramIcon();
// The logo of the empty MDI area (9831).
QPixmap Logo();
}  // namespace trovart
