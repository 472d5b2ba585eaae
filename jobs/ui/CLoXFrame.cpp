/*
 * Assembles the window of one log and keeps its size matched to its two panes. Make runs the whole
 * start: the panes are created and connected, filled, fitted, and the frame is then opened.
 * Commands act on the document through m_pDoc. When the manager announces that this document is
 * closing, the document, splitter and view pointers are cleared, and the methods that use them
 * test for that first.
 */
#include "jobs/ui/CLoXFrame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>
#include <algorithm>
#include <memory>

#include "jobs/CLoXDoc.h"
#include "jobs/ui/CLoXDataView.h"
#include "jobs/ui/CLoXTreeView.h"
#include "jobs/ui/TreeFrameFit.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"

namespace {

// Room the splitter takes between and around the two panes.
constexpr int kSplitterAllowance = 10;

const QString kPrnFilter = QStringLiteral("Log Files (*.prn)");
const QString kCsvFilter = QStringLiteral("CSV Files (*.csv)");

// The result is empty for Cancel. A name that has any suffix is kept, so "panel.v2" stays as it
// is, while "panel" becomes "panel.csv" or "panel.prn" after the filter chosen.
QString AskForLogPath(CLoXDoc& doc, QWidget* parent) {
    const QStringList filters = CLoXFrame::SaveAsFilters(doc);
    // Preset to the log's own format, which also decides the extension if the dialog reports no
    // other filter.
    QString selected = filters.front();
    const QString chosen =
        QFileDialog::getSaveFileName(parent, QObject::tr("Save As"), doc.GetPathName(),
                                     filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + (selected == kCsvFilter ? QStringLiteral(".csv") : QStringLiteral(".prn"));
}

// One chooser serves all frames; being a function-local static it is made at the first call.
CLoXFrame::SaveAsChooser& Chooser() {
    static CLoXFrame::SaveAsChooser chooser;
    return chooser;
}

}  // namespace

CLoXFrame::CLoXFrame(CDocManager& manager, CLoXDoc& doc, QWidget* parent)
    : CDocFrame(manager, doc, parent), m_docManager(manager), m_pDoc(&doc) {
    connect(&manager, &CDocManager::documentClosing, this, &CLoXFrame::OnDocumentClosing);
}

CLoXFrame::~CLoXFrame() = default;

CDocFrame* CLoXFrame::Make(CDocManager& manager, CDocument& doc) {
    auto* log = qobject_cast<CLoXDoc*>(&doc);
    if (!log)
        return nullptr;
    // The pointer owns the frame until release, so a frame whose panes cannot be made is deleted
    // here. On success the caller gets the raw pointer.
    auto frame = std::make_unique<CLoXFrame>(manager, *log);
    if (!frame->OnCreateClient())
        return nullptr;
    frame->InitialUpdateFrame();
    frame->OpenAsLastLeft();
    return frame.release();
}

void CLoXFrame::SetSaveAsChooser(SaveAsChooser chooser) {
    Chooser() = std::move(chooser);
}

QStringList CLoXFrame::SaveAsFilters(const CLoXDoc& doc) {
    if (doc.GetTemplateId() == CLoXDoc::kTemplateCsv)
        return {kCsvFilter, kPrnFilter};
    return {kPrnFilter, kCsvFilter};
}

bool CLoXFrame::OnCreateClient() {
    // A second call is refused, as the panes of the first are still in use.
    if (!m_pDoc || m_wndSplitter)
        return false;
    // The splitter is the parent of both panes and is itself held by the pointer, so leaving early
    // after a failed Create deletes all three.
    std::unique_ptr<QSplitter> splitter = NewPaneSplitter();
    auto* tree = new CLoXTreeView(*m_pDoc, splitter.get());
    auto* data = new CLoXDataView(*m_pDoc, splitter.get());
    if (!data->Create())
        return false;
    m_pTreeView = tree;
    m_pDataView = data;
    m_wndSplitter = InstallPanes(std::move(splitter), tree, data);
    // Must be connected before InitialUpdateFrame: the tree selects its first record there, and
    // the signal would otherwise reach nobody.
    connect(tree, &CLoXTreeView::recordSelected, data, &CLoXDataView::OnUpdate);
    return true;
}

void CLoXFrame::InitialUpdateFrame() {
    if (!m_pTreeView || !m_pDataView)
        return;
    m_pTreeView->OnInitialUpdate();
    m_pDataView->OnInitialUpdate();
    FitToViews();
}

QSize CLoXFrame::BorderSize() const {
    return treeframe::BorderSize(*this);
}

// Computes the outer size for a given tree width. With a tree of 150, a table of 700 and a border
// of 8 the width is 150 + 700 + 10 + 8 = 868.
QSize CLoXFrame::WantedFrom(int treeWidth) const {
    const QSize border = BorderSize();
    // The table may grow by its row allowance for a record with many layers.
    const int height = std::max(m_pTreeView->WantedHeight(), m_pDataView->WantedHeight()) +
                       m_pDataView->RowAllowance();
    return {treeWidth + m_pDataView->WantedWidth() + kSplitterAllowance + border.width(),
            height + border.height()};
}

// Works in two passes because the tree's width depends on the height: the first pass gives the
// height, the tree column is widened if needed, and the second gives the width. The height does
// not depend on the tree width, so m_cyWanted holds for both.
void CLoXFrame::FitToViews() {
    if (!m_pTreeView || !m_pDataView)
        return;
    int treeWidth = m_pTreeView->WantedWidth();
    QSize wanted = WantedFrom(treeWidth);
    m_cyWanted = wanted.height();

    // A tree that cannot show all its items at this height gets room for its scroll bar.
    treeWidth = treeframe::TreeColumnWidth(*m_pTreeView, m_pTreeView->RootItem(), treeWidth,
                                           m_cyWanted, BorderSize());
    m_cxTreeWanted = treeWidth;
    wanted = WantedFrom(treeWidth);
    m_cxWanted = wanted.width();
    // A maximised frame keeps its size; the wanted size is still remembered for sizeHint.
    if (!isMaximized())
        resize(wanted);
    // The panes share what is left inside the border and beside the handle. From 868 with a border
    // of 8 and a handle of 5 they get 855: 150 for the tree, 705 for the table.
    const int panes = m_cxWanted - BorderSize().width() - m_wndSplitter->handleWidth();
    m_wndSplitter->setSizes({treeWidth, std::max(0, panes - treeWidth)});
    updateGeometry();
}

QSize CLoXFrame::WantedMinimumSize() const {
    if (!m_pTreeView || !m_pDataView)
        return CDocFrame::WantedMinimumSize();
    // Keeps the column as fitted, scroll bar included, even if the tree itself asks for less.
    return WantedFrom(std::max(m_cxTreeWanted, m_pTreeView->WantedWidth()));
}

QSize CLoXFrame::sizeHint() const {
    if (m_cxWanted > 0 && m_cyWanted > 0)
        return {m_cxWanted, m_cyWanted};
    return CDocFrame::sizeHint();
}

// The manager signals this for any document, so those of other frames are passed over.
void CLoXFrame::OnDocumentClosing(CDocument* doc) {
    if (!m_pDoc || doc != m_pDoc.data())
        return;
    // Cleared first, so that commands arriving from now on are refused.
    m_pDoc = nullptr;
    // The views read the document; they go with it, before anything could reach them.
    if (m_pDataView)
        m_pDataView->DetachDocument();
    if (m_wndSplitter) {
        m_wndSplitter->hide();
        // Deletion waits for the event loop, so a view still handling an event is not destroyed
        // under it. The table therefore has to be detached above, as it outlives this call.
        m_wndSplitter->deleteLater();
    }
    m_wndSplitter = nullptr;
    m_pTreeView = nullptr;
    m_pDataView = nullptr;
}

void CLoXFrame::OnFileSaveAs() {
    if (!m_pDoc)
        return;
    const SaveAsChooser& chooser = Chooser();
    // An installed chooser replaces the file dialog entirely, including its completion of the
    // extension.
    const QString path = chooser ? chooser(*m_pDoc, this) : AskForLogPath(*m_pDoc, this);
    if (!path.isEmpty())
        m_pDoc->SaveAs(m_docManager, path);
}

// False means the command was not handled here, which is also the answer once the document is
// gone.
bool CLoXFrame::OnCommand(int commandId) {
    if (!m_pDoc)
        return false;
    switch (commandId) {
        case kCmdFileSave:
            m_docManager.DoSave(*m_pDoc, false);
            return true;
        case kCmdFileSaveAs:
            OnFileSaveAs();
            return true;
        case kCmdExportMeasurementData:
            m_pDoc->OnExportMeasurementData();
            return true;
        default:
            return false;
    }
}

bool CLoXFrame::OnUpdateCommand(int commandId, bool& enabled) const {
    if (!m_pDoc)
        return false;
    switch (commandId) {
        case kCmdFileSave:
        case kCmdFileSaveAs:
            enabled = true;
            return true;
        case kCmdExportMeasurementData:
            // The command is recognised even when it cannot run; enabled alone carries that
            // difference.
            enabled = m_pDoc->CanExportMeasurementData();
            return true;
        default:
            return false;
    }
}
