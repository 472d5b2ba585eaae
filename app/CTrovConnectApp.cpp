#include "app/CTrovConnectApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "VekVersionInfo.h"
#include "app/AppTemplates.h"
#include "app/CWVXBatchJob.h"
#include "app/GaugeCommandWindows.h"
#include "calibration/CCaXDoc.h"
#include "calibration/CCalFormDoc.h"
#include "core/EventLog.h"
#include "core/ProgramConstants.h"
#include "core/ProgramFiles.h"
#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/GaugeUsb.h"
#include "jobs/CLoXDoc.h"
#include "jobs/CWVXDoc.h"
#include "platform/CInstanceChannel.h"
#include "platform/FileSystemName.h"
#include "platform/ShellFileTypes.h"
#include "settings/COptions.h"

namespace {
CTrovConnectApp* g_app = nullptr;

// The settings object is never deleted and keeps a pointer to the application INI, so the INI
// lives for the whole process as well.
CIniFile& ProcessApplicationIni() {
    static CIniFile* ini = new CIniFile;
    return *ini;
}

constexpr uint32_t kIdsUnableToOpen = 9209;
constexpr uint32_t kIdsAdministratorsFileUnread = 9910;
constexpr uint32_t kIdsSettingsFileUnread = 9911;
constexpr uint32_t kIdsAskForReadableFile = 9912;
constexpr uint32_t kIdsAskForRegularFile = 9913;
constexpr uint32_t kIdsAskForShorterLine = 9914;
constexpr uint32_t kIdsDefaultsStand = 9915;
constexpr uint32_t kIdsBatchEndsOnUnreadSettings = 9916;

// The line a message about a missing configuration file ends with.
std::string LookedForText(const std::string& path) {
    return "\n\nLooked for: " + path;
}

// The file of an INI that must be there: its shipped defaults when it is read over them.
const std::string& RequiredIniPath(const CIniFile& ini) {
    return ini.DefaultsPath().empty() ? ini.Path() : ini.DefaultsPath();
}

// Why the file that must be there, and is there, cannot be opened (a folder, a FIFO, a file this
// user may not read); empty when it opens or is missing, which has a message of its own. Never
// waits on a FIFO.
std::string WhyUnopened(const std::string& path) {
    struct stat st = {};
    if (path.empty())
        return {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string()
                                                   : "it cannot be opened: " + OpenErrorText(errno);
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return "it cannot be opened: " + OpenErrorText(errno);
}

// The settings files of an INI that are there but could not be read whole: the administrator's
// file over the defaults, and the file that must be there.
std::vector<UnreadSettingsFile> UnreadFilesOf(const CIniFile& ini) {
    std::vector<UnreadSettingsFile> unread;
    if (!ini.OverridesProblem().empty())
        unread.push_back({ini.Path(), ini.OverridesProblem(), true});
    const std::string& required = RequiredIniPath(ini);
    std::string why = WhyUnopened(required);
    if (!why.empty())
        unread.push_back({required, std::move(why), false});
    return unread;
}

// What the user can ask of whoever looks after the program's files, for what stands at path.
std::string AskTheAdministrator(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return VekLoadString(kIdsAskForRegularFile);
    if (::access(path.c_str(), R_OK) != 0)
        return VekLoadString(kIdsAskForReadableFile);
    // Readable, yet not read whole: a line too long.
    return VekLoadString(kIdsAskForShorterLine);
}

// The files, each with its reason and what to ask, as one text.
std::string UnreadText(const std::vector<UnreadSettingsFile>& files, const char* between) {
    std::string text;
    for (const UnreadSettingsFile& file : files) {
        if (!text.empty())
            text += between;
        text += VekFormatString(
                    file.administrators ? kIdsAdministratorsFileUnread : kIdsSettingsFileUnread,
                    ShownFileNameBytes(file.path), file.reason) +
                " " + AskTheAdministrator(file.path);
    }
    return text;
}
}  // namespace

CTrovConnectApp::CTrovConnectApp()
    : m_appIni(ProcessApplicationIni()),
      m_batch(std::make_unique<CBatchMode>(BatchSettings{}, static_cast<BatchHost&>(*this))) {
    m_nextBatchStep.setSingleShot(true);
    m_nextBatchStep.setInterval(0);
    connect(&m_nextBatchStep, &QTimer::timeout, this, &CTrovConnectApp::BatchStep);
    if (!g_app) {
        g_app = this;
        CWVXDoc::SetBatchLogWriter([](const std::string& text) {
            if (g_app)
                g_app->AppendBatchLog(text);
        });
    }
}

CTrovConnectApp::~CTrovConnectApp() {
    if (m_batchBoxesInstalled)
        SetMessageBoxHandler(std::move(m_boxesBeforeBatch));
    if (IsBatch())
        EventLog::SetUnavailableListener(nullptr);
    if (g_app != this)
        return;
    g_app = nullptr;
    CWVXDoc::SetBatchLogWriter(nullptr);
}

CTrovConnectApp* CTrovConnectApp::Get() {
    return g_app;
}

bool CTrovConnectApp::ParseCommandLine(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(FileNameToBytes(a));
    m_cmdInfo.ParseArguments(args);
    // The folder a desktop starts programs in is none the user chose: a start from the desktop
    // keeps its event log in the data folder, beside the gauge's logs.
    if (m_cmdInfo.m_desktopStart)
        EventLog::SetLogPath(
            (std::filesystem::path(COptions::GetDataFolder()) / "Events.log").string());
    m_batch = std::make_unique<CBatchMode>(
        BatchSettings{m_cmdInfo.m_batchFlag != 0, m_cmdInfo.m_strFileName,
                      m_cmdInfo.m_guideWaveList, m_cmdInfo.m_calFile, m_cmdInfo.m_savePath,
                      m_cmdInfo.m_batchLogPath, m_cmdInfo.m_comparePath},
        static_cast<BatchHost&>(*this));
    // Before anything of the run can write to its log.
    if (IsBatch() && !m_batch->CheckLogPath())
        return false;
    // An event log that cannot be written is said in the batch log too, where the run's caller
    // reads what went wrong.
    if (IsBatch())
        EventLog::SetUnavailableListener([this](const std::string& text) {
            if (m_batch)
                m_batch->NoteInLog(text);
        });
    // From here on no box of the run can wait for a person: each one ends the run instead.
    if (IsBatch() && !m_batchBoxesInstalled) {
        m_boxesBeforeBatch =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                return OnBatchMessage(text, type);
            });
        m_batchBoxesInstalled = true;
    }
    return true;
}

