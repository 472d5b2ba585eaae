/*
 * Builds and runs the window of one job document: a record tree and a wave view side by side in a
 * splitter, joined by signals. Make sets the order: the panes are created and wired, then filled
 * and measured, and only then is the frame placed. The tree owns the selection, so a record picked
 * there reaches the wave view through recordSelected, and stepping from the wave view goes back
 * through the tree. When the document closes, the document and pane pointers become null, and the
 * record queries then answer -1, false or empty.
 */
#include "jobs/ui/CWVXFrame.h"

#include <QEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <algorithm>
#include <memory>

#include "jobs/CWVXDoc.h"
#include "jobs/ui/CWVXTreeView.h"
#include "jobs/ui/CWVXWaveView.h"
#include "jobs/ui/CWaveCtrl.h"
#include "jobs/ui/TreeFrameFit.h"
#include "platform/docview/CDocManager.h"

namespace {

constexpr int kFileSave = 57603;
constexpr int kFilePrint = 57607;
constexpr int kFilePrintPreview = 57609;
constexpr int kExportMeasurementData = 32780;
constexpr int kPrintGuideWave = 32801;
// The wave view's and the tree's request for the current record's confidence list; no menu,
// toolbar or key issues it.
constexpr int kShowConfidenceList = 32787;
// Room the splitter takes between and around the two panes.
constexpr int kSplitterAllowance = 10;

}  // namespace

CWVXFrame::CWVXFrame(CDocManager& manager, CWVXDoc& doc, QWidget* parent)
    : CDocFrame(manager, doc, parent), m_docManager(manager), m_pDoc(&doc) {
    connect(&manager, &CDocManager::documentClosing, this, &CWVXFrame::OnDocumentClosing);
}

CWVXFrame::~CWVXFrame() {
    // The job view is cleared only while it is still this frame, so a frame registered later keeps
    // its place.
    if (m_pDoc && m_pDoc->GetJobView() == this)
        m_pDoc->SetJobView(nullptr);
}

CDocFrame* CWVXFrame::Make(CDocManager& manager, CDocument& doc) {
    auto* job = qobject_cast<CWVXDoc*>(&doc);
    if (!job)
        return nullptr;
    // The unique_ptr deletes the frame if its panes cannot be made; on success release hands the
    // raw pointer to the caller.
    auto frame = std::make_unique<CWVXFrame>(manager, *job);
    if (!frame->OnCreateClient())
        return nullptr;
    frame->InitialUpdateFrame();
    frame->OpenAsLastLeft();
    return frame.release();
}

bool CWVXFrame::OnCreateClient() {
    // A second call is refused, since it would build another pair of panes and connect everything
    // twice.
    if (!m_pDoc || m_wndSplitter)
        return false;
    CWVXDoc& doc = *m_pDoc;
    // The views get the splitter as parent, and the members are set only after Create succeeds, so
    // a failed Create leaves no pointer to a deleted view.
    std::unique_ptr<QSplitter> splitter = NewPaneSplitter();
    auto* tree = new CWVXTreeView(doc, splitter.get());
    auto* wave = new CWVXWaveView(doc, splitter.get());
    if (!wave->Create(0))
        return false;
    m_pTreeView = tree;
    m_pWaveView = wave;
    m_wndSplitter = InstallPanes(std::move(splitter), tree, wave);

    connect(tree, &CWVXTreeView::recordSelected, wave, &CWVXWaveView::OnUpdate);
    connect(tree, &CWVXTreeView::selectionAboutToChange, wave, [wave] {
        // A marker still moving on the record being left goes back to its place.
        CWaveChart& chart = wave->WaveCtrl().Chart();
        if (chart.Model().IsMoving())
            chart.ReleaseMarker(chart.Model().SelectedMarker());
    });
    connect(tree, &CWVXTreeView::toggleViewFocus, this, [this] { OnToggleViewFocus(m_pTreeView); });
    connect(wave, &CWVXWaveView::toggleViewFocus, this, [this] { OnToggleViewFocus(m_pWaveView); });
    // A character typed in the tree moves the focus to the chart and is passed on. Beyond ASCII
    // only the focus moves: 0xE9, for example, would turn negative in a signed char.
    connect(tree, &CWVXTreeView::chartChar, wave, [wave](QChar ch) {
        CWaveChart& chart = wave->WaveCtrl().Chart();
        chart.setFocus(Qt::OtherFocusReason);
        if (ch.unicode() < 0x80)
            chart.OnChar(static_cast<char>(ch.unicode()));
    });
    connect(wave, &CWVXWaveView::stepRecord, this, &CWVXFrame::StepRecord);
    connect(tree, &CWVXTreeView::viewStatus, this, &CWVXFrame::viewStatus);
    connect(wave, &CWVXWaveView::viewStatus, this, &CWVXFrame::viewStatus);
    connect(&doc, &CWVXDoc::viewStatus, this, &CWVXFrame::viewStatus);
    connect(&doc, &CWVXDoc::markSelectedItem, tree, &CWVXTreeView::OnDocumentModified);

    // Registration comes last, so a failed creation leaves the document's job view as it was.
    doc.SetJobView(this);
    return true;
}

