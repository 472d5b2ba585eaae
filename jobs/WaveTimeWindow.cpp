/*
 * Keeps a time window inside its scroll range and converts between stored samples and chart
 * points, with 2048 counts to an amplitude of 1. ScrollTo only works out a new start; storing it
 * in windowStart is left to the caller, and Apply pulls back a window that runs past the end.
 */
#include "jobs/WaveTimeWindow.h"

#include <algorithm>
#include <cmath>

void WaveTimeWindow::Apply() {
    if (End() > totalLength)
        windowStart = totalLength - Width();
}

bool WaveTimeWindow::ScrollTo(Scroll code, int trackPosition, int* newStart) const {
    const int width = Width();
    const int highest = totalLength - width + 1;
    int start = windowStart;
    switch (code) {
        case Scroll::LineLeft:
            start = std::max(minStart, start - timeBase);
            break;
        case Scroll::LineRight:
            start = std::min(highest, start + timeBase);
            break;
        case Scroll::PageLeft:
            start = std::max(minStart, start - width);
            break;
        case Scroll::PageRight:
            start = std::min(highest, start + width);
            break;
        case Scroll::ThumbPosition:
            break;
        case Scroll::ThumbTrack:
            // Rounds down to a whole division: position 2937 at 20 ns gives 2920. timeBase must
            // not be 0 here, which ClampTimeBase ensures for values passed through it.
            start = trackPosition - trackPosition % timeBase;
            break;
        case Scroll::Left:
            start = minStart;
            break;
        case Scroll::Right:
            start = highest;
            break;
        case Scroll::Other:
            return false;
    }
    *newStart = start;
    return true;
}

int WaveTimeWindow::ClampTimeBase(int nsPerDivision) {
    return std::clamp(nsPerDivision, kMinTimeBase, kMaxTimeBase);
}

void WaveToPoints(const Data<double>& wave, int windowStart, std::vector<double>* x,
                  std::vector<double>* y) {
    // A negative count is taken as 0 and gives empty point lists.
    const int32_t n = std::max<int32_t>(0, wave.count);
    x->resize(static_cast<size_t>(n));
    y->resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        (*x)[static_cast<size_t>(i)] = i * wave.interval / 1e-9 + windowStart;
        (*y)[static_cast<size_t>(i)] = wave.samples[i] * 0.00048828125;
    }
}

short AmplitudeToSample(double y) {
    const double counts = std::trunc(y * 2048.0);
    // Written as a negated test so that NaN, which fails the comparison, also ends here and does
    // not reach the cast.
    if (!(counts >= -32768.0))
        return -32768;
    if (counts > 32767.0)
        return 32767;
    return static_cast<short>(counts);
}
