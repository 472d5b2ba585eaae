#pragma once
// The chart window of the waveform control: the chart draws the wave, and this window draws the
// layer-boundary markers over it (a red line per boundary, numbered from 1) and moves them with
// the mouse and keys (WaveMarkerModel). While a marker moves only the strips under the old and
// the new moving line are repainted; the wave itself comes from the chart's cached picture.

#include <QColor>
#include <QFont>
#include <vector>

#include "jobs/WaveMarkerModel.h"
#include "platform/chart/ui/XrtChartWindow.h"

// A chart window that owns its chart handle.
class CChart2D : public XrtChartWindow {
    Q_OBJECT
public:
    explicit CChart2D(QWidget* parent = nullptr) : XrtChartWindow(parent) {}
    ~CChart2D() override;

    void Attach(XrtHandle chart);

    XrtHandle m_hChart = nullptr;
};

class CWaveChart : public CChart2D {
    Q_OBJECT
public:
    explicit CWaveChart(QWidget* parent = nullptr);

    // The markers (sample indexes into the chart's data); replaces every marker and ends a move.
    void SetMarkers(int count, const int* positions);
    std::vector<int> GetMarkers() const { return m_model.GetMarkers(); }

    virtual void ReleaseMarker(int i);
    virtual int FindPeak(int qtKey, int start) const { return m_model.FindPeak(qtKey, start); }
    virtual bool SelectMarker(int i);
    virtual bool MoveMarker(int p);
    virtual void CommitMarker(int p);

    // Draws the markers (and the moving line and readout) over a chart paint.
    void OnPainted(QPainter* painter, const QRect& rect);
    // A typed character, as the calibration record tree hands digit keys on.
    void OnChar(char ch);

    void SetEditable(bool editable) { m_model.m_bEditable = editable; }
    bool IsEditable() const { return m_model.m_bEditable; }
    void SetMarkerLock(bool lock) { m_model.m_bMarkerLock = lock; }
    void SetHostKind(int kind) { m_model.m_nHostKind = kind; }
    void SetMarkerColour(const QColor& colour);
    QColor MarkerColour() const { return m_crMarker; }

    const WaveMarkerModel& Model() const { return m_model; }
    int PlotTop() const { return m_yPlotTop; }
    int PlotBottom() const { return m_yPlotBottom; }
    // Draws the markers, labels and moving line with this painter for a plot whose rows are top
    // to bottom, at the chart's present size.
    // scalablePens and font: as the chart draws itself onto a printed page (XrtDraw).
    void DrawMarkers(QPainter& p, int top, int bottom, bool scalablePens = false,
                     const QFont* font = nullptr) const;
    // Draws the chart with its markers into any painter (an image, a printed page), scaled to
    // the target rectangle; the window itself is left as it is.
    void Render(QPainter& p, const QRect& target);
    // Draws the chart with its markers onto a printed page: laid out as the window shows it
    // (its height, the width the target's proportions give) and scaled to fill the target as
    // vector lines and text.
    void RenderForPrint(QPainter& p, const QRectF& target);

    bool m_bHoldRepaint = false;
    int m_nReadoutPointSize = 90;
    QString m_strReadoutFont = QStringLiteral("Arial");
    int m_nLineWidth = 1;
    int m_nLabelOffset = 4;

signals:
    // All marker positions after a change (the moving marker's live position during a move).
    void markersChanged(const std::vector<int>& positions);
    void beginGuideWaveDrag();
    void toggleViewFocus();
    void stepRecord(int step);
    void autogaugeNext();
    void addGuideWave();
    void removeGuideWave();
    void treeKey(int qtKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Snapshot {
        std::vector<int> positions;
        int sel = -1;
        int movePos = -1;
        int readout = 0;
    };
    Snapshot Take() const;
    // Repaints what an input changed: the moving line's two strips and the readout when only the
    // moving line went elsewhere, the whole window otherwise.
    void RepaintChanged(const Snapshot& before);
    void RefreshPlotBounds();
    QRect ReadoutRect() const;
    int NearMarker(int x) const;

    WaveMarkerModel m_model;
    QFont m_readoutFont;
    QColor m_crMarker = QColor(255, 0, 0);
    int m_cxClient = 0;
    int m_cyClient = 0;
    int m_yPlotTop = 0;
    int m_yPlotBottom = 0;
};
