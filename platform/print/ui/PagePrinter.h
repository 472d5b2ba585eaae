#pragma once
// Printing and print preview for every page of the program. One printer stands for the whole
// program: Print Setup chooses its paper and orientation, a print dialog its device, and both
// are kept until the program ends. A print job carries its request (the page kind and comment)
// and paints its pages through a callback, straight into the printer's painter at the printer's
// resolution: charts are drawn as vector lines, never copied from the screen.

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

#include "platform/print/PrintPage.h"

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

// The family every page is laid out for; the system may give another of other widths.
inline const QString kPageFontFamily = QStringLiteral("Arial");

// The page fonts: the family at the given size (tenths of a point) regular and bold, and a
// separate regular one for the printed-by line, made for the device.
struct PrintFonts {
    QFont regular;
    QFont bold;
    QFont printedBy;
};
PrintFonts MakePrintFonts(QPaintDevice& device, int tenthsOfPoint = 95,
                          const QString& family = kPageFontFamily);
// The printed area's size, the regular font's line metrics and the fonts' text widths on the
// device (the widths are measured while the device lives).
PageMetrics MeasurePage(QPaintDevice& device, const PrintFonts& fonts);

// Draws positioned content: the frame and lines with a black hairline pen, the texts in their
// fonts; drawChart paints the chart into the content's chart rectangle.
void PaintPageContent(QPainter& painter, const PageContent& content, const PrintFonts& fonts,
                      const std::function<void(QPainter&, const QRect&)>& drawChart = {});

struct PrintJob {
    PrintRequest request;
    int pageCount = 1;
    // When set, counts the pages on the printer actually printed to, once it is open (its paper
    // may have changed in the print dialog); pageCount is then only the first estimate.
    std::function<int(QPrinter& printer)> countPages;
    // Paints page `page` (0-based) into the painter open on the printer.
    std::function<void(QPainter& painter, QPrinter& printer, int page)> paintPage;
};

class PagePrinter {
public:
    // The program's printer, made on first use and kept until the program ends.
    static QPrinter& Printer();

    // File > Print Setup: the program's printer with its paper and orientation. False when
    // cancelled.
    static bool PrintSetup(QWidget* parent);

    // The print dialog, then the pages. False when the dialog was cancelled or nothing could be
    // printed (the user is told why).
    static bool Print(QWidget* parent, const PrintJob& job);
    // The preview window (modal); its Print button prints the same request.
    static void Preview(QWidget* parent, const PrintJob& job);
    // The pages onto a printer already set up (a file, or the program's printer after its
    // dialog), in the request's orientation, which is then put back. False when the printer
    // could not be opened.
    static bool PrintPages(QPrinter& printer, const PrintJob& job);

    // Takes every Print and Preview instead of the dialogs (preview true for a preview) and
    // answers in their place; tests hand the job to a file printer through it. Empty: the
    // dialogs run.
    using Interceptor = std::function<bool(const PrintJob& job, bool preview)>;
    static void SetInterceptor(Interceptor interceptor);
};
