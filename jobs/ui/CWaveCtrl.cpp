/*
 * Shows one waveform in a chart window, surrounded by Qt labels, a time-base spin and a scroll
 * bar, and keeps them in step. A wave is shown in two steps: LoadWave fills the data handle
 * m_hWorkData, and ShowWave gives that handle to the chart. A change of time base or window start,
 * from the user or from a setter, is stored in the members and then goes through ApplyTimeWindow
 * (axis and time labels) and UpdateScrollPos (scroll bar), in that order. Create has to succeed
 * before waves, markers or times are set, because these calls use the child widgets and the chart
 * handle it makes. Groups of chart settings are made with XRT_REPAINT off, and m_bHoldRepaint in
 * the chart window keeps it off across several calls.
 */
#include "jobs/ui/CWaveCtrl.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "core/CalTransfer.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {

// The time-base spin: its number field is read-only, the arrows step the time base.
class TimeBaseSpin : public QSpinBox {
public:
    // QAbstractSpinBox keeps lineEdit() protected, so a subclass is needed for Create to reach the
    // number field and make it read-only.
    explicit TimeBaseSpin(QWidget* parent) : QSpinBox(parent) {}
    QLineEdit* Field() const { return lineEdit(); }
};

QLabel* MakeLabel(const QString& text, QWidget* parent,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    return label;
}

QLineEdit* MakeReadOnlyField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignCenter);
    field->setTextMargins(1, 0, 1, 0);
    // Without focus policy the field takes the keyboard neither by click nor by Tab, so keys stay
    // with the chart, which moves the markers with them.
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

}  // namespace

// Makes two data sets: m_hWorkData receives the loaded waves, while m_hPlaceholderData stays as
// made and is the source ClearWave copies from. Either handle can be null on failure, which Create
// checks. The chart window is a member and also a Qt child; it is destroyed before the QWidget
// base and leaves the child list then, so it is not deleted twice.
CWaveCtrl::CWaveCtrl(QWidget* parent) : QWidget(parent), m_wndChart(this) {
    m_hPlaceholderData = XrtDataCreate(1, 1, 1);
    m_hWorkData = XrtDataCreate(1, 1, 1);
    m_wndChart.hide();
}

CWaveCtrl::~CWaveCtrl() {
    // The chart goes first (it frees its library handle), then the data it showed.
    XrtHandle chart = m_wndChart.m_hChart;
    // m_wndChart is a member and is still alive in this body, so its chart has to let go of the
    // data before the handles below are freed. The handle is null if Create never attached a
    // chart.
    if (chart)
        XrtSetValues(chart, {{XRT_REPAINT, 0}, {XRT_DATA, static_cast<XrtDataHandle>(nullptr)}});
    XrtDataDestroy(m_hWorkData);
    XrtDataDestroy(m_hPlaceholderData);
}

