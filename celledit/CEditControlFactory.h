#pragma once
// The library's entry: a Qt plugin whose metadata names the control's ProgID, so that a host's
// control registry finds it without loading the library, and whose CreateControl makes one
// editor per edit.

#include <QObject>

class CEditControlFactory : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "VEK.Control/1.0" FILE "celledit.json")

public:
    // A new editor as a child of parent (a widget, or none for a window of its own); null when
    // parent is no widget.
    Q_INVOKABLE QObject* CreateControl(QObject* parent);
};
