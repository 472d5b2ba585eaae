// The marker state machine of the waveform chart: selecting, moving, committing and releasing
// markers by mouse and keys, the peak search of the arrow keys, and the limits of a move.
#include <gtest/gtest.h>

#include <Qt>
#include <cmath>
#include <string>
#include <vector>

#include "JobsTestSupport.h"
#include "jobs/WaveMarkerModel.h"

namespace {

using Button = WaveMarkerModel::Button;

// 600 samples, sample i at pixel 8 + i. The wave is a slow sine (period 200 samples) so the
// arrows have turning points to find: maxima at 50, 250, 450, minima at 150, 350, 550.
struct MarkerFixture : ::testing::Test {
    void SetUp() override {
        chart = PixelPerSampleChart(
            600, [](int i) { return 0.8 * std::sin(2 * M_PI * i / 200.0); }, &data);
        model.SetChart(chart);
        auto& e = model.GetEvents();
        e.markersChanged = [this](const std::vector<int>& p) { reports.push_back(p); };
        e.beep = [this] { ++beeps; };
        e.beginGuideWaveDrag = [this] { ++drags; };
        e.toggleViewFocus = [this] { ++toggles; };
        e.stepRecord = [this](int s) { steps.push_back(s); };
        e.treeKey = [this](int k) { treeKeys.push_back(k); };
        const int positions[] = {100, 200, 300};
        model.SetMarkers(3, positions);
    }
    void TearDown() override {
        XrtDestroy(chart);
        XrtDataDestroy(data);
    }
    static int Px(int sample) { return 8 + sample; }

    XrtHandle chart = nullptr;
    XrtDataHandle data = nullptr;
    WaveMarkerModel model;
    std::vector<std::vector<int>> reports;
    std::vector<int> steps, treeKeys;
    int beeps = 0, drags = 0, toggles = 0;
};

TEST_F(MarkerFixture, ClickNearAMarkerSelectsItFartherAwayStartsTheGuideWaveDrag) {
    model.MouseDown(Button::Left, Px(200) + 3);
    EXPECT_EQ(model.SelectedMarker(), 1);
    EXPECT_EQ(model.MovePos(), 200);
    EXPECT_EQ(drags, 0);
    model.MouseUp(Button::Left, Px(200) + 3);  // the release commits where the pointer is
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 203, 300}));
    EXPECT_FALSE(model.IsMoving());

    model.MouseDown(Button::Left, Px(250));
    EXPECT_FALSE(model.IsMoving());
    EXPECT_EQ(drags, 1);
    // Left of the first sample by the slack or more: nothing at all.
    model.MouseDown(Button::Left, Px(0) - 5);
    EXPECT_EQ(drags, 1);
}

TEST_F(MarkerFixture, DragReportsLivePositionsAndTheReleaseCommits) {
    model.MouseDown(Button::Left, Px(100));
    for (int x : {Px(110), Px(130), Px(150)})
        model.MouseMove(x, true);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], (std::vector<int>{110, 200, 300}));
    EXPECT_EQ(reports[2], (std::vector<int>{150, 200, 300}));
    EXPECT_EQ(model.GetMarkers()[0], 100);  // stored only on commit
    model.MouseMove(Px(160), false);        // no button: no move
    EXPECT_EQ(reports.size(), 3u);
    model.MouseUp(Button::Left, Px(150));
    EXPECT_EQ(model.GetMarkers()[0], 150);
    EXPECT_EQ(reports.back(), (std::vector<int>{150, 200, 300}));
}

TEST_F(MarkerFixture, CoincidingMarkersTakeTheLowerIndexAndStackTheirLabels) {
    const int positions[] = {100, 100, 100, 300};
    model.SetMarkers(4, positions);
    model.MouseDown(Button::Left, Px(101));
    EXPECT_EQ(model.SelectedMarker(), 0);
    EXPECT_EQ(model.StackIndex(0), 0);
    EXPECT_EQ(model.StackIndex(1), 1);
    EXPECT_EQ(model.StackIndex(2), 2);
    EXPECT_EQ(model.StackIndex(3), 0);
}

