#pragma once
// What windows below the application need of the main window: pane 0 of its status bar and an
// owner for their modal dialogs. The main window implements it; the subsystems' windows hold it
// so that they never depend on the application.
#include <QString>

class QWidget;

class CFrameLink {
public:
    virtual ~CFrameLink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    // The window that owns modal dialogs (progress, prompts); may be null.
    virtual QWidget* DialogOwner() = 0;
};