int CTrovConnectApp::OnBatchMessage(const std::string& text, unsigned type) {
    m_batch->Abort(CBatchMode::kUnattendedMessage, text);
    // The answer that does nothing more (neither replaces, saves nor goes on): the run is over.
    const std::vector<int> buttons = MessageBoxButtons(type);
    for (const int answer : {kIdNo, kIdCancel, kIdAbort})
        if (std::find(buttons.begin(), buttons.end(), answer) != buttons.end())
            return answer;
    return MessageBoxDefaultButton(type);
}

int CTrovConnectApp::ProcessExitCode(int code) const {
    return IsBatch() ? m_batch->GetResult() : code;
}

void CTrovConnectApp::CreateInstancePipe(const QString& folder) {
    m_firstInstance = true;
    if (IsBatch())
        return;
    if (!m_channel)
        m_channel = std::make_unique<CInstanceChannel>(folder);
    m_firstInstance = m_channel->CreateInstancePipe();
}

void CTrovConnectApp::AddStartupTemplates() {
    for (int id : {apptemplates::kJobWv2, apptemplates::kJobWv3})
        apptemplates::RegisterDocumentFactory(id, [] { return std::make_unique<CWVXDoc>(); });
    apptemplates::RegisterDocumentFactory(apptemplates::kCalibration,
                                          [] { return std::make_unique<CCaXDoc>(); });
    apptemplates::RegisterDocumentFactory(apptemplates::kCalForm,
                                          [] { return std::make_unique<CCalFormDoc>(); });
    // The ".csv" family joins later (AddCsvTemplate); its document is the log document too.
    for (int id : {apptemplates::kLogPrn, apptemplates::kLogCsv})
        apptemplates::RegisterDocumentFactory(id, [] { return std::make_unique<CLoXDoc>(); });
    apptemplates::AddStartupTemplates(m_docManager);
}

