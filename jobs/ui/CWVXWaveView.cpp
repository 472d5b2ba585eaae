/*
 * Shows one record of a job as a table above its waveform, and prints that record as a page. A
 * record number enters through OnUpdate or RefreshShownRecord; both lead to Show, which asks the
 * JobWaveModel what to display and hands the answer to the two controls. Marker moves go the other
 * way: the control's signal reaches OnMarkersChanged, the model takes the positions and the table
 * is read again. These paths share m_nCurRecord, where -1 means no record. Create comes first, and
 * the table follows the records only after OnInitialUpdate has bound it.
 */
#include "jobs/ui/CWVXWaveView.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "core/VekStringTable.h"
#include "jobs/CWVXDoc.h"
#include "jobs/JobPrintPage.h"
#include "jobs/ui/CLogCtrl.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/SharedDialogs.h"
#include "settings/CWaveCtrlOptions.h"

namespace {

constexpr uint32_t kStrComment = 9111;
constexpr uint32_t kStrEnterComment = 9263;

QString Str(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

// Counts as off when there is no options object or no value behind the pointer; any value but 0 is
// on.
bool AutoBaselineSetting() {
    const CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
    return options && options->m_pAutoBaseline && *options->m_pAutoBaseline != 0;
}

}  // namespace

CWVXWaveView::CWVXWaveView(CWVXDoc& doc, QWidget* parent)
    : QWidget(parent), m_pDoc(&doc), m_model(doc) {
    m_wndLog = new CLogCtrl(this);
    m_wndWave = new CWaveCtrl(this);
    m_wndWave->SetHostKind(kHostKindJobFrame);
    Subscribe(CWaveCtrlOptions::GetInstance(), &CWVXWaveView::OnWaveOptionsChanged);
}

CWVXWaveView::~CWVXWaveView() {
    // Ends the subscription of the constructor with the same subject and handler, so that a later
    // settings change cannot call into a destroyed view.
    Unsubscribe(CWaveCtrlOptions::GetInstance(), &CWVXWaveView::OnWaveOptionsChanged);
}

bool CWVXWaveView::Create(int style) {
    if (!m_wndLog->Create(QStringLiteral("Log"), kVisibleLayerRows))
        return false;
    // Gain is disabled whatever the caller passes. The read-only bit is translated, since this
    // view and the control each have their own constant for it.
    int waveStyle = CWaveCtrl::kStyleGainDisabled;
    if (style & kStyleMarkersReadOnly)
        waveStyle |= CWaveCtrl::kStyleMarkersReadOnly;
    if (!m_wndWave->Create(QStringLiteral("Wave"), waveStyle))
        return false;
    m_wndLog->SetFamily(m_pDoc ? m_pDoc->GetTemplateId() : 0);

    connect(m_wndWave, &CWaveCtrl::markersChanged, this, &CWVXWaveView::OnMarkersChanged);
    if (m_pDoc)
        connect(m_pDoc, &CWVXDoc::recordRestored, this,
                [this](int record) { m_model.RecordRestored(record); });
    CWaveChart& chart = m_wndWave->Chart();
    connect(&chart, &CWaveChart::toggleViewFocus, this, &CWVXWaveView::toggleViewFocus);
    connect(&chart, &CWaveChart::stepRecord, this, &CWVXWaveView::stepRecord);
    // Makes a slot from a dialog method. The dialog is looked up at each key press instead of
    // being captured, because it can open and close while the view lives; with no dialog the key
    // does nothing. The method pointer is captured by value, as it is used long after Create has
    // returned.
    const auto toDialog = [this](void (JobAutogaugeDialog::*action)()) {
        return [this, action] {
            if (JobAutogaugeDialog* dialog = m_pDoc ? m_pDoc->GetAutogaugeDialog() : nullptr)
                (dialog->*action)();
        };
    };
    connect(&chart, &CWaveChart::autogaugeNext, this, toDialog(&JobAutogaugeDialog::OnNext));
    // 'G' works without a dialog as well: it opens the dialog, then adds the wave shown.
    connect(&chart, &CWaveChart::addGuideWave, this, [this] {
        if (!m_pDoc)
            return;
        if (!m_pDoc->GetAutogaugeDialog())
            m_pDoc->OnToolsAutogauge();
        // Looked up again, since the call above may have just opened the dialog; if there is still
        // none, no wave is added.
        if (JobAutogaugeDialog* dialog = m_pDoc->GetAutogaugeDialog())
            dialog->OnAddGuideWave();
    });
    connect(&chart, &CWaveChart::removeGuideWave, this,
            toDialog(&JobAutogaugeDialog::OnRemoveGuideWave));
    m_nCurRecord = -1;
    LayoutChildren();
    return true;
}

void CWVXWaveView::OnInitialUpdate() {
    if (m_pDoc) {
        m_wndLog->SetDataProvider(m_pDoc.data());
        // From here on ShowInTable passes records to the table; before this it drops them, which
        // is why the record already shown is sent once more below.
        m_bTableBound = true;
        // The tree's first selection may have come before the table was bound.
        if (m_nCurRecord >= 0)
            m_wndLog->ShowRecord(m_nCurRecord);
    }
    // The controls are stacked, so the wider one sets the width and the heights add up: 600 x 300
    // for the wave and 400 x 120 for the table give 600 x 420.
    m_cxWanted = std::max(m_wndWave->m_cxWanted, m_wndLog->WantedWidth());
    m_cyWanted = m_wndWave->m_cyWanted + m_wndLog->WantedHeight();
    updateGeometry();
    LayoutChildren();
}

void CWVXWaveView::ShowInTable(int record) {
    if (m_bTableBound && m_pDoc)
        m_wndLog->ShowRecord(record);
}

void CWVXWaveView::OnUpdate(int recordHint) {
    Show(recordHint, true);
}

void CWVXWaveView::RefreshShownRecord() {
    if (m_nCurRecord >= 0)
        Show(m_nCurRecord, false);
}

void CWVXWaveView::Show(int recordHint, bool syncDialog) {
    if (!m_pDoc)
        return;
    ShowInTable(recordHint);
    // Set before the model runs and before viewStatus goes out, so a slot that asks for
    // CurrentRecord gets the new record.
    m_nCurRecord = recordHint;

    const JobWaveModel::Shown shown =
        m_model.Show(recordHint, jobwave::LpfSetting(), AutoBaselineSetting());
    emit viewStatus(JobWaveModel::kStatusRecordShown, shown.cutoff);
    // The model can write calipers while it prepares the record. The table was filled before that,
    // so it has to read the record again.
    if (shown.calipersWritten)
        ShowInTable(recordHint);

    // The chart paints once, with its final data, window, gain and markers.
    CWaveCtrl& wave = *m_wndWave;
    wave.SuspendRepaint();
    wave.SetDefaultDataStyle();
    if (shown.done && shown.samples) {
        wave.SetWindowStart(shown.windowStart);
        wave.SetTimeBase(shown.timeBase);
        wave.SetGain(shown.gain);
        wave.LoadWave(*shown.samples);
        wave.ShowWave(false);
    } else {
        // Window, time base and gain are reset along with the wave, so nothing of the record shown
        // before stays on the chart.
        wave.SetWindowStart(0);
        wave.SetTimeBase(JobWaveModel::kEmptyTimeBase);
        wave.SetGain(0);
        wave.ClearWave();
        wave.ShowWave(true);
    }
    wave.SetMarkerColour(CWaveCtrl::kMarkerRed);
    wave.SetMarkers(static_cast<int>(shown.markers.size()), shown.markers.data());
    wave.m_bNotifyPainted = false;
    wave.ResumeRepaint();

    // Only OnUpdate passes true. RefreshShownRecord ends here, so a dialog that has just written
    // the record is not told to sync to it.
    if (!syncDialog)
        return;
    if (JobAutogaugeDialog* dialog = m_pDoc->GetAutogaugeDialog())
        dialog->SyncToCurrentRecord();
}

void CWVXWaveView::OnMarkersChanged(const std::vector<int>& positions) {
    if (!m_pDoc || m_nCurRecord < 0)
        return;
    // On false the table stays as it is. On true only the table is read again; the chart already
    // shows the markers where the user put them.
    if (!m_model.MarkersMoved(m_nCurRecord, positions))
        return;
    ShowInTable(m_nCurRecord);
}

void CWVXWaveView::DetachDocument() {
    // The table was given a plain pointer, which has to be taken back by hand. Clearing m_pDoc
    // then makes Show, OnMarkersChanged and CanPrint stop at their first check.
    m_wndLog->SetDataProvider(nullptr);
    m_bTableBound = false;
    m_pDoc = nullptr;
}

int32_t CWVXWaveView::GetLpfCutoff() const {
    const RefPtr<VekWVX::Record> record =
        m_pDoc ? m_pDoc->GetRecord(m_nCurRecord) : RefPtr<VekWVX::Record>();
    return record ? JobWaveModel::LpfCutoff(jobwave::LpfSetting(), *record) : jobwave::kNoLpf;
}

RefPtr<Data<short>> CWVXWaveView::GetDisplayedWave() const {
    if (m_nCurRecord < 0)
        return RefPtr<Data<short>>();
    return m_wndWave->GetDisplayedWave();
}

void CWVXWaveView::OnWaveOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t) {
    auto* view = dynamic_cast<CWVXWaveView*>(observer);
    auto* options = dynamic_cast<CWaveCtrlOptions*>(subject);
    if (!view || !options || view->m_nCurRecord < 0)
        return;
    // A new cut-off or baseline setting changes the wave itself, so the record is shown afresh.
    // Units only change the table. If both kinds of bit are set, the first branch is enough,
    // because Show fills the table as well.
    const uint32_t changed = options->m_dwChanged;
    if (changed & (CWaveCtrlOptions::kLpfCutoffChanged | CWaveCtrlOptions::kAutoBaselineChanged))
        view->OnUpdate(view->m_nCurRecord);
    else if (changed & CWaveCtrlOptions::kUnitsChanged)
        view->ShowInTable(view->m_nCurRecord);
}