TEST_F(MarkerFixture, MovesGoPastNeighboursWhereThePeakSearchOrTheMouseLeads) {
    // Marker 2 at 200 (a rising zero crossing): Right finds the maximum at 250, then the minimum
    // at 350, past marker 3 at 300; nothing beeps and the commit keeps it there.
    model.Char('2');
    model.KeyDown(Qt::Key_Right, false);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 250, 300}));
    model.KeyDown(Qt::Key_Right, false);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 350, 300}));
    model.Char('\r');
    EXPECT_EQ(model.GetMarkers(), (std::vector<int>{100, 350, 300}));
    EXPECT_EQ(beeps, 0);

    // A drag goes past both neighbours.
    model.MouseDown(Button::Left, Px(350));
    model.MouseMove(Px(450), true);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 450, 300}));
    model.MouseMove(Px(20), true);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 20, 300}));
    model.MouseUp(Button::Left, Px(20));
    EXPECT_EQ(model.GetMarkers(), (std::vector<int>{100, 20, 300}));
}

TEST_F(MarkerFixture, EscapeRestoresTheStoredPlaceAndReportsOnlyWhenItMoved) {
    model.Char('2');
    ASSERT_EQ(model.SelectedMarker(), 1);
    model.Char('\x1b');
    EXPECT_FALSE(model.IsMoving());
    EXPECT_TRUE(reports.empty());

    model.Char('2');
    model.KeyDown(Qt::Key_Right, true);  // one sample right
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 201, 300}));
    model.Char('\x1b');
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(model.GetMarkers(), (std::vector<int>{100, 200, 300}));
}

TEST_F(MarkerFixture, DigitsEnterAndTab) {
    model.Char('4');  // only three markers
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(model.IsMoving());
    model.Char('x');
    EXPECT_EQ(beeps, 2);
    model.Char('\t');
    EXPECT_EQ(toggles, 1);

    model.Char('1');
    model.KeyDown(Qt::Key_Left, true);
    model.Char('3');  // commits marker 1 where it is and takes marker 3
    EXPECT_EQ(model.GetMarkers(), (std::vector<int>{99, 200, 300}));
    EXPECT_EQ(model.SelectedMarker(), 2);
    model.KeyDown(Qt::Key_Right, true);
    model.Char('\r');
    EXPECT_EQ(model.GetMarkers(), (std::vector<int>{99, 200, 301}));
    EXPECT_FALSE(model.IsMoving());
}

TEST_F(MarkerFixture, ArrowsGoToTheNextTurningPoint) {
    // From 100 (falling towards the minimum at 150) the right arrow stops at the minimum; the
    // left arrow climbs back to the maximum at 50.
    EXPECT_EQ(model.FindPeak(Qt::Key_Right, 100), 150);
    EXPECT_EQ(model.FindPeak(Qt::Key_Left, 100), 50);
    // From a maximum down to the next minimum; at the end of the wave, its last point.
    EXPECT_EQ(model.FindPeak(Qt::Key_Right, 50), 150);
    EXPECT_EQ(model.FindPeak(Qt::Key_Right, 580), 599);  // the last point
    EXPECT_EQ(model.FindPeak(Qt::Key_Up, 100), 100);

    const int positions[] = {100, 400};
    model.SetMarkers(2, positions);
    model.Char('1');
    model.KeyDown(Qt::Key_Right, false);
    EXPECT_EQ(model.MovePos(), 150);
    model.KeyDown(Qt::Key_Right, false);
    EXPECT_EQ(model.MovePos(), 250);
    model.KeyDown(Qt::Key_Right, true);
    EXPECT_EQ(model.MovePos(), 251);
}

TEST_F(MarkerFixture, ArrowThatFindsSampleZeroStepsFiveInstead) {
    const int positions[] = {30};
    model.SetMarkers(1, positions);
    model.Char('1');
    // Left of 30 the sine falls all the way to sample 0, where the search ends: the marker then
    // steps 5 samples instead.
    model.KeyDown(Qt::Key_Left, false);
    EXPECT_EQ(model.MovePos(), 25);
}

TEST_F(MarkerFixture, MovesOutsideTheWaveBeepAndChangeNothing) {
    model.Char('1');
    EXPECT_FALSE(model.MoveMarker(600));
    EXPECT_FALSE(model.MoveMarker(-1));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(model.MovePos(), 100);
    EXPECT_TRUE(reports.empty());
    // A marker scrolled out of the visible window cannot be selected by key.
    XrtSetValues(chart, {{XRT_AXIS_X_MIN, 250.0}, {XRT_AXIS_X_MAX, 849.0}});
    model.Char('\x1b');
    model.Char('1');
    EXPECT_FALSE(model.IsMoving());
    EXPECT_EQ(beeps, 3);
}

TEST_F(MarkerFixture, ReadoutShowsMarkerSampleAndValue) {
    XrtDataSetYElement(data, 0, 57, -0.125);
    model.Char('2');
    ASSERT_TRUE(model.MoveMarker(57));  // past marker 1 at 100
    EXPECT_EQ(model.MovePos(), 57);
    EXPECT_EQ(model.ReadoutText(57), "2:057,-0.125   ");
}