// Builds the children once; a second call after success returns false. The order matters: the
// children exist before they are measured, the chart is attached before it is set up, and signals
// are connected only after the starting values are in place, so setup tells the host nothing.
bool CWaveCtrl::Create(const QString& name, int style) {
    if (m_bCreated || !m_hWorkData || !m_hPlaceholderData)
        return false;
    setObjectName(name);
    setAccessibleName(name);
    m_wndTopLabel = MakeLabel(QStringLiteral("500 mV"), this, Qt::AlignRight | Qt::AlignVCenter);
    m_wndBottomLabel =
        MakeLabel(QStringLiteral("-500 mV"), this, Qt::AlignRight | Qt::AlignVCenter);
    // The time labels start empty and get their text from ApplyTimeWindow; their width comes from
    // m_nTotalLength, not from this text.
    m_wndStartLabel = MakeLabel(QString(), this);
    m_wndEndLabel = MakeLabel(QString(), this, Qt::AlignRight | Qt::AlignVCenter);
    m_wndGain = MakeReadOnlyField(this);
    m_wndDb = MakeLabel(QStringLiteral("dB"), this);
    auto* spin = new TimeBaseSpin(this);
    m_wndSpin = spin;
    m_wndTimeBase = spin->Field();
    m_wndTimeBase->setReadOnly(true);
    m_wndSpin->setAlignment(Qt::AlignCenter);
    m_wndSpin->setFocusPolicy(Qt::NoFocus);
    m_wndNsDiv = MakeLabel(QStringLiteral("nS/div"), this);
    m_wndScroll = new QScrollBar(Qt::Horizontal, this);
    m_wndScroll->setFocusPolicy(Qt::NoFocus);
    m_wndChart.show();

    XrtHandle chart = XrtCreate();
    if (!chart)
        return false;
    m_wndChart.Attach(chart);

    UpdateFontsAndLayout();
    InitSpin();
    InitChart();
    UpdateColors();
    UpdateScrollRange();
    ApplyTimeWindow();
    UpdateScrollPos();

    // The style bits combine freely: style 9 (0x1 + 0x8) disables the gain field and makes the
    // markers read-only, while the time base and the scroll bar stay usable.
    m_wndGain->setEnabled(!(style & kStyleGainDisabled));
    m_wndSpin->setEnabled(!(style & kStyleTimeBaseDisabled));
    m_wndScroll->setEnabled(!(style & kStyleScrollDisabled));
    m_wndChart.SetEditable(!(style & kStyleMarkersReadOnly));

    connect(&m_wndChart, &XrtChartWindow::painted, this, &CWaveCtrl::OnChartPainted);
    connect(&m_wndChart, &CWaveChart::markersChanged, this, &CWaveCtrl::markersChanged);
    connect(&m_wndChart, &CWaveChart::beginGuideWaveDrag, this, &CWaveCtrl::BeginGuideWaveDrag);
    connect(m_wndScroll, &QAbstractSlider::actionTriggered, this, &CWaveCtrl::OnScrollAction);
    // actionTriggered doesn't report the end of a thumb drag, so the release is passed on as
    // SliderNoAction, which OnScrollAction reads as the final thumb position.
    connect(m_wndScroll, &QAbstractSlider::sliderReleased, this,
            [this] { OnScrollAction(QAbstractSlider::SliderNoAction); });
    connect(m_wndSpin, &QSpinBox::valueChanged, this, &CWaveCtrl::OnSpinChanged);
    // LayoutChildren returns at once until this flag is set, since earlier resize events could
    // meet null children. The sizes missed so far are caught up by the call that follows.
    m_bCreated = true;
    LayoutChildren();
    return true;
}

void CWaveCtrl::UpdateColors() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    pal.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    setPalette(pal);
}

void CWaveCtrl::InitSpin() {
    // Blocked so that setting range and value does not run OnSpinChanged. The range is set first
    // because setValue clamps to it.
    const QSignalBlocker block(m_wndSpin);
    m_wndSpin->setRange(WaveTimeWindow::kMinTimeBase, WaveTimeWindow::kMaxTimeBase);
    m_wndSpin->setSingleStep(1);
    m_wndSpin->setValue(m_nTimeBase);
}

