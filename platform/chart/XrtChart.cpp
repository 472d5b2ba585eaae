/*
 * Keeps a chart's settings in a map keyed by property number and derives from them the plot
 * rectangle, the axis ranges and the mapping between values and pixels. Setting properties or the
 * style ends in Changed, which raises the version and asks the attached window to repaint unless
 * drawing is held. The data object lives apart: the chart holds only its handle, so editing points
 * raises the data's own version but requests no repaint until the handle is set again.
 */
#include "platform/chart/XrtChart.h"

#include <algorithm>
#include <cmath>

namespace {

// A data object has the one set, number 0. The handle is only compared with null, so a destroyed
// one must not be passed.
bool ValidSet(XrtDataHandle data, int set) {
    return data != nullptr && set == 0;
}

// Checking x serves y too, since XrtDataSetNPoints keeps both vectors at one length.
bool ValidIndex(XrtDataHandle data, int set, int index) {
    return ValidSet(data, set) && index >= 0 && index < static_cast<int>(data->x.size());
}

}  // namespace

// ---- chart object ----

int XrtChart::Int(int id) const {
    auto it = properties.find(id);
    if (it == properties.end())
        return 0;
    if (const int* v = std::get_if<int>(&it->second))
        return *v;
    // A double is cut toward zero, so 2.9 reads as 2.
    if (const double* d = std::get_if<double>(&it->second))
        return static_cast<int>(*d);
    return 0;
}

double XrtChart::Double(int id) const {
    auto it = properties.find(id);
    if (it == properties.end())
        return 0.0;
    if (const double* d = std::get_if<double>(&it->second))
        return *d;
    if (const int* v = std::get_if<int>(&it->second))
        return *v;
    return 0.0;
}

XrtDataHandle XrtChart::Data() const {
    auto it = properties.find(XRT_DATA);
    if (it == properties.end())
        return nullptr;
    const XrtDataHandle* h = std::get_if<XrtDataHandle>(&it->second);
    return h ? *h : nullptr;
}

XrtPlotRect XrtChart::PlotFor(int width, int height) const {
    XrtPlotRect plot;
    plot.left = margins.left;
    plot.top = margins.top;
    // A width of 100 with margins of 8 gives left 8, right 91 and Width() 84. In an area too small
    // for its margins, max still leaves two columns, so Width() - 1 stays at least 1; the rows
    // work alike.
    plot.right = std::max(plot.left + 1, width - 1 - margins.right);
    plot.bottom = std::max(plot.top + 1, height - 1 - margins.bottom);
    return plot;
}

static void SaneRange(double lo, double hi, double* outLo, double* outHi) {
    // The mappings divide by hi - lo, which must therefore be above zero. Axes never set read 0
    // and 0 and end up here as well.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
        lo = 0.0;
        hi = 1.0;
    }
    *outLo = lo;
    *outHi = hi;
}

void XrtChart::XRange(double* lo, double* hi) const {
    SaneRange(Double(XRT_AXIS_X_MIN), Double(XRT_AXIS_X_MAX), lo, hi);
}

void XrtChart::YRange(double* lo, double* hi) const {
    SaneRange(Double(XRT_AXIS_Y_MIN), Double(XRT_AXIS_Y_MAX), lo, hi);
}

double XrtChart::PixelX(const XrtPlotRect& plot, double x) const {
    double lo, hi;
    XRange(&lo, &hi);
    // The minimum falls on plot.left and the maximum on plot.right. With left 8, right 91 and a
    // range of 0 to 10, x = 5 gives 8 + 0.5 * 83 = 49.5. Nothing is clamped, so values outside the
    // range land outside the plot.
    return plot.left + (x - lo) / (hi - lo) * (plot.Width() - 1);
}

double XrtChart::PixelY(const XrtPlotRect& plot, double y) const {
    double lo, hi;
    YRange(&lo, &hi);
    // Pixel rows grow downward, so the offset is taken from the bottom.
    return plot.bottom - (y - lo) / (hi - lo) * (plot.Height() - 1);
}

