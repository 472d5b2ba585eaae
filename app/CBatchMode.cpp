#include "app/CBatchMode.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/CModuleVersion.h"
#include "core/RegularFile.h"
#include "core/VekCLocale.h"
#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "platform/FileSystemName.h"

namespace {

constexpr const char* kResultVariable = "TROVMGR_BATCH_RESULT";
constexpr const char* kMessageVariable = "TROVMGR_BATCH_RESULT_MSG";
constexpr size_t kMaxGuideWaveListLength = 255;

// The extension of the path's file name from its last "." (dot included); empty when none.
std::string FileExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsExtension(const std::string& path, const std::string& extension) {
    return ::strcasecmp(FileExtension(path).c_str(), extension.c_str()) == 0;
}

// The path made absolute against the current folder, its folder resolved as the kernel resolves
// it (through links, then ".."), so that every check and every read or write of the run meets
// the file the kernel finds for the name; empty stays empty.
std::string AbsolutePath(const std::string& path) {
    return path.empty()
               ? path
               : WithResolvedFolder(FileNameToBytes(AbsoluteFileName(FileNameFromBytes(path))));
}

bool IsExistingFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A path as a log line or a message shows it: a byte that is not UTF-8 as U+FFFD.
std::string Shown(const std::string& path) {
    return ShownFileNameBytes(path);
}

// Whether standard error writes to the file at path.
bool IsStandardError(const std::string& path) {
    struct stat err = {}, file = {};
    return ::fstat(STDERR_FILENO, &err) == 0 && ::stat(path.c_str(), &file) == 0 &&
           err.st_dev == file.st_dev && err.st_ino == file.st_ino;
}

bool IsBlank(const std::string& token) {
    return token.find_first_not_of(" \t") == std::string::npos;
}

// Whether the calibration file gives the run anything to gauge with: it reads whole and holds at
// least one record. A file that reads only in part is refused as well: gauging with what was
// read would pass off a damaged calibration as a good one.
bool IsUsableCalibrationFile(const std::string& path) {
    RegularFileInput in(path);
    if (!in)
        return false;
    VekCIStream stream(in);
    RefPtr<VekCa2> file(new VekCa2);
    return file->Read(stream) != 0 && file->GetRecordCount() > 0;
}

}  // namespace

std::string BatchJob::GetFileExtension() const {
    return FileExtension(GetPathName());
}

int32_t GuideWaveNumber(const std::string& token) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > INT32_MAX)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        return value > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

bool AppendToBatchLogFile(const std::string& path, const std::string& text) {
    std::string stored;
    stored.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    // A FIFO or a device given as the log would make the run wait or write nowhere.
    std::FILE* log = FopenRegularFile(path, "ab");
    if (!log)
        return false;
    const bool written = std::fwrite(stored.data(), 1, stored.size(), log) == stored.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(log) == 0;
    if (!written)
        errno = savedErrno;
    return written && closed;
}

CBatchMode::CBatchMode(BatchSettings settings, BatchHost& host)
    : m_settings(std::move(settings)), m_files(m_settings), m_host(host) {
    for (std::string* path : {&m_files.jobPath, &m_files.calFile, &m_files.savePath,
                              &m_files.logPath, &m_files.comparePath})
        *path = AbsolutePath(*path);
    const std::pair<const std::string*, const char*> inputs[] = {
        {&m_files.jobPath, "job file"},
        {&m_files.calFile, "AutogaugeCalFile"},
        {&m_files.comparePath, "AutogaugeCompareFile"},
    };
    for (const auto& [path, name] : inputs)
        if (IsSameFileOrResolvedName(m_files.logPath, *path)) {
            m_logIsInput = name;
            break;
        }
}

bool CBatchMode::CheckLogPath() {
    if (m_logIsInput.empty())
        return true;
    // The log takes nothing from here on, so the text goes to standard error alone.
    Fail(kOutputIsInput,
         VekFormat("Batch Mode Fail: BatchLogfilePath '%s' is the %s; nothing is written to it.",
                   Shown(m_settings.logPath).c_str(), m_logIsInput.c_str()));
    return false;
}

