#pragma once
// The window a chart paints: the plot without its data (grid, frame, axis annotation) is drawn
// once into a kept picture, and each paint blits the part repainted and draws the data set over
// it, so a new wave in the same window (the next record) or an overlay drawn on top (markers, a
// moving line) costs the data set, not the grid and its text. A chart holding its drawing asks
// for no repaint; its owners hold it only within one call. After each paint the window emits
// painted() with the painter still open, for the owner's overlay.

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <optional>

#include "platform/chart/XrtChart.h"

// Draws the chart into any painter (screen, image, printer) filling the rectangle; the chart's
// margins are scaled to the painter's font. The plot paints its own white background; the axis
// ticks and numbers outside it stand on whatever lies under the chart and are drawn in the
// annotation colour, by default the painter's pen colour. With scalablePens the lines are as
// wide as the painter's transformation makes them (a chart scaled onto a printed page keeps its
// look); otherwise one device pixel, as on the screen.
void XrtDraw(XrtHandle chart, QPainter& painter, const QRect& target, bool scalablePens = false,
             std::optional<QColor> annotationColour = std::nullopt);
// A line pen: on the screen `width` device pixels (0: the thinnest), scalable a width in the
// painter's units (0: a fine line of half a unit).
QPen XrtLinePen(const QColor& colour, double width, bool scalable);
// Draws the chart scaled onto a printed page: laid out at `logical` size with the font given
// (pixel sized, as on the screen) and scaled to fill the target, as vector lines and text.
void XrtPrint(XrtHandle chart, QPainter& painter, const QRectF& target, const QSize& logical,
              const QFont& font);
// The margins the annotation of this font needs.
XrtMargins XrtMarginsFor(const QFont& font, XrtHandle chart);
// A 0x00BBGGRR colour value as a colour.
QColor XrtColour(int32_t value);

class XrtChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit XrtChartWindow(QWidget* parent = nullptr);
    ~XrtChartWindow() override;

    // The chart painting this window (null until attached).
    XrtHandle Chart() const { return m_chart; }
    void AttachChart(XrtHandle chart);

signals:
    // After every paint, painter still open on this window; rect is the area repainted.
    void painted(QPainter* painter, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the backdrop (the picture without the data set) was drawn from.
    struct BackdropInputs {
        std::map<int, XrtValue> properties;  // without those of the data set and XRT_REPAINT
        QSize pixels;
        bool operator==(const BackdropInputs& other) const;
    };
    BackdropInputs CurrentBackdropInputs(const QSize& pixels) const;
    // Draws the backdrop again when what shapes it changed.
    void RefreshBackdrop();

    XrtHandle m_chart = nullptr;
    QPixmap m_backdrop;
    BackdropInputs m_backdropInputs;
};