void XrtChart::Changed() {
    // The version rises even while drawing is held. Releasing the hold passes through here too and
    // makes the repaint request itself.
    ++version;
    if (!Holding() && requestRepaint)
        requestRepaint();
}

XrtHandle XrtCreate() {
    return new XrtChart();
}

// The data object is not deleted, and a chart window that still holds this handle must drop it
// first, because its destructor uses it.
void XrtDestroy(XrtHandle chart) {
    delete chart;
}

void XrtAttachWindow(XrtHandle chart, void* window, std::function<void()> requestRepaint) {
    if (!chart)
        return;
    chart->window = window;
    // The callback is replaced before Changed, so a new window is asked to paint at once, while
    // detaching with an empty callback calls nothing.
    chart->requestRepaint = std::move(requestRepaint);
    chart->Changed();
}

void XrtSetValues(XrtHandle chart, std::initializer_list<XrtSetting> settings) {
    if (!chart)
        return;
    // The whole batch is stored before the one Changed call, so a hold counts wherever it stands
    // in the list; a repeated id keeps its last value.
    for (const XrtSetting& s : settings)
        chart->properties[s.id] = s.value;
    chart->Changed();
}

int XrtGetInt(XrtHandle chart, int id) {
    return chart ? chart->Int(id) : 0;
}

double XrtGetDouble(XrtHandle chart, int id) {
    return chart ? chart->Double(id) : 0.0;
}

XrtDataHandle XrtGetData(XrtHandle chart) {
    return chart ? chart->Data() : nullptr;
}

void XrtRemoveAllActions(XrtHandle chart) {
    if (chart)
        chart->actions = false;
}

bool XrtHasActions(XrtHandle chart) {
    return chart && chart->actions;
}

bool XrtGetNthDataStyle(XrtHandle chart, int set, XrtDataStyle* style) {
    if (!chart || set != 0 || !style)
        return false;
    *style = chart->style;
    return true;
}

bool XrtSetNthDataStyle(XrtHandle chart, int set, const XrtDataStyle& style) {
    if (!chart || set != 0)
        return false;
    chart->style = style;
    chart->Changed();
    return true;
}

// ---- mapping ----

bool XrtUnpick(XrtHandle chart, int set, int point, XrtMapResult* result) {
    if (!chart || !result || !ValidIndex(chart->Data(), set, point))
        return false;
    const XrtPlotRect plot = chart->Plot();
    result->words[0] =
        static_cast<int32_t>(std::lround(chart->PixelX(plot, chart->Data()->x[point])));
    result->words[1] =
        static_cast<int32_t>(std::lround(chart->PixelY(plot, chart->Data()->y[point])));
    result->words[4] = point;
    return true;
}

bool XrtUnmap(XrtHandle chart, double x, double y, XrtMapResult* result) {
    if (!chart || !result)
        return false;
    const XrtPlotRect plot = chart->Plot();
    const double px = chart->PixelX(plot, x);
    const double py = chart->PixelY(plot, y);
    // The bound keeps lround's result within int32_t: a narrow axis range can throw a distant
    // value far off the plot. On failure the result is left untouched.
    if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e9 || std::fabs(py) > 1e9)
        return false;
    result->words[0] = static_cast<int32_t>(std::lround(px));
    result->words[1] = static_cast<int32_t>(std::lround(py));
    return true;
}

