#pragma once
// The child window of one open document inside the main frame's MDI area. Closing it closes
// the document, after asking to save it. Every document window, whatever its family, opens
// maximised or restored as the user last left one, and maximising or restoring any of them
// decides how the next one opens.
//
// Commands reach the window through CommandRoute: its active view (the view that last had the
// keyboard focus, when that view is a CCmdTarget), its document, then the window itself, and last
// the standard Close, Save and Save As of every document. Each of them registers its commands with
// SetCommandHandler (see CCmdTarget).
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/docview/CCmdTarget.h"

class CDocManager;
class CDocument;
class QSplitter;

class CDocFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    CDocFrame(CDocManager& manager, CDocument& doc, QWidget* parent = nullptr);
    ~CDocFrame() override;

    CDocument* GetDocument() const { return m_doc; }
    // Closes the window without asking: the document is going away.
    void CloseForDocument();

    // The size the window opens at in an area of the given size: what it asks for, and at least
    // two thirds of the area, so that a window too small to work in is not.
    virtual QSize FirstSize(const QSize& area) const;

    // The least size the user can drag the window to: what its views want. Minimised (or shaded)
    // the window is its title bar alone, whatever its views want.
    QSize minimumSizeHint() const final;

    // The menu family the window brings to the main frame's menu bar: the one set, else the
    // resource id of its document's family, else 0 (the menus without a document).
    int MenuFamily() const;
    void SetMenuFamily(int family) { m_menuFamily = family; }

    // The view that receives commands first. Follows the keyboard focus among the window's views;
    // a window may set it (its first view) before anything has the focus.
    CCmdTarget* ActiveView() const;
    void SetActiveView(QWidget* view);
    // The targets a command passes, nearest first: active view, document, this window, then the
    // document's standard commands.
    std::vector<CCmdTarget*> CommandRoute();

    // Shown the first time, the frame maximises itself when the user last left a document
    // window maximised. A family's factory calls this once the frame holds its views.
    void OpenAsLastLeft();

signals:
    // The window's title or modified mark changed.
    void titleUpdated();

protected:
    // The least size of the window's views with its border; the plain window's own by default.
    virtual QSize WantedMinimumSize() const;

    // The two panes of a document window: an empty splitter for its views, made before them so
    // that they are its children from the start.
    static std::unique_ptr<QSplitter> NewPaneSplitter();
    // Puts the tree (left, keeping its width) and the data view (right, taking what the window
    // grows by) into the splitter, makes it the window's widget with the tree as its focus
    // proxy, and returns it.
    QSplitter* InstallPanes(std::unique_ptr<QSplitter> splitter, QWidget* tree, QWidget* view);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateTitle();
    void OnFocusChanged(QWidget* now);

    bool m_bOpenMaximized = false;

    CDocManager& m_manager;
    CDocument* m_doc;
    bool m_documentClosing = false;
    int m_menuFamily = -1;
    QPointer<QWidget> m_activeView;
};
