#pragma once
// The program's pictures, drawn rather than loaded: the toolbar glyphs, the program icon and
// the logo in the empty MDI area.
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

namespace trovart {
// The toolbar picture of a command.
QIcon CommandIcon(int commandId);
// The program icon (9815).
QIcon ProgramIcon();
// The program icon's drawing, size pixels square, into any painter (the icon files the desktop
// shows are drawn by it too), its edges on whole pixels of that size.
void PaintProgramIcon(QPainter& painter, int size);
// The program icon as an image, size pixels square.
QImage ProgramIconImage(int size);
// The logo of the empty MDI area (9831).
QPixmap Logo();
}  // namespace trovart