bool CBatchMode::CheckSaveIsNotLog() {
    // The gauged job never goes where the log goes: the log's lines would land in it, and the
    // job would replace the log. Names cannot show every route to one file (a bind mount, a
    // hard link made during the run), so once the log exists the two are also compared as
    // files; this is checked again before gauging and right before the save.
    const std::string& save = m_files.savePath;
    if (save.empty() || !IsSameFileOrResolvedName(save, m_files.logPath))
        return true;
    Fail(kOutputIsInput,
         VekFormat("Batch Mode Fail: AutoSaveFile '%s' is the BatchLogfilePath; the job is "
                   "not saved there.",
                   Shown(m_settings.savePath).c_str()));
    return false;
}

void CBatchMode::Step() {
    // A step that lets window messages through (a box, the dialog's work) must not be entered
    // again by the next tick.
    if (m_stepRunning)
        return;
    m_stepRunning = true;
    switch (m_state) {
        case kIdle:
            if (m_settings.batch)
                m_state = kPrepare;
            break;
        case kPrepare:
            Prepare();
            break;
        case kConfigureDialog:
            ConfigureDialog();
            break;
        case kChooseSources:
            ChooseSources();
            break;
        case kStartAll:
            StartAll();
            break;
        case kWait:
            Wait();
            break;
        case kSaveAndCompare:
            SaveAndCompare();
            break;
        case kClose:
        case kCloseAfterError:
            Close();
            break;
        default:
            break;
    }
    // A message that ended the run during the step outranks where the step would go next.
    if (m_aborted)
        m_state = kCloseAfterError;
    m_stepRunning = false;
}

bool CBatchMode::HasNextStep() const {
    return m_settings.batch && !m_closeAsked;
}

// ---------------------------------------------------------------------------------------------
// The states

void CBatchMode::Prepare() {
    m_host.SetEnvironment(kResultVariable, "0");
    m_host.SetEnvironment(kMessageVariable, "(No Message)");
    if (!CheckLogPath())
        return;
    const std::string& compare = m_files.comparePath;
    if (!compare.empty() && (!IsExistingFile(compare) || !IsExtension(compare, ".wv3"))) {
        Fail(kNoDocument, VekFormat("Batch Mode Fail: AutogaugeCompareFile '%s' does not exist.",
                                    Shown(m_settings.comparePath).c_str()));
        return;
    }
    // The job is held from here on: another window activated during the run changes nothing.
    m_job = m_host.FindBatchJob();
    if (!m_job || !m_job->IsOpen()) {
        m_job = nullptr;
        Fail(kNoJob, "Batch Mode Fail: no WV3 document/view could be found.");
        return;
    }
    const std::string& save = m_files.savePath;
    // The files the run reads are never what it writes: saving over the job, the calibration
    // or the reference would destroy what the next run needs (a reference overwritten compares
    // with itself).
    const std::pair<std::string, const char*> inputs[] = {
        {m_job->GetPathName(), "job file"},
        {m_files.calFile, "AutogaugeCalFile"},
        {compare, "AutogaugeCompareFile"},
    };
    for (const auto& [input, name] : inputs)
        if (IsSameFileOrResolvedName(save, input)) {
            Fail(kOutputIsInput,
                 VekFormat("Batch Mode Fail: AutoSaveFile '%s' is the %s; it is not overwritten.",
                           Shown(m_settings.savePath).c_str(), name));
            return;
        }
    if (!CheckSaveIsNotLog())
        return;
    // The saved file must be readable as what its name says, so a job is saved only under its
    // own extension; checked before anything is gauged. A save file that is an input or the log
    // has been refused above whatever its extension, which names the graver fault.
    if (!save.empty() && !IsExtension(save, m_job->GetFileExtension())) {
        Fail(kSaveFileExtension,
             VekFormat("Batch Mode Fail: AutoSaveFile '%s' is not a '%s' file like the job.",
                       Shown(m_settings.savePath).c_str(), m_job->GetFileExtension().c_str()));
        return;
    }
    if (!compare.empty())
        m_job->LoadCompareFile(compare);
    // The flag first: the dialog is made in batch mode and writes its warnings into its message.
    m_job->SetBatchFlag(true);
    m_job->OpenAutogaugeDialog();
    m_state = kConfigureDialog;
}