TEST_F(MarkerFixture, RightButtonDragShowsTheReadoutForItsLength) {
    EXPECT_EQ(model.m_bReadout, 0);
    model.MouseDown(Button::Right, Px(300));
    EXPECT_NE(model.m_bReadout, 0);
    model.MouseMove(Px(320), true);
    model.MouseUp(Button::Right, Px(320));
    EXPECT_EQ(model.m_bReadout, 0);
    EXPECT_EQ(model.GetMarkers()[2], 320);
    // Z toggles it for the job host.
    model.KeyDown(Qt::Key_Z, false);
    EXPECT_NE(model.m_bReadout, 0);
    model.KeyDown(Qt::Key_Z, false);
    EXPECT_EQ(model.m_bReadout, 0);
}

TEST_F(MarkerFixture, DoubleClickSwallowsTheNextRelease) {
    model.MouseDown(Button::Left, Px(100));
    model.DoubleClick();
    model.MouseMove(Px(120), true);  // pending: no move
    model.MouseUp(Button::Left, Px(120));
    EXPECT_TRUE(model.IsMoving());
    EXPECT_TRUE(reports.empty());
    model.MouseUp(Button::Left, Px(130));
    EXPECT_EQ(model.GetMarkers()[0], 130);
}

TEST_F(MarkerFixture, ReadOnlyAndLockedChartsKeepTheirMarkers) {
    model.m_bEditable = false;
    model.MouseDown(Button::Left, Px(100));
    model.Char('1');
    model.KeyDown(Qt::Key_Right, false);
    EXPECT_FALSE(model.IsMoving());
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(beeps, 0);
    // ... while up and down still step through the job's records.
    model.KeyDown(Qt::Key_Down, false);
    model.KeyDown(Qt::Key_Up, false);
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));

    model.m_bEditable = true;
    model.m_bMarkerLock = true;
    model.MouseDown(Button::Left, Px(100));
    model.MouseDown(Button::Left, Px(250));
    EXPECT_FALSE(model.IsMoving());
    EXPECT_EQ(drags, 0);
    model.Char('1');  // the lock is for the mouse only
    EXPECT_TRUE(model.IsMoving());
}

TEST_F(MarkerFixture, UpAndDownCommitAMoveBeforeTheRecordChanges) {
    model.Char('1');
    model.KeyDown(Qt::Key_Right, true);
    model.KeyDown(Qt::Key_Down, false);
    EXPECT_EQ(model.GetMarkers()[0], 101);
    EXPECT_EQ(steps, (std::vector<int>{1}));

    model.m_nHostKind = WaveMarkerModel::kCalibrationFrame;
    model.KeyDown(Qt::Key_Left, false);  // no move: walks the tree
    model.Char('2');
    model.KeyDown(Qt::Key_Left, true);  // a move: moves the marker
    EXPECT_EQ(model.MovePos(), 199);
    model.KeyDown(Qt::Key_Up, false);
    EXPECT_EQ(treeKeys, (std::vector<int>{Qt::Key_Left, Qt::Key_Up}));
    EXPECT_EQ(model.GetMarkers()[1], 199);
}

TEST_F(MarkerFixture, PositionsOutsideTheWaveAreDrawnAtZeroButKeptAsStored) {
    const int positions[] = {-1, 200, 5000};
    model.SetMarkers(3, positions);
    EXPECT_EQ(model.DrawnPosition(0), 0);
    EXPECT_EQ(model.DrawnPosition(2), 0);
    model.Char('2');
    model.KeyDown(Qt::Key_Right, true);
    model.Char('\r');
    ASSERT_FALSE(reports.empty());
    for (const auto& r : reports)
        EXPECT_EQ(r, (std::vector<int>{-1, 201, 5000}));
}

TEST_F(MarkerFixture, ReleaseBeforeAnotherRecordRestoresTheStoredPositions) {
    model.MouseDown(Button::Left, Px(300));
    model.MouseMove(Px(340), true);
    model.ReleaseMarker(2);
    EXPECT_FALSE(model.IsMoving());
    EXPECT_EQ(reports.back(), (std::vector<int>{100, 200, 300}));
    // The release of the button after that finds no move and changes nothing.
    const size_t count = reports.size();
    model.MouseUp(Button::Left, Px(340));
    EXPECT_EQ(reports.size(), count);
}

}  // namespace
