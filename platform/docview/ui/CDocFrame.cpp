#include "platform/docview/ui/CDocFrame.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>

#include "platform/docview/CDocManager.h"
#include "platform/docview/DocFramePlacement.h"

CDocFrame::CDocFrame(CDocManager& manager, CDocument& doc, QWidget* parent)
    : QMdiSubWindow(parent), m_manager(manager), m_doc(&doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    connect(&doc, &CDocument::titleChanged, this, &CDocFrame::UpdateTitle);
    connect(&doc, &CDocument::modifiedChanged, this, &CDocFrame::UpdateTitle);
    UpdateTitle();
}

CDocFrame::~CDocFrame() = default;

void CDocFrame::UpdateTitle() {
    if (!m_doc)
        return;
    // A document that marks its own title while modified (" *") is shown as it is.
    const QString& title = m_doc->GetTitle();
    setWindowTitle(title.endsWith(QLatin1String(" *")) ? title : title + QStringLiteral("[*]"));
    setWindowModified(m_doc->IsModified());
}

void CDocFrame::CloseForDocument() {
    m_documentClosing = true;
    m_doc = nullptr;
    close();
}

void CDocFrame::closeEvent(QCloseEvent* event) {
    if (m_documentClosing || !m_doc) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The manager asks to save and then tells every frame of the document to go.
    if (!m_manager.CloseDocument(m_doc)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void CDocFrame::OpenAsLastLeft() {
    // Maximised only once it stands in the window area, which it then fills.
    m_bOpenMaximized = docframe::OpensMaximized();
}

void CDocFrame::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    if (!m_bOpenMaximized)
        return;
    m_bOpenMaximized = false;
    showMaximized();
}

void CDocFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const Qt::WindowStates now = windowState();
    // Maximising or restoring any document window decides how the next one opens; moving,
    // resizing and minimising do not.
    if (((before ^ now) & Qt::WindowMaximized) && !(now & Qt::WindowMinimized))
        docframe::RememberMaximized(now & Qt::WindowMaximized);
}

bool CDocFrame::OnCommand(int) {
    return false;
}
bool CDocFrame::OnUpdateCommand(int, bool&) const {
    return false;
}
bool CDocFrame::IsCommandChecked(int) const {
    return false;
}
