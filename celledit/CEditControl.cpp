#include "celledit/CEditControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "celledit/EditKeyRule.h"
#include "celledit/VirtualKeys.h"

using namespace celledit;

namespace {

// Alt held without Ctrl: a key of the window's menus and buttons (Alt+letter), which the editor
// neither types nor reports. Ctrl with Alt is AltGr on some keyboards and types as usual.
bool IsMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
}

}  // namespace

// The edit window. It takes the keys an editor wants before Qt's focus chain or the host's
// shortcuts see them (arrows, Tab, Enter, Escape and everything typed), hands each to its control
// first, and never lets such a key travel on to the host's windows: the host learns of keys only
// through the control's KeyDown event and the keys the control posts to it. Keys that belong to
// the window around it stay the window's: Alt+letter opens its menus, and a Ctrl key that is no
// editing key of a line edit (Ctrl+S) runs the window's command.
class CEditWindow : public QLineEdit {
public:
    CEditWindow(CEditControl* control) : QLineEdit(control), m_pControl(control) {
        setContextMenuPolicy(Qt::NoContextMenu);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (IsMenuKey(*key))
                return false;
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
                e->accept();
                return true;
            }
            // The line edit keeps its own editing keys (Ctrl+C, Ctrl+Z, ...) and leaves the rest.
            return QLineEdit::event(e);
        }
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            // A menu key that no menu took is dropped, never typed into the cell.
            if (!IsMenuKey(*key)) {
                const QPointer<CEditWindow> self(this);
                if (!m_pControl->HandleKey(key->key(), key->modifiers()) && self)
                    QLineEdit::keyPressEvent(key);
            }
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        // The menu bar and its menus (Alt+T) take the keys while they are open but not the
        // focus: once they close, typing goes on in the editor. The focus is lost only when it
        // goes on from them to another window.
        if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::MenuBarFocusReason)
            m_pControl->WatchFocusFromMenus();
        else
            m_pControl->HandleFocusLoss();
    }

private:
    CEditControl* m_pControl;
};

CEditControl::CEditControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CreateWindow();
}

CEditControl::~CEditControl() {
    // The edit window goes first, so its focus loss while it is destroyed reaches nobody.
    delete m_pEdit.data();
}

void CEditControl::CreateWindow() {
    int style = m_nStyleForCreation;
    if (style == 0)
        style = kProposedStyle | kEsAutoHScroll;
    auto* edit = new CEditWindow(this);
    if (style & kEsRight)
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (style & kEsCenter)
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    edit->setReadOnly(style & kEsReadOnly);
    edit->setEchoMode(style & kEsPassword ? QLineEdit::Password : QLineEdit::Normal);
    edit->setEnabled(!(style & kWsDisabled));
    edit->setVisible(style & kWsVisible);
    layout()->addWidget(edit);
    setFocusProxy(edit);
    m_pEdit = edit;
    m_nLiveStyle = style;
}

int CEditControl::GetWindowStyle() const {
    if (!m_pEdit)
        return 0;
    int style = m_nLiveStyle & ~(kEsCenter | kEsRight | kEsReadOnly | kEsPassword | kWsDisabled);
    const Qt::Alignment align = m_pEdit->alignment();
    if (align & Qt::AlignRight)
        style |= kEsRight;
    else if (align & Qt::AlignHCenter)
        style |= kEsCenter;
    if (m_pEdit->isReadOnly())
        style |= kEsReadOnly;
    if (m_pEdit->echoMode() == QLineEdit::Password)
        style |= kEsPassword;
    if (!m_pEdit->isEnabled())
        style |= kWsDisabled;
    return style;
}

QString CEditControl::GetCaption() const {
    return m_pEdit ? m_pEdit->text() : QString();
}

void CEditControl::SetCaption(const QString& text) {
    if (!m_pEdit)
        return;
    m_pEdit->setText(text);
    m_pEdit->selectAll();
    m_pEdit->setModified(true);
}

QWidget* CEditControl::GetWindow() const {
    return m_pEdit;
}

bool CEditControl::RecreateControl() {
    QFont font;
    bool hadFont = false;
    bool hadFocus = false;
    if (m_pEdit) {
        font = m_pEdit->font();
        hadFont = true;
        hadFocus = m_pEdit->hasFocus();
        // The old window's focus loss is no focus loss of the control.
        QLineEdit* old = m_pEdit;
        m_pEdit = nullptr;
        delete old;
    }
    CreateWindow();
    if (!m_pEdit)
        return false;
    if (hadFont)
        m_pEdit->setFont(font);
    if (hadFocus)
        m_pEdit->setFocus();
    return true;
}

void CEditControl::BeginModalState() {
    if (m_pEdit)
        m_pEdit->setEnabled(false);
}

void CEditControl::EndModalState() {
    if (m_pEdit)
        m_pEdit->setEnabled(true);
}

bool CEditControl::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const short vk = VirtualKeyOf(qtKey);
    if (vk == 0)
        return false;  // a key the interface has no number for is only typed
    const EditKeyAction action = EditKeyRule(vk, m_bWantTabs);
    bool handled = !action.defaultHandling;
    if (action.fireKeyDown) {
        short code = action.eventCode;
        const QPointer<CEditControl> self(this);
        emit KeyDown(code, ShiftStateOf(modifiers));
        if (!self)
            return true;
        if (code == 0)
            handled = true;
    }
    if (action.postToParent != 0 && parentWidget()) {
        QCoreApplication::postEvent(
            parentWidget(),
            new QKeyEvent(QEvent::KeyPress, QtKeyOf(action.postToParent), Qt::NoModifier));
    }
    return handled;
}

void CEditControl::HandleFocusLoss() {
    disconnect(m_menuWatch);
    if (m_pEdit)
        emit OnNoFocus();
}

void CEditControl::WatchFocusFromMenus() {
    if (m_menuWatch)
        return;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    m_menuWatch = connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now == m_pEdit.data()) {
            disconnect(m_menuWatch);
            return;
        }
        // Still in the menu bar or a menu (or between windows): the keys come back here.
        if (!now || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now->window()))
            return;
        HandleFocusLoss();
    });
}
