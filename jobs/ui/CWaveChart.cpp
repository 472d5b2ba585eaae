/*
 * Draws a waveform chart with numbered markers over it and turns mouse and keyboard input into
 * marker moves. The marker logic sits in m_model: the event handlers pass it the input, and its
 * callbacks come back as Qt signals, beeps and repaints. Most handlers take a Snapshot before
 * calling the model and compare it afterwards, so that a drag repaints narrow strips and not the
 * whole chart. Drawing to another target borrows the same chart, measures it for that target and
 * then restores the window's measures.
 */
#include "jobs/ui/CWaveChart.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

CChart2D::~CChart2D() {
    // Detached before it is destroyed, so the base class is not left with a handle to a chart that
    // no longer exists.
    AttachChart(nullptr);
    XrtDestroy(m_hChart);
}

void CChart2D::Attach(XrtHandle chart) {
    // The handle belongs to this object from here on: the destructor destroys it. The model is not
    // told here; the methods that need the chart pass it on with SetChart first.
    m_hChart = chart;
    AttachChart(chart);
}

CWaveChart::CWaveChart(QWidget* parent) : CChart2D(parent) {
    m_readoutFont = QFont(m_strReadoutFont);
    // The size is kept in tenths of a point, so 120 would give 12 points.
    m_readoutFont.setPointSizeF(m_nReadoutPointSize / 10.0);
    m_readoutFont.setBold(true);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and mouseMoveEvent could
    // not change the cursor over a marker.
    setMouseTracking(true);

    // The callbacks are set on the model's own Events object. They capture this, which is sound
    // because the model is a member and cannot outlive the widget.
    WaveMarkerModel::Events& e = m_model.GetEvents();
    e.markersChanged = [this](const std::vector<int>& positions) {
        emit markersChanged(positions);
    };
    e.beep = [] { QApplication::beep(); };
    e.beginGuideWaveDrag = [this] { emit beginGuideWaveDrag(); };
    e.toggleViewFocus = [this] { emit toggleViewFocus(); };
    e.repaint = [this] {
        if (m_hChart)
            XrtSetValues(m_hChart, {{XRT_REPAINT, 1}});
        update();
    };
    e.stepRecord = [this](int step) { emit stepRecord(step); };
    e.autogaugeNext = [this] { emit autogaugeNext(); };
    e.addGuideWave = [this] { emit addGuideWave(); };
    e.removeGuideWave = [this] { emit removeGuideWave(); };
    e.treeKey = [this](int key) { emit treeKey(key); };
}

void CWaveChart::SetMarkers(int count, const int* positions) {
    m_model.SetChart(m_hChart);
    m_model.SetMarkers(count, positions);
    update();
}

void CWaveChart::SetMarkerColour(const QColor& colour) {
    m_crMarker = colour;
    update();
}

// Copies what decides the picture of the markers, so that RepaintChanged can compare it with the
// state after a model call.
CWaveChart::Snapshot CWaveChart::Take() const {
    return {m_model.GetMarkers(), m_model.SelectedMarker(), m_model.MovePos(), m_model.m_bReadout};
}

void CWaveChart::ReleaseMarker(int i) {
    const Snapshot before = Take();
    m_model.ReleaseMarker(i);
    RepaintChanged(before);
}

bool CWaveChart::SelectMarker(int i) {
    const Snapshot before = Take();
    const bool ok = m_model.SelectMarker(i);
    RepaintChanged(before);
    return ok;
}

bool CWaveChart::MoveMarker(int p) {
    const Snapshot before = Take();
    const bool ok = m_model.MoveMarker(p);
    RepaintChanged(before);
    return ok;
}

void CWaveChart::CommitMarker(int p) {
    const Snapshot before = Take();
    m_model.CommitMarker(p);
    RepaintChanged(before);
}

QRect CWaveChart::ReadoutRect() const {
    const QFontMetrics fm(m_readoutFont);
    // The text's baseline is 20 above the plot's bottom, as in DrawMarkers; change both together.
    // The area has 2 pixels to spare above and below: with bottom 300, ascent 12 and font height
    // 15 the text covers 268 to 283 and the rectangle 266 to 285. It takes the full width because
    // the text's start and length vary.
    return QRect(0, m_yPlotBottom - 20 - fm.ascent() - 2, width(), fm.height() + 4);
}

