#include "platform/docview/ui/CDocFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSplitter>
#include <QWindowStateChangeEvent>

#include "platform/docview/CDocManager.h"
#include "platform/docview/DocFramePlacement.h"

CDocFrame::CDocFrame(CDocManager& manager, CDocument& doc, QWidget* parent)
    : QMdiSubWindow(parent), m_manager(manager), m_doc(&doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    connect(&doc, &CDocument::titleChanged, this, &CDocFrame::UpdateTitle);
    connect(&doc, &CDocument::modifiedChanged, this, &CDocFrame::UpdateTitle);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    UpdateTitle();
}

CDocFrame::~CDocFrame() {
    // Hiding the window while it is destroyed moves the focus; by then this frame is gone.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        disconnect(app, nullptr, this, nullptr);
}

void CDocFrame::UpdateTitle() {
    if (!m_doc)
        return;
    // The caption is the document's name with " *" after it exactly while the document is
    // modified, whether or not the document marks its own title so.
    QString title = m_doc->GetTitle();
    if (title.endsWith(QLatin1String(" *")))
        title.chop(2);
    if (m_doc->IsModified())
        title += QStringLiteral(" *");
    if (windowTitle() != title)
        setWindowTitle(title);
    emit titleUpdated();
}

QSize CDocFrame::FirstSize(const QSize& area) const {
    const QSize hint = sizeHint();
    const QSize least(area.width() * 2 / 3, area.height() * 2 / 3);
    if (hint.width() >= least.width() && hint.height() >= least.height())
        return hint;
    return hint.expandedTo(least).expandedTo(QSize(320, 240));
}

QSize CDocFrame::minimumSizeHint() const {
    if (isMinimized() || isShaded())
        return QMdiSubWindow::minimumSizeHint();
    return WantedMinimumSize();
}

QSize CDocFrame::WantedMinimumSize() const {
    return QMdiSubWindow::minimumSizeHint();
}

int CDocFrame::MenuFamily() const {
    if (m_menuFamily >= 0)
        return m_menuFamily;
    const CDocTemplate* docTemplate = m_doc ? m_doc->GetDocTemplate() : nullptr;
    return docTemplate ? docTemplate->GetResourceId() : 0;
}

CCmdTarget* CDocFrame::ActiveView() const {
    return m_activeView ? dynamic_cast<CCmdTarget*>(m_activeView.data()) : nullptr;
}

void CDocFrame::SetActiveView(QWidget* view) {
    m_activeView = view;
}

void CDocFrame::OnFocusChanged(QWidget* now) {
    if (!now || !isAncestorOf(now))
        return;
    // The nearest widget around the focus that receives commands is the active view; the focus
    // in a part of it (the chart inside the wave view) keeps that view active.
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (dynamic_cast<CCmdTarget*>(w)) {
            m_activeView = w;
            return;
        }
    }
}

std::vector<CCmdTarget*> CDocFrame::CommandRoute() {
    std::vector<CCmdTarget*> route;
    if (CCmdTarget* view = ActiveView())
        route.push_back(view);
    if (m_doc)
        route.push_back(m_doc);
    route.push_back(this);
    if (m_doc)
        route.push_back(&m_doc->StandardCommands());
    return route;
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

std::unique_ptr<QSplitter> CDocFrame::NewPaneSplitter() {
    auto splitter = std::make_unique<QSplitter>(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

QSplitter* CDocFrame::InstallPanes(std::unique_ptr<QSplitter> splitter, QWidget* tree,
                                   QWidget* view) {
    splitter->addWidget(tree);
    splitter->addWidget(view);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setFocusProxy(tree);
    QSplitter* installed = splitter.release();
    setWidget(installed);
    return installed;
}
