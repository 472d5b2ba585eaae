/*
 * Shows one calibration record with its layer editor on top and a guide wave chart below, and
 * prints the records. OnUpdate loads the chosen record and guide wave into both children and
 * remembers their indices; edits in the children come back through signals, are written to or
 * noted in the document, and mark it modified. Create must succeed before OnInitialUpdate connects
 * the editor to the document's data. Menu commands are checked by OnUpdateCommand and carried out
 * by OnCommand. Printing packs the current choices into a job whose callbacks later measure and
 * paint the pages.
 */
#include "calibration/ui/CCaXDataView.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaxCtrl.h"
#include "core/Cp1252.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/ui/CWaveChart.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/SharedDialogs.h"
#include "settings/CCaxCtrlOptions.h"

using caxedit::Command;

namespace {

constexpr uint32_t kStrComment = 9111;
constexpr uint32_t kStrEnterComment = 9263;
constexpr uint32_t kStrPrinted = 9019;
// The fonts' sizes in tenths of a point: the listing's and the guide-wave page's.
constexpr int kListingFontSize = 90;
constexpr int kGuidePageFontSize = 95;

QString Str(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

// Decodes the record's Windows-1252 bytes to UTF-8, which the print input expects; a null pointer
// becomes an empty text.
std::string Text(const char* bytes) {
    return bytes ? cp1252::DecodeToUtf8(bytes) : std::string();
}

// Sets a flag for as long as it lives.
class FlagScope {
public:
    // The destructor clears the flag on each way out of the scope, early returns included. It
    // writes false rather than restoring an earlier value, so scopes on the same flag must not be
    // nested.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    // A copy would clear the flag when it died, while the original scope was still running.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CCaXDataView::CCaXDataView(CCaXDoc& doc, QWidget* parent) : QWidget(parent), m_pDoc(&doc) {
    setObjectName(QStringLiteral("CalibrationDataView"));
    m_wndCax = new CCaxCtrl(this);
    m_wndWave = new CWaveCtrl(this);
    m_wndWave->SetHostKind(kHostKindCalibration);
    Subscribe(CCaxCtrlOptions::Instance(), &CCaXDataView::OnOptionsChanged);
}

CCaXDataView::~CCaXDataView() {
    // Undoes the constructor's subscription with the same subject and callback, so that the
    // options do not notify a destroyed view.
    Unsubscribe(CCaxCtrlOptions::Instance(), &CCaXDataView::OnOptionsChanged);
    // The document's pointer is cleared only while it still names this view; another view may have
    // registered itself since.
    if (m_pDoc && m_pDoc->m_pDataView == this)
        m_pDoc->m_pDataView = nullptr;
}

bool CCaXDataView::Create() {
    // If either child fails, the method leaves before signals are connected and before the
    // document learns of this view.
    if (!m_wndCax->Create(QStringLiteral("Cax"), kLayerRows))
        return false;
    if (!m_wndWave->Create(QStringLiteral("Guide Wave"), CWaveCtrl::kStyleGainDisabled))
        return false;
    connect(m_wndCax, &CCaxCtrl::caxChanged, this, &CCaXDataView::OnCaxChanged);
    connect(m_wndWave, &CWaveCtrl::markersChanged, this, &CCaXDataView::OnMarkersChanged);
    // No record is shown yet; -1 fails the range tests, so a marker change cannot be written to a
    // record.
    m_nCurRecord = -1;
    if (m_pDoc)
        m_pDoc->m_pDataView = this;
    ResetWaveDisplay();
    ApplyMarkerLock();
    LayoutChildren();
    return true;
}

// Cuts the ties in both directions while the view lives on. The handlers and commands test m_pDoc
// and do nothing after this.
void CCaXDataView::DetachDocument() {
    if (m_pDoc && m_pDoc->m_pDataView == this)
        m_pDoc->m_pDataView = nullptr;
    m_pDoc = nullptr;
    // The editor lets go of the document's data before it is told to show no record.
    m_wndCax->SetDataInterface(nullptr);
    m_wndCax->ShowRecord(-1);
}

void CCaXDataView::OnInitialUpdate() {
    // Must come before OnUpdate, which loads the children only when the editor has a data
    // interface.
    m_wndCax->SetDataInterface(m_pDoc.data());
    m_wndCax->ShowRecord(m_nCurRecord);
    // The children are stacked, so the wider one sets the width and their heights add up.
    m_cxWanted = std::max(m_wndCax->m_cxWanted, m_wndWave->m_cxWanted);
    m_cyWanted = m_wndCax->m_cyWanted + m_wndWave->m_cyWanted;
    updateGeometry();
    LayoutChildren();
    // Starts with the first record and its first guide wave; an empty document leaves the display
    // as Create prepared it.
    OnUpdate(0, 0);
}

void CCaXDataView::OnUpdate(int record, int guide) {
    if (!m_pDoc || m_pDoc->GetRecordCount() == 0)
        return;
    if (m_wndCax->GetDataInterface()) {
        m_wndCax->ShowRecord(record);
        const RefPtr<VekCa2>& file = m_pDoc->GetFile();
        RefPtr<VekCaX::Record> rec;
        // An index out of range leaves rec null, which makes the guide count 0 and leads to the
        // empty chart below instead of a read past the file's records.
        if (file && record >= 0 && record < file->GetRecordCount())
            rec = file->GetRecord(record);
        const int guides = rec ? rec->GetGuideWaveCount() : 0;
        RefPtr<VekCaX::Record::GuideWave> wave;
        if (guide >= 0 && guide < guides)
            wave = rec->GetGuideWave(static_cast<int16_t>(guide));
        // A guide wave without sample data is treated the same as no guide wave.
        RefPtr<Data<short>> samples = wave ? wave->GetWave() : RefPtr<Data<short>>();
        if (!wave || !samples) {
            m_wndWave->ResumeRepaint();
            ResetWaveDisplay();
            m_wndWave->ResumeRepaint();
        } else {
            // The file keeps the samples as 16-bit integers while the chart is loaded with
            // doubles, so a converted copy is made first.
            const Data<double> converted(*samples);
            // Repainting is held until the wave, its scale and its markers are set, so a
            // half-changed chart is not drawn.
            m_wndWave->SuspendRepaint();
            m_wndWave->SetDefaultDataStyle();
            m_wndWave->SetWindowStart(0);
            m_wndWave->SetTimeBase(static_cast<int16_t>(wave->GetNsPerDivision()));
            // Records of a ".ca2" file keep no gain.
            m_wndWave->SetGain(0);
            m_wndWave->LoadWave(converted);
            m_wndWave->ShowWave(false);
            // The lower bound of 0 matters because a negative count cast to size_t would ask for
            // an enormous vector.
            std::vector<int> markers(static_cast<size_t>(std::max(0, wave->GetMarkerCount())));
            for (size_t i = 0; i < markers.size(); ++i)
                markers[i] = wave->GetMarkerPositionWide(static_cast<int32_t>(i));
            m_wndWave->SetMarkers(static_cast<int>(markers.size()), markers.data());
            m_wndWave->ResumeRepaint();
        }
    }
    // Remembered for OnMarkersChanged, which writes to this record and guide, and for
    // PaintGuidePage.
    m_nCurRecord = record;
    m_nCurGuide = guide;
}

// Brings the chart to its empty state: no wave, no markers, window start and gain 0 and the empty
// time base. Used by Create and whenever OnUpdate finds nothing to draw.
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
    // The indices date from the last OnUpdate, so they are tested against the file again before
    // use.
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
    // Marks the document and asks for new record labels once per change, after the loop, not once
    // per marker.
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
    // The callback works on the observer it is handed, not on a view of its own; the cast skips an
    // observer of another class.
    if (auto* self = dynamic_cast<CCaXDataView*>(observer))
        self->ApplyMarkerLock();
}

void CCaXDataView::ApplyMarkerLock() {
    // Marker dragging follows the same permission as layer editing. Create sets the lock once, and
    // each options notification sets it again.
    m_wndWave->SetMarkerLock(!CCaxCtrl::IsLayerEditingAllowed());
}

void CCaXDataView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CCaXDataView::LayoutChildren() {
    // The editor keeps its wanted height and the chart takes the rest: a view 500 high with an
    // editor of 180 leaves 320. A view lower than the editor gives the chart height 0, not a
    // negative one.
    const int top = m_wndCax->m_cyWanted;
    m_wndCax->setGeometry(0, 0, width(), top);
    m_wndWave->setGeometry(0, top, width(), std::max(0, height() - top));
}

// The return value tells whether the command belongs to this view, and enabled whether it can run
// now. For a foreign command enabled is left untouched.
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
        case kFilePrint:
        case kFilePrintPreview:
            enabled = CanPrint();
            return true;
        default:
            return false;
    }
}

