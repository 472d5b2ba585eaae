#pragma once
// The waveform control: one echo waveform on the chart with its layer markers, the amplitude
// scale and gain on the left, and below the chart the window's start time, the time base with
// its spin, a scroll bar over the time axis and the end time. Hosts (the job wave view, the
// calibration data view) load a wave and its markers, and hear of marker moves through
// markersChanged().

#include <QByteArray>
#include <QWidget>
#include <vector>

#include "core/Data.h"
#include "core/VekObserver.h"
#include "jobs/WaveTimeWindow.h"
#include "jobs/ui/CWaveChart.h"

class QLabel;
class QLineEdit;
class QScrollBar;
class QSpinBox;

class CWaveCtrl : public QWidget, public CVekObserver {
    Q_OBJECT
public:
    // Style bits of Create.
    enum : int {
        kStyleGainDisabled = 0x1,
        kStyleTimeBaseDisabled = 0x2,
        kStyleScrollDisabled = 0x4,
        kStyleMarkersReadOnly = 0x8,
    };
    static constexpr int kMarkerRed = 255;  // 0x00BBGGRR

    explicit CWaveCtrl(QWidget* parent = nullptr);
    ~CWaveCtrl() override;

    // Builds the children and sets the chart up; name is "Wave" or "Guide Wave".
    bool Create(const QString& name, int style);

    virtual void UpdateColors();
    virtual void InitSpin();
    virtual void UpdateFontsAndLayout();
    virtual void InitChart();
    virtual void UpdateScrollRange();
    virtual void ApplyTimeWindow();
    virtual void UpdateScrollPos();

    void LoadWave(const Data<double>& wave);
    void ReadWaveSamples(Data<short>& out) const;
    RefPtr<Data<short>> GetDisplayedWave() const;
    void ShowWave(bool notify);
    void ClearWave();
    void SetDefaultDataStyle();
    void SetMarkers(int count, const int* positions);
    void SetWindowStart(int ns);
    void SetTimeBase(int nsPerDivision);
    void SetGain(int dB);
    void SetMarkerColour(int colour);
    void SetMarkerLock(bool lock);
    void SetHostKind(int kind);
    void SuspendRepaint();
    void ResumeRepaint();

    // The guide wave that dragging the shown wave carries, in its file serialisation: the
    // displayed wave, the time base and one (position, 0, 0) marker per chart marker.
    QByteArray GuideWavePayload() const;
    void BeginGuideWaveDrag();

    CWaveChart& Chart() { return m_wndChart; }
    const CWaveChart& Chart() const { return m_wndChart; }
    QSize sizeHint() const override { return {m_cxWanted, m_cyWanted}; }
    QSize minimumSizeHint() const override { return {m_cxWanted, m_cyWanted}; }
    QString TopLabelText() const;
    QString BottomLabelText() const;
    QString GainText() const;
    QString StartLabelText() const;
    QString EndLabelText() const;
    QScrollBar* ScrollBar() const { return m_wndScroll; }
    QSpinBox* Spin() const { return m_wndSpin; }

    int m_nGain = 23;
    int m_nTimeBase = 20;
    int m_nWindowStart = 2900;
    int m_nDivisions = 10;
    int m_nMinStart = 0;
    int m_nTotalLength = 30000;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    bool m_bNotifyPainted = false;
    bool m_bDataShown = false;

signals:
    // The user changed the time base with the spin (ns per division).
    void timeBaseChanged(int nsPerDivision);
    // The user scrolled (new window start, ns).
    void windowStartChanged(int ns);
    // The first chart paint after ShowWave(true).
    void chartPainted(const QRect& rect);
    // A marker moved (live during a move, final on commit, stored ones again on a release).
    void markersChanged(const std::vector<int>& positions);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChartPainted(QPainter* painter, const QRect& rect);
    void OnScrollAction(int action);
    void OnSpinChanged(int value);
    WaveTimeWindow Window() const;
    void LayoutChildren();

    XrtDataHandle m_hPlaceholderData = nullptr;
    XrtDataHandle m_hWorkData = nullptr;
    double m_dInterval = 0.0;  // the loaded wave's sample interval (s)
    CWaveChart m_wndChart;
    QLineEdit* m_wndGain = nullptr;
    QLabel* m_wndDb = nullptr;
    QLineEdit* m_wndTimeBase = nullptr;
    QSpinBox* m_wndSpin = nullptr;
    QLabel* m_wndNsDiv = nullptr;
    QScrollBar* m_wndScroll = nullptr;
    QLabel* m_wndTopLabel = nullptr;
    QLabel* m_wndBottomLabel = nullptr;
    QLabel* m_wndStartLabel = nullptr;
    QLabel* m_wndEndLabel = nullptr;
    bool m_bCreated = false;
    bool m_bSettingScroll = false;

    // Layout sizes (pixels), from the font.
    int m_g = 2;
    int m_bandBottom = 0;
    int m_bandLeft = 0;
};
