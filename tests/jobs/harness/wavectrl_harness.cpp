// A host for the waveform control on its own: a generated echo wave of 4096 samples with three
// layer markers, marker reports printed as they arrive. Mouse: click near a marker and drag;
// keys: 1-3 select, arrows move (Shift one sample), Enter commits, Esc cancels, Z readout.
//
//   wavectrl_harness [--screenshot FILE.png] [--select N] [--move-to SAMPLE]
// With --screenshot the window is drawn into FILE.png and the program ends.

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Data.h"
#include "jobs/ui/CWaveCtrl.h"

namespace {

Data<double> GeneratedWave() {
    const int count = 4096;
    Data<double> wave(count);
    wave.interval = 0.5e-9;
    const int echoes[] = {420, 1180, 1720, 2650};
    for (int i = 0; i < count; ++i) {
        double v = 10.0 * std::sin(i * 0.031);
        for (int k = 0; k < 4; ++k) {
            const double t = (i - echoes[k]) * 0.5;  // ns
            v += (1500.0 / (1.0 + 0.7 * k)) * std::exp(-t * t / 300.0) * std::cos(2.0 * M_PI * 0.025 * t);
        }
        wave.samples[i] = std::round(v);
    }
    return wave;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* shot = nullptr;
    int select = -1, moveTo = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--screenshot"))
            shot = argv[++i];
        else if (!std::strcmp(argv[i], "--select"))
            select = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--move-to"))
            moveTo = std::atoi(argv[++i]);
    }

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Wave"));
    auto* ctrl = new CWaveCtrl(&frame);
    if (!ctrl->Create(QStringLiteral("Wave"), 0x1)) {
        std::fprintf(stderr, "the waveform control could not be created\n");
        return 1;
    }
    frame.setCentralWidget(ctrl);
    ctrl->SetHostKind(2);
    ctrl->SetWindowStart(2713);
    ctrl->SetTimeBase(200);
    ctrl->SetGain(23);
    ctrl->SetDefaultDataStyle();
    ctrl->LoadWave(GeneratedWave());
    const int markers[] = {420, 1180, 1720};
    ctrl->SetMarkers(3, markers);
    ctrl->ShowWave(true);
    QObject::connect(ctrl, &CWaveCtrl::markersChanged, [&frame](const std::vector<int>& positions) {
        QString text = QStringLiteral("Markers:");
        for (int p : positions)
            text += QStringLiteral(" %1").arg(p);
        frame.statusBar()->showMessage(text);
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    });
    QObject::connect(ctrl, &CWaveCtrl::windowStartChanged, [](int ns) { std::printf("start %d\n", ns); });
    QObject::connect(ctrl, &CWaveCtrl::timeBaseChanged, [](int tb) { std::printf("time base %d\n", tb); });
    frame.resize(1000, 460);
    frame.show();
    ctrl->Chart().setFocus();
    if (select >= 0) {
        ctrl->Chart().SelectMarker(select);
        if (moveTo >= 0)
            ctrl->Chart().MoveMarker(moveTo);
    }
    if (shot) {
        QTimer::singleShot(300, [&] {
            frame.grab().save(QString::fromLocal8Bit(shot));
            app.quit();
        });
    }
    return app.exec();
}
