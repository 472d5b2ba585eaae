/*
 * Turns clicks, drags and keys on a waveform chart into moves of markers. A pixel goes through
 * PickAt to a sample, MoveMarker keeps that sample in m_nMovePos and reports a changed copy, and
 * CommitMarker writes the final one into m_positions. m_nSelMarker and m_nMovePos are set and
 * cleared together, both -1 while idle, and the mouse and key handling branches on that state
 * through IsMoving. The chart must be set before samples and pixels can be mapped.
 */
#include "jobs/WaveMarkerModel.h"

#include <Qt>
#include <algorithm>
#include <cmath>
#include <cstdio>

// The move ends before the count is looked at, so a count of 0 or a null pointer leaves an idle
// model without markers. Positions are stored unchecked; DrawnPosition deals with those outside
// the wave.
void WaveMarkerModel::SetMarkers(int count, const int* positions) {
    m_positions.clear();
    m_nSelMarker = -1;
    m_nMovePos = -1;
    if (count <= 0 || !positions)
        return;
    m_positions.assign(positions, positions + count);
}

int WaveMarkerModel::PointCount() const {
    return XrtDataGetNPoints(XrtGetData(m_chart), 0);
}

int WaveMarkerModel::ClientWidth() const {
    return XrtGetInt(m_chart, XRT_GRAPH_WIDTH);
}

int WaveMarkerModel::DrawnPosition(int i) const {
    const int p = m_positions[static_cast<size_t>(i)];
    return (p < 0 || p >= PointCount()) ? 0 : p;
}

bool WaveMarkerModel::PixelOfSample(int sample, int* x) const {
    XrtMapResult r;
    if (!XrtUnpick(m_chart, 0, sample, &r))
        return false;
    *x = r.words[0];
    return true;
}

// Compares drawn positions, not stored ones: on a wave of 500 samples, stored positions 700 and 0
// both stand on sample 0, so marker 1 gets index 1.
int WaveMarkerModel::StackIndex(int i) const {
    int k = 0;
    for (int j = 0; j < i; ++j)
        if (DrawnPosition(j) == DrawnPosition(i))
            ++k;
    return k;
}

int WaveMarkerModel::PickAt(int x) const {
    XrtMapResult r;
    XrtPick(m_chart, 0, x, 0, &r);
    return r.words[4];
}

void WaveMarkerModel::Report(const std::vector<int>& positions) {
    if (m_events.markersChanged)
        m_events.markersChanged(positions);
}

void WaveMarkerModel::Beep() {
    if (m_events.beep)
        m_events.beep();
}

std::string WaveMarkerModel::ReadoutText(int sample) const {
    double y = 0.0;
    XrtDataGetYElementIndirect(XrtGetData(m_chart), 0, sample, &y);
    char text[64];
    std::snprintf(text, sizeof text, "%d:%03d,%+4.3f   ", m_nSelMarker + 1, sample, y);
    return text;
}

// Starts from the drawn position and reports nothing, since no position has changed yet. A move
// already going is overwritten without a commit, so Char commits first. On failure the old state
// stays.
bool WaveMarkerModel::SelectMarker(int i) {
    int x = -1;
    if (i < 0 || i >= MarkerCount() || !PixelOfSample(DrawnPosition(i), &x) || x < 0 ||
        x > ClientWidth()) {
        Beep();
        return false;
    }
    m_nSelMarker = i;
    m_nMovePos = DrawnPosition(i);
    return true;
}

bool WaveMarkerModel::MoveMarker(int p) {
    int x = -1;
    if (!IsMoving() || p < 0 || p >= PointCount() || !PixelOfSample(p, &x) || x < 0 ||
        x > ClientWidth() - 1) {
        Beep();
        return false;
    }
    m_nMovePos = p;
    // The new place goes into a copy; m_positions keeps the old one, which ReleaseMarker needs to
    // restore it.
    std::vector<int> live = m_positions;
    live[static_cast<size_t>(m_nSelMarker)] = p;
    Report(live);
    return true;
}

void WaveMarkerModel::CommitMarker(int p) {
    if (!IsMoving())
        return;
    m_positions[static_cast<size_t>(m_nSelMarker)] = p;
    m_nSelMarker = -1;
    m_nMovePos = -1;
    Report(m_positions);
    if (m_events.repaint)
        m_events.repaint();
}

void WaveMarkerModel::ReleaseMarker(int /*i*/) {
    if (!IsMoving())
        return;
    const int livePos = m_nMovePos;
    const int stored = m_positions[static_cast<size_t>(m_nSelMarker)];
    m_nSelMarker = -1;
    m_nMovePos = -1;
    // The live place is compared with the stored one, not with the drawn start. A marker stored at
    // 1200 on 1000 samples starts at 0, so its release reports even when it was not moved.
    if (livePos != stored)
        Report(m_positions);
    if (m_events.repaint)
        m_events.repaint();
}

// Runs along rises and falls until one ends far enough from the start value. With values 0, 0.01,
// 0.005, 0.05, 0.02 and Key_Right from sample 0, the turns at 1 and 2 differ by less than 0.03 and
// the search stops at 3.
int WaveMarkerModel::FindPeak(int qtKey, int start) const {
    XrtDataHandle data = XrtGetData(m_chart);
    const int n = XrtDataGetNPoints(data, 0);
    const double* y = XrtDataGetYData(data, 0);
    if (!y || start < 0 || start >= n || (qtKey != Qt::Key_Right && qtKey != Qt::Key_Left))
        return start;
    const int dir = qtKey == Qt::Key_Right ? 1 : -1;
    const int end = dir > 0 ? n - 1 : 0;
    const double s = y[start];
    int i = start;
    while (i != end) {
        // Whichever branch is taken, its inner loop passes its first test, so each round moves at
        // least one sample and the outer loop ends. Equal neighbours count as part of the run.
        if (y[i + dir] >= y[i]) {
            while (i != end && y[i + dir] >= y[i])
                i += dir;
        } else {
            while (i != end && y[i + dir] <= y[i])
                i += dir;
        }
        if (std::fabs(s - y[i]) >= kPeakStep)
            break;
    }
    XrtDataRelease(data);
    return i;
}

