#pragma once
// The visible time window of the waveform control: a start time, a time base of ns per division
// and ten divisions, inside the scroll range 0 to 30000 ns; and the conversions between a
// waveform record's samples and the chart's points.

#include <cstdint>
#include <vector>

#include "core/Data.h"

struct WaveTimeWindow {
    static constexpr int kMinTimeBase = 5;
    static constexpr int kMaxTimeBase = 1600;

    int windowStart = 2900;  // ns at the left edge
    int timeBase = 20;       // ns per division
    int divisions = 10;
    int minStart = 0;
    int totalLength = 30000;

    // Scroll requests, as a horizontal scroll bar sends them.
    enum class Scroll {
        LineLeft,
        LineRight,
        PageLeft,
        PageRight,
        ThumbPosition,
        ThumbTrack,
        Left,
        Right,
        Other
    };

    int Width() const { return timeBase * divisions; }
    int End() const { return windowStart + Width(); }

    // Pulls a window that runs past the end of the scroll range back inside it.
    void Apply();
    // The start a scroll request leads to; false when the request changes nothing (the start
    // stays as it is and nothing is to be told).
    bool ScrollTo(Scroll code, int trackPosition, int* newStart) const;
    // A time base read from a file or set by a caller, brought into the spin's range (a time
    // base of 0 would leave a window of no width).
    static int ClampTimeBase(int nsPerDivision);
    // The x step of the chart for this window: the width over the divisions (integer division).
    int Step() const { return Width() / divisions; }
};

// The chart's points of a wave: x of point i = i x interval (s) / 1e-9 + start, y = sample / 2048.
void WaveToPoints(const Data<double>& wave, int windowStart, std::vector<double>* x,
                  std::vector<double>* y);

// A chart amplitude back to sample counts, truncated toward zero and kept in the 16-bit range.
short AmplitudeToSample(double y);
