#include "platform/chart/ui/XrtChartWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kPlotBackground(255, 255, 255);
const QColor kGrid(214, 220, 228);
const QColor kMinorTick(150, 160, 172);
const QColor kCentreLine(150, 160, 172);
const QColor kFrame(70, 80, 92);

// Divisions of the y axis: eight, as on a measuring instrument's screen.
constexpr int kYDivisions = 8;
// Minor ticks per division along the centre lines.
constexpr int kMinorTicks = 5;
// Up to this many points per pixel the trace is drawn point by point.
constexpr size_t kPointsPerPixelDrawn = 4;
const QString kXUnit = QStringLiteral(" ns");

QString AxisText(double value) {
    const double rounded = std::round(value);
    if (std::fabs(value - rounded) < 1e-6)
        return QString::number(static_cast<qint64>(rounded));
    return QString::number(value, 'g', 6);
}

// Grid positions along x: from the minimum by the step, at most 200 lines (a step that is not
// positive, or far too small, gives ten divisions).
std::vector<double> XGridValues(XrtHandle chart) {
    double lo, hi;
    chart->XRange(&lo, &hi);
    double step = chart->Double(XRT_AXIS_X_STEP);
    if (!std::isfinite(step) || step <= 0.0 || (hi - lo) / step > 200.0)
        step = (hi - lo) / 10.0;
    std::vector<double> values;
    for (int i = 0;; ++i) {
        const double v = lo + i * step;
        if (v > hi + step * 1e-9)
            break;
        values.push_back(v);
    }
    return values;
}

// Draws the data set, clipped to `clip` within the plot: every point, smoothed, while there are at
// most a few per pixel; beyond that a minimum/maximum column per pixel, which looks the same and
// costs a fixed number of lines whatever the point count.
void DrawTrace(XrtHandle chart, QPainter& p, const XrtPlotRect& plot, const QRectF& clip,
               bool scalablePens) {
    XrtDataHandle data = chart->Data();
    if (!data || data->x.size() < 1 || chart->Int(XRT_DATA_SHOW) == 0)
        return;
    double lo, hi;
    chart->XRange(&lo, &hi);
    const std::vector<double>& xs = data->x;
    const std::vector<double>& ys = data->y;
    // The visible points and one beyond each end, so the line runs on to the plot's edges.
    size_t first = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), lo) - xs.begin());
    size_t last = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), hi) - xs.begin());
    if (first > 0)
        --first;
    if (last < xs.size())
        ++last;
    if (last <= first)
        return;

    const XrtDataStyle& style = chart->style;
    QPen pen = XrtLinePen(XrtColour(style.LineColour()), std::clamp(style.LineWidth(), 1, 8),
                          scalablePens);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setClipRect(clip);

    const size_t visible = last - first;
    if (visible <= static_cast<size_t>(plot.Width()) * kPointsPerPixelDrawn) {
        QPolygonF line;
        line.reserve(static_cast<int>(visible));
        for (size_t i = first; i < last; ++i)
            line << QPointF(chart->PixelX(plot, xs[i]), chart->PixelY(plot, ys[i]));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawPolyline(line);
        p.setRenderHint(QPainter::Antialiasing, false);
    } else {
        // Per pixel column: the entering value, the extremes, the leaving value.
        QPolygonF line;
        line.reserve(plot.Width() * 4);
        size_t i = first;
        while (i < last) {
            const int column = static_cast<int>(std::floor(chart->PixelX(plot, xs[i])));
            double yIn = ys[i], yMin = ys[i], yMax = ys[i], yOut = ys[i];
            size_t j = i + 1;
            while (j < last && static_cast<int>(std::floor(chart->PixelX(plot, xs[j]))) == column) {
                yMin = std::min(yMin, ys[j]);
                yMax = std::max(yMax, ys[j]);
                yOut = ys[j];
                ++j;
            }
            const double x = column + 0.5;
            line << QPointF(x, chart->PixelY(plot, yIn)) << QPointF(x, chart->PixelY(plot, yMax))
                 << QPointF(x, chart->PixelY(plot, yMin)) << QPointF(x, chart->PixelY(plot, yOut));
            i = j;
        }
        p.drawPolyline(line);
    }
    p.setClipping(false);
}

}  // namespace

QPen XrtLinePen(const QColor& colour, double width, bool scalable) {
    if (!scalable) {
        QPen pen(colour, width);
        pen.setCosmetic(true);
        return pen;
    }
    QPen pen(colour, width > 0 ? width : 0.5);
    pen.setCosmetic(false);
    return pen;
}