void WaveMarkerModel::MouseDown(Button button, int x) {
    // Done before the checks below, so that the restore in MouseUp has a saved value even when the
    // markers are locked.
    if (button == Button::Right) {
        m_bSavedReadout = m_bReadout;
        m_bReadout = 1;
    }
    if (m_bMarkerLock || m_positions.empty() || !m_bEditable)
        return;
    const int n = PointCount();
    int p0 = 0, p1 = 0;
    if (n < 1 || !PixelOfSample(0, &p0) || !PixelOfSample(n - 1, &p1))
        return;
    if (x <= p0 - kPickSlack || x >= p1 + kPickSlack)
        return;
    if (IsMoving()) {
        MoveMarker(PickAt(x));
        return;
    }
    // The samples within the slack either side, the pixels kept inside the window.
    const int width = ClientWidth();
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs low <= high. In a
    // window 600 wide, x = 2 searches pixels 0 to 7.
    const int lo = PickAt(std::clamp(x - kPickSlack, 0, std::max(0, width - 1)));
    const int hi = PickAt(std::clamp(x + kPickSlack, 0, std::max(0, width - 1)));
    for (int i = 0; i < MarkerCount(); ++i) {
        const int p = DrawnPosition(i);
        if (p >= lo && p <= hi) {
            SelectMarker(i);
            return;
        }
    }
    if (m_events.beginGuideWaveDrag)
        m_events.beginGuideWaveDrag();
}

void WaveMarkerModel::MouseMove(int x, bool buttonDown) {
    if (!m_bEditable || !buttonDown || m_bDblClickPending || !IsMoving())
        return;
    MoveMarker(PickAt(std::clamp(x, 0, std::max(0, ClientWidth() - 1))));
}

void WaveMarkerModel::MouseUp(Button button, int x) {
    if (m_bEditable) {
        // The release that follows a double click only clears the flag; a move going on stays open
        // and a later release commits it.
        if (m_bDblClickPending)
            m_bDblClickPending = false;
        else if (IsMoving())
            CommitMarker(PickAt(std::clamp(x, 0, std::max(0, ClientWidth() - 1))));
    }
    if (button == Button::Right)
        m_bReadout = m_bSavedReadout;
}

void WaveMarkerModel::DoubleClick() {
    if (m_bEditable)
        m_bDblClickPending = true;
}

void WaveMarkerModel::Char(char ch) {
    if (!m_bEditable)
        return;
    const bool digit = ch >= '1' && ch <= '9';
    const int marker = ch - '1';
    if (!IsMoving()) {
        if (digit && marker < MarkerCount())
            SelectMarker(marker);
        else if (ch == '\t' && m_events.toggleViewFocus)
            m_events.toggleViewFocus();
        else
            Beep();
        return;
    }
    if (digit && marker < MarkerCount()) {
        CommitMarker(m_nMovePos);
        SelectMarker(marker);
    } else if (ch == '\r') {
        CommitMarker(m_nMovePos);
    } else if (ch == '\x1b') {
        ReleaseMarker(m_nSelMarker);
    } else {
        Beep();
    }
}

bool WaveMarkerModel::KeyDown(int qtKey, bool shift) {
    if (m_nHostKind == kCalibrationFrame) {
        const bool walk = ((qtKey == Qt::Key_Left || qtKey == Qt::Key_Right) && !IsMoving()) ||
                          qtKey == Qt::Key_Up || qtKey == Qt::Key_Down;
        if (walk) {
            if (IsMoving())
                CommitMarker(m_nMovePos);
            if (m_events.treeKey)
                m_events.treeKey(qtKey);
            return false;
        }
    } else if (m_nHostKind == kJobFrame) {
        switch (qtKey) {
            // Returning false lets the character '\x1b' go on to Char, which releases the marker.
            case Qt::Key_Escape:
                if (m_events.repaint)
                    m_events.repaint();
                return false;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (IsMoving())
                    CommitMarker(m_nMovePos);
                if (m_events.stepRecord)
                    m_events.stepRecord(qtKey == Qt::Key_Up ? -1 : 1);
                return false;
            case Qt::Key_A:
                if (m_events.autogaugeNext)
                    m_events.autogaugeNext();
                return true;
            case Qt::Key_G:
                if (m_events.addGuideWave)
                    m_events.addGuideWave();
                return true;
            case Qt::Key_R:
                if (m_events.removeGuideWave)
                    m_events.removeGuideWave();
                return true;
            case Qt::Key_Z:
                m_bReadout = ~m_bReadout;
                if (m_events.repaint)
                    m_events.repaint();
                return true;
            default:
                break;
        }
    }
    if (m_bEditable && IsMoving() && (qtKey == Qt::Key_Left || qtKey == Qt::Key_Right)) {
        const int dir = qtKey == Qt::Key_Right ? 1 : -1;
        if (shift) {
            MoveMarker(m_nMovePos + dir);
        } else {
            int p = FindPeak(qtKey, m_nMovePos);
            // A result of 0 is taken as no peak found: from sample 12 with Key_Left the marker
            // then steps to 7. From 3 the step gives -2, which MoveMarker refuses with a beep.
            if (p == 0)
                p = m_nMovePos + 5 * dir;
            MoveMarker(p);
        }
    }
    return false;
}