void CBatchMode::ConfigureDialog() {
    if (!JobStillOpen())
        return;
    m_guideWaveIndex = 0;
    const bool guideWaves = !m_settings.guideWaveList.empty();
    const bool calFile = !m_settings.calFile.empty();
    // Without a dialog nothing would be gauged and the ungauged job saved as a success.
    if ((guideWaves || calFile) && !DialogStillOpen())
        return;
    if (guideWaves)
        m_job->ShowSourcePage(0);
    else if (calFile)
        m_job->ShowSourcePage(1);
    m_state = kChooseSources;
}

void CBatchMode::ChooseSources() {
    if (!JobStillOpen())
        return;
    if (!m_startLogged) {
        m_startLogged = true;
        CModuleVersion version;
        version.GetFileVersionInfo("");
        Log("\n" + std::string(71, '*') + "\n");
        Log(VekFormat("TROVManager Version: %s\n", version.GetValue("ProductVersion").c_str()));
        Log(VekFormat("Autogauge Batch Started %s\n", TimeText().c_str()));
        Log(VekFormat("Autogauging file: '%s'\n", Shown(m_job->GetPathName()).c_str()));
        if (!m_settings.guideWaveList.empty())
            Log(VekFormat("Use following records for guidewaves: '%s'\n",
                          m_settings.guideWaveList.c_str()));
        else if (!m_settings.calFile.empty())
            Log(VekFormat("Use the following cal file: '%s'\n", Shown(m_settings.calFile).c_str()));
    }
    if (!m_settings.guideWaveList.empty())
        BatchSelectGuideWaves();
    else if (!m_settings.calFile.empty())
        BatchSetCalFile();
    else
        Fail(kNoSource, "Batch Mode Fail: No guidewave or cal file specified on command line");
}

void CBatchMode::StartAll() {
    if (!JobStillOpen() || !DialogStillOpen() || !CheckSaveIsNotLog())
        return;
    Log(VekFormat("Autogauge All Starting %s\n", TimeText().c_str()));
    m_startTick = m_host.TickMs();
    m_job->StartAutogaugeAll();
    m_state = kWait;
}

void CBatchMode::Wait() {
    if (!JobStillOpen())
        return;
    if (m_job->HasAutogaugeDialog()) {
        // Each message with the record that raised it, however many came since the last step.
        for (const BatchJob::DialogMessage& message : m_job->TakeDialogMessages()) {
            if (message.text.empty())
                continue;
            const std::string line =
                message.text +
                VekFormat(" WV3: %s Rec#: %d\r\n", m_job->GetTitle().c_str(), message.record);
            m_host.PrintToStdout(line);
            Log("Warning: Error message from AGDlg: " + line);
        }
        // The dialog reads its file again when it changes on disk: one that went or was damaged
        // during the run leaves it nothing to gauge with, which is no success.
        if (m_settings.guideWaveList.empty() && !m_job->IsCalibrationFileRead()) {
            CalFileUnreadable();
            return;
        }
    }
    if (m_job->IsAutogaugeRunning())
        return;
    const double elapsed = static_cast<double>(m_host.TickMs() - m_startTick) / 1000.0;
    Log(VekFormat("Autogauge Done %s (Elapsed time: %7.2f)\n", TimeText().c_str(), elapsed));
    m_job->SetBatchFlag(false);
    m_state = kSaveAndCompare;
}

void CBatchMode::SaveAndCompare() {
    if (!JobStillOpen())
        return;
    // Closing must not ask to save the gauged job.
    m_job->SetUnmodified();
    if (!m_files.savePath.empty()) {
        Log(VekFormat("Saving Autogauged job to '%s'\n", Shown(m_settings.savePath).c_str()));
        const int saved = CheckSaveIsNotLog() ? SaveJob() : 0;
        if (saved == kSaveOpenFailed)
            Fail(kSaveOpenFailed, "Could not open batch save file for writing.");
        if (saved == kSaveWriteFailed)
            Fail(kSaveWriteFailed, "Write failure of autosave file.");
    }
    if (!m_files.comparePath.empty()) {
        // A comparison never turns an earlier error into a success, nor replaces it.
        const bool failedBefore = m_result < 0;
        switch (m_job->CompareAutogaugeResult()) {
            case 0:
            case 1:
                if (!failedBefore)
                    m_result = kSuccess;
                break;
            case 2:
                if (!failedBefore)
                    m_result = kDifferences;
                break;
            case -1:
                if (failedBefore)
                    ReportError("Fatal error - Comparison to reference not done.");
                else
                    BatchError(kNotCompared, "Fatal error - Comparison to reference not done.");
                break;
            default:
                break;
        }
    }
    m_host.SetEnvironment(kResultVariable, VekFormat("%d", m_result));
    const std::string comparison = m_job->GetComparisonMessage();
    m_host.SetEnvironment(kMessageVariable, comparison);
    if (!comparison.empty())
        m_host.PrintToStdout(comparison + "\n");
    if (m_state != kCloseAfterError)
        m_state = kClose;
}

