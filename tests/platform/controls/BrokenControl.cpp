// A control plugin that cannot be loaded: its metadata names a ProgID, but it needs a library
// that is not where the loader looks.
#include <QObject>

int TrovMissingDependency();

class BrokenControlFactory : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "VEK.Control/1.0" FILE "broken.json")

public:
    Q_INVOKABLE QObject* CreateControl(QObject*) {
        TrovMissingDependency();
        return nullptr;
    }
};

#include "BrokenControl.moc"
