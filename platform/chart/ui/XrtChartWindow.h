#pragma once
// The window a chart paints: the plot (grid, axis annotation, data) is drawn once into a cached
// picture and only blitted while nothing that shapes it has changed, so overlays drawn on top
// (markers, a moving line) cost a blit of a strip, not a redraw of the wave. The picture without
// the data set is kept as well, so a new data set in the same window (the next record) draws the
// data set alone. After each paint the window emits painted() with the painter still open, for
// the owner's overlay.

#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <map>
#include <vector>

#include "platform/chart/XrtChart.h"

// Draws the chart into any painter (screen, image, printer) filling the rectangle; the chart's
// margins are scaled to the painter's font. With scalablePens the lines are as wide as the
// painter's transformation makes them (a chart scaled onto a printed page keeps its look);
// otherwise one device pixel, as on the screen.
void XrtDraw(XrtHandle chart, QPainter& painter, const QRect& target, bool scalablePens = false);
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
    // What the cached picture was drawn from. The picture is drawn again only when one of these
    // differs: a view that sets its chart again with the same wave and window (as the job
    // window does when a record's calipers change) gets its picture from the cache.
    struct PictureInputs {
        std::map<int, XrtValue> properties;  // without XRT_REPAINT, which only holds drawing
        std::array<int32_t, 9> style{};
        std::vector<double> x;
        std::vector<double> y;
        QSize pixels;
    };
    // What the backdrop (the picture without the data set) was drawn from.
    struct BackdropInputs {
        std::map<int, XrtValue> properties;  // without those of the data set and XRT_REPAINT
        QSize pixels;
        bool operator==(const BackdropInputs& other) const;
    };
    BackdropInputs CurrentBackdropInputs(const QSize& pixels) const;
    bool IsCacheCurrent(const QSize& pixels) const;
    void RefreshCache();

    XrtHandle m_chart = nullptr;
    QPixmap m_cache;
    PictureInputs m_cachedInputs;
    QPixmap m_backdrop;
    BackdropInputs m_backdropInputs;
};