void CTrovConnectApp::AddCsvTemplate() {
    if (!m_docManager.FindTemplate(apptemplates::kLogCsv))
        m_docManager.AddDocTemplate(apptemplates::MakeTemplate(apptemplates::kLogCsv));
}

void CTrovConnectApp::SetIniPaths() {
    if (g_strAppIniPath.size() >= 2)
        return;
    const programfiles::ProgramPlaces& places = programfiles::RunningProgramPlaces();
    g_strAppIniPath = programfiles::ConfigurationFileOf(places, "TROVMgr.ini").string();
    g_strAutogaugeIniPath = programfiles::ConfigurationFileOf(places, "Autogage.ini").string();
    g_strAppIniDefaultsPath = programfiles::DefaultsFileOf(places, "TROVMgr.ini").string();
    g_strAutogaugeIniDefaultsPath = programfiles::DefaultsFileOf(places, "Autogage.ini").string();
}

void CTrovConnectApp::Warn(const std::string& text) {
    ShowMessageBox(text, kMbOk);
}

bool CTrovConnectApp::LoadApplicationIni() {
    SetProgramIniPath(m_appIni, g_strAppIniPath);
    const bool read = m_appIni.ReadFile();
    const std::vector<UnreadSettingsFile> unread = UnreadFilesOf(m_appIni);
    const bool requiredUnread = std::any_of(unread.begin(), unread.end(),
                                            [](const auto& file) { return !file.administrators; });
    // The file's place depends on where the program stands: the message names it.
    if (!read && !requiredUnread)
        Warn("Warning: A required configuration file 'TROVMgr.ini' is missing or corrupted." +
             LookedForText(RequiredIniPath(m_appIni)));
    m_unreadSettings.insert(m_unreadSettings.end(), unread.begin(), unread.end());
    return read && unread.empty();
}

bool CTrovConnectApp::CheckAutogaugeIni() {
    CIniFile ini;
    SetProgramIniPath(ini, g_strAutogaugeIniPath);
    const std::string& required = RequiredIniPath(ini);
    const bool present = QFileInfo(QFile::decodeName(required.c_str())).exists();
    if (!present)
        Warn(
            "Warning: A required configuration file 'autogage.ini' is missing or corrupted.  "
            "Autogauging may not work properly." +
            LookedForText(required));
    // The administrator's file is read at each run; a fault in it is told once, at start, and
    // the first run takes this read.
    const bool layered = !ini.DefaultsPath().empty();
    const bool read = layered && ini.ReadFile();
    const std::vector<UnreadSettingsFile> unread = UnreadFilesOf(ini);
    m_unreadSettings.insert(m_unreadSettings.end(), unread.begin(), unread.end());
    if (layered)
        KeepProgramIniRead(std::move(ini), read);
    return present && unread.empty();
}

bool CTrovConnectApp::TellUnreadSettings() {
    if (m_unreadSettings.empty())
        return true;
    const std::vector<UnreadSettingsFile> unread = std::move(m_unreadSettings);
    m_unreadSettings.clear();
    // A run whose settings may differ from the ones set up gives no result: it ends before its
    // job opens, with one line that says so.
    if (IsBatch())
        m_batch->Abort(CBatchMode::kUnattendedMessage,
                       VekFormatString(kIdsBatchEndsOnUnreadSettings, UnreadText(unread, " ")));
    else
        ShowMessageBox(UnreadText(unread, "\n\n") + "\n\n" + VekLoadString(kIdsDefaultsStand),
                       kMbOk | kMbIconExclamation);
    return false;
}