// Measures the font, gives the children fixed sizes and derives the left and bottom bands and the
// wanted size from them. It only measures; LayoutChildren does the placing. The amplitude and unit
// labels need their text before this runs.
void CWaveCtrl::UpdateFontsAndLayout() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_wndTopLabel, m_wndBottomLabel, m_wndStartLabel,
                                         m_wndEndLabel, m_wndDb, m_wndNsDiv, m_wndGain, m_wndSpin})
        w->setFont(font);
    const QFontMetrics fm(font);
    // The general gap is what the line height adds to the pixel size, but at least 2: a height of
    // 18 gives 18 - 15 = 3, a height of 16 gives 2.
    m_g = std::max(2, fm.height() - font.pixelSize());
    const int g = m_g;
    const QSize s88(fm.horizontalAdvance(QStringLiteral("88")), fm.height());
    const QSize pad(fm.averageCharWidth() / 2 + 8, 6);
    const QSize gain(fm.horizontalAdvance(QStringLiteral("-88")) + pad.width(),
                     fm.height() + pad.height());
    // At least wide enough for the largest time base plus padding and the room of two more digits,
    // whatever smaller size the style suggests.
    const QSize spin = m_wndSpin->sizeHint().expandedTo(
        QSize(fm.horizontalAdvance(QString::number(WaveTimeWindow::kMaxTimeBase)) + pad.width() +
                  s88.width(),
              fm.height() + pad.height()));
    // Sized for the digits of the total length (30000 by default), so the labels keep their width
    // while the window scrolls.
    const int timeLabel = fm.horizontalAdvance(QString::number(m_nTotalLength));
    m_wndGain->setFixedSize(gain);
    m_wndSpin->setFixedSize(spin);
    m_wndStartLabel->setFixedSize(timeLabel + g, fm.height());
    m_wndEndLabel->setFixedSize(timeLabel + g, fm.height());
    for (QLabel* l : {m_wndTopLabel, m_wndBottomLabel, m_wndDb, m_wndNsDiv})
        l->setFixedSize(fm.horizontalAdvance(l->text()) + 2, fm.height());

    m_bandBottom = std::max({spin.height(), fm.height()}) + 2 * g;
    m_bandLeft = std::max({gain.width() + s88.width() / 2 + 4 * g + m_wndDb->width(),
                           m_wndBottomLabel->width() + 2 * g, m_wndTopLabel->width() + 2 * g});
    const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Each half of the bottom band must hold its own controls, so the wider need counts for both:
    // with a left band of 90 and a half of 200 the wanted width is 90 + 2 * 200 = 490.
    const int half = std::max(spin.width() + m_wndNsDiv->width() + m_wndStartLabel->width() + 4 * g,
                              m_wndEndLabel->width() + 3 * (scrollExtent + g));
    m_cxWanted = m_bandLeft + 2 * half;
    int amplitude = std::max({gain.height(), fm.height()});
    // 70 pixels is the least height for the amplitude part: 30 and 70 both give 70, while 71 stays
    // 71.
    if (amplitude < 71)
        amplitude = 70;
    m_cyWanted = 3 * g + m_bandBottom + 2 * fm.height() + amplitude;
    // Tells a parent layout to ask for sizeHint and minimumSizeHint again, which return the two
    // sizes just computed.
    updateGeometry();
}

void CWaveCtrl::InitChart() {
    XrtHandle chart = m_wndChart.m_hChart;
    // Repaint goes off here and is not turned on again in this method; ApplyTimeWindow does that
    // once the real time axis is set.
    XrtSetValues(chart, {{XRT_REPAINT, 0}});
    XrtSetValues(chart, {{0x5100, 1},
                         {0xB00, 0},
                         {0xB01, 0},
                         {0x4504, 5},
                         {0x60B, 0},
                         {0x109, 1},
                         {0xB0B, 0},
                         {0xB09, 0},
                         {0xB0A, 0},
                         {0xB08, 0},
                         {0x4A00, 0},
                         {0x4A01, 0},
                         {0x900, 1},
                         {0x901, 1}});
    // The y axis runs from -1 to 1, the ends that the labels name as -500 mV and 500 mV. The x
    // range of 0 to 1 only holds until ApplyTimeWindow sets the time window.
    XrtSetValues(chart, {{0x706, 0.0},
                         {0x707, 0.0},
                         {XRT_AXIS_Y_MAX, 1.0},
                         {XRT_AXIS_Y_MIN, -1.0},
                         {0x70A, 0.0},
                         {XRT_AXIS_X_MIN, 0.0},
                         {XRT_AXIS_X_MAX, 1.0},
                         {XRT_AXIS_X_STEP, 0.1}});
    XrtSetValues(chart, {{XRT_DATA, m_hWorkData}, {XRT_DATA_SHOW, 0}, {XRT_REPAINT, 0}});
    XrtRemoveAllActions(chart);
}

void CWaveCtrl::UpdateScrollRange() {
    const QSignalBlocker block(m_wndScroll);
    // The largest start still keeps the whole window inside the total length: 30000 - 10 * 20 =
    // 29800 with the defaults. If the window is longer than the total, the range shrinks to
    // m_nMinStart alone.
    m_wndScroll->setRange(m_nMinStart,
                          std::max(m_nMinStart, m_nTotalLength - m_nDivisions * m_nTimeBase));
}

// Returns a copy of the time members, so changes made to it reach the control only if the caller
// stores them back.
WaveTimeWindow CWaveCtrl::Window() const {
    WaveTimeWindow w;
    w.windowStart = m_nWindowStart;
    w.timeBase = m_nTimeBase;
    w.divisions = m_nDivisions;
    w.minStart = m_nMinStart;
    w.totalLength = m_nTotalLength;
    return w;
}

