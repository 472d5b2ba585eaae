// The waveform control as a widget: its defaults, time base and scrolling, the wave going in and
// out, markers moved through real mouse and key events, the guide-wave payload, and what it
// draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <iterator>
#include <sstream>

#include "JobsTestSupport.h"
#include "core/VekCa2.h"
#include "jobs/ui/CWaveCtrl.h"

namespace {

// Each test gets a new control of a fixed size, and what it tells its host is collected in
// vectors. The tests compare these with what they did, so a missing report shows as well as one
// too many.
struct WaveCtrlTest : JobsWidgetTest {
    void SetUp() override {
        ctrl = std::make_unique<CWaveCtrl>();
        ASSERT_TRUE(ctrl->Create(QStringLiteral("Wave"), 0x1));
        ctrl->resize(960, 420);
        // Each report holds the positions of all markers, not just the one that moved.
        QObject::connect(ctrl.get(), &CWaveCtrl::markersChanged,
                         [this](const std::vector<int>& p) { reports.push_back(p); });
        QObject::connect(ctrl.get(), &CWaveCtrl::windowStartChanged,
                         [this](int ns) { starts.push_back(ns); });
        QObject::connect(ctrl.get(), &CWaveCtrl::timeBaseChanged,
                         [this](int tb) { timeBases.push_back(tb); });
    }
    // The tests read axes and data through the Xrt functions on this handle, that is, from what
    // the chart holds and not from the control's own fields.
    XrtHandle Chart() { return ctrl->Chart().m_hChart; }
    // A generated 4096-sample wave at 0.5 ns with echoes near 420, 1180, 1720 and 2650, shown
    // from 2713 ns at 200 ns per division, with three markers on its echoes.
    void ShowEchoes(std::vector<int> markers = {420, 1180, 1720}) {
        ctrl->SetWindowStart(2713);
        ctrl->SetTimeBase(200);
        ctrl->SetDefaultDataStyle();
        // EchoWave also writes the echo positions to peaks, which DrawsTheTraceAndTheMarkers uses
        // to find points on the trace.
        const Data<double> wave = EchoWave(4096, {420, 1180, 1720, 2650}, &peaks);
        ASSERT_DOUBLE_EQ(wave.interval, 0.5e-9);
        ctrl->LoadWave(wave);
        ctrl->SetMarkers(static_cast<int>(markers.size()), markers.data());
        ctrl->ShowWave(false);
        ctrl->show();
        // Showing the control and running the event loop settle its layout. PixelOf depends on the
        // chart's size, so pixel positions should be asked for after this.
        QApplication::processEvents();
    }
    // XrtUnpick maps a sample index to window pixels: words[0] is x and words[1] is y. The result
    // holds for the current size and axes, so a test that changes either must ask again.
    int PixelOf(int sample) {
        XrtMapResult r;
        EXPECT_TRUE(XrtUnpick(Chart(), 0, sample, &r));
        return r.words[0];
    }
    // The button is the one that caused the event, and the buttons are those held down after it. A
    // move during a drag therefore has no button but the left one held, and a release has the left
    // button with none held. The pointer stays at half the chart's height.
    void Mouse(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(x, ctrl->Chart().height() / 2);
        QMouseEvent event(type, at, ctrl->Chart().mapToGlobal(at), button, buttons, Qt::NoModifier);
        // sendEvent delivers at once, so the result can be checked on the next line without
        // running the event loop.
        QApplication::sendEvent(&ctrl->Chart(), &event);
    }
    void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&ctrl->Chart(), &event);
    }

    std::unique_ptr<CWaveCtrl> ctrl;
    std::vector<int> peaks;
    std::vector<std::vector<int>> reports;
    std::vector<int> starts, timeBases;
};

