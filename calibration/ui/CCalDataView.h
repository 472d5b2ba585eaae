#pragma once
// The velocity report: the result of Compute Velocities as a scrolling page, a header (form file,
// time of drawing, comments) and per layer one block per sample that took part, with its trials,
// records, times, given thickness, mean time and velocity, then the layer's statistics. It is a
// second window of the calibration-data form's document, beside the form, and prints through the
// program's printer (File > Print, File > Print Preview), whole layers to a page with the header
// on every page.
//
// The report reads the form through VelocityReportSource and holds it weakly: once the form is
// gone, or the form marks the report closing, it reads nothing more. When the form's job or log
// has been closed, the report closes its window at its next drawing, without a message.

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>

#include "platform/docview/CCmdTarget.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/print/ui/PagePrinter.h"

class CDocManager;
class CDocument;
class QMdiArea;
class VelocityReportSource;
class CCalDataFrame;
class QPainter;
namespace velreport {
struct ReportInput;
}

class CCalDataView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int kFilePrint = 57607;
    static constexpr int kFilePrintPreview = 57609;

    CCalDataView(VelocityReportSource& source, QWidget* parent = nullptr);
    ~CCalDataView() override;

    // Opens the report of the form's last computation in a new window of the form's document:
    // in area (the MDI area that shows the form), or as a window of its own when area is null.
    // The window's title is the document's title. The form keeps the returned frame's View()
    // (in a QPointer) to mark it closing later.
    static CCalDataFrame* Open(CDocManager& manager, CDocument& formDoc,
                               VelocityReportSource& source, QMdiArea* area);

    // The form calls this before it opens a newer report and when it goes itself: the report
    // drops the form, draws nothing more and its window closes from the event loop.
    void MarkClosing();
    bool IsClosing() const { return m_closing; }

    // The report's print job: its pages are counted and laid out on the printer they go to.
    PrintJob MakePrintJob();
    // Pages of whole layers, each under the header, on a printer-like device (a PDF file too).
    int PageCountOn(QPaintDevice& device) const;
    void PaintPrintPage(QPainter& painter, QPaintDevice& device, int page) const;
    // File > Print and File > Print Preview through the program's printer.
    bool OnFilePrint();
    void OnFilePrintPreview();

    // The size of the whole report on the screen, set at every drawing.
    QSize ReportSize() const { return m_scrollSize; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct PrintLayout;

    bool CanPrint() const;
    // False (and the window asked to close) when the form or its source is gone.
    bool SourceUsable();
    void RequestClose();
    void UpdateScrollBars();
    // What the form holds now; false once the report no longer reads it.
    bool ReadInput(velreport::ReportInput& input) const;
    // The report laid out for the screen (into page when given); its whole size.
    QSize ScreenPage(PageContent* page) const;
    bool LayOutPrint(QPaintDevice& device, PrintLayout& layout) const;

    // Read only while m_sourceLife (the form) exists.
    VelocityReportSource* m_source;
    QPointer<QObject> m_sourceLife;
    bool m_closing = false;
    bool m_closeRequested = false;
    QSize m_scrollSize;
};

// The report's window: a window of the form's document that closes on its own (not the document)
// while another window (the form's) shows the document, and closes the document, with the usual
// question to save, when it is the document's last window.
class CCalDataFrame : public CDocFrame {
    Q_OBJECT
public:
    CCalDataFrame(CDocManager& manager, CDocument& formDoc, VelocityReportSource& source,
                  QWidget* parent = nullptr);
    ~CCalDataFrame() override;

    CCalDataView* View() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool DocumentHasOtherWindow() const;

    CCalDataView* m_view = nullptr;
};
