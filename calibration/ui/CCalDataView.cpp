/*
 * Lays out a velocity report, shows it as a scrolling page, prints it, and wraps it in a window of
 * the form's document. No layout is kept: a paint, a size hint, a page count and a printed page
 * each read the source afresh through ReadInput and build their lines with a ReportWriter,
 * measured on the device they are meant for. The source is held weakly, and once the view is
 * marked closing or finds the source gone it reads nothing more and asks its window to close from
 * the event loop.
 */
#include "calibration/ui/CCalDataView.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "calibration/VelocityReport.h"
#include "calibration/VelocityReportSource.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocument.h"
#include "platform/docview/ui/FrontWindow.h"

namespace {

// Arial 9 pt, the report's font on the screen and on paper.
constexpr int kFontTenths = 90;
// Room right of the table on the screen.
constexpr int kScreenRightRoom = 25;
// The window a report first opens at is never larger than this.
constexpr QSize kLargestFirstSize(900, 700);

// The returned function refers to fonts and device instead of copying them, so both must outlive
// it and the ReportWriter it is given to.
velreport::TextWidthFn WidthOn(const PrintFonts& fonts, QPaintDevice& device) {
    return [&fonts, &device](PageFont font, const std::string& text) {
        const QFont& f = font == PageFont::kBold ? fonts.bold : fonts.regular;
        return QFontMetrics(f, &device)
            .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
}

// At least 1, so that a device reporting no font height still moves each line down.
int LineHeightOf(const PrintFonts& fonts, QPaintDevice& device) {
    const QFontMetrics fm(fonts.regular, &device);
    return std::max(1, fm.height() + fm.leading());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CCalDataView::CCalDataView(VelocityReportSource& source, QWidget* parent)
    : QAbstractScrollArea(parent), m_source(&source), m_sourceLife(source.LifetimeObject()) {
    setFocusPolicy(Qt::StrongFocus);
    // The viewport fills itself with the white set here before each paint, so paintEvent draws
    // only the report, and a closing view is left blank.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    SetCommandHandler(kFilePrint, std::bind_front(&CCalDataView::OnFilePrint, this),
                      [this] { return CanPrint(); });
    SetCommandHandler(kFilePrintPreview, std::bind_front(&CCalDataView::OnFilePrintPreview, this),
                      [this] { return CanPrint(); });
}

CCalDataView::~CCalDataView() = default;

// Asks only whether the source object still exists, not whether its job or log is open.
// SourceUsable makes that stricter check at each paint and after printing.
bool CCalDataView::CanPrint() const {
    return !m_closing && m_sourceLife;
}

void CCalDataView::MarkClosing() {
    m_closing = true;
    m_source = nullptr;
    m_sourceLife = nullptr;
    RequestClose();
}

bool CCalDataView::SourceUsable() {
    if (m_closing)
        return false;
    // The QPointer is tested before m_source is followed, since the raw pointer does not become
    // null when the form is destroyed. One failure sets m_closing, so later calls stop at the
    // first test.
    if (!m_sourceLife || !m_source || !m_source->IsSourceOpen()) {
        m_closing = true;
        m_source = nullptr;
        RequestClose();
        return false;
    }
    return true;
}

void CCalDataView::RequestClose() {
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    // The window goes from the event loop, never from inside the drawing that found it closing.
    QWidget* frame = this;
    // Climbs to the nearest CDocFrame, so that the whole window closes. With none above, the
    // topmost parent is closed, or the view itself when it has no parent.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        frame = w;
        if (qobject_cast<CDocFrame*>(w))
            break;
    }
    QPointer<QWidget> target(frame);
    QTimer::singleShot(0, frame, [target] {
        if (target)
            target->close();
    });
}

bool CCalDataView::ReadInput(velreport::ReportInput& input) const {
    if (m_closing || !m_sourceLife || !m_source)
        return false;
    VelocityReportSource& source = *m_source;
    input.fileName = source.FormFileName().toStdString();
    input.printedTime = FormatPrintedTime(LocalTimeNow());
    input.comments = source.Comments().toStdString();
    input.trials = source.TrialsPerSample();
    input.samples = source.Samples();
    input.results = source.Results();
    input.sourceOpen = source.IsSourceOpen();
    // Layer times are fetched later, while the writer runs, so the function carries its own weak
    // reference. If the form goes or its source closes in between, it gives 0.0 and does not
    // follow the pointer.
    QPointer<QObject> life = m_sourceLife;
    VelocityReportSource* reader = m_source;
    input.layerTime = [life, reader](int record, int providerLayer) {
        return life && reader->IsSourceOpen() ? reader->GetLayerTime(record, providerLayer) : 0.0f;
    };
    return true;
}

// AddHeader and AddLayer each return the y where the next part starts, so the last y is the height
// of the report. The lines are therefore built even when page is null, into a scratch page. An
// unreadable source gives the default QSize, which sizeHint sees as empty.
QSize CCalDataView::ScreenPage(PageContent* page) const {
    velreport::ReportInput input;
    if (!ReadInput(input))
        return {};
    const PrintFonts fonts = MakePrintFonts(*viewport(), kFontTenths);
    const velreport::ReportWriter writer(input, LineHeightOf(fonts, *viewport()),
                                         velreport::kScreenGap, WidthOn(fonts, *viewport()));
    PageContent scratch;
    PageContent& content = page ? *page : scratch;
    int y = writer.AddHeader(content, velreport::kScreenFirstLine);
    for (int layer = 0; layer < writer.LayerCount(); ++layer)
        y = writer.AddLayer(content, y, layer);
    return {writer.TableRight() + kScreenRightRoom, y};
}

QSize CCalDataView::sizeHint() const {
    const QSize report = ScreenPage(nullptr);
    if (report.isEmpty())
        return QAbstractScrollArea::sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * frameWidth();
    // A report of 600 by 1000 with 16-pixel bars and a frame of 1 comes to 618 by 1018 and is cut
    // to 618 by 700.
    return QSize(report.width() + bar + frame, report.height() + bar + frame)
        .boundedTo(kLargestFirstSize);
}

void CCalDataView::paintEvent(QPaintEvent*) {
    if (m_closing) {
        RequestClose();
        return;
    }
    if (!SourceUsable())
        return;
    PageContent page;
    const QSize size = ScreenPage(&page);
    // The source is read again at each paint, so the report may have changed size since the last
    // one. The ranges are set before the scroll values are used below, so the offsets already fit
    // the new size.
    if (size != m_scrollSize) {
        m_scrollSize = size;
        UpdateScrollBars();
    }
    QPainter painter(viewport());
    // With the vertical bar at 120, a line at y 150 of the report is drawn at 30 in the viewport.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const PrintFonts fonts = MakePrintFonts(*viewport(), kFontTenths);
    PaintPageContent(painter, page, fonts);
}

void CCalDataView::UpdateScrollBars() {
    const QSize area = viewport()->size();
    // The range is the part that does not fit: a report 1000 wide in a viewport of 700 scrolls
    // from 0 to 300. A report that fits, or one not yet drawn, gets 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, m_scrollSize.width() - area.width()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_scrollSize.height() - area.height()));
    verticalScrollBar()->setPageStep(std::max(1, area.height()));
    const int line = QFontMetrics(MakePrintFonts(*viewport(), kFontTenths).regular).height();
    horizontalScrollBar()->setSingleStep(std::max(1, line));
    verticalScrollBar()->setSingleStep(std::max(1, line));
}

void CCalDataView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The deltas are not needed, because paintEvent takes the offset from the bars and redraws the
// whole viewport.
void CCalDataView::scrollContentsBy(int, int) {
    viewport()->update();
}

// --- printing -------------------------------------------------------------------------------

struct CCalDataView::PrintLayout {
    velreport::ReportInput input;
    // The writer's width function refers to these fonts, so a filled PrintLayout must stay in
    // place. A copy or move would leave the function tied to the old object.
    PrintFonts fonts;
    ListingMetrics metrics;
    std::unique_ptr<velreport::ReportWriter> writer;
    // One entry per page, a range of layers from first up to but not including end.
    std::vector<velreport::PageLayers> pages;
};

bool CCalDataView::LayOutPrint(QPaintDevice& device, PrintLayout& layout) const {
    if (!ReadInput(layout.input))
        return false;
    layout.fonts = MakePrintFonts(device, kFontTenths);
    layout.metrics = ComputeListingMetrics(LineHeightOf(layout.fonts, device), device.height());
    // Two hundredths of the device width, cut to a whole number: a width of 4958 gives 99.
    const int gap = static_cast<int>(device.width() * 0.02);
    layout.writer = std::make_unique<velreport::ReportWriter>(
        layout.input, layout.metrics.lineHeight, gap, WidthOn(layout.fonts, device));
    layout.pages =
        velreport::PaginateLayers(layout.writer->LinesOfLayers(), layout.metrics, device.height());
    return true;
}

int CCalDataView::PageCountOn(QPaintDevice& device) const {
    PrintLayout layout;
    return LayOutPrint(device, layout) ? static_cast<int>(layout.pages.size()) : 0;
}

void CCalDataView::PaintPrintPage(QPainter& painter, QPaintDevice& device, int page) const {
    PrintLayout layout;
    // The layout is made anew for each page, so a page number beyond the present count, or a
    // source that can no longer be read, draws nothing.
    if (!LayOutPrint(device, layout) || page < 0 || page >= static_cast<int>(layout.pages.size()))
        return;
    const velreport::ReportWriter& writer = *layout.writer;
    PageContent content;
    int y = writer.AddHeader(content, layout.metrics.margin);
    const velreport::PageLayers& layers = layout.pages[static_cast<size_t>(page)];
    for (int layer = layers.first; layer < layers.end; ++layer)
        y = writer.AddLayer(content, y, layer);
    const int offset = (device.width() + writer.TableLeft() - writer.TableRight()) / 2;
    painter.translate(offset, 0);
    PaintPageContent(painter, content, layout.fonts);
}

PrintJob CCalDataView::MakePrintJob() {
    PrintJob job;
    job.request.kind = PrintPageKind::kVelocityReport;
    // The callbacks hold the view weakly: after its deletion they count 0 pages and paint nothing.
    QPointer<CCalDataView> self(this);
    job.countPages = [self](QPrinter& printer) { return self ? self->PageCountOn(printer) : 0; };
    // An unreadable report counts 0 pages but is still announced as one, which PaintPrintPage
    // leaves blank.
    job.pageCount = std::max(1, PageCountOn(PagePrinter::Printer()));
    job.paintPage = [self](QPainter& painter, QPrinter& printer, int page) {
        if (self)
            self->PaintPrintPage(painter, printer, page);
    };
    return job;
}

bool CCalDataView::OnFilePrint() {
    if (!CanPrint())
        return false;
    const bool printed = PagePrinter::Print(window(), MakePrintJob());
    // A report whose job or log closed meanwhile printed its headings only; it goes now.
    SourceUsable();
    return printed;
}

void CCalDataView::OnFilePrintPreview() {
    if (!CanPrint())
        return;
    PagePrinter::Preview(window(), MakePrintJob());
    SourceUsable();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------

CCalDataFrame* CCalDataView::Open(CDocManager& manager, CDocument& formDoc,
                                  VelocityReportSource& source, QMdiArea* area) {
    // Noted before the new frame joins the area, since adding or showing it can change the active
    // window.
    QMdiSubWindow* beside = area ? area->activeSubWindow() : nullptr;
    auto* frame = new CCalDataFrame(manager, formDoc, source);
    if (area)
        area->addSubWindow(frame);
    QSize size = frame->sizeHint();
    if (area)
        size = size.boundedTo(area->size());
    frame->resize(size);
    if (area) {
        // Beside the form when there is room on its right, else a step down from it.
        QPoint at(0, 0);
        if (beside) {
            const QRect form = beside->geometry();
            // With the form's right edge at 599 and a report 380 wide, an area 980 wide has just
            // enough room (599 + 1 + 380). At 979 the report goes 26 pixels right of and below the
            // form's corner instead.
            at = form.right() + 1 + size.width() <= area->width()
                     ? QPoint(form.right() + 1, form.top())
                     : form.topLeft() + QPoint(26, 26);
        }
        // Brings the window back inside the area after the step. The inner max keeps the upper
        // bound from going below 0, as std::clamp needs bounds in order.
        at.setX(std::clamp(at.x(), 0, std::max(0, area->width() - size.width())));
        at.setY(std::clamp(at.y(), 0, std::max(0, area->height() - size.height())));
        frame->move(at);
    }
    frame->show();
    docframe::BringToFront(*frame);
    return frame;
}

// ---------------------------------------------------------------------------------------------

CCalDataFrame::CCalDataFrame(CDocManager& manager, CDocument& formDoc, VelocityReportSource& source,
                             QWidget* parent)
    : CDocFrame(manager, formDoc, parent) {
    m_view = new CCalDataView(source);
    setWidget(m_view);
    SetActiveView(m_view);
    // The document's other window may not be the one its manager closes first: this window
    // follows the document out by itself.
    connect(&manager, &CDocManager::documentClosing, this, [this](CDocument* doc) {
        // The signal comes for other documents of the manager too. The null test keeps a frame
        // without a document from matching a null argument.
        if (!doc || doc != GetDocument())
            return;
        // The view drops its source before the window goes, so a paint in between reads nothing.
        if (m_view)
            m_view->MarkClosing();
        CloseForDocument();
    });
}

CCalDataFrame::~CCalDataFrame() = default;

bool CCalDataFrame::DocumentHasOtherWindow() const {
    const CDocument* doc = GetDocument();
    // A report outside an MDI area finds no other window here and so counts as the document's last
    // one.
    const QMdiArea* area = mdiArea();
    if (!doc || !area)
        return false;
    for (QMdiSubWindow* window : area->subWindowList()) {
        const auto* frame = qobject_cast<CDocFrame*>(window);
        if (frame && frame != this && frame->GetDocument() == doc)
            return true;
    }
    return false;
}

void CCalDataFrame::closeEvent(QCloseEvent* event) {
    // Beside the form's window the report closes alone; as the document's last window it closes
    // the document the usual way, asking to save it.
    if (!GetDocument() || DocumentHasOtherWindow()) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    CDocFrame::closeEvent(event);
}
