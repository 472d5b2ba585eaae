#include "app/ui/CTrovShell.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QPrinter>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/AppTemplates.h"
#include "app/CLanguageMgr.h"
#include "app/CTECommandLineInfo.h"
#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/CommandLineHelp.h"
#include "app/StartupChecks.h"
#include "app/ui/AutogaugeStartup.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CalRecordsCommandInstall.h"
#include "app/ui/GaugeCommands.h"
#include "app/ui/JobExportCommands.h"
#include "app/ui/OptionsCommands.h"
#include "app/ui/TrovArt.h"
#include "calibration/CCaXDoc.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCalFormFrame.h"
#include "core/ProgramFiles.h"
#include "core/VekStringTable.h"
#include "jobs/ui/CLoXFrame.h"
#include "jobs/ui/CWVXFrame.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileSystemName.h"
#include "platform/PlatformNotices.h"
#include "platform/RegistryStore.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/print/ui/PagePrinter.h"
#include "platform/ui/VekMessageBox.h"

namespace {

constexpr const char* kProfileKey = "SOFTWARE\\ZOM\\TROVManager";
constexpr const char* kRecentKey = "SOFTWARE\\ZOM\\TROVManager\\Recent File List";
constexpr int kDefaultLook = 209;

// Whether a person can see and answer a box on the display the program runs on.
bool IsInteractiveDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

std::optional<std::string> ReadPlacementValue(const char* name) {
    std::string value;
    if (!ReadRegistryString(windowplacement::kKey, name, value))
        return std::nullopt;
    return value;
}

QStringList ReadRecentFiles() {
    QStringList files;
    for (int i = 1; i <= CRecentFileList::kMaxEntries; ++i) {
        std::string path;
        if (ReadRegistryString(kRecentKey, "File" + std::to_string(i), path) && !path.empty())
            files << FileNameFromBytes(path);
    }
    return files;
}

void WriteRecentFiles(const QStringList& files) {
    for (int i = 0; i < CRecentFileList::kMaxEntries; ++i) {
        const QString path = i < files.size() ? files[i] : QString();
        WriteRegistryString(kRecentKey, "File" + std::to_string(i + 1), FileNameToBytes(path));
    }
}

}  // namespace

CTrovShell::CTrovShell(CTrovConnectApp& app) : m_app(app) {}

CTrovShell::~CTrovShell() {
    m_app.SetGaugeCommandWindows(nullptr);
    m_gaugeWindows.reset();
    if (m_calSavePromptInstalled)
        CCaXDoc::SetSavePathPrompt(m_previousCalSavePrompt);
    InstallQtEventLogEffects({});
    m_app.m_raiseMainWindow = nullptr;
    m_app.m_quit = nullptr;
    m_app.m_closeMainFrame = nullptr;
}