QSize CWVXWaveView::sizeHint() const {
    return {m_cxWanted, m_cyWanted};
}

// Too low for the two controls, the view keeps their wanted heights: the frame grows back.
QSize CWVXWaveView::minimumSizeHint() const {
    return {0, m_wndWave->m_cyWanted + m_wndLog->WantedHeight()};
}

void CWVXWaveView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CWVXWaveView::LayoutChildren() {
    if (!m_wndLog || !m_wndWave)
        return;
    // The table keeps its wanted height and the wave gets the rest. With a table of 120, a view
    // 500 high leaves 380 for the wave; one 100 high would leave -20, which becomes 0.
    const int tableHeight = m_wndLog->WantedHeight();
    m_wndLog->setGeometry(0, 0, width(), tableHeight);
    m_wndWave->setGeometry(0, tableHeight, width(), std::max(0, height() - tableHeight));
}

bool CWVXWaveView::CanPrint() const {
    return m_pDoc && m_nCurRecord >= 0;
}

PrintJob CWVXWaveView::MakePrintJob(const PrintRequest& request) {
    PrintJob job;
    job.request = request;
    job.pageCount = 1;
    // The job may be painted after the view is gone. The guarded pointer then leaves the page
    // blank instead of reaching a destroyed view.
    QPointer<CWVXWaveView> self(this);
    job.paintPage = [self, request](QPainter& painter, QPrinter& printer, int) {
        if (self)
            self->PaintPage(painter, printer, request);
    };
    return job;
}

