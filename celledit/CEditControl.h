#pragma once
// The cell editor: a single-line text editor that a grid creates over a cell while the user edits
// it. Hosts reach it only through Qt's meta-object system, by the names below (the properties
// WindowStyle, WantTabs, Caption and the read-only hWnd; the method RecreateControl; the signals
// KeyDown and OnNoFocus), never through a shared header, so this library and its hosts share no
// code. Key codes at this interface are Windows virtual-key numbers (VirtualKeys.h).
//
// The control is a frame that holds its edit window; recreating the control replaces the edit
// window, which is how a stored window style takes effect.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace celledit {

// Window style bits the editor honours; other bits are kept and otherwise ignored.
inline constexpr int kEsCenter = 0x0001;
inline constexpr int kEsRight = 0x0002;
inline constexpr int kEsPassword = 0x0020;
inline constexpr int kEsAutoHScroll = 0x0080;
inline constexpr int kEsReadOnly = 0x0800;
inline constexpr int kWsBorder = 0x00800000;
inline constexpr int kWsDisabled = 0x08000000;
inline constexpr int kWsVisible = 0x10000000;
inline constexpr int kWsChild = 0x40000000;
// The style a control window gets unless told otherwise.
inline constexpr int kProposedStyle = kWsChild | kWsVisible;

}  // namespace celledit

class CEditControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int WindowStyle READ GetWindowStyle WRITE SetWindowStyle)
    Q_PROPERTY(bool WantTabs READ GetWantTabs WRITE SetWantTabs)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(QWidget* hWnd READ GetWindow)

public:
    explicit CEditControl(QWidget* parent = nullptr);
    ~CEditControl() override;

    // The live edit window's style. A put is stored for the next creation of the window (0: the
    // proposed style plus automatic horizontal scrolling) and changes nothing now.
    int GetWindowStyle() const;
    void SetWindowStyle(int style) { m_nStyleForCreation = style; }
    bool GetWantTabs() const { return m_bWantTabs; }
    void SetWantTabs(bool want) { m_bWantTabs = want; }
    QString GetCaption() const;
    // Sets the text with all of it selected, so that typing replaces it.
    void SetCaption(const QString& text);
    // The edit window.
    QWidget* GetWindow() const;

    // Makes the edit window anew (with the stored style) and gives it the old one's font.
    // True when the control has a window afterwards.
    Q_INVOKABLE bool RecreateControl();
    // The container's modal state: the edit window is disabled while it lasts.
    Q_INVOKABLE void BeginModalState();
    Q_INVOKABLE void EndModalState();

signals:
    // A key went down in the editor; the host may rewrite keyCode (0 swallows the key).
    void KeyDown(short& keyCode, short shift);
    // The edit window lost the keyboard focus.
    void OnNoFocus();

private:
    friend class CEditWindow;
    void CreateWindow();
    // From the edit window: true when the key was dealt with and the window must not handle it.
    bool HandleKey(int qtKey, Qt::KeyboardModifiers modifiers);
    void HandleFocusLoss();
    // The focus went to the window's menu bar or a menu: a loss of the focus only once it goes
    // on from there to another window.
    void WatchFocusFromMenus();

    QPointer<QLineEdit> m_pEdit;
    int m_nStyleForCreation = 0;
    int m_nLiveStyle = 0;
    bool m_bWantTabs = true;
    QMetaObject::Connection m_menuWatch;
};