std::string CTrovConnectApp::ApplicationIniProblem() const {
    return UnreadText(UnreadFilesOf(m_appIni), " ");
}

void CTrovConnectApp::CreateSettings() {
    static COptions* settings = nullptr;
    if (!settings)
        settings = new COptions(&m_appIni);
}

CTECommandLineInfo::ShellCommand CTrovConnectApp::EffectiveShellCommand() const {
    const auto command = m_cmdInfo.m_nShellCommand;
    if (command == CTECommandLineInfo::FileOpen || command == CTECommandLineInfo::FileDDE)
        return command;
    return CTECommandLineInfo::FileNothing;
}

bool CTrovConnectApp::ProcessShellCommand() {
    switch (EffectiveShellCommand()) {
        case CTECommandLineInfo::FileOpen: {
            CDocument* doc = OpenDocumentFile(FileNameFromBytes(m_cmdInfo.m_strFileName));
            // Batch mode gauges this document, whichever window is active later.
            if (IsBatch())
                m_batchDocument = doc;
            StartupDone();
            return doc != nullptr;
        }
        default:
            StartupDone();
            return true;
    }
}

void CTrovConnectApp::StartupDone() {
    m_startupDone = true;
    if (IsBatch())
        m_nextBatchStep.start();
}

void CTrovConnectApp::RunRegistration(const QString& programPath, const QString& dataFolder) {
    const QString data = dataFolder.isEmpty() ? shellfiletypes::UserDataFolder() : dataFolder;
    if (m_cmdInfo.m_registrationAction == CTECommandLineInfo::Unregister) {
        shellfiletypes::Unregister(data);
        return;
    }
    if (m_cmdInfo.m_registrationAction != CTECommandLineInfo::Register)
        return;
    if (programPath.isEmpty()) {
        Warn(
            "Error: App Path Not Found. Could not determine application exe name.  Problems with "
            "double-clicking on Trov files might not work correctly.");
        return;
    }
    // A renamed copy of the program registers nothing of its own.
    if (QFileInfo(programPath).fileName().compare(TROV_ORIGINAL_FILENAME, Qt::CaseInsensitive) != 0)
        return;
    shellfiletypes::Register(QFileInfo(programPath).absoluteFilePath(), data,
                             apptemplates::DesktopFileTypes());
}

CDocument* CTrovConnectApp::OpenDocumentFile(const QString& path) {
    if (ForwardToFirstInstance(path)) {
        if (m_quit)
            m_quit();
        return nullptr;
    }
    CDocument* doc = m_docManager.OpenDocumentFile(path);
    if (m_raiseMainWindow)
        m_raiseMainWindow();
    if (!doc) {
        const std::string text =
            VekFormatString(kIdsUnableToOpen, ShownFileName(path).toStdString());
        if (IsBatch())
            BatchError(CBatchMode::kNoJob, text);
        else
            ShowMessageBox(text, kMbOk | kMbIconExclamation);
    }
    return doc;
}

bool CTrovConnectApp::ForwardToFirstInstance(const QString& path) {
    if (m_firstInstance || !m_channel)
        return false;
    if (m_channel->SendPath(path))
        return true;
    // Nobody took it: the first instance has gone or hangs. This process opens its own files.
    m_firstInstance = true;
    return false;
}

void CTrovConnectApp::OnPollTimer() {
    if (m_channel)
        for (const QString& path : m_channel->TakeReceivedPaths())
            OpenDocumentFile(path);
    BatchStep();
}

