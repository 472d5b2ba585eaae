#include "app/CTrovConnectApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

// The line a message about a missing configuration file ends with.
std::string LookedForText(const std::string& path) {
    return "\n\nLooked for: " + path;
}

// The file of an INI that must be there: its shipped defaults when it is read over them.
const std::string& RequiredIniPath(const CIniFile& ini) {
    return ini.DefaultsPath().empty() ? ini.Path() : ini.DefaultsPath();
}
}  // namespace

CTrovConnectApp::CTrovConnectApp()
    : m_appIni(ProcessApplicationIni()),
      m_batch(std::make_unique<CBatchMode>(BatchSettings{}, static_cast<BatchHost&>(*this))) {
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
    // The file's place depends on where the program stands: the message names it.
    if (!read)
        Warn("Warning: A required configuration file 'TROVMgr.ini' is missing or corrupted." +
             LookedForText(RequiredIniPath(m_appIni)));
    return WarnOfOverrides(m_appIni) && read;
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
    if (ini.DefaultsPath().empty())
        return WarnOfOverrides(ini) && present;
    const bool read = ini.ReadFile();
    const bool whole = WarnOfOverrides(ini);
    KeepProgramIniRead(std::move(ini), read);
    return whole && present;
}

bool CTrovConnectApp::WarnOfOverrides(const CIniFile& ini) {
    if (ini.OverridesProblem().empty())
        return true;
    Warn("Warning: The administrator's settings file '" + ini.Path() +
         "' could not be read whole: " + ini.OverridesProblem() +
         ". The program's defaults stand for every value not read from it.");
    return false;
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
            m_startupDone = true;
            return doc != nullptr;
        }
        default:
            m_startupDone = true;
            return true;
    }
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
