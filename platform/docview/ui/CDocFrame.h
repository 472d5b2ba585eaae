#pragma once
// The child window of one open document inside the main frame's MDI area. Closing it closes
// the document, after asking to save it. Every document window, whatever its family, opens
// maximised or restored as the user last left one, and maximising or restoring any of them
// decides how the next one opens.
#include <QMdiSubWindow>
#include <QPointer>

class CDocManager;
class CDocument;

class CDocFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CDocFrame(CDocManager& manager, CDocument& doc, QWidget* parent = nullptr);
    ~CDocFrame() override;

    CDocument* GetDocument() const { return m_doc; }
    // Closes the window without asking: the document is going away.
    void CloseForDocument();

    // Commands of the main frame's menus and toolbar reach the active child first. A frame
    // that handles a command returns true (and, for the update, sets enabled).
    virtual bool OnCommand(int commandId);
    virtual bool OnUpdateCommand(int commandId, bool& enabled) const;
    // Whether a command the frame handles shows a check mark (its menu item and toolbar button).
    virtual bool IsCommandChecked(int commandId) const;

    // Shown the first time, the frame maximises itself when the user last left a document
    // window maximised. A family's factory calls this once the frame holds its views.
    void OpenAsLastLeft();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateTitle();

    bool m_bOpenMaximized = false;

    CDocManager& m_manager;
    CDocument* m_doc;
    bool m_documentClosing = false;
};