TEST_F(WaveCtrlTest, DefaultsAfterCreation) {
    EXPECT_EQ(ctrl->m_nWindowStart, 2900);
    EXPECT_EQ(ctrl->m_nTimeBase, 20);
    EXPECT_EQ(ctrl->m_nGain, 23);
    EXPECT_EQ(ctrl->StartLabelText(), "2900");
    // The window is ten divisions wide: 2900 + 10 * 20 = 3100.
    EXPECT_EQ(ctrl->EndLabelText(), "3100");
    EXPECT_EQ(ctrl->TopLabelText(), "500 mV");
    EXPECT_EQ(ctrl->BottomLabelText(), "-500 mV");
    EXPECT_EQ(ctrl->GainText(), "");  // until a host sets the gain
    EXPECT_EQ(ctrl->Spin()->minimum(), 5);
    EXPECT_EQ(ctrl->Spin()->maximum(), 1600);
    EXPECT_EQ(ctrl->Spin()->value(), 20);
    EXPECT_EQ(ctrl->ScrollBar()->minimum(), 0);
    // A scroll bar's maximum is the last position of its thumb's start. With a page of 200 it is
    // 29800, so the window's end stops at 30000.
    EXPECT_EQ(ctrl->ScrollBar()->maximum() + ctrl->ScrollBar()->pageStep(), 30000);
    EXPECT_EQ(ctrl->ScrollBar()->value(), 2900);
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_X_MIN), 2900.0);
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_X_MAX), 3100.0);
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_X_STEP), 20.0);
    // The axis runs from -1 to 1 while the labels show 500 and -500 mV, so the chart works with
    // scaled values and not with millivolts.
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_Y_MAX), 1.0);
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_Y_MIN), -1.0);
    EXPECT_FALSE(XrtHasActions(Chart()));
    EXPECT_TRUE(ctrl->Chart().IsEditable());
    EXPECT_GT(ctrl->m_cxWanted, 0);
    EXPECT_GT(ctrl->m_cyWanted, 70);
    ctrl->SetGain(-12);
    EXPECT_EQ(ctrl->GainText(), "-12");

    CWaveCtrl readOnly;
    // Adding 0x8 to the style makes the chart read-only; the fixture's control, created without
    // it, can be edited.
    ASSERT_TRUE(readOnly.Create(QStringLiteral("Guide Wave"), 0x1 | 0x8));
    EXPECT_FALSE(readOnly.Chart().IsEditable());
    CWaveCtrl twice;
    ASSERT_TRUE(twice.Create(QStringLiteral("Wave"), 0));
    // A control can be created once. A second call must return false.
    EXPECT_FALSE(twice.Create(QStringLiteral("Wave"), 0));
}

TEST_F(WaveCtrlTest, TimeBaseKeepsTheWindowInsideTheRange) {
    ctrl->SetWindowStart(20000);
    // At 1600 ns per division the window spans 16000 ns. Starting at 20000 it would end at 36000,
    // so the start moves back to 30000 - 16000 = 14000.
    ctrl->SetTimeBase(1600);
    EXPECT_EQ(ctrl->m_nWindowStart, 14000);
    EXPECT_EQ(ctrl->EndLabelText(), "30000");
    EXPECT_EQ(ctrl->Spin()->value(), 1600);
    // A time base of 0 from a damaged file would leave no window at all.
    ctrl->SetTimeBase(0);
    EXPECT_EQ(ctrl->m_nTimeBase, 5);
    EXPECT_DOUBLE_EQ(XrtGetDouble(Chart(), XRT_AXIS_X_MAX) - XrtGetDouble(Chart(), XRT_AXIS_X_MIN),
                     50.0);
    EXPECT_TRUE(timeBases.empty());  // set by the host, not the user
    // A step in the spin box counts as the user's change and is reported, unlike the SetTimeBase
    // calls above.
    ctrl->Spin()->stepUp();
    EXPECT_EQ(timeBases, (std::vector<int>{6}));
    EXPECT_EQ(ctrl->m_nTimeBase, 6);
}

