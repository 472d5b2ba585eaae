// A host for the waveform control on its own: a generated echo wave of 4096 samples with three
// layer markers, marker reports printed as they arrive. Mouse: click near a marker and drag;
// keys: 1-3 select, arrows move (Shift one sample), Enter commits, Esc cancels, Z readout.
//
//   wavectrl_harness [--screenshot FILE.png] [--select N] [--move-to SAMPLE] [--readout]
//                    [--time-base NS_PER_DIV] [--start NS]
// With --screenshot the window is drawn into FILE.png and the program ends.

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/Data.h"
#include "jobs/ui/CWaveCtrl.h"
#include "tools/SampleGen.h"

namespace {

// A gauge-like wave from the sample generator: four echoes, weakening with depth.
Data<double> GeneratedWave(std::vector<int>* peaks) {
    std::vector<samplegen::Echo> echoes(4);
    const int centres[] = {420, 1180, 1720, 2650};
    const int amplitudes[] = {1500, -1100, 900, -600};
    for (int k = 0; k < 4; ++k) {
        echoes[k].centre = centres[k];
        echoes[k].amplitude = amplitudes[k];
    }
    RefPtr<Data<short>> wave = samplegen::MakeWave(4096, echoes, 7);
    for (const samplegen::Echo& e : echoes)
        peaks->push_back(e.peak);
    return Data<double>(*wave);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* shot = nullptr;
    int select = -1, moveTo = -1;
    bool readout = false;
    int timeBase = 200, start = 2713;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--screenshot"))
            shot = argv[++i];
        else if (!std::strcmp(argv[i], "--select"))
            select = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--move-to"))
            moveTo = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--time-base"))
            timeBase = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--start"))
            start = std::atoi(argv[++i]);
    }
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--readout"))
            readout = true;

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Wave"));
    auto* ctrl = new CWaveCtrl(&frame);
    if (!ctrl->Create(QStringLiteral("Wave"), 0x1)) {
        std::fprintf(stderr, "the waveform control could not be created\n");
        return 1;
    }
    frame.setCentralWidget(ctrl);
    ctrl->SetHostKind(2);
    ctrl->SetWindowStart(start);
    ctrl->SetTimeBase(timeBase);
    ctrl->SetGain(23);
    ctrl->SetDefaultDataStyle();
    std::vector<int> peaks;
    ctrl->LoadWave(GeneratedWave(&peaks));
    ctrl->SetMarkers(3, peaks.data());
    ctrl->ShowWave(true);
    QObject::connect(ctrl, &CWaveCtrl::markersChanged, [&frame](const std::vector<int>& positions) {
        QString text = QStringLiteral("Markers:");
        for (int p : positions)
            text += QStringLiteral(" %1").arg(p);
        frame.statusBar()->showMessage(text);
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    });
    QObject::connect(ctrl, &CWaveCtrl::windowStartChanged,
                     [](int ns) { std::printf("start %d\n", ns); });
    QObject::connect(ctrl, &CWaveCtrl::timeBaseChanged,
                     [](int tb) { std::printf("time base %d\n", tb); });
    frame.resize(1000, 460);
    frame.show();
    ctrl->Chart().setFocus();
    if (readout) {
        QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(&ctrl->Chart(), &z);
    }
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
