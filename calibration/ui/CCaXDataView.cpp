#include "calibration/ui/CCaXDataView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaxCtrl.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/ui/CWaveCtrl.h"
#include "settings/CCaxCtrlOptions.h"

using caxedit::Command;

CCaXDataView::CCaXDataView(CCaXDoc& doc, QWidget* parent) : QWidget(parent), m_pDoc(&doc) {
    setObjectName(QStringLiteral("CalibrationDataView"));
    m_wndCax = new CCaxCtrl(this);
    m_wndWave = new CWaveCtrl(this);
    m_wndWave->SetHostKind(kHostKindCalibration);
    Subscribe(CCaxCtrlOptions::Instance(), &CCaXDataView::OnOptionsChanged);
}

CCaXDataView::~CCaXDataView() {
    Unsubscribe(CCaxCtrlOptions::Instance(), &CCaXDataView::OnOptionsChanged);
    if (m_pDoc && m_pDoc->m_pDataView == this)
        m_pDoc->m_pDataView = nullptr;
}

bool CCaXDataView::Create() {
    if (!m_wndCax->Create(QStringLiteral("Cax"), kLayerRows))
        return false;
    if (!m_wndWave->Create(QStringLiteral("Guide Wave"), CWaveCtrl::kStyleGainDisabled))
        return false;
    connect(m_wndCax, &CCaxCtrl::caxChanged, this, &CCaXDataView::OnCaxChanged);
    connect(m_wndWave, &CWaveCtrl::markersChanged, this, &CCaXDataView::OnMarkersChanged);
    m_nCurRecord = -1;
    if (m_pDoc)
        m_pDoc->m_pDataView = this;
    ResetWaveDisplay();
    ApplyMarkerLock();
    LayoutChildren();
    return true;
}

void CCaXDataView::DetachDocument() {
    if (m_pDoc && m_pDoc->m_pDataView == this)
        m_pDoc->m_pDataView = nullptr;
    m_pDoc = nullptr;
    m_wndCax->SetDataInterface(nullptr);
    m_wndCax->ShowRecord(-1);
}

void CCaXDataView::OnInitialUpdate() {
    m_wndCax->SetDataInterface(m_pDoc.data());
    m_wndCax->ShowRecord(m_nCurRecord);
    m_cxWanted = std::max(m_wndCax->m_cxWanted, m_wndWave->m_cxWanted);
    m_cyWanted = m_wndCax->m_cyWanted + m_wndWave->m_cyWanted;
    updateGeometry();
    LayoutChildren();
    OnUpdate(0, 0);
}

void CCaXDataView::OnUpdate(int record, int guide) {
    if (!m_pDoc || m_pDoc->GetRecordCount() == 0)
        return;
    if (m_wndCax->GetDataInterface()) {
        m_wndCax->ShowRecord(record);
        const RefPtr<VekCa2>& file = m_pDoc->GetFile();
        RefPtr<VekCaX::Record> rec;
        if (file && record >= 0 && record < file->GetRecordCount())
            rec = file->GetRecord(record);
        const int guides = rec ? rec->GetGuideWaveCount() : 0;
        RefPtr<VekCaX::Record::GuideWave> wave;
        if (guide >= 0 && guide < guides)
            wave = rec->GetGuideWave(static_cast<int16_t>(guide));
        RefPtr<Data<short>> samples = wave ? wave->GetWave() : RefPtr<Data<short>>();
        if (!wave || !samples) {
            m_wndWave->ResumeRepaint();
            ResetWaveDisplay();
            m_wndWave->ResumeRepaint();
        } else {
            const Data<double> converted(*samples);
            m_wndWave->SuspendRepaint();
            m_wndWave->SetDefaultDataStyle();
            m_wndWave->SetWindowStart(0);
            m_wndWave->SetTimeBase(static_cast<int16_t>(wave->GetNsPerDivision()));
            // Records of a ".ca2" file keep no gain.
            m_wndWave->SetGain(0);
            m_wndWave->LoadWave(converted);
            m_wndWave->ShowWave(false);
            std::vector<int> markers(static_cast<size_t>(std::max(0, wave->GetMarkerCount())));
            for (size_t i = 0; i < markers.size(); ++i)
                markers[i] = wave->GetMarkerPositionWide(static_cast<int32_t>(i));
            m_wndWave->SetMarkers(static_cast<int>(markers.size()), markers.data());
            m_wndWave->ResumeRepaint();
        }
    }
    m_nCurRecord = record;
    m_nCurGuide = guide;
}