void CWVXFrame::InitialUpdateFrame() {
    if (!m_pTreeView || !m_pWaveView)
        return;
    // The table is bound before the tree makes its first selection, which shows that record.
    m_pWaveView->OnInitialUpdate();
    m_pTreeView->OnInitialUpdate();
    FitToViews();
}

QSize CWVXFrame::BorderSize() const {
    return treeframe::BorderSize(*this);
}

// Widths add up while the taller view sets the height: a tree of 200 and a wave view of 600 with a
// border of 16 give 200 + 600 + 10 + 16 = 826. Both views must exist; callers check that first.
QSize CWVXFrame::WantedFrom(int treeWidth) const {
    const QSize border = BorderSize();
    const int height = std::max(m_pTreeView->WantedHeight(), m_pWaveView->WantedHeight());
    return {treeWidth + m_pWaveView->WantedWidth() + kSplitterAllowance + border.width(),
            height + border.height()};
}

// Fits in two passes, because the tree's need for a scroll bar depends on the height found in the
// first. The height does not depend on the tree width, so the second pass updates only the width.
// A maximized frame keeps its size but still records the wanted one for sizeHint.
void CWVXFrame::FitToViews() {
    if (!m_pTreeView || !m_pWaveView)
        return;
    int treeWidth = m_pTreeView->WantedWidth();
    QSize wanted = WantedFrom(treeWidth);
    m_cxWanted = wanted.width();
    m_cyWanted = wanted.height();
    if (!isMaximized())
        resize(wanted);

    // A tree that cannot show all its items at this height gets room for its scroll bar.
    treeWidth = treeframe::TreeColumnWidth(*m_pTreeView, m_pTreeView->RootItem(), treeWidth,
                                           m_cyWanted, BorderSize());
    m_cxTreeWanted = treeWidth;
    wanted = WantedFrom(treeWidth);
    m_cxWanted = wanted.width();
    if (!isMaximized())
        resize(wanted);

    // The real handle width is taken off here, not the allowance, so the wave view gets the
    // difference: with a handle of 4 and a wanted width of 600 it receives 606.
    const int panes = m_cxWanted - BorderSize().width() - m_wndSplitter->handleWidth();
    m_wndSplitter->setSizes({treeWidth, std::max(0, panes - treeWidth)});
    updateGeometry();
}

QSize CWVXFrame::WantedMinimumSize() const {
    if (!m_pTreeView || !m_pWaveView)
        return CDocFrame::WantedMinimumSize();
    // The fitted width includes any scroll bar room; the larger value wins if the tree has come to
    // want more since the last fit.
    return WantedFrom(std::max(m_cxTreeWanted, m_pTreeView->WantedWidth()));
}

QSize CWVXFrame::sizeHint() const {
    if (m_cxWanted > 0 && m_cyWanted > 0)
        return {m_cxWanted, m_cyWanted};
    return CDocFrame::sizeHint();
}

QSize CWVXFrame::FirstSize(const QSize& area) const {
    QSize size = CDocFrame::FirstSize(area);
    // Room for the cascade of the windows that follow.
    size.setHeight(std::max(size.height(), area.height() * 9 / 10));
    // The area caps the size, but the cap never drops below the wanted minimum: for an area 600
    // high and a minimum of 700, a height of 720 becomes 700.
    return size.boundedTo(area.expandedTo(WantedMinimumSize()));
}

void CWVXFrame::OnToggleViewFocus(QObject* sender) {
    if (!m_pTreeView || !m_pWaveView)
        return;
    if (sender == m_pTreeView)
        m_pWaveView->WaveCtrl().Chart().setFocus(Qt::TabFocusReason);
    else
        m_pTreeView->setFocus(Qt::TabFocusReason);
}

// Only the sign of step counts: any negative value goes up one visible row, and zero or more goes
// down one.
void CWVXFrame::StepRecord(int step) {
    if (!m_pTreeView)
        return;
    QTreeWidgetItem* current = m_pTreeView->currentItem();
    if (!current)
        return;
    QTreeWidgetItem* next =
        step < 0 ? m_pTreeView->itemAbove(current) : m_pTreeView->itemBelow(current);
    // The top item holds no record: the chart steps between records only.
    if (!next || !next->parent())
        return;
    m_pTreeView->setCurrentItem(next);
    m_pTreeView->scrollToItem(next);
}

