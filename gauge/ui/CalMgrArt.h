#pragma once
// The small pictures of the calibration-record manager, drawn rather than loaded: the record
// images of its lists, the recycle bin, the pair signs, the icons above the lists and its drag
// cursors, each by its resource number.

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace calmgrart {

// Record image 0 to 6 (calmgr::Image).
QIcon RecordIcon(int image);
// Pictures 9843 to 9848 and icons 9860 (computer) and 9861 (gauge); 0 gives an empty picture.
QPixmap Picture(int id);
// Cursors 9854 to 9857.
QCursor Cursor(int id);

}  // namespace calmgrart
