#pragma once
// Shared by the job tests: one QApplication for the widget tests, a generated echo wave, and a
// chart whose pixels are easy to reckon with.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

#include "core/Data.h"
#include "platform/chart/XrtChart.h"

class JobsWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_jobs";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};

// An ultrasonic echo train: a decaying 20 MHz burst at each of the given sample positions, on a
// little noise-free ripple; amplitude in sample counts (2048 = full scale).
inline Data<double> EchoWave(int count, double interval, std::initializer_list<int> echoes,
                             double amplitude = 1400.0) {
    Data<double> wave(count);
    wave.interval = interval;
    for (int i = 0; i < count; ++i) {
        double v = 12.0 * std::sin(i * 0.05);
        int k = 0;
        for (int e : echoes) {
            const double t = (i - e) * interval * 1e9;  // ns from the echo
            const double a = amplitude / (1.0 + 0.6 * k++);
            v += a * std::exp(-t * t / 200.0) * std::cos(2.0 * M_PI * 0.02 * t);
        }
        wave.samples[i] = std::round(v);
    }
    return wave;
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
    XrtSetValues(chart, {{XRT_GRAPH_WIDTH, n + 16}, {XRT_GRAPH_HEIGHT, 216},
                         {XRT_AXIS_X_MIN, 0.0}, {XRT_AXIS_X_MAX, static_cast<double>(n - 1)},
                         {XRT_AXIS_Y_MIN, -1.0}, {XRT_AXIS_Y_MAX, 1.0}, {XRT_DATA, data},
                         {XRT_DATA_SHOW, 1}});
    *dataOut = data;
    return chart;
}