void CWaveChart::RepaintChanged(const Snapshot& before) {
    const Snapshot after = Take();
    // A changed position, selection or readout state can alter labels and line styles anywhere, so
    // the whole widget is repainted. What remains below is a plain move of the dotted line.
    if (after.positions != before.positions || after.sel != before.sel ||
        after.readout != before.readout) {
        update();
        return;
    }
    if (after.movePos == before.movePos)
        return;
    // The old place is repainted to wipe the line and the new one to draw it. Each strip is 5
    // pixels wide: x = 100 covers 98 to 102. A negative position has no line.
    for (int pos : {before.movePos, after.movePos}) {
        int x = 0;
        if (pos >= 0 && m_model.PixelOfSample(pos, &x))
            update(QRect(x - 2, 0, 5, height()));
    }
    if (after.readout)
        update(ReadoutRect());
}

void CWaveChart::RefreshPlotBounds() {
    m_cxClient = width();
    m_cyClient = height();
    if (!m_hChart)
        return;
    // Maps the two ends of the Y axis to pixels; words[1] is the vertical one. The axis maximum
    // gives the top because pixels count downwards. If a mapping fails or gives 0 or less, the
    // last good bound stays.
    XrtMapResult r;
    if (XrtUnmap(m_hChart, 0.0, XrtGetDouble(m_hChart, XRT_AXIS_Y_MAX), &r) && r.words[1] > 0)
        m_yPlotTop = r.words[1];
    if (XrtUnmap(m_hChart, 0.0, XrtGetDouble(m_hChart, XRT_AXIS_Y_MIN), &r) && r.words[1] > 0)
        m_yPlotBottom = r.words[1];
}

void CWaveChart::paintEvent(QPaintEvent* event) {
    // Done before the base class paints, since OnPainted draws the markers between these bounds.
    RefreshPlotBounds();
    CChart2D::paintEvent(event);
}

void CWaveChart::DrawMarkers(QPainter& p, int top, int bottom, bool scalablePens,
                             const QFont* font) const {
    const int count = m_model.MarkerCount();
    if (count == 0 || !m_hChart)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFont& labelFont = font ? *font : m_readoutFont;
    p.setFont(labelFont);
    const QFontMetrics fm(labelFont);
    const XrtPlotRect plot = m_hChart->Plot();
    // The clip reaches past the plot's right edge by the label offset and two of the widest
    // characters, so the number of a marker close to that edge is not cut off.
    p.setClipRect(QRect(plot.left, plot.top, plot.Width() + m_nLabelOffset + fm.maxWidth() * 2,
                        plot.Height()));
    for (int i = 0; i < count; ++i) {
        int x = 0;
        if (!m_model.PixelOfSample(m_model.DrawnPosition(i), &x) || x < plot.left || x > plot.right)
            continue;
        QPen pen = XrtLinePen(m_crMarker, m_nLineWidth, scalablePens);
        pen.setStyle(i == m_model.SelectedMarker() ? Qt::DashLine : Qt::SolidLine);
        p.setPen(pen);
        p.drawLine(x, top, x, bottom);
        // Labels start 2 percent of the height below the top, and each stack step moves one down
        // by a line so that they do not overlap. With top 50, bottom 360 and font height 15, index
        // 0 gives 56 and index 1 gives 71.
        const int labelTop =
            top + static_cast<int>(0.02 * (bottom - top)) + m_model.StackIndex(i) * fm.height();
        p.drawText(QPoint(x + m_nLabelOffset, labelTop + fm.ascent()), QString::number(i + 1));
    }
    if (m_model.IsMoving()) {
        int x = 0;
        if (m_model.PixelOfSample(m_model.MovePos(), &x)) {
            QPen pen = XrtLinePen(m_crMarker, m_nLineWidth, scalablePens);
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawLine(x, top, x, bottom);
        }
        if (m_model.m_bReadout) {
            // Opaque, at the plot's left when the wave's first point has scrolled out of sight.
            int x0 = plot.left;
            if (m_model.PixelOfSample(0, &x0))
                x0 = std::max(x0, plot.left);
            const QString text = QString::fromStdString(m_model.ReadoutText(m_model.MovePos()));
            const QPoint at(x0 + m_nLabelOffset, bottom - 20);
            // The readout may be wider than the clip set above, so clipping is off for it; the
            // restore at the end brings the painter's state back.
            p.setClipping(false);
            p.fillRect(QRect(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height()),
                       QColor(255, 255, 255));
            p.setPen(m_crMarker);
            p.drawText(at, text);
        }
    }
    p.restore();
}

