#include "calibration/ui/CCaXFrame.h"

#include <QSplitter>
#include <QStyle>
#include <memory>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXTreeView.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/DocFrameFit.h"

namespace {

constexpr int kFileSave = 57603;

}  // namespace

CCaXFrame::CCaXFrame(CDocManager& manager, CCaXDoc& doc, QWidget* parent)
    : CDocFrame(manager, doc, parent), m_docManager(manager), m_pDoc(&doc) {
    setObjectName(QStringLiteral("CalibrationFrame"));
    connect(&manager, &CDocManager::documentClosing, this, &CCaXFrame::OnDocumentClosing);
}

CCaXFrame::~CCaXFrame() {
    if (m_pDoc && m_pDoc->m_pFrame == this)
        m_pDoc->m_pFrame = nullptr;
}

CDocFrame* CCaXFrame::Make(CDocManager& manager, CDocument& doc) {
    auto* cal = qobject_cast<CCaXDoc*>(&doc);
    if (!cal)
        return nullptr;
    auto frame = std::make_unique<CCaXFrame>(manager, *cal);
    if (!frame->OnCreateClient())
        return nullptr;
    frame->InitialUpdateFrame();
    frame->OpenAsLastLeft();
    return frame.release();
}

bool CCaXFrame::OnCreateClient() {
    if (!m_pDoc || m_wndSplitter)
        return false;
    std::unique_ptr<QSplitter> splitter = NewPaneSplitter();
    auto* tree = new CCaXTreeView(*m_pDoc, splitter.get());
    auto* data = new CCaXDataView(*m_pDoc, splitter.get());
    if (!data->Create())
        return false;
    m_pTreeView = tree;
    m_pDataView = data;
    // The tree is the window's first view: it has the focus and the commands until the user
    // moves to the data view.
    m_wndSplitter = InstallPanes(std::move(splitter), tree, data);
    SetActiveView(tree);
    m_pDoc->m_pFrame = this;
    return true;
}

void CCaXFrame::InitialUpdateFrame() {
    if (!m_pDataView)
        return;
    m_pDataView->OnInitialUpdate();
    if (m_pTreeView)
        m_pTreeView->OnInitialUpdate();
    FitToViews();
    // Showing the first record moves the focus into the chart; the window opens with the tree
    // as its active view and the keyboard in it, as the other document windows do.
    if (m_pTreeView) {
        m_pTreeView->setFocus(Qt::OtherFocusReason);
        SetActiveView(m_pTreeView);
    }
}

void CCaXFrame::FitToViews() {
    if (!m_pDataView)
        return;
    docframe::FitViews views;
    views.dataWidth = m_pDataView->WantedWidth();
    views.dataHeight = m_pDataView->WantedHeight();
    // The decoration the style gives a child window.
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    views.borderWidth = 2 * frameWidth;
    views.borderHeight = titleHeight + frameWidth;
    if (m_pTreeView) {
        views.treeWidth = m_pTreeView->WantedWidth();
        views.treeHeight = m_pTreeView->WantedHeight();
        views.scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The tree stands as tall as the window's client area: it needs a scroll bar when that
        // shows fewer rows than it holds.
        const int paneHeight = std::max(views.treeHeight, views.dataHeight);
        views.treeNeedsScrollBar =
            m_pTreeView->VisibleCountAt(paneHeight) < m_pTreeView->ItemCount();
    }
    docframe::Fit fit = docframe::FitCalibrationFrame(views);
    if (!m_pTreeView) {
        // No tree pane: neither its column nor the splitter's room between two panes.
        fit.cxWanted = views.dataWidth + views.borderWidth;
        fit.treeColumn = 0;
    }
    m_cxWanted = fit.cxWanted;
    m_cyWanted = fit.cyWanted;
    if (!isMaximized())
        resize(m_cxWanted, m_cyWanted);
    if (m_pTreeView)
        m_wndSplitter->setSizes(
            {fit.treeColumn, std::max(0, m_wndSplitter->width() - fit.treeColumn)});
    updateGeometry();
    if (m_pDoc)
        setWindowTitle(windowTitle());
}

QSize CCaXFrame::WantedMinimumSize() const {
    if (m_cxWanted > 0 && m_cyWanted > 0)
        return {m_cxWanted, m_cyWanted};
    return CDocFrame::WantedMinimumSize();
}

QSize CCaXFrame::sizeHint() const {
    return WantedMinimumSize();
}

void CCaXFrame::OnDocumentClosing(CDocument* doc) {
    if (!m_pDoc || doc != m_pDoc.data())
        return;
    if (m_pDoc->m_pFrame == this)
        m_pDoc->m_pFrame = nullptr;
    m_pDoc = nullptr;
    // The views read the document; they go with it, before anything could reach them.
    if (m_pDataView)
        m_pDataView->DetachDocument();
    if (m_pTreeView)
        m_pTreeView->DetachDocument();
    if (m_wndSplitter) {
        m_wndSplitter->hide();
        m_wndSplitter->deleteLater();
    }
    m_wndSplitter = nullptr;
    m_pDataView = nullptr;
    m_pTreeView = nullptr;
}

bool CCaXFrame::OnCommand(int commandId) {
    if (!m_pDoc)
        return false;
    if (commandId == kFileSave) {
        m_pDoc->OnFileSave(&m_docManager);
        return true;
    }
    // What the active view leaves goes to the other one: the tree's Add while the focus is in
    // the data view, the editor's Undo while it is in the tree.
    const CCmdTarget* active = ActiveView();
    if (m_pTreeView && active != m_pTreeView && m_pTreeView->OnCommand(commandId))
        return true;
    return m_pDataView && active != m_pDataView && m_pDataView->OnCommand(commandId);
}

bool CCaXFrame::OnUpdateCommand(int commandId, bool& enabled) const {
    if (!m_pDoc)
        return false;
    if (commandId == kFileSave) {
        enabled = true;
        return true;
    }
    const CCmdTarget* active = ActiveView();
    if (m_pTreeView && active != m_pTreeView && m_pTreeView->OnUpdateCommand(commandId, enabled))
        return true;
    return m_pDataView && active != m_pDataView && m_pDataView->OnUpdateCommand(commandId, enabled);
}