bool CTrovShell::InitInstance(const QStringList& arguments, const QString& channelFolder) {
    // The command line first: a batch run neither forwards its file nor owns the channel.
    if (!m_app.ParseCommandLine(arguments))
        return false;
    // Without its texts the program has nothing to tell a person with: it says so in words of
    // its own and ends, before anything is opened or registered.
    const std::string missingTexts = startupchecks::MissingStringTableMessage(
        programfiles::RunningProgramPlaces(), VekStringTable::Global());
    if (!missingTexts.empty()) {
        ReportMissingTexts(missingTexts);
        return false;
    }
    m_app.CreateInstancePipe(channelFolder);
    m_app.AddStartupTemplates();
    InstallAutogauge(m_app);

    const QString programPath = QCoreApplication::applicationFilePath();
    const auto& cmdInfo = m_app.CommandLine();
    if (cmdInfo.m_registrationAction != CTECommandLineInfo::RegisterNone) {
        // Registration ends the program; no window is needed for it.
        m_app.RunRegistration(programPath);
        return false;
    }

    // A later instance asked to open a file hands it over before showing any window.
    if (m_app.EffectiveShellCommand() == CTECommandLineInfo::FileOpen &&
        m_app.ForwardToFirstInstance(FileNameFromBytes(cmdInfo.m_strFileName)))
        return false;

    m_frame = std::make_unique<CMainFrame>(m_app.DocManager());
    InstallDocumentFrames();
    if (m_app.IsFirstInstance())
        m_frame->PollCallback = [this] { m_app.OnPollTimer(); };
    m_frame->RestoreWindowPlacement(&ReadPlacementValue);
    // A batch run's window (offscreen, as often as not) is nobody's: the placement the user left
    // stays for the next ordinary start.
    if (!m_app.IsBatch())
        m_frame->SavePlacement = [](const windowplacement::Rect& r, int showCmd) {
            for (const auto& value : windowplacement::ToStore(r, showCmd))
                WriteRegistryString(windowplacement::kKey, value.name, value.text);
        };
    std::string look;
    int lookId = kDefaultLook;
    if (ReadRegistryString(kProfileKey, "ApplicationLook", look) && !look.empty())
        lookId = std::atoi(look.c_str());
    // Nor does a batch run store a look or add its job to the user's recent files.
    if (!m_app.IsBatch())
        m_frame->SaveApplicationLook = [](int id) {
            WriteRegistryString(kProfileKey, "ApplicationLook", std::to_string(id));
        };
    m_frame->OnApplicationLook(lookId);

    m_app.DocManager().RecentFiles().Load(ReadRecentFiles());
    m_frame->UpdateRecentFiles(m_app.DocManager().RecentFiles().Entries());
    if (!m_app.IsBatch())
        QObject::connect(&m_app.DocManager(), &CDocManager::recentFilesChanged, m_frame.get(),
                         [this] { WriteRecentFiles(m_app.DocManager().RecentFiles().Entries()); });

    m_app.m_raiseMainWindow = [this] {
        if (m_frame->isMinimized())
            m_frame->showNormal();
        m_frame->raise();
        m_frame->activateWindow();
    };
    m_app.m_quit = [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); };
    // Batch mode ends the program by closing the main frame; other top-level windows (the
    // Autogauge dialog) do not keep it running.
    m_app.m_closeMainFrame = [this] {
        QMetaObject::invokeMethod(
            m_frame.get(),
            [this] {
                if (m_frame->close())
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    };
    m_app.m_interactiveDisplay = IsInteractiveDisplay();
    InstallQtEventLogEffects(
        [this](const std::string& text) {
            if (m_frame)
                m_frame->SetStatusText(QString::fromStdString(text));
        },
        // An error event ends the program; a batch run then leaves its error, never a success.
        [this](int code) { std::exit(m_app.ProcessExitCode(code)); });
    InstallCommands();

    m_app.SetIniPaths();
    m_app.LoadApplicationIni();
    m_app.CheckAutogaugeIni();
    if (!m_app.TellUnreadSettings() && m_app.IsBatch())
        return false;
    m_app.CreateSettings();
    CLanguageMgr::StartProgramManager();

    m_app.m_fileOpenFolder = QFile::decodeName(ReadRememberedFolder(kFolderFileOpen).c_str());
    m_app.m_exportFolder = QFile::decodeName(ReadRememberedFolder(kFolderGaugeExport).c_str());
    m_app.m_calFolder = QFile::decodeName(ReadRememberedFolder(kFolderCalibration).c_str());

    if (windowplacement::StartsMaximised(&ReadPlacementValue))
        m_frame->showMaximized();
    else
        m_frame->show();
    // The program just started takes the keyboard, also where no window manager gives it.
    m_frame->activateWindow();

    m_app.AddCsvTemplate();
    return m_app.ProcessShellCommand();
}

void CTrovShell::ReportMissingTexts(const std::string& text) {
    // A batch run's error goes to its log and to standard error.
    if (m_app.IsBatch()) {
        m_app.BatchError(CBatchMode::kNoStringTable, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    m_app.SetProcessResult(CBatchMode::kNoStringTable);
    if (IsInteractiveDisplay() &&
        m_app.CommandLine().m_registrationAction == CTECommandLineInfo::RegisterNone)
        QMessageBox::critical(nullptr, QStringLiteral("TROV Manager"),
                              QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void CTrovShell::InstallDocumentFrames() {
    CMainFrame* mainFrame = m_frame.get();
    // A job opens in its record tree and wave view; their status goes to the main frame.
    const auto jobFrame = [mainFrame](CDocManager& manager, CDocument& doc) -> CDocFrame* {
        CDocFrame* frame = CWVXFrame::Make(manager, doc);
        if (auto* job = qobject_cast<CWVXFrame*>(frame))
            QObject::connect(job, &CWVXFrame::viewStatus, mainFrame,
                             [mainFrame](int code, qint64 value) {
                                 mainFrame->OnViewStatus(code, static_cast<long>(value));
                             });
        return frame;
    };
    for (int id : {apptemplates::kJobWv2, apptemplates::kJobWv3})
        mainFrame->DocHost().RegisterFrameFactory(id, jobFrame);
    for (int id : {apptemplates::kLogPrn, apptemplates::kLogCsv})
        mainFrame->DocHost().RegisterFrameFactory(id, &CLoXFrame::Make);
    // A calibration file, new or opened, shows in its data view.
    mainFrame->DocHost().RegisterFrameFactory(apptemplates::kCalibration, &CCaXFrame::Make);
    // A calibration-data form, new (Tools > Calibrate) or by opening a ".cfm" file.
    mainFrame->DocHost().RegisterFrameFactory(apptemplates::kCalForm, &CCalFormFrame::Make);

    // Calibration files are saved as ".ca2"; the dialog starts in the folder last saved to.
    m_previousCalSavePrompt = CCaXDoc::SetSavePathPrompt([mainFrame](const QString& proposed) {
        QString start = proposed;
        const QString folder = QFile::decodeName(ReadRememberedFolder(kFolderCalibration).c_str());
        if (QFileInfo(proposed).isRelative() && !folder.isEmpty())
            start = QDir(folder).filePath(QFileInfo(proposed).fileName());
        return QFileDialog::getSaveFileName(
            mainFrame, QObject::tr("Save As"), start,
            QtFileDialogFilters(QString::fromStdString(VekLoadString(9502))).join(";;"));
    });
    m_calSavePromptInstalled = true;
}

void CTrovShell::InstallCommands() {
    CMainFrame& frame = *m_frame;
    InstallOptionsCommands(frame);
    InstallJobExportRunners(&frame);
    frame.OpenDroppedFile = [this](const QString& path) { m_app.OpenDocumentFile(path); };
    frame.OpenRecentFile = [this](const QString& path) { m_app.OpenDocumentFile(path); };
    frame.SetCommandHandler(cmd::kFileOpen, [this] { OnFileOpen(); });
    frame.SetCommandHandler(cmd::kFileNew, [this] { OnFileNew(); });
    frame.SetCommandHandler(cmd::kAppAbout, [this] { OnAppAbout(); });
    frame.SetCommandHandler(cmd::kAboutButton, [this] { OnAppAbout(); });
    frame.SetCommandHandler(cmd::kToolsCalibrate, [this] { OnToolsCalibrate(); });
    frame.SetCommandHandler(cmd::kFilePrintSetup, [this] { OnFilePrintSetup(); });
    // Disabled at application level: enabled only where a document window enables it.
    for (int id : {cmd::kToolsAutogauge, cmd::kDisabled32850}) {
        frame.SetCommandHandler(id, {}, [] { return false; });
    }
    // The gauge commands lock each other out while one runs (the gauge-idle flag).
    InstallCalRecordsCommand(frame, m_app);
    m_gaugeWindows = InstallGaugeCommands(m_app, frame);
    QObject::connect(&m_app, &CTrovConnectApp::commandStateChanged, &frame,
                     &CMainFrame::RefreshCommands);
}

void CTrovShell::OnFileOpen() {
    QString filter;
    for (uint32_t id : {9501u, 9500u, 9502u, 9503u, 9508u, 9504u})
        filter += QString::fromStdString(VekLoadString(id));
    m_app.m_fileOpenFolder = QFile::decodeName(ReadRememberedFolder(kFolderFileOpen).c_str());
    const QStringList paths =
        QFileDialog::getOpenFileNames(nullptr, QObject::tr("Open"), m_app.m_fileOpenFolder,
                                      QtFileDialogFilters(filter).join(";;"));
    for (const QString& path : paths)
        m_app.OpenDocumentFile(path);
    if (!paths.isEmpty() && !paths.back().isEmpty()) {
        RememberFolderOf(kFolderFileOpen, QFile::encodeName(paths.back()).toStdString());
        m_app.m_fileOpenFolder = QFile::decodeName(ReadRememberedFolder(kFolderFileOpen).c_str());
    }
}

void CTrovShell::OnFileNew() {
    const auto templates = m_app.DocManager().GetNewFileTemplates();
    if (templates.empty())
        return;
    CDocTemplate* chosen = templates.front();
    if (templates.size() > 1) {
        QStringList names;
        for (const CDocTemplate* t : templates)
            names << t->GetStrings().newFileName;
        bool ok = false;
        const QString name = QInputDialog::getItem(m_frame.get(), QObject::tr("New"),
                                                   QObject::tr("File &New:"), names, 0, false, &ok);
        if (!ok)
            return;
        chosen = templates[names.indexOf(name)];
    }
    m_app.DocManager().OpenNewDocument(chosen);
}

void CTrovShell::OnAppAbout() {
    CAboutDlg dialog(m_frame.get());
    dialog.exec();
}

QPrinter& CTrovShell::Printer() {
    return PagePrinter::Printer();
}

void CTrovShell::OnFilePrintSetup() {
    PagePrinter::PrintSetup(m_frame.get());
}

void CTrovShell::OnToolsCalibrate() {
    m_app.DocManager().OpenNewDocument(m_app.DocManager().FindTemplate(apptemplates::kCalForm));
}

int RunTrovManager(int argc, char** argv) {
    CTECommandLineInfo info;
    info.ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    // "--help" and "--version" are answered before anything else, so they need no display.
    if (info.m_informationRequest != CTECommandLineInfo::NoInformation) {
        std::string command =
            argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string();
        if (command.empty())
            command = "trovmanager";
        const std::string text = info.m_informationRequest == CTECommandLineInfo::Help
                                     ? CommandLineHelpText(command)
                                     : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // A write past the file-size limit then fails like any other write and is reported, instead
    // of ending the program without a word in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto environment = [](const char* name) -> const char* { return std::getenv(name); };
    // Before Qt reads the locale: from cron or "env -i" it finds none and would switch to
    // C.UTF-8 itself, with a notice on standard error.
    for (const auto& [name, value] : startupchecks::Utf8LocaleVariables(environment))
        ::setenv(name.c_str(), value.c_str(), 1);
    // Missing texts are told first, whatever else keeps the program from starting.
    const std::string missingTexts = startupchecks::MissingStringTableMessage(
        programfiles::RunningProgramPlaces(), VekStringTable::Global());
    {
        // Batch mode and the registration show no window: from cron or an ssh session they run
        // on Qt's offscreen platform, whatever display a crontab names or an ssh session left
        // behind. A run that shows a window needs a display.
        const bool needsWindow =
            info.m_batchFlag == 0 && info.m_registrationAction == CTECommandLineInfo::RegisterNone;
        switch (startupchecks::ChooseDisplay(needsWindow, environment)) {
            case startupchecks::DisplayChoice::kAsConfigured:
                break;
            case startupchecks::DisplayChoice::kOffscreen:
                // Exactly a run without a display: the offscreen platform would otherwise still
                // reach for the X11 display named for its OpenGL.
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                ::unsetenv("DISPLAY");
                ::unsetenv("WAYLAND_DISPLAY");
                break;
            case startupchecks::DisplayChoice::kNone: {
                const bool textsMissing = !missingTexts.empty();
                const std::string line =
                    textsMissing ? missingTexts : startupchecks::NoDisplayLine();
                std::fprintf(stderr, "%s\n", line.c_str());
                return textsMissing ? CBatchMode::kNoStringTable : CBatchMode::kNoDisplay;
            }
        }
    }
    // Standard error carries the program's own lines, not the display plugin's notices; a
    // display platform that cannot start ends the program with its code and one line.
    InstallPlatformNoticeFilter();
    if (!missingTexts.empty())
        SayInsteadOfDisplayFailure(CBatchMode::kNoStringTable, missingTexts);
    BeginDisplayStart(CBatchMode::kNoDisplay);
    QApplication qapp(argc, argv);
    FinishDisplayStart(QGuiApplication::primaryScreen() != nullptr,
                       QGuiApplication::platformName());
    QApplication::setOrganizationName(QStringLiteral("ZOM"));
    QApplication::setApplicationName(QStringLiteral("TROVManager"));
    QApplication::setApplicationDisplayName(QStringLiteral("TROV Manager"));
    // The desktop matches the program's windows with its menu entry, and so with its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("trovmanager"));
    QApplication::setWindowIcon(trovart::ProgramIcon());
    InstallQtMessageBox();
    CTrovConnectApp app;
    {
        CTrovShell shell(app);
        // The arguments as bytes (Qt has taken its own out of argv): QApplication::arguments()
        // has already lost every byte of a file name that is not UTF-8.
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << FileNameFromBytes(argv[i]);
        if (shell.InitInstance(arguments)) {
            // Qt's own result is not the program's: the exit code is the batch result.
            QApplication::exec();
        }
    }
    return app.ExitInstance();
}