// Lets WaveTimeWindow settle the start, stores that start back and sets the axis and both time
// labels from the same copy, so they agree. UpdateScrollPos must follow, as the scroll bar is not
// touched here. No signal is emitted.
void CWaveCtrl::ApplyTimeWindow() {
    WaveTimeWindow w = Window();
    w.Apply();
    m_nWindowStart = w.windowStart;
    XrtHandle chart = m_wndChart.m_hChart;
    XrtSetValues(chart, {{XRT_REPAINT, 0}});
    XrtSetValues(chart, {{XRT_AXIS_X_MIN, static_cast<double>(w.windowStart)},
                         {XRT_AXIS_X_MAX, static_cast<double>(w.End())},
                         {XRT_AXIS_X_STEP, static_cast<double>(w.Step())},
                         {XRT_DATA_SHOW, m_bDataShown ? 1 : 0}});
    // The first call, made by Create, sends XRT_DATA_SHOW 0 because this flag is still false;
    // every later call sends 1.
    m_bDataShown = true;
    // Between SuspendRepaint and ResumeRepaint the chart stays off here, otherwise a change of
    // time would end the hold early.
    if (!m_wndChart.m_bHoldRepaint)
        XrtSetValues(chart, {{XRT_REPAINT, 1}});
    m_wndStartLabel->setText(QString::number(w.windowStart));
    m_wndEndLabel->setText(QString::number(w.End()));
}

void CWaveCtrl::UpdateScrollPos() {
    // Without the block, setSliderPosition would report a slider move and come back into
    // OnScrollAction.
    const QSignalBlocker block(m_wndScroll);
    const int width = m_nDivisions * m_nTimeBase;
    // The range depends on the time base and goes first, since the position is clamped to it. A
    // page is the whole window and a single step one division: 200 and 20 with the defaults.
    m_wndScroll->setRange(m_nMinStart, std::max(m_nMinStart, m_nTotalLength - width));
    m_wndScroll->setPageStep(width);
    m_wndScroll->setSingleStep(m_nTimeBase);
    m_wndScroll->setSliderPosition(m_nWindowStart);
    m_wndScroll->setValue(m_nWindowStart);
}

// Translates Qt's slider action into a WaveTimeWindow scroll code and lets ScrollTo work out the
// new start. Qt sends actionTriggered when the slider position has moved but the value has not, so
// the position can still be corrected here.
void CWaveCtrl::OnScrollAction(int action) {
    using Scroll = WaveTimeWindow::Scroll;
    Scroll code = Scroll::Other;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = Scroll::LineLeft;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = Scroll::LineRight;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = Scroll::PageLeft;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = Scroll::PageRight;
            break;
        case QAbstractSlider::SliderMove:
            code = Scroll::ThumbTrack;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = Scroll::Left;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = Scroll::Right;
            break;
        case QAbstractSlider::SliderNoAction:
            code = Scroll::ThumbPosition;
            break;
        default:
            break;
    }
    int start = m_nWindowStart;
    if (!Window().ScrollTo(code, m_wndScroll->sliderPosition(), &start)) {
        // A refused scroll puts the thumb back at the current start and leaves the window, the
        // labels and the host as they were.
        m_wndScroll->setSliderPosition(m_nWindowStart);
        return;
    }
    m_nWindowStart = start;
    ApplyTimeWindow();
    UpdateScrollPos();
    emit windowStartChanged(m_nWindowStart);
    // Scrolling hands the keyboard back to the chart, so marker keys work without another click.
    m_wndChart.setFocus(Qt::OtherFocusReason);
}

// Runs for steps of the spin's arrows. SetTimeBase changes the spin with its signals blocked, so a
// time base set by the host does not come back as timeBaseChanged.
void CWaveCtrl::OnSpinChanged(int value) {
    m_nTimeBase = WaveTimeWindow::ClampTimeBase(value);
    ApplyTimeWindow();
    UpdateScrollPos();
    emit timeBaseChanged(m_nTimeBase);
    m_wndChart.setFocus(Qt::OtherFocusReason);
}

