#pragma once
// Shared by the job tests: one QApplication for the widget tests, a generated echo wave, and a
// chart whose pixels are easy to reckon with.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "core/Data.h"
#include "platform/chart/XrtChart.h"
#include "tools/SampleGen.h"

// The one QApplication of the widget tests, made on first use.
inline void EnsureTestApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_jobs";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

class JobsWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureTestApplication(); }
};

// A gauge-like wave from the sample generator: echoes at the given centres, weakening with
// depth and alternating in sign, with a little noise. The echoes' peaks come back in `peaks`.
inline Data<double> EchoWave(int count, std::initializer_list<int> centres,
                             std::vector<int>* peaks = nullptr) {
    std::vector<samplegen::Echo> echoes;
    int k = 0;
    for (int c : centres) {
        samplegen::Echo e;
        e.centre = c;
        e.amplitude = (k % 2 ? -1 : 1) * static_cast<int32_t>(1500 / (1.0 + 0.5 * k));
        echoes.push_back(e);
        ++k;
    }
    RefPtr<Data<short>> wave = samplegen::MakeWave(count, echoes, 7);
    if (peaks) {
        peaks->clear();
        for (const samplegen::Echo& e : echoes)
            peaks->push_back(e.peak);
    }
    return Data<double>(*wave);
}

// A chart of n points at x = 0 .. n-1 and y from the function, whose chart area puts sample i at
// pixel 8 + i (margins of 8, one pixel per sample).
template <class F>
XrtHandle PixelPerSampleChart(int n, F y, XrtDataHandle* dataOut) {
    XrtHandle chart = XrtCreate();
    chart->margins = XrtMargins{8, 8, 8, 8};
    XrtDataHandle data = XrtDataCreate(1, 1, 1);
    XrtDataSetNPoints(data, 0, n);
    for (int i = 0; i < n; ++i) {
        XrtDataSetXElement(data, 0, i, i);
        XrtDataSetYElement(data, 0, i, y(i));
    }
    XrtSetValues(chart, {{XRT_GRAPH_WIDTH, n + 16},
                         {XRT_GRAPH_HEIGHT, 216},
                         {XRT_AXIS_X_MIN, 0.0},
                         {XRT_AXIS_X_MAX, static_cast<double>(n - 1)},
                         {XRT_AXIS_Y_MIN, -1.0},
                         {XRT_AXIS_Y_MAX, 1.0},
                         {XRT_DATA, data},
                         {XRT_DATA_SHOW, 1}});
    *dataOut = data;
    return chart;
}