TEST_F(WaveCtrlTest, ScrollBarMovesTheWindowAndTellsTheHost) {
    QScrollBar* bar = ctrl->ScrollBar();
    // From 2900 a single step adds one division of 20, giving 2920, and a page takes off the whole
    // window of 200, giving 2720. The thumb's 2913 is brought down to a multiple of the division,
    // 2900. Each action is reported once.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->setSliderPosition(2913);  // thumb tracking
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(starts, (std::vector<int>{2920, 2720, 2900, 0}));
    EXPECT_EQ(ctrl->m_nWindowStart, 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(ctrl->StartLabelText(), "0");

    // This is the last start that fits a 200 ns window. One more step would give 29820 and an end
    // past 30000, so the start stays where it is.
    ctrl->SetWindowStart(29800);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(starts.back(), 29800);
    EXPECT_EQ(ctrl->EndLabelText(), "30000");
}

TEST_F(WaveCtrlTest, WaveGoesInAndComesBackSampleForSample) {
    ctrl->SetWindowStart(2713);
    Data<double> wave(64);
    wave.interval = 0.5e-9;
    // The values reach close to both ends of the 16-bit range, and i % 3 varies the last digit. A
    // round trip that lost precision in the scaled values would show there.
    for (int i = 0; i < 64; ++i)
        wave.samples[i] = (i - 32) * 1000 + (i % 3);
    wave.samples[10] = 1024;
    ctrl->LoadWave(wave);
    double x = 0, y = 0;
    ASSERT_TRUE(XrtDataGetXElementIndirect(XrtGetData(Chart()), 0, 10, &x));
    ASSERT_TRUE(XrtDataGetYElementIndirect(XrtGetData(Chart()), 0, 10, &y));
    // The sample stands at the window's start plus its own time: 2713 + 10 * 0.5 = 2718. The count
    // 1024 is drawn at 0.5, so 2048 counts make 1.0 on the axis.
    EXPECT_DOUBLE_EQ(x, 2718.0);
    EXPECT_DOUBLE_EQ(y, 0.5);

    RefPtr<Data<short>> shown = ctrl->GetDisplayedWave();
    ASSERT_EQ(shown->count, 64);
    EXPECT_DOUBLE_EQ(shown->interval, 0.5e-9);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(shown->samples[i], wave.samples[i]) << i;

    // A filtered wave has fractional counts: each comes back as its whole part, and counts
    // past the 16-bit range as the range's edge.
    const double fractional[] = {1023.6, -1023.6, 0.7, -0.7, -1.2, 2.5, 40000.4, -40000.4};
    const short truncated[] = {1023, -1023, 0, 0, -1, 2, 32767, -32768};
    Data<double> filtered(8);
    filtered.interval = 0.5e-9;
    std::copy(std::begin(fractional), std::end(fractional), filtered.samples);
    ctrl->LoadWave(filtered);
    shown = ctrl->GetDisplayedWave();
    ASSERT_EQ(shown->count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shown->samples[i], truncated[i]) << fractional[i];

    // A single sample still knows its interval.
    Data<double> one(1);
    // With one point there is no distance between neighbours to work the interval out from, so it
    // has to be kept apart from the points.
    one.interval = 0.8e-9;
    one.samples[0] = -7;
    ctrl->LoadWave(one);
    shown = ctrl->GetDisplayedWave();
    ASSERT_EQ(shown->count, 1);
    EXPECT_EQ(shown->samples[0], -7);
    EXPECT_DOUBLE_EQ(shown->interval, 0.8e-9);

    // Cleared: the chart shows the empty placeholder copy, never a freed object.
    ctrl->ShowWave(false);
    ctrl->ClearWave();
    EXPECT_EQ(XrtDataGetNPoints(XrtGetData(Chart()), 0), 0);
    EXPECT_EQ(ctrl->GetDisplayedWave()->count, 0);
    // Painting after ClearWave makes the chart use the placeholder's data, not just report its
    // size.
    ctrl->show();
    (void)ctrl->grab();
}

TEST_F(WaveCtrlTest, GuideWaveCarriesTheShownWaveTimeBaseAndMarkers) {
    ShowEchoes({100, 200, 300});
    // The time base is changed after the wave was shown. The payload must carry 250, the current
    // value, and not the 200 that ShowEchoes set.
    ctrl->SetTimeBase(250);
    const QByteArray bytes = ctrl->GuideWavePayload();
    // The payload begins with two 16-bit numbers, the time base and the marker count. Then come 12
    // bytes for each marker, three 32-bit numbers with the position first, so three markers need
    // at least 40 bytes.
    ASSERT_GE(bytes.size(), 4 + 3 * 12);
    auto u16 = [&](int at) {
        // The low byte comes first. The casts matter because char may be signed: the low byte of
        // 250 would otherwise be read as -6.
        return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    };
    auto i32 = [&](int at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | static_cast<uint8_t>(bytes[at + k]);
        return static_cast<int32_t>(v);
    };
    EXPECT_EQ(u16(0), 250);
    EXPECT_EQ(u16(2), 3);
    const int want[3][3] = {{100, 0, 0}, {200, 0, 0}, {300, 0, 0}};
    for (int m = 0; m < 3; ++m)
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(i32(4 + m * 12 + v * 4), want[m][v]) << m << "," << v;

    // Reading the bytes back with the class for guide waves checks the wave behind the markers as
    // well, and that both sides agree on the layout.
    VekCa2GuideWave back;
    std::istringstream is(bytes.toStdString());
    back.Read(is);
    EXPECT_EQ(back.GetNsPerDivision(), 250);
    ASSERT_EQ(back.GetMarkerCount(), 3);
    EXPECT_EQ(back.GetMarkerPosition(2), 300);
    ASSERT_TRUE(back.GetWave());
    RefPtr<Data<short>> shown = ctrl->GetDisplayedWave();
    ASSERT_EQ(back.GetWave()->count, shown->count);
    // Steps of 97 spread the comparison over the whole wave without checking each of its 4096
    // samples.
    for (int i = 0; i < shown->count; i += 97)
        EXPECT_EQ(back.GetWave()->samples[i], shown->samples[i]) << i;
}

TEST_F(WaveCtrlTest, ClosingBeforeTheGuideWaveDragStartsIsHarmless) {
    ShowEchoes();
    ctrl->BeginGuideWaveDrag();  // the drag waits for the event loop
    // The control is destroyed while its drag is still pending. The event loop then runs, and the
    // delayed start must not reach the destroyed control.
    ctrl.reset();
    QApplication::processEvents();
}

TEST_F(WaveCtrlTest, MouseDragMovesAMarkerAndTheHostHearsEveryStep) {
    ShowEchoes();
    const int from = PixelOf(1180);
    // The press lands three pixels beside the marker, which must be near enough to take hold of
    // it. SelectedMarker counts from 0, so 1 is the marker at 1180.
    Mouse(QEvent::MouseButtonPress, from + 3, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(ctrl->Chart().Model().SelectedMarker(), 1);
    const int to = PixelOf(1400);
    for (int x = from; x <= to; x += 3)
        Mouse(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    // Steps of three pixels may stop short of the target, so the release at the target itself
    // decides the final position.
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    XrtMapResult picked;
    XrtPick(Chart(), 0, to, 0, &picked);
    // The expected position is what the chart's own mapping gives for the release pixel; words[4]
    // is the sample index. About 4000 samples share fewer than 960 pixels, so a pixel can't name
    // sample 1400 exactly.
    const int dropped = picked.words[4];
    EXPECT_NEAR(dropped, 1400, 3);  // a pixel holds a few samples
    ASSERT_GT(reports.size(), 10u);
    EXPECT_EQ(reports.back(), (std::vector<int>{420, dropped, 1720}));
    EXPECT_EQ(ctrl->Chart().GetMarkers(), (std::vector<int>{420, dropped, 1720}));
    // Live reports rise with the pointer and never pass marker 3.
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i][1], reports[i - 1][1]);
        EXPECT_LE(reports[i][1], 1720);
    }
}