void CTrovConnectApp::BatchStep() {
    // The run starts with the job it gauges: no step before the command line's file has opened.
    if (!m_startupDone)
        return;
    m_batch->Step();
    if (m_batch->HasNextStep())
        m_nextBatchStep.start();
}

void CTrovConnectApp::BatchError(int code, const std::string& text) {
    m_batch->BatchError(code, text);
}

void CTrovConnectApp::AppendBatchLog(const std::string& text) {
    m_batch->AppendBatchLog(text);
}

BatchJob* CTrovConnectApp::FindBatchJob() {
    auto* doc = qobject_cast<CWVXDoc*>(m_batchDocument.data());
    if (!doc)
        return nullptr;
    m_batchJob = std::make_unique<CWVXBatchJob>(doc);
    return m_batchJob.get();
}

void CTrovConnectApp::SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void CTrovConnectApp::PrintToStdout(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void CTrovConnectApp::ShowError(const std::string& text) {
    // Batch mode is unattended, whatever the display: a box would hold the run until someone
    // closed it.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void CTrovConnectApp::RememberCalibrationFile(const std::string& path) {
    COptions::StoreAutogaugeCalPath(path);
}

void CTrovConnectApp::CloseMainFrame() {
    if (m_closeMainFrame)
        m_closeMainFrame();
}

std::time_t CTrovConnectApp::Now() const {
    return std::time(nullptr);
}

uint64_t CTrovConnectApp::TickMs() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int CTrovConnectApp::ExitInstance() {
    m_channel.reset();
    return IsBatch() ? m_batch->GetResult() : m_processResult;
}

void CTrovConnectApp::SetGaugeIdle(bool idle) {
    if (idle == m_gaugeIdle)
        return;
    m_gaugeIdle = idle;
    emit commandStateChanged();
}

void CTrovConnectApp::SetUpgradeRunning(bool running) {
    if (running == m_upgradeRunning)
        return;
    m_upgradeRunning = running;
    emit commandStateChanged();
}

void CTrovConnectApp::OnGaugeImport() {
    if (!m_gaugeIdle || !m_gaugeWindows)
        return;
    SetGaugeIdle(false);
    std::string address;
    if (!FindGaugeAddress(address)) {
        ShowMessageBox(GaugeNotFoundText(g_gaugeUsbInfo), kMbIconExclamation);
        SetGaugeIdle(true);
        return;
    }
    m_gaugeWindows->RunImport(address, [this] { SetGaugeIdle(true); });
}

void CTrovConnectApp::OnGaugeExport() {
    if (!m_gaugeIdle || !m_gaugeWindows)
        return;
    SetGaugeIdle(false);
    // A gauge whose product text gives no usable address is reported as such before any file is
    // chosen: nothing could reach it.
    std::string address;
    if (!FindGaugeAddress(address)) {
        ShowMessageBox(GaugeNotFoundText(g_gaugeUsbInfo), kMbIconExclamation);
        SetGaugeIdle(true);
        return;
    }
    m_gaugeWindows->RunExport(address, [this] { SetGaugeIdle(true); });
}

void CTrovConnectApp::OnUpdateGaugeFirmware() {
    if (!IsFirmwareCommandEnabled(m_gaugeIdle, m_upgradeRunning) || !m_gaugeWindows)
        return;
    // The other gauge commands wait while the file is chosen and sent.
    SetGaugeIdle(false);
    m_gaugeWindows->ChooseFirmwareFile([this](const std::string& path) {
        if (path.empty()) {
            SetGaugeIdle(true);
            return;
        }
        std::string address;
        if (!FindGaugeAddress(address)) {
            ShowMessageBox(GaugeNotFoundText(g_gaugeUsbInfo), kMbIconExclamation);
            SetGaugeIdle(true);
            return;
        }
        SetUpgradeRunning(true);
        m_gaugeWindows->RunFirmwareUpgrade(path, address, [this](bool sent) {
            if (!sent)
                SetUpgradeRunning(false);
            SetGaugeIdle(true);
        });
    });
}