int XrtPick(XrtHandle chart, int set, int pixelX, int pixelY, XrtMapResult* result) {
    if (!chart || !result)
        return XRT_RGN_NOWHERE;
    const XrtPlotRect plot = chart->Plot();
    const bool over =
        pixelX >= plot.left && pixelX <= plot.right && pixelY >= plot.top && pixelY <= plot.bottom;
    result->words[0] = pixelX;
    result->words[1] = pixelY;
    result->words[4] = -1;
    XrtDataHandle data = chart->Data();
    if (!ValidSet(data, set) || data->x.empty())
        return over ? XRT_RGN_IN_GRAPH : XRT_RGN_NOWHERE;

    // Data x of the pixel, then the nearest point by x (the points of a wave ascend in x).
    double lo, hi;
    chart->XRange(&lo, &hi);
    // This inverts PixelX: with left 8, right 91 and a range of 0 to 10, pixel 49 gives 41 * 10 /
    // 83, about 4.94. Pixels beside the plot extrapolate.
    const double x = lo + (pixelX - plot.left) * (hi - lo) / std::max(1, plot.Width() - 1);
    const std::vector<double>& xs = data->x;
    auto it = std::lower_bound(xs.begin(), xs.end(), x);
    int index;
    if (it == xs.begin())
        index = 0;
    else if (it == xs.end())
        index = static_cast<int>(xs.size()) - 1;
    else {
        const int after = static_cast<int>(it - xs.begin());
        // A neighbour exists on both sides here, and a tie goes to the earlier point: between 4
        // and 6, x = 5 picks 4.
        index = (x - xs[after - 1] <= xs[after] - x) ? after - 1 : after;
    }
    result->words[4] = index;
    return over ? XRT_RGN_IN_GRAPH : XRT_RGN_NOWHERE;
}

// ---- data ----

XrtDataHandle XrtDataCreate(int /*type*/, int sets, int points) {
    // The counts are only checked. The new object is empty, so XrtDataSetNPoints must size it
    // before elements can be set.
    if (sets < 1 || points < 0 || points > kXrtMaxPoints)
        return nullptr;
    return new XrtData();
}

XrtDataHandle XrtDataCopy(XrtDataHandle data) {
    if (!data)
        return nullptr;
    auto* copy = new XrtData(*data);
    // Raised so that the copy's version differs from its source's.
    ++copy->version;
    return copy;
}

void XrtDataDestroy(XrtDataHandle data) {
    delete data;
}

bool XrtDataSetNPoints(XrtDataHandle data, int set, int count) {
    if (!ValidSet(data, set) || count < 0 || count > kXrtMaxPoints)
        return false;
    // Growing keeps the old points and appends zeros; shrinking cuts the tail. The storage may
    // move, so fetch data pointers again afterwards.
    data->x.resize(static_cast<size_t>(count), 0.0);
    data->y.resize(static_cast<size_t>(count), 0.0);
    ++data->version;
    return true;
}

int XrtDataGetNPoints(XrtDataHandle data, int set) {
    return ValidSet(data, set) ? static_cast<int>(data->x.size()) : 0;
}

bool XrtDataSetXElement(XrtDataHandle data, int set, int index, double value) {
    if (!ValidIndex(data, set, index))
        return false;
    // The order is not checked here, yet XrtPick's binary search needs x ascending.
    data->x[static_cast<size_t>(index)] = value;
    ++data->version;
    return true;
}

bool XrtDataSetYElement(XrtDataHandle data, int set, int index, double value) {
    if (!ValidIndex(data, set, index))
        return false;
    data->y[static_cast<size_t>(index)] = value;
    ++data->version;
    return true;
}

bool XrtDataGetXElementIndirect(XrtDataHandle data, int set, int index, double* value) {
    if (!ValidIndex(data, set, index) || !value)
        return false;
    *value = data->x[static_cast<size_t>(index)];
    return true;
}

bool XrtDataGetYElementIndirect(XrtDataHandle data, int set, int index, double* value) {
    if (!ValidIndex(data, set, index) || !value)
        return false;
    *value = data->y[static_cast<size_t>(index)];
    return true;
}

const double* XrtDataGetYData(XrtDataHandle data, int set) {
    return ValidSet(data, set) ? data->y.data() : nullptr;
}

const double* XrtDataGetXData(XrtDataHandle data, int set) {
    return ValidSet(data, set) ? data->x.data() : nullptr;
}

// There is nothing to free, because the pointers handed out refer to the object's own vectors.
void XrtDataRelease(XrtDataHandle /*data*/) {}