void CBatchMode::Close() {
    // An unattended run never waits on the question whether to save: whatever the run changed
    // was saved to the save file or is dropped.
    if (m_job && m_job->IsOpen())
        m_job->SetUnmodified();
    m_host.CloseMainFrame();
    m_closeAsked = true;
}

// ---------------------------------------------------------------------------------------------
// Choosing the sources

void CBatchMode::ParseGuideWaveList() {
    const std::string& list = m_settings.guideWaveList;
    if (list.size() > kMaxGuideWaveListLength) {
        Fail(kBadGuideWave, "Batch Mode Fail: more than 255 chars in guidewave list.");
        return;
    }
    std::istringstream tokens(list);
    std::string token;
    while (std::getline(tokens, token, ',')) {
        if (IsBlank(token))
            continue;
        const int32_t number = GuideWaveNumber(token);
        if (number < 1) {
            Fail(kBadGuideWave, "Batch Error: Guidewave record index zero or not a number.");
            return;
        }
        m_guideWaves.push_back(number);
    }
}

void CBatchMode::BatchSelectGuideWaves() {
    if (m_guideWaves.empty()) {
        ParseGuideWaveList();
        m_guideWaveIndex = 0;
        m_selectionPending = false;
        if (m_job->HasAutogaugeDialog())
            m_job->ShowSourcePage(0);
        if (m_guideWaves.empty()) {
            Fail(kEmptyGuideWaveList, "Guidewave list empty after parsting.");
            return;
        }
    }
    if (m_selectionPending) {
        if (!DialogStillOpen())
            return;
        m_job->AddGuideWave();
        m_selectionPending = false;
        if (m_guideWaveIndex >= m_guideWaves.size() && m_state == kChooseSources)
            m_state = kStartAll;
        return;
    }
    if (m_guideWaveIndex >= m_guideWaves.size())
        return;
    const int32_t n = m_guideWaves[m_guideWaveIndex] - 1;
    if (!m_job->IsOpen())
        return SelectionError(kNoDocument);
    if (n >= m_job->GetRecordCount())
        return SelectionError(kBadGuideWave);
    switch (m_job->SelectTreeRecord(n)) {
        case BatchJob::Selection::NoTree:
            return SelectionError(kNoJob);
        case BatchJob::Selection::NoRecords:
            return SelectionError(kNoTreeRecords);
        case BatchJob::Selection::NotFound:
            return SelectionError(kRecordNotInTree);
        case BatchJob::Selection::Selected:
            break;
    }
    ++m_guideWaveIndex;
    m_selectionPending = true;
}

void CBatchMode::SelectionError(int code) {
    Fail(code, "Batch Mode error selecting record");
}

void CBatchMode::BatchSetCalFile() {
    const std::string& given = m_settings.calFile;
    const std::string& path = m_files.calFile;
    if (!IsExistingFile(path)) {
        Fail(kCalFileNotFound, VekFormat("Cal (ca2) File Not Found '%s'", Shown(given).c_str()));
        return;
    }
    if (!IsExtension(path, ".ca2")) {
        Fail(kCalFileExtension,
             VekFormat("Cal file extention was not ca2 '%s'", Shown(FileExtension(path)).c_str()));
        return;
    }
    if (!IsUsableCalibrationFile(path)) {
        CalFileUnreadable();
        return;
    }
    if (!DialogStillOpen())
        return;
    // The dialog gets the file checked here by its absolute path: it would look for a bare name
    // in the data folder, and the remembered choice must name the same file from anywhere.
    m_job->ShowSourcePage(1);
    m_job->SetCalibrationFile(path);
    m_host.RememberCalibrationFile(path);
    m_job->SyncToCurrentRecord();
    // It may have gone or changed since it was checked: nothing is gauged against less.
    if (!m_job->IsCalibrationFileRead()) {
        CalFileUnreadable();
        return;
    }
    m_state = kStartAll;
}