void CWVXFrame::OnDocumentClosing(CDocument* doc) {
    // The manager's signal reports any document's closing, so others are ignored.
    if (!m_pDoc || doc != m_pDoc.data())
        return;
    if (m_pDoc->GetJobView() == this)
        m_pDoc->SetJobView(nullptr);
    m_pDoc = nullptr;
    // The views read the document; they go with it, before anything could reach them.
    if (m_pWaveView)
        m_pWaveView->DetachDocument();
    if (m_wndSplitter) {
        m_wndSplitter->hide();
        // Deletion waits for the event loop, as a view's own handler may still be running; the
        // pointers are cleared at once so nothing uses the views meanwhile.
        m_wndSplitter->deleteLater();
    }
    m_wndSplitter = nullptr;
    m_pTreeView = nullptr;
    m_pWaveView = nullptr;
}

bool CWVXFrame::OnCommand(int commandId) {
    if (!m_pDoc)
        return CDocFrame::OnCommand(commandId);
    switch (commandId) {
        case kFileSave:
            m_pDoc->OnFileSave(m_docManager);
            return true;
        case kExportMeasurementData:
            m_pDoc->OnExportMeasurementData();
            return true;
        case kFilePrint:
            if (m_pWaveView)
                m_pWaveView->OnFilePrint();
            return true;
        case kFilePrintPreview:
            if (m_pWaveView)
                m_pWaveView->PrintPreview();
            return true;
        case kPrintGuideWave:
            if (m_pWaveView)
                m_pWaveView->OnPrintGuideWave();
            return true;
        case kShowConfidenceList:
            ShowConfidenceList();
            return true;
        default:
            break;
    }
    // The record tree carries out the job window's commands, whichever view has the focus.
    return (m_pTreeView && m_pTreeView->OnCommand(commandId)) || CDocFrame::OnCommand(commandId);
}

void CWVXFrame::ShowConfidenceList() {
    if (!m_pDoc || !m_pWaveView)
        return;
    const int record = m_pWaveView->CurrentRecord();
    // A negative number means no record is shown.
    if (record < 0)
        return;
    m_pDoc->ShowConfidenceList(record);
    // The confidences changed: the table and the record's mark show them.
    RefreshRecordImage(record);
}

// The return value tells whether the command is known here; enabled carries its state. The tree's
// check state is dropped, as IsCommandChecked asks for it separately.
bool CWVXFrame::OnUpdateCommand(int commandId, bool& enabled) const {
    if (!m_pDoc)
        return CDocFrame::OnUpdateCommand(commandId, enabled);
    switch (commandId) {
        case kFileSave:
        case kExportMeasurementData:
            enabled = true;
            return true;
        case kFilePrint:
        case kFilePrintPreview:
        case kPrintGuideWave:
        case kShowConfidenceList:
            enabled = m_pWaveView && m_pWaveView->CanPrint();
            return true;
        default:
            break;
    }
    bool checked = false;
    return (m_pTreeView && m_pTreeView->GetCommandState(commandId, &enabled, &checked)) ||
           CDocFrame::OnUpdateCommand(commandId, enabled);
}

bool CWVXFrame::IsCommandChecked(int commandId) const {
    bool enabled = false;
    bool checked = false;
    if (m_pDoc && m_pTreeView && m_pTreeView->GetCommandState(commandId, &enabled, &checked))
        return checked;
    return CDocFrame::IsCommandChecked(commandId);
}

int32_t CWVXFrame::GetShownRecord() const {
    return m_pWaveView ? m_pWaveView->CurrentRecord() : -1;
}

RefPtr<Data<short>> CWVXFrame::GetDisplayedWave() const {
    return m_pWaveView ? m_pWaveView->GetDisplayedWave() : RefPtr<Data<short>>();
}

bool CWVXFrame::SelectRecord(int32_t record) {
    return m_pTreeView && m_pTreeView->SelectRecord(record);
}

std::vector<int32_t> CWVXFrame::GetRecordsInTreeOrder() const {
    return m_pTreeView ? m_pTreeView->GetRecordsInTreeOrder() : std::vector<int32_t>();
}

int32_t CWVXFrame::GetFirstRecordInTreeOrder() const {
    return m_pTreeView ? m_pTreeView->GetRecordAtRow(0) : -1;
}

// Follows tree order, not record numbers: with rows 4, 7, 2 the record after 7 is 2. A record not
// in the tree gives -1.
int32_t CWVXFrame::GetNextRecordInTreeOrder(int32_t record) const {
    if (!m_pTreeView)
        return -1;
    const int row = m_pTreeView->GetRowOfRecord(record);
    return row < 0 ? -1 : m_pTreeView->GetRecordAtRow(row + 1);
}

// The tree's mark is refreshed for whichever record is named, but the wave view only for the one
// it shows.
void CWVXFrame::RefreshRecordImage(int32_t record) {
    if (m_pTreeView)
        m_pTreeView->RefreshRecordImage(record);
    // Autogauge has just written the record: the markers follow when it is the one shown.
    if (m_pWaveView && record == m_pWaveView->CurrentRecord())
        m_pWaveView->RefreshShownRecord();
}

QObject* CWVXFrame::GetFrameWindow() const {
    return const_cast<CWVXFrame*>(this);
}