void XrtPrint(XrtHandle chart, QPainter& p, const QRectF& target, const QSize& logical,
              const QFont& font) {
    if (!chart || logical.isEmpty() || target.isEmpty())
        return;
    p.save();
    p.translate(target.topLeft());
    p.scale(target.width() / logical.width(), target.height() / logical.height());
    p.setFont(font);
    p.setPen(Qt::black);
    // On paper the annotation keeps the frame's grey, whatever the screen's colours are.
    XrtDraw(chart, p, QRect(QPoint(0, 0), logical), true, kFrame);
    p.restore();
}

QColor XrtColour(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

XrtMargins XrtMarginsFor(const QFont& font, XrtHandle chart) {
    const QFontMetrics fm(font);
    XrtMargins m;
    int widest = fm.horizontalAdvance(QStringLiteral("00000"));
    if (chart) {
        double lo, hi;
        chart->XRange(&lo, &hi);
        widest = std::max(
            {widest, fm.horizontalAdvance(AxisText(lo)), fm.horizontalAdvance(AxisText(hi))});
    }
    m.left = widest / 2 + 2;
    m.right = widest / 2 + 2 + fm.horizontalAdvance(kXUnit);
    m.top = std::max(8, fm.height() / 2);
    m.bottom = fm.height() + 8;
    return m;
}

namespace {

// The plot rectangle of a chart drawn into the target with the painter's font.
XrtPlotRect PlotIn(XrtHandle chart, const QPainter& p, const QRect& target) {
    const XrtMargins saved = chart->margins;
    chart->margins = XrtMarginsFor(p.font(), chart);
    const XrtPlotRect plot = chart->PlotFor(target.width(), target.height());
    chart->margins = saved;
    return plot;
}

// The plot's background and grid: the x divisions from the axis step, eight y divisions; the
// centre lines darker with minor ticks, as on an oscilloscope's graticule.
void DrawGrid(XrtHandle chart, QPainter& p, const XrtPlotRect& plot,
              const std::vector<double>& xValues, bool scalablePens) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect plotRect(plot.left, plot.top, plot.Width(), plot.Height());
    p.fillRect(plotRect, kPlotBackground);
    double ylo, yhi;
    chart->YRange(&ylo, &yhi);
    p.setPen(XrtLinePen(kGrid, 0, scalablePens));
    for (double v : xValues) {
        const int x = static_cast<int>(std::lround(chart->PixelX(plot, v)));
        p.drawLine(x, plot.top, x, plot.bottom);
    }
    for (int i = 0; i <= kYDivisions; ++i) {
        const int y =
            static_cast<int>(std::lround(chart->PixelY(plot, ylo + (yhi - ylo) * i / kYDivisions)));
        p.drawLine(plot.left, y, plot.right, y);
    }
    const int yCentre = static_cast<int>(std::lround(chart->PixelY(plot, (ylo + yhi) / 2)));
    p.setPen(XrtLinePen(kCentreLine, 0, scalablePens));
    p.drawLine(plot.left, yCentre, plot.right, yCentre);
    p.setPen(XrtLinePen(kMinorTick, 0, scalablePens));
    if (xValues.size() >= 2) {
        const double step = xValues[1] - xValues[0];
        for (size_t d = 0; d + 1 < xValues.size(); ++d)
            for (int t = 1; t < kMinorTicks; ++t) {
                const int x = static_cast<int>(
                    std::lround(chart->PixelX(plot, xValues[d] + step * t / kMinorTicks)));
                p.drawLine(x, yCentre - 2, x, yCentre + 2);
            }
    }
}

// The frame around the plot and the x annotation under each division line. The frame borders
// the plot's own white; the ticks and numbers stand on whatever lies under the chart, so they
// take the annotation colour the caller chose for it.
void DrawFrameAndAnnotation(XrtHandle chart, QPainter& p, const XrtPlotRect& plot,
                            const std::vector<double>& xValues, bool scalablePens,
                            const QColor& annotation) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(XrtLinePen(kFrame, 0, scalablePens));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.left, plot.top, plot.Width() - 1, plot.Height() - 1);
    p.setPen(XrtLinePen(annotation, 0, scalablePens));
    const QFontMetrics fm(p.font());
    for (size_t i = 0; i < xValues.size(); ++i) {
        const double v = xValues[i];
        const int x = static_cast<int>(std::lround(chart->PixelX(plot, v)));
        p.drawLine(x, plot.bottom, x, plot.bottom + 3);
        const QString text = AxisText(v);
        const int w = fm.horizontalAdvance(text);
        p.drawText(QPoint(x - w / 2, plot.bottom + 4 + fm.ascent()), text);
        if (i + 1 == xValues.size())
            p.drawText(QPoint(x - w / 2 + w, plot.bottom + 4 + fm.ascent()), kXUnit);
    }
}

