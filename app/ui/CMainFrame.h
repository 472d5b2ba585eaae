#pragma once
// The main window: menu bar, the main toolbar, the status bar, the MDI area with the logo in its
// empty space, and the 500 ms timer that drives the program's periodic work.
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/WindowPlacement.h"
#include "platform/docview/CCmdTarget.h"
#include "platform/ui/CFrameLink.h"

class CDocFrame;
class CDocManager;
class CMdiDocHost;
class QLabel;
class QMdiArea;
class QToolBar;

class CMainFrame : public QMainWindow, public CFrameLink {
    Q_OBJECT
public:
    explicit CMainFrame(CDocManager& docManager, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Called on every timer tick when set (the first instance only).
    std::function<void()> PollCallback;

    // Application-level commands: the handler runs the command; the optional update rule tells
    // whether it is enabled (a command with a handler and no rule is always enabled). They are
    // the last stop of a command's route: the active document window's view, document and
    // window, and the main frame's own commands, are asked first (see CCmdTarget). A command
    // nobody handles is disabled.
    void SetCommandHandler(int commandId, std::function<void()> handler,
                           std::function<bool()> enabled = {});
    CCmdTarget& ApplicationCommands() { return m_appCommands; }
    // The main frame's own commands (window list, toolbar and status bar, recent files, exit).
    CCmdTarget& FrameCommands() { return m_frameCommands; }
    QAction* Action(int commandId) const;
    // The update pass: every action's enabled and checked state along the routes. Menus run it
    // as they open; a key decides its own command's state when it is pressed (see eventFilter).
    void RefreshCommands();
    // The target that decides the command now, or null when nothing handles it.
    CCmdTarget* CommandTarget(int commandId) const;
    bool IsCommandEnabled(int commandId) const;
    // The document window that receives commands (stays so while a dialog has the focus).
    CDocFrame* CurrentDocFrame() const;

    // The menu bar shown: the one of the current window's family (menus::MenuBarId).
    int ActiveMenuBarId() const { return m_menuBarId; }
    // The context menus registered by name: "Edit" (Cut, Copy, Paste).
    QMenu* ContextMenu(const QString& name) const;

    QMdiArea* MdiArea() const { return m_mdiArea; }
    CMdiDocHost& DocHost() const { return *m_docHost; }
    QToolBar* MainToolBar() const { return m_toolBar; }

    // The views' status codes: the frame answers every code with 2.
    int OnViewStatus(int code, long value);
    // After and before the enlarged print layout of a view. changed (may be null) receives 1
    // when the toolbar's visibility changed, 0 otherwise.
    void OnShowMainToolbar(int* changed);
    void OnHideMainToolbar(int* changed);
    // Pane 0 of the status bar, shown at once.
    void SetStatusText(const QString& text) override;
    QWidget* DialogOwner() override { return this; }

    // Placement: the creation rectangle from the stored values, and what to store.
    void RestoreWindowPlacement(const windowplacement::ValueReader& read);
    windowplacement::Rect NormalRect() const;
    int ShowCmd() const;
    // Stores the placement when the frame closes.
    std::function<void(const windowplacement::Rect&, int showCmd)> SavePlacement;

    // The stored look (205 to 219); only kept and written back.
    int ApplicationLook() const { return m_look; }
    void OnApplicationLook(int look);
    std::function<void(int look)> SaveApplicationLook;

    // Recent files of the File menu.
    void UpdateRecentFiles(const QStringList& paths);
    std::function<void(const QString&)> OpenRecentFile;
    // Dropped files are opened one by one through this.
    std::function<void(const QString&)> OpenDroppedFile;

    void OnWindowNext();
    void OnWindowPrevious();
    bool IsWindowNextPreviousEnabled() const;
    void OnMenuFont();

protected:
    // Sees every key before the shortcuts do: the commands bound to the key are routed then.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* MakeAction(int id, const QString& text);
    QAction* ActionFor(int id, const char* text);
    void BuildMenus();
    void ShowMenuBar(int menuBarId);
    void BuildToolBar();
    void BuildStatusBar();
    void InstallFrameCommands();
    void RunCommand(int id);
    void TakeBackKeyboardAfter(QObject* watched);
    // One action's enabled and checked state, and its key while it is enabled.
    void RefreshAction(int id, QAction* action);
    // The actions the toolbar shows.
    void RefreshToolBar();
    std::vector<CCmdTarget*> CommandRoute() const;
    void OnCurrentWindowChanged();
    void UpdateTitle();
    void OnWindowsDialog();

    CDocManager& m_docManager;
    QMdiArea* m_mdiArea = nullptr;
    std::unique_ptr<CMdiDocHost> m_docHost;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_statusText = nullptr;
    std::vector<QAction*> m_recentSeparators;
    QTimer m_timer;
    int m_look = 209;
    CCmdTarget m_frameCommands;
    CCmdTarget m_appCommands;
    std::map<int, QAction*> m_actions;
    // Each action's key, registered on the action only while it is enabled, so that a command
    // nobody handles leaves its key to the focused window.
    std::map<int, QKeySequence> m_keys;
    std::vector<QAction*> m_recentActions;
    // The menus of each menu bar, made once; the texts of their items where a bar differs.
    std::map<int, std::vector<QMenu*>> m_menuBars;
    std::map<int, std::map<int, QString>> m_menuTexts;
    int m_menuBarId = -1;
    std::map<QString, QMenu*> m_contextMenus;
    QMetaObject::Connection m_titleConnection;
};
