/*
 * Turns the host's QObject parent into the widget parent a new editor needs.
 */
#include "celledit/CEditControlFactory.h"

#include <QWidget>

#include "celledit/CEditControl.h"

QObject* CEditControlFactory::CreateControl(QObject* parent) {
    auto* widget = qobject_cast<QWidget*>(parent);
    // A null parent and a failed cast both leave widget null; only the failed cast is refused.
    if (parent && !widget)
        return nullptr;
    return new CEditControl(widget);
}