TEST_F(WaveCtrlTest, KeysSelectMoveAndCommit) {
    ShowEchoes();
    // The digit selects marker 3, each Shift+Right moves it by one sample, and Return commits:
    // 1720 + 2 = 1722.
    Key(Qt::Key_3, QStringLiteral("3"));
    Key(Qt::Key_Right, {}, Qt::ShiftModifier);
    Key(Qt::Key_Right, {}, Qt::ShiftModifier);
    Key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(ctrl->Chart().GetMarkers(), (std::vector<int>{420, 1180, 1722}));
    Key(Qt::Key_1, QStringLiteral("1"));
    Key(Qt::Key_Left, {}, Qt::ShiftModifier);
    // Escape gives up the move to 419 and brings marker 1 back to 420. The last report must show
    // this too, or the host would keep the position from the abandoned move.
    Key(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(ctrl->Chart().GetMarkers(), (std::vector<int>{420, 1180, 1722}));
    EXPECT_EQ(reports.back(), (std::vector<int>{420, 1180, 1722}));
    int toggles = 0;
    QObject::connect(&ctrl->Chart(), &CWaveChart::toggleViewFocus, [&] { ++toggles; });
    // The chart takes the Tab key itself and emits one signal, so Tab must not be used up by Qt
    // for moving the focus.
    Key(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(toggles, 1);
}

// The picture: the trace where the mapping puts the wave's points, a red line down each marker,
// and painting that leaves marker positions as they are.
TEST_F(WaveCtrlTest, DrawsTheTraceAndTheMarkers) {
    ShowEchoes();
    // The first call fills peaks, from which the second takes its markers. -1 and 99999 lie
    // outside the 4096 samples: painting must cope with them and must not pull them into range.
    ShowEchoes({-1, peaks[0], peaks[1], 99999});
    const QImage image = ctrl->Chart().grab().toImage();
    ASSERT_FALSE(image.isNull());
    const int top = ctrl->Chart().PlotTop(), bottom = ctrl->Chart().PlotBottom();
    ASSERT_GT(bottom - top, 100);

    // The limits leave room for smoothed edges, where a line's colour mixes with the background,
    // and still keep red and blue apart.
    auto isRed = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    };
    auto isBlue = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > 150 && c.red() < 110 && c.green() < 110;
    };
    for (int sample : {peaks[0], peaks[1]}) {
        const int x = PixelOf(sample);
        int red = 0;
        for (int y = top; y <= bottom; ++y)
            red += isRed(x, y) ? 1 : 0;
        // Four fifths of the plot's height are enough, since the trace or other drawing may cover
        // part of the line.
        EXPECT_GT(red, (bottom - top) * 8 / 10) << "marker at sample " << sample;
    }
    // Midway between the markers no red line.
    const int mid = (PixelOf(peaks[0]) + PixelOf(peaks[1])) / 2;
    for (int y = top; y <= bottom; ++y)
        ASSERT_FALSE(isRed(mid, y)) << y;

    // The trace passes through each sampled point (within a pixel of its column), peaks of the
    // echoes without a marker over them included.
    for (int sample : {300, 900, peaks[2], 2000, peaks[3], 3400}) {
        XrtMapResult r;
        ASSERT_TRUE(XrtUnpick(Chart(), 0, sample, &r));
        bool found = false;
        // The search covers three columns and five rows around the mapped point and stops at the
        // first blue pixel, which allows for rounding and for the line's width.
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -2; dy <= 2 && !found; ++dy)
                found = isBlue(r.words[0] + dx, r.words[1] + dy);
        EXPECT_TRUE(found) << "trace at sample " << sample;
    }
    // Painting kept the positions as stored.
    EXPECT_EQ(ctrl->Chart().GetMarkers(), (std::vector<int>{-1, peaks[0], peaks[1], 99999}));
}

