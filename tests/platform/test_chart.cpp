// Our chart: properties, the data object, data <-> pixel mapping and picking, held repaints,
// drawing into an image, and its axis numbers readable on light and dark palettes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "platform/chart/XrtChart.h"
#include "platform/chart/ui/XrtChartWindow.h"
#include "tests/support/Contrast.h"

namespace {

struct ChartFixture : ::testing::Test {
    // 101 points at x = 1000 + 2 i ns, y a ramp from -1 to 1; x axis 1000 .. 1200 over a plot
    // 201 pixels wide starting at pixel 10 (one pixel per nanosecond).
    void SetUp() override {
        chart = XrtCreate();
        chart->margins = XrtMargins{10, 5, 9, 5};
        data = XrtDataCreate(1, 1, 1);
        ASSERT_TRUE(XrtDataSetNPoints(data, 0, 101));
        for (int i = 0; i < 101; ++i) {
            XrtDataSetXElement(data, 0, i, 1000.0 + 2 * i);
            XrtDataSetYElement(data, 0, i, -1.0 + i / 50.0);
        }
        XrtSetValues(chart, {{XRT_GRAPH_WIDTH, 220},
                             {XRT_GRAPH_HEIGHT, 111},
                             {XRT_AXIS_X_MIN, 1000.0},
                             {XRT_AXIS_X_MAX, 1200.0},
                             {XRT_AXIS_X_STEP, 20.0},
                             {XRT_AXIS_Y_MIN, -1.0},
                             {XRT_AXIS_Y_MAX, 1.0},
                             {XRT_DATA, data},
                             {XRT_DATA_SHOW, 1}});
    }
    void TearDown() override {
        XrtDestroy(chart);
        XrtDataDestroy(data);
    }
    XrtHandle chart = nullptr;
    XrtDataHandle data = nullptr;
};

TEST_F(ChartFixture, PropertiesReadBackAsSet) {
    EXPECT_EQ(XrtGetInt(chart, XRT_GRAPH_WIDTH), 220);
    EXPECT_DOUBLE_EQ(XrtGetDouble(chart, XRT_AXIS_X_MAX), 1200.0);
    EXPECT_EQ(XrtGetData(chart), data);
    EXPECT_EQ(XrtGetInt(chart, 0x4504), 0);  // never set
    XrtSetValues(chart, {{0x4504, 5}});
    EXPECT_EQ(XrtGetInt(chart, 0x4504), 5);
    EXPECT_TRUE(XrtHasActions(chart));
    XrtRemoveAllActions(chart);
    EXPECT_FALSE(XrtHasActions(chart));
}

TEST_F(ChartFixture, PointsMapToPixelsAndPickBack) {
    for (int i = 0; i < 101; ++i) {
        XrtMapResult r;
        ASSERT_TRUE(XrtUnpick(chart, 0, i, &r));
        EXPECT_EQ(r.words[0], 10 + 2 * i) << i;
        XrtMapResult picked;
        EXPECT_EQ(XrtPick(chart, 1 - 1, r.words[0], 50, &picked), XRT_RGN_IN_GRAPH);
        EXPECT_EQ(picked.words[4], i);
    }
    // Between two points the nearer wins; beside the plot the end points, and the region says so.
    const struct {
        int pixel, point, region;
    } cases[] = {{13, 1, XRT_RGN_IN_GRAPH},   {12, 1, XRT_RGN_IN_GRAPH},
                 {0, 0, XRT_RGN_NOWHERE},     {-40, 0, XRT_RGN_NOWHERE},
                 {215, 100, XRT_RGN_NOWHERE}, {210, 100, XRT_RGN_IN_GRAPH}};
    for (const auto& c : cases) {
        XrtMapResult r;
        EXPECT_EQ(XrtPick(chart, 0, c.pixel, 50, &r), c.region) << c.pixel;
        EXPECT_EQ(r.words[4], c.point) << c.pixel;
    }
}

TEST_F(ChartFixture, ValuesMapToRowsTopDown) {
    XrtMapResult top, bottom, middle;
    ASSERT_TRUE(XrtUnmap(chart, 0.0, 1.0, &top));
    ASSERT_TRUE(XrtUnmap(chart, 0.0, -1.0, &bottom));
    ASSERT_TRUE(XrtUnmap(chart, 1100.0, 0.0, &middle));
    EXPECT_EQ(top.words[1], 5);
    EXPECT_EQ(bottom.words[1], 105);
    EXPECT_EQ(middle.words[1], 55);
    EXPECT_EQ(middle.words[0], 110);
}

TEST_F(ChartFixture, WrongSetsAndIndexesAreRefused) {
    XrtMapResult r;
    EXPECT_FALSE(XrtUnpick(chart, 0, 101, &r));
    EXPECT_FALSE(XrtUnpick(chart, 0, -1, &r));
    EXPECT_FALSE(XrtUnpick(chart, 1, 0, &r));
    double v = 7.0;
    EXPECT_FALSE(XrtDataGetYElementIndirect(data, 0, 101, &v));
    EXPECT_FALSE(XrtDataSetXElement(data, 1, 0, 1.0));
    EXPECT_FALSE(XrtDataSetNPoints(data, 0, -1));
    EXPECT_FALSE(XrtDataSetNPoints(data, 0, kXrtMaxPoints + 1));
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(XrtDataGetNPoints(data, 0), 101);
}

TEST_F(ChartFixture, EmptyDataAndDegenerateAxesPickNothingAndDoNotFail) {
    XrtDataHandle empty = XrtDataCreate(1, 1, 1);
    XrtSetValues(
        chart,
        {{XRT_DATA, empty}, {XRT_AXIS_X_MIN, 5.0}, {XRT_AXIS_X_MAX, 5.0}, {XRT_AXIS_X_STEP, 0.0}});
    XrtMapResult r;
    XrtPick(chart, 0, 50, 50, &r);
    EXPECT_EQ(r.words[4], -1);
    EXPECT_FALSE(XrtUnpick(chart, 0, 0, &r));
    QImage image(220, 111, QImage::Format_RGB32);
    QPainter p(&image);
    XrtDraw(chart, p, image.rect());  // an x range of no width draws as 0 .. 1
    p.end();
    XrtDataDestroy(empty);
}

TEST_F(ChartFixture, CopiesAreIndependent) {
    XrtDataHandle copy = XrtDataCopy(data);
    ASSERT_NE(copy, nullptr);
    XrtDataSetYElement(copy, 0, 3, 0.75);
    double original = 0, copied = 0;
    XrtDataGetYElementIndirect(data, 0, 3, &original);
    XrtDataGetYElementIndirect(copy, 0, 3, &copied);
    EXPECT_DOUBLE_EQ(original, -1.0 + 3 / 50.0);
    EXPECT_DOUBLE_EQ(copied, 0.75);
    XrtDataDestroy(copy);
}

TEST_F(ChartFixture, HeldChartAsksForNoRepaintUntilReleased) {
    int requests = 0;
    XrtAttachWindow(chart, this, [&] { ++requests; });
    requests = 0;
    XrtSetValues(chart, {{XRT_REPAINT, 0}});
    XrtSetValues(chart, {{XRT_AXIS_X_MIN, 1100.0}, {XRT_AXIS_X_MAX, 1300.0}});
    XrtSetValues(chart, {{XRT_DATA, data}});
    EXPECT_EQ(requests, 0);
    XrtSetValues(chart, {{XRT_REPAINT, 1}});
    EXPECT_EQ(requests, 1);
    XrtSetValues(chart, {{XRT_DATA, data}});  // the same handle again redraws
    EXPECT_EQ(requests, 2);
}

TEST_F(ChartFixture, StyleRecordRoundTrips) {
    XrtDataStyle style;
    ASSERT_TRUE(XrtGetNthDataStyle(chart, 0, &style));
    style.words[2] = 0x0000FF;
    style.words[7] = 42;
    ASSERT_TRUE(XrtSetNthDataStyle(chart, 0, style));
    XrtDataStyle back;
    XrtGetNthDataStyle(chart, 0, &back);
    EXPECT_EQ(back.words[2], 0x0000FF);
    EXPECT_EQ(back.words[7], 42);
    EXPECT_FALSE(XrtGetNthDataStyle(chart, 1, &back));
    EXPECT_EQ(XrtColour(0xFF0000), QColor(0, 0, 255));  // 0x00BBGGRR
    EXPECT_EQ(XrtColour(255), QColor(255, 0, 0));
}

void EnsureApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

TEST_F(ChartFixture, DrawsTheTraceWhereTheMappingPutsItAndNothingWhenHidden) {
    EnsureApplication();
    // A flat line at y = 0.5 in blue.
    for (int i = 0; i < 101; ++i)
        XrtDataSetYElement(data, 0, i, 0.5);
    XrtDataStyle style;
    style.words[2] = 0xFF0000;
    XrtSetNthDataStyle(chart, 0, style);
    auto render = [&] {
        QImage image(220, 111, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        XrtDraw(chart, p, image.rect());
        return image;
    };
    auto blueAt = [](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.blue() > 200 && c.red() < 120 && c.green() < 120;
    };
    // The mapping is the same for a painter of the window's font, so the row is known.
    chart->margins = XrtMarginsFor(QApplication::font(), chart);
    XrtMapResult r;
    ASSERT_TRUE(XrtUnmap(chart, 1100.0, 0.5, &r));
    QImage shown = render();
    EXPECT_TRUE(blueAt(shown, r.words[0], r.words[1]));
    EXPECT_FALSE(blueAt(shown, r.words[0], r.words[1] + 10));
    XrtSetValues(chart, {{XRT_DATA_SHOW, 0}});
    QImage hidden = render();
    EXPECT_FALSE(blueAt(hidden, r.words[0], r.words[1]));
}

TEST_F(ChartFixture, WindowShowsWhatTheChartDrawsAlsoWhenOnlyTheDataChanged) {
    EnsureApplication();
    XrtChartWindow window;
    window.resize(220, 111);
    window.AttachChart(chart);
    // What the window should show: the chart drawn whole over the window's colour.
    auto expected = [&] {
        QImage image(window.size(), QImage::Format_RGB32);
        image.fill(window.palette().color(QPalette::Window));
        QPainter p(&image);
        p.setFont(window.font());
        XrtDraw(chart, p, image.rect());
        return image;
    };
    auto shown = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(shown(), expected());
    // A wave that runs out of the y range at both ends crosses the frame around the plot: the
    // window, which draws only the data set again, keeps the frame over it as the whole drawing.
    for (int i = 0; i < 101; ++i)
        XrtDataSetYElement(data, 0, i, 1.6 * std::sin(i / 8.0));
    XrtSetValues(chart, {{XRT_DATA, data}});
    EXPECT_EQ(shown(), expected());
    // A new x range changes the grid and annotation as well.
    XrtSetValues(chart, {{XRT_AXIS_X_MIN, 1040.0}, {XRT_AXIS_X_MAX, 1140.0}});
    EXPECT_EQ(shown(), expected());
}

TEST_F(ChartFixture, AxisNumbersReadOnLightAndDarkPalettes) {
    EnsureApplication();
    struct Case {
        const char* name;
        QColor window;
        QColor windowText;
    };
    const Case cases[] = {
        {"light", QColor(0xef, 0xef, 0xef), QColor(0x00, 0x00, 0x00)},
        {"dark", QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0)},
    };
    for (const Case& c : cases) {
        XrtChartWindow window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.windowText);
        window.setPalette(palette);
        window.resize(320, 140);
        window.AttachChart(chart);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The numbers stand in a band of one text line under the plot, across the whole window.
        const XrtPlotRect plot = chart->Plot();
        const QRect band(0, plot.bottom + 4, shown.width(), QFontMetrics(window.font()).height());
        const QColor behind = contrast::Commonest(shown, band);
        EXPECT_GE(contrast::Strongest(shown, band, behind), 4.5)
            << c.name << ": behind " << behind.name().toStdString();
    }
}

}  // namespace
