#pragma once
// Bringing a document window to the front of its area, as every road that opens or shows one
// does (File > Open, the recent files, the command line, a second instance, the gauge import, the
// calibration form and its report).
class QMdiSubWindow;

namespace docframe {

// Puts the window in front of the others with the keyboard focus in it. While the area's own
// window is not active (a dialog still stands over it, or has only just closed) the area activates
// none of its windows; the window then comes to the front as soon as the area's window is active
// again, unless another window was brought to the front after it. With no dialog left over it,
// the area's window takes the keyboard back.
void BringToFront(QMdiSubWindow& window);

}  // namespace docframe
