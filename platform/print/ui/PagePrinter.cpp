/*
 * Runs print jobs on one shared QPrinter, through a print dialog, a preview window or directly on
 * a printer the caller supplies. All three routes hold an OrientationScope around the work and end
 * in PaintPages, which opens the painter, settles the page range and calls the job's paintPage for
 * each page. An installed interceptor takes over Print and Preview before any dialog appears, but
 * not PrintPages. The remaining functions serve those callbacks: they make fonts for a device,
 * measure them, and draw a PageContent with the same fonts.
 */
#include "platform/print/ui/PagePrinter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <memory>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {

// "Unable to create print preview. Check to see if print drivers are installed properly."
constexpr uint32_t kMsgPrinterFailed = 9268;

// The length is passed explicitly, so the conversion doesn't stop at an embedded NUL.
QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Returns a reference into the given fonts, which must outlive its use.
const QFont& FontOf(const PrintFonts& fonts, PageFont font) {
    switch (font) {
        case PageFont::kBold:
            return fonts.bold;
        case PageFont::kPrintedBy:
            return fonts.printedBy;
        case PageFont::kRegular:
            break;
    }
    return fonts.regular;
}

// The orientation the request asks for, put back when the object goes.
class OrientationScope {
public:
    // The current orientation is saved in the initialiser list, before the body changes it. Create
    // the scope before a painter begins on the printer and let it go after the painter ends,
    // because Qt expects the page layout to be set while no painting is under way.
    OrientationScope(QPrinter& printer, PrintPageKind kind)
        : m_printer(printer), m_saved(printer.pageLayout().orientation()) {
        switch (OrientationOf(kind)) {
            case PageOrientation::kLandscape:
                printer.setPageOrientation(QPageLayout::Landscape);
                break;
            case PageOrientation::kPortrait:
                printer.setPageOrientation(QPageLayout::Portrait);
                break;
            case PageOrientation::kAsChosen:
                break;
        }
    }
    ~OrientationScope() { m_printer.setPageOrientation(m_saved); }
    OrientationScope(const OrientationScope&) = delete;
    OrientationScope& operator=(const OrientationScope&) = delete;

private:
    QPrinter& m_printer;
    QPageLayout::Orientation m_saved;
};

// The one slot that SetInterceptor fills and that Print and Preview test; it starts empty.
PagePrinter::Interceptor& TheInterceptor() {
    static PagePrinter::Interceptor interceptor;
    return interceptor;
}

// Print calls this before the painter opens, to fill the dialog's range, and PaintPages calls it
// again afterwards. A countPages callback must therefore work in both states.
int PageCountOn(QPrinter& printer, const PrintJob& job) {
    return job.countPages ? job.countPages(printer) : job.pageCount;
}

bool PaintPages(QPrinter& printer, const PrintJob& job) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Counted only now, because the paper chosen in the dialog can change how many pages the job
    // needs.
    const int count = PageCountOn(printer, job);
    // The pages the print dialog asked for (1-based, both 0 for all), within the job's.
    int first = 0;
    int last = count - 1;
    // With 5 pages, a request for 2 to 3 gives indexes 1 to 2, and a start of 9 is pulled back to
    // the last page. An end before the start prints just the starting page. The count must be
    // above zero here, since std::clamp needs its lower bound not to exceed its upper; with no
    // pages the loop simply doesn't run.
    if (count > 0 && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage(), count) - 1;
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, first + 1, count) - 1;
    }
    for (int page = first; page <= last; ++page) {
        // Beginning the painter already opens the first page, so a new one is started only between
        // pages; otherwise the output would lead with a blank sheet.
        if (page > first)
            printer.newPage();
        // Whatever pen, font or transform a page sets is undone before the next page starts.
        painter.save();
        if (job.paintPage)
            job.paintPage(painter, printer, page);
        painter.restore();
    }
    // Ended explicitly, not left to the destructor, so that its result can be reported.
    return painter.end();
}

}  // namespace

PrintFonts MakePrintFonts(QPaintDevice& device, int tenthsOfPoint, const QString& family) {
    PrintFonts fonts;
    QFont regular(family);
    // The default of 95 tenths becomes 9.5 points.
    regular.setPointSizeF(tenthsOfPoint / 10.0);
    // Tying the font to the device makes its point size resolve at that device's resolution, not
    // the screen's.
    fonts.regular = QFont(regular, &device);
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    fonts.bold = QFont(bold, &device);
    fonts.printedBy = QFont(regular, &device);
    return fonts;
}

PageMetrics MeasurePage(QPaintDevice& device, const PrintFonts& fonts) {
    const QFontMetrics fm(fonts.regular, &device);
    PageMetrics m;
    m.width = device.width();
    m.height = device.height();
    m.lineHeight = std::max(1, fm.height() + fm.leading());
    m.textHeight = std::max(1, fm.height());
    // The fonts are copied into the function but the device is held by reference, so textWidth
    // must not be called once the device is gone.
    m.textWidth = [fonts, &device](PageFont font, const std::string& text) {
        return QFontMetrics(FontOf(fonts, font), &device).horizontalAdvance(Utf8(text));
    };
    return m;
}

