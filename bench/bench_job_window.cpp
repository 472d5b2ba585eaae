// The job window, offscreen: what Autogauge All costs per record beyond the engine (the engine
// is a stand-in that answers at once with the job's known echoes, so every microsecond left is
// the document's, the dialog's and the window's), for jobs of 40 to 10,000 records; a whole
// Autogauge All with the real engine, wall time against CPU time, for jobs of 20 and 2,000
// records; and opening a job into its window, for a one-record job (the window's own cost) and a
// 10,000-record job, with the memory the open takes beyond the bare program as a multiple of
// the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/CIniFile.h"
#include "core/ShowMessageBox.h"
#include "jobs/CWVXDoc.h"
#include "jobs/JobWaveFilter.h"
#include "jobs/autogauge/AGRunEngine.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "jobs/ui/CWVXFrame.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/CDocTemplate.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"
#include "tests/jobs/autogauge/ui/AGSettingsScope.h"
#include "tools/SampleGen.h"

namespace {

// The settings the windows read, as a test of the job window sets them.
class Program {
public:
    Program() {
        m_ini.SetPath("");
        COptions::GetInstance()->IniFile = &m_ini;
        m_lpf = jobwave::kNoCustomLpf;
        CWaveCtrlOptions::GetInstance()->m_pLpfCutoff = &m_lpf;
        SetMessageBoxHandler([](const std::string&, unsigned type, const unsigned*) {
            return MessageBoxDefaultButton(type);
        });
        // The dialog opens on its calibration-file page.
        COptions::AutogaugeSourceTab = 1;
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3}) {
            CDocTemplate::Strings strings;
            strings.extension = id == CWVXDoc::kTemplateWv2 ? ".wv2" : ".wv3";
            m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(id, strings, [] {
                return std::unique_ptr<CDocument>(std::make_unique<CWVXDoc>());
            }));
        }
        m_area.resize(1200, 800);
        m_host = std::make_unique<CMdiDocHost>(m_manager, m_area);
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3})
            m_host->RegisterFrameFactory(id, &CWVXFrame::Make);
        m_area.show();
        Settle();
        WarmUp();
    }

    std::string Folder() const { return m_dir.path().toStdString(); }
    CDocManager& Manager() { return m_manager; }
    // The windows shown (and so painted) or not.
    void ShowWindows(bool shown) {
        m_area.setVisible(shown);
        Settle();
    }

    CWVXDoc* Open(const std::string& path) {
        auto* doc =
            dynamic_cast<CWVXDoc*>(m_manager.OpenDocumentFile(QString::fromStdString(path)));
        Settle();
        return doc;
    }
    void Close(CWVXDoc* doc) {
        m_manager.CloseDocument(doc, false);
        Settle();
    }
    // Every posted event and repaint done.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

private:
    // A first job window opened and closed, so that what every window needs once (fonts,
    // icons, the window machinery) belongs to the bare program.
    void WarmUp() {
        samplegen::Options options;
        options.records = 1;
        const std::string path = Folder() + "/warmup.wv3";
        std::string problem;
        if (!samplegen::SaveFile(*samplegen::MakeJob(options).file, path, &problem))
            return;
        if (CWVXDoc* doc = Open(path))
            Close(doc);
    }

    QTemporaryDir m_dir;
    AGSettingsScope m_settings{m_dir.path().toStdString(), 1};
    CIniFile m_ini;
    int32_t m_lpf = 0;
    CDocManager m_manager;
    QMdiArea m_area;
    std::unique_ptr<CMdiDocHost> m_host;
};

// Made by main after the application object, and gone before it.
Program* g_program = nullptr;

Program& TheProgram() {
    return *g_program;
}

struct JobFiles {
    std::string job;
    std::string calibration;
    samplegen::Job generated;
    int64_t size = 0;
};

// A generated job of `records` records with its calibration, made once per size.
const JobFiles& FilesOf(int32_t records) {
    static std::map<int32_t, JobFiles> made;
    JobFiles& files = made[records];
    if (!files.job.empty())
        return files;
    samplegen::Options options;
    options.seed = 9;
    options.records = records;
    options.layerCounts = {3, 4, 5};
    files.generated = samplegen::MakeJob(options);
    const std::string base = TheProgram().Folder() + "/job" + std::to_string(records);
    files.job = base + ".wv3";
    files.calibration = base + ".ca2";
    std::string problem;
    if (!samplegen::SaveFile(*files.generated.file, files.job, &problem) ||
        !samplegen::SaveFile(*samplegen::MakeCalibration(options), files.calibration, &problem))
        files.job.clear();
    else
        files.size = static_cast<int64_t>(std::filesystem::file_size(files.job));
    return files;
}