// Turns the wave into points and moves them into m_hWorkData. The window start at the time of the
// call goes into the points, and a later SetWindowStart moves only the axis, so set the start
// before loading.
void CWaveCtrl::LoadWave(const Data<double>& wave) {
    std::vector<double> x, y;
    WaveToPoints(wave, m_nWindowStart, &x, &y);
    const int n = static_cast<int>(x.size());
    // If the data set cannot take n points, the previous points and interval both stay, so they
    // still belong together.
    if (!XrtDataSetNPoints(m_hWorkData, 0, n))
        return;
    m_hWorkData->x = std::move(x);
    m_hWorkData->y = std::move(y);
    // The handle stays the same when its points are replaced, so the raised version is what marks
    // the contents as new.
    ++m_hWorkData->version;
    m_dInterval = wave.interval;
}

// Converts the loaded amplitudes back to samples in out, which is resized only when its count
// differs. The y pointer is not used after XrtDataRelease.
void CWaveCtrl::ReadWaveSamples(Data<short>& out) const {
    const int n = XrtDataGetNPoints(m_hWorkData, 0);
    if (out.count != n)
        out.Resize(n);
    // The interval of the wave loaded; the chart's x values carry it only to the precision of a
    // time on the axis, and not at all with fewer than two points.
    out.interval = m_dInterval;
    const double* y = XrtDataGetYData(m_hWorkData, 0);
    for (int i = 0; i < n; ++i)
        out.samples[i] = AmplitudeToSample(y[i]);
    XrtDataRelease(m_hWorkData);
}

// Returns a new wave with its own samples, so a later LoadWave or ClearWave does not change what
// the caller holds.
RefPtr<Data<short>> CWaveCtrl::GetDisplayedWave() const {
    RefPtr<Data<short>> wave(new Data<short>());
    ReadWaveSamples(*wave);
    return wave;
}

void CWaveCtrl::ShowWave(bool notify) {
    XrtHandle chart = m_wndChart.m_hChart;
    // Set before the data is handed over, so that the paint this causes already finds the request.
    m_bNotifyPainted = notify;
    if (XrtGetInt(chart, XRT_DATA_SHOW) == 0)
        XrtSetValues(chart, {{XRT_DATA_SHOW, 1}});
    XrtSetValues(chart, {{XRT_DATA, m_hWorkData}});
}

// Puts a copy of the placeholder in place of the loaded wave. The copy is made first, so if it
// fails the old wave stays whole.
void CWaveCtrl::ClearWave() {
    XrtDataHandle copy = XrtDataCopy(m_hPlaceholderData);
    if (!copy)
        return;
    XrtHandle chart = m_wndChart.m_hChart;
    // Asked before the old handle is freed; a chart showing other data is left alone.
    const bool shown = XrtGetData(chart) == m_hWorkData;
    XrtDataDestroy(m_hWorkData);
    m_hWorkData = copy;
    m_dInterval = 0.0;
    // The chart never keeps a handle that was freed.
    if (shown)
        XrtSetValues(chart, {{XRT_DATA, m_hWorkData}});
}

// Reads the style, changes five words and writes it back, so the other words keep their values. A
// chartPainted still waiting from ShowWave(true) is dropped.
void CWaveCtrl::SetDefaultDataStyle() {
    m_bNotifyPainted = false;
    XrtHandle chart = m_wndChart.m_hChart;
    XrtDataStyle style;
    XrtGetNthDataStyle(chart, 0, &style);
    style.words[0] = 2;
    style.words[2] = 0xFF0000;
    style.words[4] = 1;
    style.words[5] = 0xFF0000;
    style.words[6] = 1;
    XrtSetNthDataStyle(chart, 0, style);
}

// Each call sets the colour back to red, so another colour must be set after the markers. It also
// drops a chartPainted that is still waiting.
void CWaveCtrl::SetMarkers(int count, const int* positions) {
    SetMarkerColour(kMarkerRed);
    m_wndChart.SetMarkers(count, positions);
    m_bNotifyPainted = false;
    XrtHandle chart = m_wndChart.m_hChart;
    XrtSetValues(chart, {{XRT_DATA, XrtGetData(chart)}});
}