void CBatchMode::CalFileUnreadable() {
    Fail(kCalFileUnreadable,
         VekFormat("Cal (ca2) File could not be read '%s'", Shown(m_settings.calFile).c_str()));
}

// ---------------------------------------------------------------------------------------------
// Errors and the log

bool CBatchMode::JobStillOpen() {
    if (m_job && m_job->IsOpen())
        return true;
    Fail(kNoJob, "Batch Mode Fail: no WV3 document/view could be found.");
    return false;
}

bool CBatchMode::DialogStillOpen() {
    if (m_job->HasAutogaugeDialog())
        return true;
    Fail(kNoAutogaugeDialog, "Batch Mode Fail: no Autogauge dialog could be found.");
    return false;
}

void CBatchMode::Fail(int code, const std::string& text) {
    BatchError(code, text);
    m_state = kCloseAfterError;
}

void CBatchMode::BatchError(int code, const std::string& text) {
    m_result = code;
    m_message = text.empty() ? VekFormat("Batch Err Code %d occurred.", code) : text;
    ReportError(m_message);
}

void CBatchMode::Abort(int code, const std::string& text) {
    BatchError(code, text);
    m_aborted = true;
    m_state = kCloseAfterError;
}

void CBatchMode::ReportError(const std::string& text) {
    // The text ends its line: whatever follows (another line of the run, the next run's lines, a
    // reader's prompt) starts on a line of its own.
    const std::string block =
        "\n" + std::string(30, '!') + "ERROR" + std::string(37, '!') + "\n" + text + "\n";
    if (WriteLog(block)) {
        // Also where the caller of the run sees it at once, unless that is the log itself (a
        // caller that sends standard error there), which has it already.
        if (!IsStandardError(m_files.logPath)) {
            std::fprintf(stderr, "%s\n", text.c_str());
            std::fflush(stderr);
        }
        return;
    }
    m_host.ShowError(text);
}

bool CBatchMode::WriteLog(const std::string& text) const {
    if (m_files.logPath.empty() || !m_logIsInput.empty())
        return false;
    errno = 0;
    if (AppendToBatchLogFile(m_files.logPath, text))
        return true;
    const int error = errno;
    // Whoever runs the batch learns that its log misses lines, whatever the run's result; once
    // is enough to tell it.
    if (m_logFailureSaid) {
        errno = error;
        return false;
    }
    m_logFailureSaid = true;
    std::fprintf(stderr, "Error: the batch log '%s' could not be written: %s\n",
                 Shown(m_settings.logPath).c_str(),
                 error != 0 ? OpenErrorText(error).c_str() : "write failed");
    std::fflush(stderr);
    errno = error;
    return false;
}

void CBatchMode::Log(const std::string& text) const {
    WriteLog(text);
}

void CBatchMode::AppendBatchLog(const std::string& text) const {
    if (m_files.logPath.empty() || !m_logIsInput.empty())
        return;
    if (!WriteLog(text + "\r\n"))
        m_host.PrintToStdout(VekFormat("Error: %d", errno));
}

void CBatchMode::NoteInLog(const std::string& text) const {
    Log(text + "\n");
}

std::string CBatchMode::TimeText() const {
    const std::time_t now = m_host.Now();
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, "%m/%d/%y %H:%M", &local);
    return std::string(text, length);
}

int CBatchMode::SaveJob() {
    std::ostringstream bytes;
    const bool serialised = m_job->WriteJob(bytes) && bytes.good();
    const std::string data = std::move(bytes).str();
    // Through a temporary file renamed over the path, so a failed save leaves an older file whole
    // (written in place only where the folder takes no new file).
    if (!serialised)
        return kSaveWriteFailed;
    switch (ReplaceFileContents(m_files.savePath, data)) {
        case FileReplace::kDone:
            return 0;
        case FileReplace::kNotOpened:
            return kSaveOpenFailed;
        case FileReplace::kNotWritten:
            break;
    }
    return kSaveWriteFailed;
}