void PaintPageContent(QPainter& p, const PageContent& content, const PrintFonts& fonts,
                      const std::function<void(QPainter&, const QRect&)>& drawChart) {
    p.save();
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any scaling.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    if (content.hasFrame)
        p.drawRect(QRect(content.frame.left, content.frame.top, content.frame.Width(),
                         content.frame.Height()));
    for (const PageLine& line : content.lines) {
        p.setPen(QPen(QColor::fromRgb(line.rgb), 0));
        p.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
    for (const PageText& t : content.texts) {
        if (t.text.empty())
            continue;
        const QFont& font = FontOf(fonts, t.font);
        p.setFont(font);
        p.setPen(QColor::fromRgb(t.rgb));
        // Measured on the device being painted, so that right-aligned and centred texts land where
        // they are drawn.
        const QFontMetrics fm(font, p.device());
        const QString text = Utf8(t.text);
        const int w = fm.horizontalAdvance(text);
        int x = t.x;
        int top = t.y;
        // Turns the anchor point into the text's top left corner. A bottom-right text at (500,
        // 300), 80 wide and 40 high, starts at x 420 with its top at 260.
        switch (t.anchor) {
            case TextAnchor::kTopLeft:
                break;
            case TextAnchor::kTopRight:
                x -= w;
                break;
            case TextAnchor::kTopCentre:
                x -= w / 2;
                break;
            case TextAnchor::kMiddleRight:
                x -= w;
                top -= fm.height() / 2;
                break;
            case TextAnchor::kBottomRight:
                x -= w;
                top -= fm.height();
                break;
        }
        // drawText places the baseline, not the top, at the given point, hence the added ascent.
        p.drawText(QPoint(x, top + fm.ascent()), text);
    }
    p.restore();
    // Drawn after the restore, so the chart starts from the caller's painter state and not from
    // the last text's pen and font.
    if (content.hasChart && drawChart) {
        p.save();
        drawChart(p, QRect(content.chart.left, content.chart.top, content.chart.Width(),
                           content.chart.Height()));
        p.restore();
    }
}

// The first call must come after the application object exists, as QPrinter depends on it.
QPrinter& PagePrinter::Printer() {
    // Made on first use and never destroyed: the choices of Print Setup and of the print
    // dialog last as long as the program.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// The dialog works on the shared printer itself, so accepted choices carry over to later Print and
// Preview calls.
bool PagePrinter::PrintSetup(QWidget* parent) {
    // The printer and its properties (paper, orientation) are chosen here, not printed to.
    QPrintDialog dialog(&Printer(), parent);
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    return dialog.exec() == QDialog::Accepted;
}

// Doesn't consult the interceptor, so an interceptor can call it to produce the pages without
// being called again.
bool PagePrinter::PrintPages(QPrinter& printer, const PrintJob& job) {
    const OrientationScope orientation(printer, job.request.kind);
    if (PaintPages(printer, job))
        return true;
    ShowMessageBox(VekLoadString(kMsgPrinterFailed), kMbOk | kMbIconExclamation);
    return false;
}

void PagePrinter::SetInterceptor(Interceptor interceptor) {
    TheInterceptor() = std::move(interceptor);
}

bool PagePrinter::Print(QWidget* parent, const PrintJob& job) {
    if (TheInterceptor())
        return TheInterceptor()(job, false);
    QPrinter& printer = Printer();
    // Set before the dialog opens, so the dialog and the first page count both see the orientation
    // of this page kind.
    const OrientationScope orientation(printer, job.request.kind);
    QPrintDialog dialog(&printer, parent);
    // The upper limit is at least 1, so a job with no pages still gives the dialog a valid range.
    dialog.setMinMax(1, std::max(1, PageCountOn(printer, job)));
    // Cancelling returns false without a message; the message box is for a failed print.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (PaintPages(printer, job))
        return true;
    ShowMessageBox(VekLoadString(kMsgPrinterFailed), kMbOk | kMbIconExclamation);
    return false;
}

void PagePrinter::Preview(QWidget* parent, const PrintJob& job) {
    if (TheInterceptor()) {
        // The interceptor's answer is dropped, as a preview reports no result.
        TheInterceptor()(job, true);
        return;
    }
    QPrinter& printer = Printer();
    const OrientationScope orientation(printer, job.request.kind);
    QPrintPreviewDialog dialog(&printer, parent);
    // The dialog emits this whenever it needs the pages again, so paintPage must be able to run
    // repeatedly for one job. Capturing the job by reference works because exec blocks until the
    // window closes, and the orientation scope stays in force for the same time.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* target) {
                         if (target)
                             PaintPages(*target, job);
                     });
    dialog.exec();
}
