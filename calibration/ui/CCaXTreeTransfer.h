#pragma once
// How the record tree runs the drags it starts. The tree hands the drag and the effects it offers
// to the runner, which returns the effect the drop ended with; by default QDrag::exec with copy and
// move offered. Tests install a runner that delivers the drag to a target of their choosing.

#include <Qt>
#include <functional>

class QDrag;

using CalTreeDragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions offered)>;

// Installs a runner (an empty one restores the default) and returns the previous one.
CalTreeDragRunner SetCalTreeDragRunner(CalTreeDragRunner runner);