// Answers at once with the generated job's known echoes and full confidence.
class KnownEchoesEngine : public AGRunEngine {
public:
    explicit KnownEchoesEngine(
        const std::unordered_map<const VekWVX::Record*, const samplegen::RecordAnswer*>& answers)
        : m_answers(answers) {}
    bool LoadParameters(CIniFile&) override { return true; }
    bool LookupParameter(const char*, std::string&) const override { return false; }
    void LoadRecord(int32_t, const RefPtr<VekWVX::Record>& record) override {
        const auto at = m_answers.find(record.Get());
        m_answer = at == m_answers.end() ? nullptr : at->second;
    }
    int32_t Step() override { return m_answer ? 0 : 0x11; }
    int32_t GetMarkerCount() const override {
        return m_answer ? static_cast<int32_t>(m_answer->echoes.size()) : 0;
    }
    int32_t GetCaliper(int32_t b) const override {
        return m_answer->echoes[static_cast<size_t>(b)].peak;
    }
    double GetBoundaryConfidence(int32_t) const override { return 0.9; }
    bool IsLayerTooThin(int32_t) const override { return false; }
    bool GetLayerTooThinParam() const override { return false; }
    double GetLayerTooThinConfidence() const override { return 0.3; }

private:
    const std::unordered_map<const VekWVX::Record*, const samplegen::RecordAnswer*>& m_answers;
    const samplegen::RecordAnswer* m_answer = nullptr;
};

// The generated job of `records` records opened, with its Autogauge dialog open on it; null
// (the benchmark skipped with the reason) when either cannot be had.
CAGDlg* OpenWithAutogaugeDialog(benchmark::State& state, int32_t records, CWVXDoc** doc) {
    const JobFiles& files = FilesOf(records);
    *doc = files.job.empty() ? nullptr : TheProgram().Open(files.job);
    if (!*doc) {
        state.SkipWithError("the job could not be opened");
        return nullptr;
    }
    (*doc)->OnToolsAutogauge();
    auto* dialog = dynamic_cast<CAGDlg*>((*doc)->GetAutogaugeDialog());
    if (!dialog) {
        state.SkipWithError("no Autogauge dialog");
        TheProgram().Close(*doc);
    }
    return dialog;
}