// Emits no windowStartChanged, so a host can set the start in answer to that signal without a
// loop.
void CWaveCtrl::SetWindowStart(int ns) {
    m_nWindowStart = ns;
    ApplyTimeWindow();
    UpdateScrollPos();
}

void CWaveCtrl::SetTimeBase(int nsPerDivision) {
    // A time base from a file is not trusted: 0 would give a window of no width.
    m_nTimeBase = WaveTimeWindow::ClampTimeBase(nsPerDivision);
    ApplyTimeWindow();
    UpdateScrollPos();
    // A spin box repaints at every value set, the same value too.
    if (m_wndSpin->value() != m_nTimeBase) {
        const QSignalBlocker block(m_wndSpin);
        m_wndSpin->setValue(m_nTimeBase);
    }
}

// Only the number shown changes; the wave's points are not scaled by the gain.
void CWaveCtrl::SetGain(int dB) {
    m_nGain = dB;
    const QString text = QString::number(dB);
    if (m_wndGain->text() != text)
        m_wndGain->setText(text);
}

// The colour has red in its low byte: kMarkerRed, 255, is pure red.
void CWaveCtrl::SetMarkerColour(int colour) {
    m_wndChart.SetMarkerColour(XrtColour(colour));
}

void CWaveCtrl::SetMarkerLock(bool lock) {
    m_wndChart.SetMarkerLock(lock);
}

void CWaveCtrl::SetHostKind(int kind) {
    m_wndChart.SetHostKind(kind);
}

// The flag is needed besides XRT_REPAINT because ApplyTimeWindow and LayoutChildren turn repaint
// on again when it is clear. Holds are not counted: one ResumeRepaint ends them, however often
// this was called.
void CWaveCtrl::SuspendRepaint() {
    XrtSetValues(m_wndChart.m_hChart, {{XRT_REPAINT, 0}});
    m_wndChart.m_bHoldRepaint = true;
}

void CWaveCtrl::ResumeRepaint() {
    XrtHandle chart = m_wndChart.m_hChart;
    // The chart is given its present data again while repaint is still off, then repaint goes on.
    XrtSetValues(chart, {{XRT_DATA, XrtGetData(chart)}});
    XrtSetValues(chart, {{XRT_REPAINT, 1}});
    m_wndChart.m_bHoldRepaint = false;
}

// This and the other text getters return an empty string before Create has made the children.
QString CWaveCtrl::TopLabelText() const {
    return m_wndTopLabel ? m_wndTopLabel->text() : QString();
}
QString CWaveCtrl::BottomLabelText() const {
    return m_wndBottomLabel ? m_wndBottomLabel->text() : QString();
}
QString CWaveCtrl::GainText() const {
    return m_wndGain ? m_wndGain->text() : QString();
}
QString CWaveCtrl::StartLabelText() const {
    return m_wndStartLabel ? m_wndStartLabel->text() : QString();
}
QString CWaveCtrl::EndLabelText() const {
    return m_wndEndLabel ? m_wndEndLabel->text() : QString();
}

void CWaveCtrl::OnChartPainted(QPainter* painter, const QRect& rect) {
    m_wndChart.OnPainted(painter, rect);
    if (m_bNotifyPainted) {
        // Cleared before the signal, so a slot that calls ShowWave(true) keeps its new request.
        m_bNotifyPainted = false;
        emit chartPainted(rect);
    }
}

QByteArray CWaveCtrl::GuideWavePayload() const {
    const std::string bytes = caltransfer::EncodeGuideWave(
        GetDisplayedWave(), static_cast<uint16_t>(m_nTimeBase), m_wndChart.GetMarkers());
    // The length is passed along because the encoded bytes may contain zeros, at which a plain C
    // string would end.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void CWaveCtrl::BeginGuideWaveDrag() {
    // The drag loop runs from the event loop, not inside the chart's mouse handler: a window
    // closed during the drag is then never touched by a handler still on the stack.
    QPointer<CWaveCtrl> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Built when the timer fires, so the drag carries the wave, time base and markers of that
        // moment.
        const QByteArray payload = self->GuideWavePayload();
        if (payload.isEmpty()) {
            ShowMessageBox(VekLoadString(caltransfer::kMsgCannotOffer), kMbOk);
            return;
        }
        // The drag takes ownership of the mime data and is itself a child of the control.
        auto* mime = new QMimeData();
        mime->setData(QString::fromLatin1(caltransfer::kGuideWaveMime), payload);
        auto* drag = new QDrag(self.data());
        drag->setMimeData(mime);
        // Only a copy: the shown wave stays in its job.
        drag->exec(Qt::CopyAction);
    });
}

void CWaveCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

// Places the children from the sizes UpdateFontsAndLayout computed: the chart gets all but the
// left and bottom bands, and the rest is aligned to its plot area.
void CWaveCtrl::LayoutChildren() {
    if (!m_bCreated)
        return;
    const int g = m_g;
    const int cx = width(), cy = height();
    const int W = m_bandLeft;
    // At least one pixel each way, so a control smaller than its bands never gives the chart a
    // zero or negative size.
    const int w = std::max(1, cx - W);
    const int h = std::max(1, cy - m_bandBottom);
    XrtHandle chart = m_wndChart.m_hChart;
    // Repaint is off while the window and the graph size change, so the chart does not draw with
    // the two out of step.
    XrtSetValues(chart, {{XRT_REPAINT, 0}});
    m_wndChart.setGeometry(W, 0, w, h);
    XrtSetValues(chart, {{XRT_GRAPH_WIDTH, w}, {XRT_GRAPH_HEIGHT, h}});
    if (!m_wndChart.m_bHoldRepaint)
        XrtSetValues(chart, {{XRT_REPAINT, 1}});

    // Left band, right-aligned g before the chart: the amplitude labels level with the plot's
    // top and bottom lines, the gain in the middle.
    const XrtPlotRect plot = chart->PlotFor(w, h);
    const int right = W - g;
    // Centred on the plot's top line but never above the control: a label 20 high at plot.top 6
    // would start at -4 and is moved to 0.
    const int topY = std::max(0, plot.top - m_wndTopLabel->height() / 2);
    m_wndTopLabel->move(right - m_wndTopLabel->width(), topY);
    m_wndBottomLabel->move(
        right - m_wndBottomLabel->width(),
        std::min(h - m_wndBottomLabel->height(), plot.bottom - m_wndBottomLabel->height() / 2));
    const int middle = (plot.top + plot.bottom) / 2;
    m_wndDb->move(right - m_wndDb->width(), middle - m_wndDb->height() / 2);
    m_wndGain->move(m_wndDb->x() - g - m_wndGain->width(), middle - m_wndGain->height() / 2);

    // Bottom band: start time under the plot's left edge, the time base centred in the left
    // half, the scroll bar in the right half, the end time under the plot's right edge.
    const int bandTop = h;
    auto centreY = [&](QWidget* c) { return bandTop + (m_bandBottom - c->height()) / 2; };
    m_wndStartLabel->move(W + plot.left, centreY(m_wndStartLabel));
    const int group = m_wndSpin->width() + g + m_wndNsDiv->width();
    const int leftHalfStart = W + plot.left + m_wndStartLabel->width() + g;
    const int leftHalfEnd = W + w / 2;
    // Centres the spin and its unit in the free part of the left half: from 200 to 400 a group of
    // 120 starts at 240. If the group is wider than the space, it starts right after the start
    // label.
    int x = leftHalfStart + std::max(0, (leftHalfEnd - leftHalfStart - group) / 2);
    m_wndSpin->move(x, centreY(m_wndSpin));
    x += m_wndSpin->width() + g;
    m_wndNsDiv->move(x, centreY(m_wndNsDiv));
    // plot.right counts as the last column of the plot, so the + 1 makes the label's last column
    // fall on it.
    m_wndEndLabel->move(W + plot.right + 1 - m_wndEndLabel->width(), centreY(m_wndEndLabel));
    // Starts in the right half, or further right if the unit label reaches past the middle, and
    // keeps a width of at least 10 pixels.
    const int scrollX = std::max(x + m_wndNsDiv->width() + g, W + w / 2 + g);
    const int scrollW = std::max(10, m_wndEndLabel->x() - g - scrollX);
    const int scrollH = m_wndScroll->sizeHint().height();
    m_wndScroll->setGeometry(scrollX, bandTop + (m_bandBottom - scrollH) / 2, scrollW, scrollH);
}