// The window's picture in its two layers, with one-pixel pens. Drawn one over the other they
// give the pixels XrtDraw gives: there the frame, a one-pixel ring around the plot, is drawn
// over the data set; here the data set is kept inside the ring.
void DrawBackdrop(XrtHandle chart, QPainter& p, const QRect& target) {
    p.save();
    p.translate(target.topLeft());
    const QColor annotation = p.pen().color();
    const XrtPlotRect plot = PlotIn(chart, p, target);
    const std::vector<double> xValues = XGridValues(chart);
    DrawGrid(chart, p, plot, xValues, false);
    DrawFrameAndAnnotation(chart, p, plot, xValues, false, annotation);
    p.restore();
}

void DrawDataSet(XrtHandle chart, QPainter& p, const QRect& target) {
    p.save();
    p.translate(target.topLeft());
    const XrtPlotRect plot = PlotIn(chart, p, target);
    if (plot.Width() > 2 && plot.Height() > 2)
        DrawTrace(chart, p, plot,
                  QRectF(plot.left + 1, plot.top + 1, plot.Width() - 2, plot.Height() - 2), false);
    p.restore();
}

}  // namespace

void XrtDraw(XrtHandle chart, QPainter& p, const QRect& target, bool scalablePens,
             std::optional<QColor> annotationColour) {
    if (!chart)
        return;
    p.save();
    p.translate(target.topLeft());
    const QColor annotation = annotationColour.value_or(p.pen().color());
    const XrtPlotRect plot = PlotIn(chart, p, target);
    const std::vector<double> xValues = XGridValues(chart);
    DrawGrid(chart, p, plot, xValues, scalablePens);
    DrawTrace(chart, p, plot, QRectF(plot.left, plot.top, plot.Width(), plot.Height()),
              scalablePens);
    DrawFrameAndAnnotation(chart, p, plot, xValues, scalablePens, annotation);
    p.restore();
}

XrtChartWindow::XrtChartWindow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

XrtChartWindow::~XrtChartWindow() {
    if (m_chart)
        XrtAttachWindow(m_chart, nullptr, nullptr);
}

void XrtChartWindow::AttachChart(XrtHandle chart) {
    m_chart = chart;
    if (!chart)
        return;
    chart->margins = XrtMarginsFor(font(), chart);
    XrtAttachWindow(chart, this, [this] { update(); });
}

void XrtChartWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_chart &&
        (m_chart->Int(XRT_GRAPH_WIDTH) != width() || m_chart->Int(XRT_GRAPH_HEIGHT) != height()))
        XrtSetValues(m_chart, {{XRT_GRAPH_WIDTH, width()}, {XRT_GRAPH_HEIGHT, height()}});
}

void XrtChartWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_chart &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)) {
        m_chart->margins = XrtMarginsFor(font(), m_chart);
        m_backdrop = QPixmap();  // drawn with the old font or colours
        m_chart->Changed();
    }
}

namespace {

// The properties that shape the backdrop: all but those of the data set and of drawing held.
bool ShapesBackdrop(int id) {
    return id != XRT_REPAINT && id != XRT_DATA && id != XRT_DATA_SHOW;
}

}  // namespace

bool XrtChartWindow::BackdropInputs::operator==(const BackdropInputs& other) const {
    return pixels == other.pixels && properties == other.properties;
}

XrtChartWindow::BackdropInputs XrtChartWindow::CurrentBackdropInputs(const QSize& pixels) const {
    BackdropInputs inputs;
    inputs.pixels = pixels;
    for (const auto& [id, value] : m_chart->properties)
        if (ShapesBackdrop(id))
            inputs.properties.emplace_hint(inputs.properties.end(), id, value);
    return inputs;
}

void XrtChartWindow::RefreshBackdrop() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The margins follow the x range's widest label.
    const XrtMargins margins = XrtMarginsFor(font(), m_chart);
    if (margins.left != m_chart->margins.left || margins.right != m_chart->margins.right)
        m_chart->margins = margins;
    BackdropInputs inputs = CurrentBackdropInputs(pixels);
    if (!m_backdrop.isNull() && inputs == m_backdropInputs)
        return;
    m_backdrop = QPixmap(pixels);
    m_backdrop.setDevicePixelRatio(ratio);
    m_backdrop.fill(palette().color(QPalette::Window));
    QPainter p(&m_backdrop);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    DrawBackdrop(m_chart, p, rect());
    m_backdropInputs = std::move(inputs);
}

void XrtChartWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (!m_chart) {
        p.fillRect(event->rect(), palette().color(QPalette::Window));
        return;
    }
    RefreshBackdrop();
    p.drawPixmap(event->rect(), m_backdrop,
                 QRectF(QPointF(event->rect().topLeft()) * m_backdrop.devicePixelRatio(),
                        QSizeF(event->rect().size()) * m_backdrop.devicePixelRatio()));
    // The data set over it, within the area repainted.
    p.setFont(font());
    DrawDataSet(m_chart, p, rect());
    emit painted(&p, event->rect());
}