void BM_AutogaugeAllPerRecord(benchmark::State& state) {
    const int32_t records = static_cast<int32_t>(state.range(0));
    Program& program = TheProgram();
    const JobFiles& files = FilesOf(records);
    CWVXDoc* doc = nullptr;
    CAGDlg* dialog = OpenWithAutogaugeDialog(state, records, &doc);
    if (!dialog)
        return;
    std::unordered_map<const VekWVX::Record*, const samplegen::RecordAnswer*> answers;
    for (int32_t r = 0; r < doc->GetRecordCount(); ++r)
        answers[doc->GetRecord(r).Get()] = &files.generated.answers[static_cast<size_t>(r)];

    CAGRunController& run = dialog->Controller();
    run.SetEngineFactory([&answers](const RefPtr<VekCaX::Record>&, const RefPtr<AsciiVar1Table>&) {
        return std::make_unique<KnownEchoesEngine>(answers);
    });
    dialog->ShowSourcePage(1);
    dialog->SetCalibrationFilePath(files.calibration);
    dialog->SyncToCurrentRecord();
    const bool painted = state.range(1) != 0;
    if (!painted) {
        dialog->hide();
        program.ShowWindows(false);
    }
    Program::Settle();

    // Each iteration is one tick of the walk: the next record selected, gauged, written back,
    // its image and label changed, and the windows repainted; the tick is called here rather
    // than left to the walk's timer.
    run.OnAutogaugeAll();
    for (auto _ : state) {
        while (run.IsRunning())
            QApplication::processEvents();
        Program::Settle();
        if (!run.IsAutogaugeAllRunning())
            run.OnAutogaugeAll();  // past the last record: a new walk from the first
        else
            run.OnTimer();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["records"] = records;
    run.StopAutogaugeAll();
    Program::Settle();
    program.ShowWindows(true);
    program.Close(doc);
}
// Second argument 1: the windows are shown and repainted at every record, as the user sees
// them; 0: hidden, the document's, the dialog's and the views' own work alone.
BENCHMARK(BM_AutogaugeAllPerRecord)
    ->Args({40, 1})
    ->Args({400, 1})
    ->Args({4000, 1})
    ->Args({10000, 1})
    ->Args({400, 0})
    ->Args({4000, 0})
    ->Unit(benchmark::kMicrosecond);

// Autogauge All as a user starts it on the desktop: the real engine and the job's calibration
// file, the windows shown, and the walk left to go from record to record by itself through the
// event loop. One iteration gauges the whole job; its wall time against its CPU time shows
// whether the walk waits for anything between the records.
void BM_AutogaugeAllJob(benchmark::State& state) {
    const int32_t records = static_cast<int32_t>(state.range(0));
    Program& program = TheProgram();
    const JobFiles& files = FilesOf(records);
    CWVXDoc* doc = nullptr;
    CAGDlg* dialog = OpenWithAutogaugeDialog(state, records, &doc);
    if (!dialog)
        return;
    CAGRunController& run = dialog->Controller();
    dialog->ShowSourcePage(1);
    dialog->SetCalibrationFilePath(files.calibration);
    dialog->SyncToCurrentRecord();
    Program::Settle();
    for (auto _ : state) {
        QEventLoop loop;
        const QMetaObject::Connection ended =
            QObject::connect(&run, &CAGRunController::changed, &loop, [&run, &loop] {
                if (!run.IsAutogaugeAllRunning())
                    loop.quit();
            });
        run.OnAutogaugeAll();
        loop.exec();
        QObject::disconnect(ended);
    }
    state.counters["records"] = records;
    state.counters["records_per_s"] = benchmark::Counter(
        static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
    Program::Settle();
    program.Close(doc);
}
BENCHMARK(BM_AutogaugeAllJob)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident and peak memory of the process in bytes, from the kernel's accounting.
int64_t StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size()) * 1024;
    return 0;
}

// Starts a new peak: the kernel's high-water mark falls back to the current size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenJobWindow(benchmark::State& state) {
    const int32_t records = static_cast<int32_t>(state.range(0));
    Program& program = TheProgram();
    const JobFiles& files = FilesOf(records);
    if (files.job.empty()) {
        state.SkipWithError("the job could not be made");
        return;
    }
    // Memory is taken at the first open of each size only: later opens reuse memory that the
    // earlier ones left mapped (the allocator's and the file reader's kept blocks).
    struct Memory {
        double peak = 0.0;
        double held = 0.0;
    };
    static std::map<int32_t, Memory> first;
    const bool measure = first.find(records) == first.end();
    for (auto _ : state) {
        state.PauseTiming();
        Program::Settle();
        // The bare program: free memory given back, so that the open's growth shows.
        malloc_trim(0);
        ResetPeak();
        const int64_t bare = StatusBytes("VmRSS");
        state.ResumeTiming();
        CWVXDoc* doc = program.Open(files.job);
        state.PauseTiming();
        if (!doc) {
            state.SkipWithError("the job could not be opened");
            break;
        }
        if (measure && first.find(records) == first.end())
            first[records] = {static_cast<double>(StatusBytes("VmHWM") - bare),
                              static_cast<double>(StatusBytes("VmRSS") - bare)};
        program.Close(doc);
        state.ResumeTiming();
    }
    const Memory m = first[records];
    const auto size = static_cast<double>(files.size);
    state.counters["file_MB"] = size / 1e6;
    state.counters["peak_over_bare_per_file_byte"] = m.peak / size;
    state.counters["held_over_bare_per_file_byte"] = m.held / size;
}
BENCHMARK(BM_OpenJobWindow)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/share").toLocal8Bit().constData(), 1);
    // Qt would otherwise make a runtime folder of its own in TMPDIR and leave it there.
    const QString runtime = home.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZOM"));
    QCoreApplication::setApplicationName(QStringLiteral("TROVManager"));
    benchmark::Initialize(&argc, argv);
    {
        Program program;
        g_program = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
