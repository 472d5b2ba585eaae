#include "platform/docview/ui/FrontWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {

constexpr const char* kKeeperName = "FrontWindowKeeper";

bool Holds(const QWidget* outer, const QWidget* inner) {
    return inner && (inner == outer || outer->isAncestorOf(inner));
}

// Beside each area: the window to bring to the front once the area's window is active again.
class FrontKeeper : public QObject {
    Q_OBJECT

public:
    explicit FrontKeeper(QMdiArea& area) : QObject(&area), m_area(area) {
        setObjectName(QString::fromLatin1(kKeeperName));
    }

    static FrontKeeper& Of(QMdiArea& area) {
        if (auto* keeper = area.findChild<FrontKeeper*>(kKeeperName, Qt::FindDirectChildrenOnly))
            return *keeper;
        return *new FrontKeeper(area);
    }

    void BringToFront(QMdiSubWindow& window) {
        m_area.setActiveSubWindow(&window);
        // The area activates a window as it shows it without giving it the focus when its own
        // window has none at that moment: the focus goes to the window's first view unless it
        // is in the window already. In an inactive window this is where the focus returns to.
        QWidget* top = m_area.window();
        if (!Holds(&window, top->focusWidget()))
            (window.widget() ? window.widget() : &window)->setFocus(Qt::OtherFocusReason);
        if (top->isActiveWindow()) {
            m_pending = nullptr;
            return;
        }
        if (!m_pending)
            top->installEventFilter(this);
        m_pending = &window;
        if (top->isVisible() && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget())
            top->activateWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched == m_area.window()) {
            watched->removeEventFilter(this);
            // After the activation has given the focus back to where it was before (the window
            // in front until then), so that the new window keeps the front and the focus.
            QTimer::singleShot(0, this, [this] {
                QMdiSubWindow* window = m_pending.data();
                m_pending = nullptr;
                if (window && window->isVisible() && window->mdiArea() == &m_area)
                    BringToFront(*window);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiArea& m_area;
    QPointer<QMdiSubWindow> m_pending;
};

}  // namespace

namespace docframe {

void BringToFront(QMdiSubWindow& window) {
    if (QMdiArea* area = window.mdiArea())
        FrontKeeper::Of(*area).BringToFront(window);
}

}  // namespace docframe

#include "FrontWindow.moc"