TEST_F(WaveCtrlTest, RendersIntoAnImageOfAnotherSizeWithoutTouchingTheWindow) {
    ShowEchoes();
    const int windowX = PixelOf(1180);
    QImage page(1600, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        // The target rectangle has its own size and stands away from the page's corner. A drawing
        // that used the window's size or ignored the offset would put the marker elsewhere.
        ctrl->Chart().Render(p, QRect(50, 40, 1500, 600));
    }
    EXPECT_EQ(PixelOf(1180), windowX);  // the window's mapping is back
    // Marker 2 stands where the page's own mapping puts sample 1180.
    XrtChart scaled = *Chart();
    scaled.properties[XRT_GRAPH_WIDTH] = 1500;
    scaled.properties[XRT_GRAPH_HEIGHT] = 600;
    scaled.margins = XrtMarginsFor(QApplication::font(), Chart());
    scaled.requestRepaint = nullptr;
    XrtMapResult r;
    ASSERT_TRUE(XrtUnpick(&scaled, 0, 1180, &r));
    // The copy's mapping starts at the rectangle's left edge, so the rectangle's offset of 50 is
    // added.
    const int x = 50 + r.words[0];
    int red = 0;
    // These 400 rows leave out 100 at the top and bottom of the rectangle, where margins and axis
    // labels may be. More than 380 red rows mean an almost unbroken line.
    for (int y = 40 + 100; y < 40 + 500; ++y) {
        const QColor c = page.pixelColor(x, y);
        red += (c.red() > 200 && c.green() < 80 && c.blue() < 80) ? 1 : 0;
    }
    EXPECT_GT(red, 380);
}

TEST_F(WaveCtrlTest, HeldRepaintsWaitForResume) {
    ShowEchoes();
    int painted = 0;
    // The connection is made after ShowEchoes, so paints from showing the control are not counted.
    QObject::connect(ctrl.get(), &CWaveCtrl::chartPainted, [&] { ++painted; });
    ctrl->SuspendRepaint();
    ctrl->SetWindowStart(3000);
    ctrl->SetTimeBase(100);
    // Changes to the window and time base while repainting is held must not switch it on again;
    // ResumeRepaint does that.
    EXPECT_EQ(XrtGetInt(Chart(), XRT_REPAINT), 0);
    // Passing true asks for one chartPainted signal at the next paint. The second grab paints
    // again without a new request, so the count stays at 1.
    ctrl->ShowWave(true);
    ctrl->ResumeRepaint();
    EXPECT_EQ(XrtGetInt(Chart(), XRT_REPAINT), 1);
    (void)ctrl->Chart().grab();
    (void)ctrl->Chart().grab();
    EXPECT_EQ(painted, 1);  // told once after ShowWave(true)
}

}  // namespace
