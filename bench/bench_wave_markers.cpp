// What a marker drag costs besides drawing: each mouse move picks the sample under the pointer,
// maps it back to a pixel and reports all positions; the arrow keys search for turning points.
// Over a generated 4096-sample wave on a chart 900 pixels wide.
#include <benchmark/benchmark.h>

#include <Qt>
#include <vector>

#include "jobs/WaveMarkerModel.h"
#include "jobs/WaveTimeWindow.h"
#include "tools/SampleGen.h"

namespace {

struct DragSetup {
    DragSetup() {
        std::vector<samplegen::Echo> echoes(4);
        const int centres[] = {420, 1180, 1720, 2650};
        for (int k = 0; k < 4; ++k) {
            echoes[k].centre = centres[k];
            echoes[k].amplitude = 1500 - 300 * k;
        }
        const Data<double> wave(*samplegen::MakeWave(4096, echoes, 7));
        data = XrtDataCreate(1, 1, 1);
        std::vector<double> x, y;
        WaveToPoints(wave, 2713, &x, &y);
        XrtDataSetNPoints(data, 0, 4096);
        data->x = x;
        data->y = y;
        chart = XrtCreate();
        // The whole wave in view: about 4.5 samples per pixel.
        XrtSetValues(chart, {{XRT_GRAPH_WIDTH, 900},
                             {XRT_GRAPH_HEIGHT, 380},
                             {XRT_AXIS_X_MIN, 2713.0},
                             {XRT_AXIS_X_MAX, 2713.0 + 2048.0},
                             {XRT_AXIS_Y_MIN, -1.0},
                             {XRT_AXIS_Y_MAX, 1.0},
                             {XRT_DATA, data}});
        model.SetChart(chart);
        model.GetEvents().markersChanged = [this](const std::vector<int>& p) { last = p[1]; };
        const int positions[] = {0, 1, 4095};
        model.SetMarkers(3, positions);
    }
    ~DragSetup() {
        XrtDestroy(chart);
        XrtDataDestroy(data);
    }
    XrtHandle chart = nullptr;
    XrtDataHandle data = nullptr;
    WaveMarkerModel model;
    int last = 0;
};

void BM_MarkerDragMouseMove(benchmark::State& state) {
    DragSetup s;
    s.model.MouseDown(WaveMarkerModel::Button::Left, 8);
    s.model.Char('2');
    int x = 8;
    for (auto _ : state) {
        s.model.MouseMove(x, true);
        benchmark::DoNotOptimize(s.last);
        x = x >= 880 ? 8 : x + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MarkerDragMouseMove);

void BM_MarkerArrowToNextPeak(benchmark::State& state) {
    DragSetup s;
    int start = 1;
    for (auto _ : state) {
        start = s.model.FindPeak(Qt::Key_Right, start);
        if (start >= 4095)
            start = 1;
        benchmark::DoNotOptimize(start);
    }
}
BENCHMARK(BM_MarkerArrowToNextPeak);

}  // namespace