void CWaveChart::Render(QPainter& p, const QRect& target) {
    if (!m_hChart)
        return;
    m_model.SetChart(m_hChart);
    // The chart is measured for the target for as long as it is drawn there, then given back its
    // window's measures; it is not told, so the window's picture stays valid.
    XrtChart& chart = *m_hChart;
    const XrtValue width = chart.properties[XRT_GRAPH_WIDTH];
    const XrtValue height = chart.properties[XRT_GRAPH_HEIGHT];
    const XrtMargins margins = chart.margins;
    chart.properties[XRT_GRAPH_WIDTH] = target.width();
    chart.properties[XRT_GRAPH_HEIGHT] = target.height();
    chart.margins = XrtMarginsFor(p.font(), m_hChart);
    XrtDraw(m_hChart, p, target);
    // Read, and the markers drawn, before the window's measures return, because the markers are
    // placed through the chart as it is measured now. The plot counts from the chart's own corner,
    // hence the shift to the target's.
    const XrtPlotRect plot = chart.Plot();
    p.save();
    p.translate(target.topLeft());
    DrawMarkers(p, plot.top, plot.bottom);
    p.restore();
    chart.properties[XRT_GRAPH_WIDTH] = width;
    chart.properties[XRT_GRAPH_HEIGHT] = height;
    chart.margins = margins;
}

void CWaveChart::RenderForPrint(QPainter& p, const QRectF& target) {
    if (!m_hChart || target.isEmpty())
        return;
    // The window's height (at least the 400 pixels the print layout always gave the chart), and
    // the width that keeps the target's proportions, so text and lines scale evenly.
    const int logicalHeight = std::max(400, height());
    // A window 300 high is raised to 400; for a target of 3000 x 2000 the width becomes 400 * 3000
    // / 2000 = 600, so both axes scale by 5. The lower limit of 1 keeps the divisions below from
    // hitting zero on a very narrow target.
    const QSize logical(std::max(1, qRound(logicalHeight * target.width() / target.height())),
                        logicalHeight);
    // Fonts in pixels, so they scale with the chart instead of following the printer's
    // resolution.
    QFont font = this->font();
    font.setPixelSize(std::max(1, QFontInfo(this->font()).pixelSize()));
    QFont labelFont = m_readoutFont;
    labelFont.setPixelSize(std::max(1, QFontInfo(m_readoutFont).pixelSize()));

    m_model.SetChart(m_hChart);
    XrtChart& chart = *m_hChart;
    const XrtValue width = chart.properties[XRT_GRAPH_WIDTH];
    const XrtValue height = chart.properties[XRT_GRAPH_HEIGHT];
    const XrtMargins margins = chart.margins;
    chart.properties[XRT_GRAPH_WIDTH] = logical.width();
    chart.properties[XRT_GRAPH_HEIGHT] = logical.height();
    chart.margins = XrtMarginsFor(font, m_hChart);
    XrtPrint(m_hChart, p, target, logical, font);
    const XrtPlotRect plot = chart.Plot();
    p.save();
    p.translate(target.topLeft());
    // The markers are computed in logical pixels and enlarged by the painter, so they line up with
    // the printed chart. The scalable pens let their lines grow with it.
    p.scale(target.width() / logical.width(), target.height() / logical.height());
    DrawMarkers(p, plot.top, plot.bottom, true, &labelFont);
    p.restore();
    chart.properties[XRT_GRAPH_WIDTH] = width;
    chart.properties[XRT_GRAPH_HEIGHT] = height;
    chart.margins = margins;
}

void CWaveChart::OnPainted(QPainter* painter, const QRect& rect) {
    // With no markers the focus frame is left out too.
    if (!painter || rect.isEmpty() || m_model.MarkerCount() == 0)
        return;
    m_model.SetChart(m_hChart);
    if (hasFocus() && m_model.m_bEditable) {
        painter->save();
        // The focus frame runs round the window's margins, outside the plot's white.
        painter->setPen(QPen(palette().color(QPalette::WindowText), 0));
        painter->setBrush(Qt::NoBrush);
        // Leaves 2 pixels free on each side: at a client width of 400 the frame runs from 2 to
        // 397.
        painter->drawRect(2, 2, m_cxClient - 5, m_cyClient - 5);
        painter->restore();
    }
    DrawMarkers(*painter, m_yPlotTop, m_yPlotBottom);
}

