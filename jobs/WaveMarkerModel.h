#pragma once
// The layer-boundary markers of the waveform chart and how the mouse and keys move them. A
// marker is idle or moving: selecting one (a click near it, a digit key) starts a move, drags,
// arrows and clicks move the moving line, and the move ends by a commit (release, Enter, another
// digit, up/down) that keeps the new place or a release (Esc, another record) that restores the
// stored one. Every change of a position is reported at once with all positions.
//
// Pixel positions come from the chart the markers stand on (its data set 0 and its mapping), so
// the model can be driven and checked without a window. The model never changes a position the
// user did not move: a position outside the wave is drawn, picked and moved as sample 0 but stays
// stored as it is. A moving marker may pass its neighbours: the peak search and the mouse go
// where the user sends them, and the record's table shows the layers that result at once.

#include <functional>
#include <string>
#include <vector>

#include "platform/chart/XrtChart.h"

class WaveMarkerModel {
public:
    // What the model asks of its window. Each may be left empty.
    struct Events {
        std::function<void(const std::vector<int>& positions)> markersChanged;
        std::function<void()> beep;
        std::function<void()> beginGuideWaveDrag;
        std::function<void()> toggleViewFocus;
        // The chart is to be drawn again in full (commit, readout switched, Esc).
        std::function<void()> repaint;
        // Host kind 2 (job frame): another record (-1 previous, +1 next); the Autogauge keys.
        std::function<void(int step)> stepRecord;
        std::function<void()> autogaugeNext;
        std::function<void()> addGuideWave;
        std::function<void()> removeGuideWave;
        // Host kind 1 (calibration frame): the arrow key to walk the record tree with.
        std::function<void(int qtKey)> treeKey;
    };

    enum class Button { Left, Right };
    enum HostKind { kCalibrationFrame = 1, kJobFrame = 2 };
    static constexpr int kPickSlack = 5;  // pixels either side of a marker that grab it
    static constexpr double kPeakStep = 0.03;

    explicit WaveMarkerModel(XrtHandle chart = nullptr) : m_chart(chart) {}

    void SetChart(XrtHandle chart) { m_chart = chart; }
    Events& GetEvents() { return m_events; }

    // Replaces every marker; ends any move without a report.
    void SetMarkers(int count, const int* positions);
    const std::vector<int>& GetMarkers() const { return m_positions; }
    int MarkerCount() const { return static_cast<int>(m_positions.size()); }

    bool IsMoving() const { return m_nSelMarker >= 0; }
    int SelectedMarker() const { return m_nSelMarker; }
    int MovePos() const { return m_nMovePos; }

    bool m_bEditable = true;
    bool m_bMarkerLock = false;
    // Nonzero while the readout of the moving marker shows; "Z" inverts it bit by bit, so it
    // alternates between 0 and -1 and stays nonzero during a right-button drag (1).
    int m_bReadout = 0;
    int m_bSavedReadout = 0;
    bool m_bDblClickPending = false;
    int m_nHostKind = kJobFrame;

    // The operations of a move.
    bool SelectMarker(int i);
    bool MoveMarker(int p);
    void CommitMarker(int p);
    void ReleaseMarker(int i);
    // The first turning point towards the arrow key's side whose value differs from the start's
    // by at least 0.03, or the first or last point; any other key returns start.
    int FindPeak(int qtKey, int start) const;

    // Input, x in chart pixels.
    void MouseDown(Button button, int x);
    void MouseMove(int x, bool buttonDown);
    void MouseUp(Button button, int x);
    void DoubleClick();
    // A typed character ('1'..'9', '\r', '\x1b', '\t', ...).
    void Char(char ch);
    // A key (Qt key code); returns true when the key was taken by a host action and its
    // character is not to be handled as well.
    bool KeyDown(int qtKey, bool shift);

    // Where things are drawn: the sample index a marker stands on (a stored position outside the
    // wave stands on 0), pixel x of a sample, how many markers of lower index share its sample.
    int DrawnPosition(int i) const;
    bool PixelOfSample(int sample, int* x) const;
    int StackIndex(int i) const;
    // "2:057,-0.125   " for marker 2 at sample 57 where y is -0.125.
    std::string ReadoutText(int sample) const;
    int PointCount() const;

private:
    int PickAt(int x) const;
    int ClientWidth() const;
    void Report(const std::vector<int>& positions);
    void Beep();

    XrtHandle m_chart = nullptr;
    Events m_events;
    std::vector<int> m_positions;
    int m_nSelMarker = -1;
    int m_nMovePos = -1;
};