void CWVXWaveView::PaintPage(QPainter& painter, QPaintDevice& device, const PrintRequest& request) {
    if (!CanPrint())
        return;
    const PrintFonts fonts = MakePrintFonts(device);
    const PageMetrics metrics = MeasurePage(device, fonts);
    // The record is the one shown at the moment of painting, not when the job was made. Family and
    // settings come from the table, and window, gain and labels from the wave control, so the page
    // matches the screen.
    JobPageInput input = ReadJobPageInput(*m_pDoc, m_nCurRecord, m_wndLog->Family(),
                                          m_wndLog->Settings(), kVisibleLayerRows);
    const CWaveCtrl& wave = *m_wndWave;
    input.windowStart = wave.m_nWindowStart;
    input.timeBase = wave.m_nTimeBase;
    input.divisions = wave.m_nDivisions;
    input.gain = wave.m_nGain;
    input.topLabel = wave.TopLabelText().toStdString();
    input.bottomLabel = wave.BottomLabelText().toStdString();
    const PageContent page = BuildJobPage(request, input, metrics);
    PaintPageContent(painter, page, fonts, [this](QPainter& p, const QRect& rect) {
        m_wndWave->Chart().RenderForPrint(p, QRectF(rect));
    });
}

bool CWVXWaveView::OnFilePrint() {
    if (!CanPrint())
        return false;
    return PagePrinter::Print(window(), MakePrintJob({PrintPageKind::kJobWave, {}}));
}

void CWVXWaveView::PrintPreview() {
    if (!CanPrint())
        return;
    PagePrinter::Preview(window(), MakePrintJob({PrintPageKind::kJobWave, {}}));
}

void CWVXWaveView::OnPrintGuideWave() {
    if (!CanPrint())
        return;
    // The comment travels only in the print request.
    CStringItemDlg prompt(Str(kStrComment), Str(kStrEnterComment));
    if (prompt.exec() != QDialog::Accepted)
        return;
    PagePrinter::Preview(
        window(), MakePrintJob({PrintPageKind::kJobGuideWave, prompt.m_value.toStdString()}));
}