bool CCaXDataView::OnCommand(int commandId) {
    // The two print commands are handled before the general check because their methods test
    // CanPrint themselves.
    if (commandId == kFilePrint) {
        OnFilePrint();
        return true;
    }
    if (commandId == kFilePrintPreview) {
        PrintPreview();
        return true;
    }
    bool enabled = false;
    // False leaves a foreign command to the caller, whereas a known but disabled one is reported
    // as handled and does nothing.
    if (!OnUpdateCommand(commandId, enabled))
        return false;
    if (!enabled || !m_pDoc)
        return true;
    CCaxCtrl& cax = *m_wndCax;
    // Taken once before acting, so the choice between text and rows rests on the state at the
    // moment of the command.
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
            // The clipboard holds either layers or text for a field; the current target, not the
            // content, decides which paste runs.
            if (onRows)
                cax.PasteRow(QGuiApplication::clipboard()->text());
            else
                cax.PasteText();
            break;
        case kEditInsert:
            // The row is inserted inside the condition, and only when the rows are the target. The
            // message appears only when the result says the table is full.
            if (onRows && cax.InsertRow() == CaxLayerRows::InsertResult::Full)
                ShowMessageBox(VekLoadString(kMsgInsertFull), kMbOk | kMbIconExclamation);
            break;
        case kEditDelete:
            // A text edit in progress takes the key first and deletes without asking; removing a
            // whole layer needs a Yes.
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

// --- printing
// -------------------------------------------------------------------------------------

bool CCaXDataView::CanPrint() const {
    // The printing flag refuses a second print while one is still running, for instance from its
    // own dialogs. An open preview does not block printing.
    return m_pDoc && !m_bPrinting && m_pDoc->GetRecordCount() > 0;
}

calprint::Layout CCaXDataView::PrintLayout() const {
    if (!m_pDoc)
        return calprint::Layout::kAllRecords;
    return calprint::LayoutFor(m_pDoc->SelectedRecord(), m_pDoc->SelectedGuideWave(),
                               m_pDoc->GetRecordCount());
}

bool CCaXDataView::AskComment() {
    CStringItemDlg prompt(Str(kStrComment), Str(kStrEnterComment));
    // Cancelling keeps the earlier comment and stops the print or preview.
    if (prompt.exec() != QDialog::Accepted)
        return false;
    m_strComment = prompt.m_value;
    return true;
}

bool CCaXDataView::OnFilePrint() {
    if (!CanPrint())
        return false;
    // A print chosen while the preview is open prints what the preview shows, comment and all.
    if (!m_bPreviewOpen && !AskComment())
        return false;
    const PrintJob job = MakePrintJob(m_strComment.toStdString());
    // Set after the comment dialog and held until Print returns.
    const FlagScope printing(m_bPrinting);
    return PagePrinter::Print(window(), job);
}

void CCaXDataView::PrintPreview() {
    if (!CanPrint() || m_bPreviewOpen)
        return;
    if (!AskComment())
        return;
    const PrintJob job = MakePrintJob(m_strComment.toStdString());
    // While this is set, OnFilePrint reuses the comment and a second preview is refused.
    const FlagScope preview(m_bPreviewOpen);
    PagePrinter::Preview(window(), job);
}

// Fixes layout, record, guide and comment now and copies them into the callbacks, so a later
// change of selection does not alter a job under way. The page contents themselves are read from
// the document when each page is painted.
PrintJob CCaXDataView::MakePrintJob(const std::string& comment) {
    const calprint::Layout layout = PrintLayout();
    const bool guidePage = layout == calprint::Layout::kGuideWave;
    // -1 stands for the whole listing; a record number restricts it to that record.
    const int onlyRecord =
        layout == calprint::Layout::kOneRecord && m_pDoc ? m_pDoc->SelectedRecord() : -1;
    const int guide = m_pDoc ? m_pDoc->SelectedGuideWave() : -1;
    PrintJob job;
    job.request.kind = guidePage ? PrintPageKind::kCalGuideWave : PrintPageKind::kCalListing;
    job.request.comment = comment;
    // The callbacks may run after the view has gone. The guarded pointer then reads as null, and
    // they count one page or paint nothing.
    QPointer<CCaXDataView> self(this);
    if (!guidePage)
        job.countPages = [self, onlyRecord](QPrinter& printer) {
            return self && self->m_pDoc ? self->MeasureListing(printer, onlyRecord).PageCount() : 1;
        };
    // The job counts pages from 0 and the listing from 1, so page 0 is painted as listing page 1.
    job.paintPage = [self, comment, guidePage, onlyRecord, guide](QPainter& painter,
                                                                  QPrinter& printer, int page) {
        if (!self || !self->m_pDoc)
            return;
        if (guidePage)
            self->PaintGuidePage(painter, printer, comment, guide);
        else
            self->PaintListingPage(painter, printer, comment, onlyRecord, page + 1);
    };
    return job;
}

calprint::ListingLayout CCaXDataView::MeasureListing(QPaintDevice& device, int onlyRecord) const {
    const PrintFonts fonts = MakePrintFonts(device, kListingFontSize);
    std::vector<int> layers;
    // The layer counts are gathered only for a full listing; for a single record the list stays
    // empty and the record number is passed on.
    if (onlyRecord < 0 && m_pDoc)
        for (int r = 0; r < m_pDoc->GetRecordCount(); ++r)
            layers.push_back(m_pDoc->GetLayerCount(r));
    return calprint::LayoutListing(MeasurePage(device, fonts), layers, onlyRecord);
}

void CCaXDataView::PaintListingPage(QPainter& painter, QPaintDevice& device,
                                    const std::string& comment, int onlyRecord, int page) {
    const PrintFonts fonts = MakePrintFonts(device, kListingFontSize);
    // Measured again on the device being painted, by the same method that counted the pages, so
    // both use the same page breaks.
    const calprint::ListingLayout layout = MeasureListing(device, onlyRecord);
    calprint::ListingInput input;
    input.title = m_pDoc->GetTitle().toStdString();
    input.comment = comment;
    input.printedTime = FormatPrintedTime(LocalTimeNow());
    PaintPageContent(painter, calprint::BuildListingPage(*m_pDoc, input, layout, page), fonts);
}

void CCaXDataView::PaintGuidePage(QPainter& painter, QPaintDevice& device,
                                  const std::string& comment, int guide) {
    const PrintFonts fonts = MakePrintFonts(device, kGuidePageFontSize);
    const PageMetrics metrics = MeasurePage(device, fonts);
    calprint::GuidePageInput input;
    input.title = m_pDoc->GetTitle().toStdString();
    input.comment = comment;
    input.printedTime = FormatPrintedTime(LocalTimeNow(), false);
    input.printedBy = PrintedByLineNow(VekLoadString(kStrPrinted));
    // The record on display is used because the table and the chart below are also taken from the
    // live child widgets.
    const int record = m_nCurRecord;
    input.recordId = Text(m_pDoc->GetRecordId(record));
    input.group = Text(m_pDoc->GetGroup(record));
    // Guide waves are indexed from 0 but printed from 1, so index 0 appears as 1.
    input.guideNumber = guide + 1;
    input.layerCount = m_pDoc->GetLayerCount(record);
    // The layer table as the editor's list shows it, headings and rows.
    const CCaxList* list = m_wndCax->List();
    for (int c = 0; c < calprint::kTableColumns; ++c) {
        const QTableWidgetItem* heading = list->horizontalHeaderItem(c);
        input.columnTitles[static_cast<size_t>(c)] =
            heading ? heading->text().toStdString() : std::string();
    }
    for (int r = 0; r < list->rowCount(); ++r) {
        std::array<std::string, calprint::kTableColumns> row;
        for (int c = 0; c < calprint::kTableColumns; ++c) {
            // A table widget returns null for a cell that was never filled; it prints as an empty
            // text so the columns stay aligned.
            const QTableWidgetItem* item = list->item(r, c);
            row[static_cast<size_t>(c)] = item ? item->text().toStdString() : std::string();
        }
        input.rows.push_back(std::move(row));
    }
    const CWaveCtrl& wave = *m_wndWave;
    // The captions use the chart's present window, time base and gain, matching the wave drawn
    // below.
    input.captions = FormatWaveCaptions(wave.m_nWindowStart, wave.m_nTimeBase, wave.m_nDivisions,
                                        wave.m_nGain, " dB", wave.TopLabelText().toStdString(),
                                        wave.BottomLabelText().toStdString());
    const PageContent page = calprint::BuildGuidePage(input, metrics);
    // The chart draws itself into the rectangle it is handed; the texts around it come from the
    // page content.
    PaintPageContent(painter, page, fonts, [this](QPainter& p, const QRect& rect) {
        m_wndWave->Chart().RenderForPrint(p, QRectF(rect));
    });
}
