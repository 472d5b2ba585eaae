#pragma once
// Our own small 2-D chart: a chart object with one data object (set 0, x and y as doubles), set
// up through numeric property identifiers, with the mapping between data and pixels that the
// waveform chart picks and places its markers with. This half knows nothing of windows: the
// chart window (platform/chart/ui) paints it and tells the chart its size.
//
// The chart area (properties 0x600 x 0x601 pixels) holds the plot rectangle inside margins kept
// for the axis annotation; every mapping below is in chart-area pixels.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <variant>
#include <vector>

struct XrtData;
struct XrtChart;
using XrtHandle = XrtChart*;
using XrtDataHandle = XrtData*;

// Property identifiers.
enum XrtProperty : int {
    XRT_DATA_SHOW = 0x100,    // 1 the data is drawn, 0 only axes and grid
    XRT_REPAINT = 0x111,      // 0 holds drawing, 1 draws again
    XRT_DATA = 0x300,         // the data object; setting the same handle again redraws the data
    XRT_GRAPH_WIDTH = 0x600,  // chart area, pixels
    XRT_GRAPH_HEIGHT = 0x601,
    XRT_AXIS_X_STEP = 0x709,
    XRT_AXIS_X_MAX = 0x713,
    XRT_AXIS_Y_MAX = 0x714,
    XRT_AXIS_X_MIN = 0x716,
    XRT_AXIS_Y_MIN = 0x717,
};

// The value of a property: an integer, a double (axis values) or a data handle.
using XrtValue = std::variant<int, double, XrtDataHandle>;

struct XrtSetting {
    int id;
    XrtValue value;
};

// The 9-word style record of a data set. Words 2 and 5 are colours as 0x00BBGGRR values, word 4
// the line width in pixels; the other words are kept as they are set.
struct XrtDataStyle {
    int32_t words[9] = {1, 0, 0xFF0000, 0, 1, 0xFF0000, 1, 0, 0};
    int32_t LineColour() const { return words[2]; }
    int32_t LineWidth() const { return words[4]; }
};

// Result of the mappings, word by word as the operations fill it: word 0 the pixel x, word 1
// the pixel y, word 4 the point index.
struct XrtMapResult {
    int32_t words[5] = {0, 0, 0, 0, 0};
};

// Region codes returned by XrtPick.
enum : int {
    XRT_RGN_IN_GRAPH = 0,    // the pixel lies over the plot
    XRT_RGN_NOWHERE = -100,  // beside the plot (the nearest point is still given)
};

// The plot rectangle inside the chart area, in pixels (left, top inclusive; right, bottom
// inclusive too: a line drawn at right lies inside the plot).
struct XrtPlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Space the chart window keeps around the plot for the axis annotation.
struct XrtMargins {
    int left = 8;
    int top = 8;
    int right = 8;
    int bottom = 8;
};

// ---- chart ----
XrtHandle XrtCreate();
void XrtDestroy(XrtHandle chart);
// The window the chart paints (a chart window of platform/chart/ui); the chart calls back to
// ask that window to repaint.
void XrtAttachWindow(XrtHandle chart, void* window, std::function<void()> requestRepaint);
void XrtSetValues(XrtHandle chart, std::initializer_list<XrtSetting> settings);
// Reads an integer, double or handle property; a property never set reads 0.
int XrtGetInt(XrtHandle chart, int id);
double XrtGetDouble(XrtHandle chart, int id);
XrtDataHandle XrtGetData(XrtHandle chart);
void XrtRemoveAllActions(XrtHandle chart);
bool XrtHasActions(XrtHandle chart);
bool XrtGetNthDataStyle(XrtHandle chart, int set, XrtDataStyle* style);
bool XrtSetNthDataStyle(XrtHandle chart, int set, const XrtDataStyle& style);

// ---- mapping (chart-area pixels) ----
// Pixel x of point index (word 0); false when the chart has no such point.
bool XrtUnpick(XrtHandle chart, int set, int point, XrtMapResult* result);
// Pixel row of the value pair (word 1; word 0 the pixel x).
bool XrtUnmap(XrtHandle chart, double x, double y, XrtMapResult* result);
// The point nearest to pixel x (word 4, -1 when there is no data); returns XRT_RGN_IN_GRAPH when
// the pixel lies over the plot, XRT_RGN_NOWHERE beside it.
int XrtPick(XrtHandle chart, int set, int pixelX, int pixelY, XrtMapResult* result);

// ---- data ----
XrtDataHandle XrtDataCreate(int type, int sets, int points);
XrtDataHandle XrtDataCopy(XrtDataHandle data);
void XrtDataDestroy(XrtDataHandle data);
bool XrtDataSetNPoints(XrtDataHandle data, int set, int count);
int XrtDataGetNPoints(XrtDataHandle data, int set);
bool XrtDataSetXElement(XrtDataHandle data, int set, int index, double value);
bool XrtDataSetYElement(XrtDataHandle data, int set, int index, double value);
bool XrtDataGetXElementIndirect(XrtDataHandle data, int set, int index, double* value);
bool XrtDataGetYElementIndirect(XrtDataHandle data, int set, int index, double* value);
// Pointer to the y values (count from XrtDataGetNPoints); hand it back with XrtDataRelease.
const double* XrtDataGetYData(XrtDataHandle data, int set);
const double* XrtDataGetXData(XrtDataHandle data, int set);
void XrtDataRelease(XrtDataHandle data);

// The most points a data set may hold.
inline constexpr int kXrtMaxPoints = 1 << 20;

struct XrtData {
    std::vector<double> x;
    std::vector<double> y;
    uint64_t version = 0;  // raised on every change, so a window knows its picture is stale
};

// The chart object. Fields are for the chart window; callers use the operations above.
struct XrtChart {
    std::map<int, XrtValue> properties;
    XrtDataStyle style;
    XrtMargins margins;
    bool actions = true;
    void* window = nullptr;
    std::function<void()> requestRepaint;
    uint64_t version = 0;  // raised on every change of a property

    int Int(int id) const;
    double Double(int id) const;
    XrtDataHandle Data() const;
    bool Holding() const { return Int(XRT_REPAINT) == 0 && properties.count(XRT_REPAINT) != 0; }
    // The plot rectangle for a chart area of the given size.
    XrtPlotRect PlotFor(int width, int height) const;
    XrtPlotRect Plot() const { return PlotFor(Int(XRT_GRAPH_WIDTH), Int(XRT_GRAPH_HEIGHT)); }
    // The x range drawn; a range that is empty or not finite becomes 0 .. 1.
    void XRange(double* lo, double* hi) const;
    void YRange(double* lo, double* hi) const;
    // Exact pixel positions (not rounded) within a plot rectangle.
    double PixelX(const XrtPlotRect& plot, double x) const;
    double PixelY(const XrtPlotRect& plot, double y) const;
    void Changed();
};
