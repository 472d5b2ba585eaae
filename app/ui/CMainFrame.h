#pragma once
// The main window: menu bar, the main toolbar, the status bar, the MDI area with the logo in its
// empty space, and the 500 ms timer that drives the program's periodic work.
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/WindowPlacement.h"
#include "platform/ui/CFrameLink.h"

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
    // whether it is enabled (a command with a handler and no rule is always enabled). Commands
    // without a handler go to the active document window, and are disabled when it has none.
    void SetCommandHandler(int commandId, std::function<void()> handler,
                           std::function<bool()> enabled = {});
    QAction* Action(int commandId) const;
    // The update pass: every action's enabled state from the handlers and the active window.
    void RefreshCommands();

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
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* MakeAction(int id, const QString& text, const QKeySequence& shortcut = {});
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void RunCommand(int id);
    bool IsCommandEnabled(int id) const;
    void OnWindowsDialog();

    CDocManager& m_docManager;
    QMdiArea* m_mdiArea = nullptr;
    std::unique_ptr<CMdiDocHost> m_docHost;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_statusText = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QTimer m_timer;
    int m_look = 209;
    struct Handler {
        std::function<void()> run;
        std::function<bool()> enabled;
    };
    std::map<int, Handler> m_handlers;
    std::map<int, QAction*> m_actions;
    std::vector<QAction*> m_recentActions;
};