// Gives the first marker within the pick distance, so the lowest index wins where markers lie
// close together. It measures from the drawn position, which is what the user sees.
int CWaveChart::NearMarker(int x) const {
    for (int i = 0; i < m_model.MarkerCount(); ++i) {
        int mx = 0;
        if (m_model.PixelOfSample(m_model.DrawnPosition(i), &mx) &&
            std::abs(mx - x) <= WaveMarkerModel::kPickSlack)
            return i;
    }
    return -1;
}

void CWaveChart::mousePressEvent(QMouseEvent* event) {
    m_model.SetChart(m_hChart);
    const bool right = event->button() == Qt::RightButton;
    if (!right && event->button() != Qt::LeftButton) {
        CChart2D::mousePressEvent(event);
        return;
    }
    // Focus is taken only when there are markers that can be changed; otherwise a click leaves the
    // keyboard where it was.
    if (!m_model.m_bMarkerLock && m_model.MarkerCount() > 0 && m_model.m_bEditable)
        setFocus(Qt::MouseFocusReason);
    const Snapshot before = Take();
    m_model.MouseDown(right ? WaveMarkerModel::Button::Right : WaveMarkerModel::Button::Left,
                      event->position().toPoint().x());
    RepaintChanged(before);
    event->accept();
}

void CWaveChart::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    const bool down = event->buttons() & (Qt::LeftButton | Qt::RightButton);
    if (!down) {
        // Show that a marker can be taken here.
        const bool grab = m_model.m_bEditable && !m_model.m_bMarkerLock && NearMarker(x) >= 0;
        setCursor(grab ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    // The readout area that RepaintChanged may repaint depends on the plot's bottom, so the bounds
    // must be current before the move.
    if (m_model.m_bEditable)
        RefreshPlotBounds();
    const Snapshot before = Take();
    m_model.MouseMove(x, down);
    RepaintChanged(before);
}

void CWaveChart::mouseReleaseEvent(QMouseEvent* event) {
    const bool right = event->button() == Qt::RightButton;
    if (!right && event->button() != Qt::LeftButton) {
        CChart2D::mouseReleaseEvent(event);
        return;
    }
    const Snapshot before = Take();
    m_model.MouseUp(right ? WaveMarkerModel::Button::Right : WaveMarkerModel::Button::Left,
                    event->position().toPoint().x());
    RepaintChanged(before);
}

void CWaveChart::mouseDoubleClickEvent(QMouseEvent* event) {
    // No Snapshot is compared here, so a repaint has to come through the model's repaint callback.
    if (event->button() == Qt::LeftButton)
        m_model.DoubleClick();
}

void CWaveChart::OnChar(char ch) {
    m_model.SetChart(m_hChart);
    const Snapshot before = Take();
    m_model.Char(ch);
    RepaintChanged(before);
}

void CWaveChart::keyPressEvent(QKeyEvent* event) {
    m_model.SetChart(m_hChart);
    const Snapshot before = Take();
    // The model sees the key code first. Only a key it does not take is turned into a character
    // and sent through OnChar, so one press is not handled twice.
    const bool taken = m_model.KeyDown(event->key(), event->modifiers() & Qt::ShiftModifier);
    RepaintChanged(before);
    if (taken)
        return;
    char ch = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ch = '\r';
            break;
        case Qt::Key_Escape:
            ch = '\x1b';
            break;
        // Tab arrives here because focusNextPrevChild returns false; otherwise Qt would use it to
        // move the focus.
        case Qt::Key_Tab:
            ch = '\t';
            break;
        default: {
            const QString text = event->text();
            // Lets through one printable ASCII character, 0x20 to 0x7E: "g" is 0x67 and passes,
            // while an accented letter leaves ch at 0 and is dropped below.
            if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F)
                ch = static_cast<char>(text[0].unicode());
        }
    }
    if (ch != 0)
        OnChar(ch);
}

void CWaveChart::focusInEvent(QFocusEvent* event) {
    CChart2D::focusInEvent(event);
    // OnPainted draws the focus frame only in an editable chart, so only then does a change of
    // focus need a repaint.
    if (m_model.m_bEditable)
        update();
}

void CWaveChart::focusOutEvent(QFocusEvent* event) {
    CChart2D::focusOutEvent(event);
    // Wipes the frame that was drawn while the chart had the focus.
    if (m_model.m_bEditable)
        update();
}

// Tab is the chart's own key (it toggles the focus between the record tree and the chart).
bool CWaveChart::focusNextPrevChild(bool) {
    return false;
}