void CCaXDataView::ResetWaveDisplay() {
    CWaveCtrl& wave = *m_wndWave;
    wave.SetMarkers(0, nullptr);
    wave.SetDefaultDataStyle();
    wave.SetWindowStart(0);
    wave.SetTimeBase(kEmptyTimeBase);
    wave.SetGain(0);
    wave.ClearWave();
    wave.ShowWave(true);
    wave.SetMarkerColour(CWaveCtrl::kMarkerRed);
    wave.SetMarkers(0, nullptr);
    wave.m_bNotifyPainted = false;
    wave.Chart().update();
}

void CCaXDataView::OnMarkersChanged(const std::vector<int>& positions) {
    if (!m_pDoc)
        return;
    const RefPtr<VekCa2>& file = m_pDoc->GetFile();
    if (file && m_nCurRecord >= 0 && m_nCurRecord < file->GetRecordCount()) {
        RefPtr<VekCaX::Record> rec = file->GetRecord(m_nCurRecord);
        if (rec && m_nCurGuide >= 0 && m_nCurGuide < rec->GetGuideWaveCount()) {
            RefPtr<VekCaX::Record::GuideWave> wave =
                rec->GetGuideWave(static_cast<int16_t>(m_nCurGuide));
            // The chart may hold fewer markers than the guide wave: only those are written.
            const int count = std::min<int>(wave ? wave->GetMarkerCount() : 0,
                                            static_cast<int>(positions.size()));
            for (int i = 0; i < count; ++i)
                wave->SetMarkerPositionWide(i, positions[static_cast<size_t>(i)]);
        }
    }
    m_pDoc->SetModifiedFlag(true);
    emit m_pDoc->recordsRelabel();
}

void CCaXDataView::OnCaxChanged() {
    if (!m_pDoc)
        return;
    m_pDoc->SetModifiedFlag(true);
    emit m_pDoc->recordsRelabel();
}

void CCaXDataView::OnOptionsChanged(CVekObserver* observer, CVekSubject*, uint32_t) {
    if (auto* self = dynamic_cast<CCaXDataView*>(observer))
        self->ApplyMarkerLock();
}

void CCaXDataView::ApplyMarkerLock() {
    m_wndWave->SetMarkerLock(!CCaxCtrl::IsLayerEditingAllowed());
}

void CCaXDataView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CCaXDataView::LayoutChildren() {
    const int top = m_wndCax->m_cyWanted;
    m_wndCax->setGeometry(0, 0, width(), top);
    m_wndWave->setGeometry(0, top, width(), std::max(0, height() - top));
}

bool CCaXDataView::OnUpdateCommand(int commandId, bool& enabled) const {
    const caxedit::State state = m_wndCax->EditState();
    switch (commandId) {
        case kEditUndo:
            enabled = caxedit::IsEnabled(Command::Undo, state);
            return true;
        case kEditCut:
            enabled = caxedit::IsEnabled(Command::Cut, state);
            return true;
        case kEditCopy:
            enabled = caxedit::IsEnabled(Command::Copy, state);
            return true;
        case kEditPaste:
            enabled = caxedit::IsEnabled(Command::Paste, state);
            return true;
        case kEditInsert:
            enabled = caxedit::IsEnabled(Command::Insert, state);
            return true;
        case kEditDelete:
            enabled = caxedit::IsEnabled(Command::Delete, state);
            return true;
        default:
            return false;
    }
}

bool CCaXDataView::OnCommand(int commandId) {
    bool enabled = false;
    if (!OnUpdateCommand(commandId, enabled))
        return false;
    if (!enabled || !m_pDoc)
        return true;
    CCaxCtrl& cax = *m_wndCax;
    const caxedit::State state = cax.EditState();
    const bool onRows = caxedit::RowTarget(state) == caxedit::Target::Rows;
    switch (commandId) {
        case kEditUndo:
            // The rows' undo works whenever no text edit is in use, also with no row current
            // (after the only layer was deleted).
            if (state.editingAllowed && !state.cellEditorVisible && !state.fieldActive)
                cax.UndoRow();
            else
                cax.UndoText();
            break;
        case kEditCut:
            cax.CutText();
            break;
        case kEditCopy:
            cax.Copy();
            break;
        case kEditPaste:
            if (onRows)
                cax.PasteRow(QGuiApplication::clipboard()->text());
            else
                cax.PasteText();
            break;
        case kEditInsert:
            if (onRows && cax.InsertRow() == CaxLayerRows::InsertResult::Full)
                ShowMessageBox(VekLoadString(kMsgInsertFull), kMbOk | kMbIconExclamation);
            break;
        case kEditDelete:
            if (state.cellEditorVisible || state.fieldActive) {
                cax.DeleteText();
            } else if (state.editingAllowed && state.rowCurrent) {
                if (ShowMessageBox(VekLoadString(kMsgDeleteLayer), kMbYesNo | kMbIconQuestion) ==
                    kIdYes)
                    cax.DeleteRow();
            }
            break;
        default:
            break;
    }
    return true;
}
