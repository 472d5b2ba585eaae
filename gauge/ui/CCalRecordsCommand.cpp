/*
 * Walks one calibration session with the gauge as a chain of callbacks: Start lists the gauge's
 * directory, Listed downloads the database, Downloaded lets the user edit it in the manager, and
 * Upload sends the result. Each connection step hands the runner two functions, the first doing
 * the transfer and the second choosing the next step from a result the two share. Once Start has
 * marked the gauge busy, every way out runs through End, which frees it again and emits
 * finished(). m_gauge and m_computer stay filled until then.
 */
#include "gauge/ui/CCalRecordsCommand.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <ctime>

#include "core/CalRecList.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/GaugeUsb.h"
#include "gauge/ui/CDlgCalMgr.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CFrameLink.h"

namespace {

constexpr const char* kNoData = "Could not retrieve data from uTROV-ts";

void Box(const std::string& text) {
    ShowMessageBox(text, kMbOk);
}

}  // namespace

// Fills the four empty seams with their usual behaviour, so the later steps call them without a
// test. m_transfer is built from m_ctx because context has already been moved from by then.
CCalRecordsCommand::CCalRecordsCommand(CalRecordsContext context, QObject* parent)
    : QObject(parent), m_ctx(std::move(context)), m_transfer(m_ctx.appDataFolder) {
    if (!m_ctx.findGauge) {
        // Start may read the device count from g_gaugeUsbInfo only when this probe did the search.
        m_probesUsb = true;
        m_ctx.findGauge = [](std::string& address, std::string& productText) {
            const bool found = FindGaugeAddress(address);
            productText = g_gaugeUsbInfo.productText;
            return found;
        };
    }
    if (!m_ctx.chooseFiles) {
        m_ctx.chooseFiles = [owner =
                                 m_ctx.owner](const QString& folder) -> std::optional<QStringList> {
            QFileDialog dialog(owner, "Please choose one or more .CA2 files", folder,
                               "Cal Files (*.ca2)");
            dialog.setFileMode(QFileDialog::ExistingFiles);
            dialog.setDefaultSuffix("ca2");
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.selectedFiles();
        };
    }
    if (!m_ctx.runManager)
        m_ctx.runManager = [](CDlgCalMgr& dialog) { return dialog.exec(); };
    if (!m_ctx.now)
        m_ctx.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // The connection takes the runner's CommUi(), so the runner has to exist first. Without a
    // device INI from the application the connection gets m_scratchIni, a member and not a
    // temporary.
    m_runner = std::make_unique<GaugeTaskRunner>(m_ctx.owner, m_ctx.frame);
    m_comm = std::make_unique<CuTROVComm>(m_runner->CommUi(),
                                          m_ctx.deviceIni ? *m_ctx.deviceIni : m_scratchIni,
                                          m_ctx.ftp, m_ctx.logFolder);
}

CCalRecordsCommand::~CCalRecordsCommand() {
    // The worker's step uses the connection and the transfer: it ends first.
    m_runner.reset();
    m_comm.reset();
}

void CCalRecordsCommand::Status(const char* text) {
    if (m_ctx.frame)
        m_ctx.frame->SetStatusText(QString::fromUtf8(text));
}

void CCalRecordsCommand::Start() {
    // Another gauge command is running: this exit skips End, which would set the gauge idle under
    // that command.
    if (m_ctx.isGaugeIdle && !m_ctx.isGaugeIdle()) {
        m_finished = true;
        emit finished();
        return;
    }
    if (m_ctx.setGaugeIdle)
        m_ctx.setGaugeIdle(false);

    std::string address, productText;
    if (!m_ctx.findGauge(address, productText)) {
        // Found but unreadable is not "not detected".
        const int32_t count =
            m_probesUsb ? g_gaugeUsbInfo.deviceCount : (productText.empty() ? 0 : 1);
        ShowMessageBox(GaugeNotFoundText(count, productText), kMbIconExclamation);
        return End();
    }
    if (m_ctx.appDataFolder.empty()) {
        Box("There is no folder on this computer for the Cal Records of the uTROV-ts.");
        return End();
    }
    m_layerLimit = calrecdb::ParseLayerLimit(productText);
    m_comm->m_strAddress = address;

    Status("Attempting to connect to uTROV-TS");
    // Both functions own the flag, so it does not depend on this function's stack.
    auto listed = std::make_shared<bool>(false);
    m_runner->Start(
        "Getting directory from uTROV-TS...",
        [this, listed] { *listed = m_transfer.ListGauge(*m_comm); },
        [this, listed] { Listed(*listed); });
}

void CCalRecordsCommand::Listed(bool listed) {
    if (!listed) {
        // Why: the listing's own reason, or the connection's.
        std::string reason = m_comm->DirFailureText();
        if (reason.empty() && m_comm->m_pFtp)
            reason = m_comm->GetResultText(1);
        // The reason follows as a paragraph of its own; without one the box shows kNoData alone.
        Box(reason.empty() ? std::string(kNoData) : std::string(kNoData) + "\n\n" + reason);
        return End();
    }
    Status("Retrieved Directory Data");
    auto downloaded = std::make_shared<bool>(false);
    m_runner->Start(
        VekLoadString(CalRecTransfer::kStrImporting),
        [this, downloaded] { *downloaded = m_transfer.Download(*m_comm); },
        [this, downloaded] { Downloaded(*downloaded); });
}

void CCalRecordsCommand::Downloaded(bool downloaded) {
    Status(downloaded ? "blob download success" : "blob download failure");
    if (!downloaded) {
        Box(kNoData);
        return End();
    }
    Status("Downloaded Cal Records");

    std::string error;
    // Unreadable data ends the run before the manager opens, so nothing is written back from a
    // partly read list.
    if (!m_transfer.ReadGaugeList(m_gauge, error)) {
        Box("The Cal Records from the uTROV-ts are damaged, so they cannot be managed and "
            "nothing was changed on the uTROV-ts.\n\n" +
            error);
        return End();
    }
    // Cancelling the file dialog does not end the command: the manager then opens with an empty
    // computer list.
    ChooseCa2Files(m_computer);

    CDlgCalMgr dialog(m_computer, m_gauge, m_layerLimit, m_ctx.owner);
    if (m_ctx.runManager(dialog) != QDialog::Accepted)
        return End();

    // The dialog was given this same m_gauge by reference, so it is prepared only after OK. A
    // non-empty answer is the reason to stop.
    const std::string stop = m_transfer.PrepareUpload(m_gauge, m_ctx.now(), m_changes);
    if (!stop.empty()) {
        Box(stop);
        return End();
    }
    Upload();
}

void CCalRecordsCommand::Upload() {
    auto result = std::make_shared<CalRecTransfer::UploadResult>();
    m_runner->Start(
        VekLoadString(CalRecTransfer::kStrExporting),
        [this, result] { *result = m_transfer.UploadNew(*m_comm); },
        [this, result] {
            // RestoreOriginal overwrites the shared result, so after an interruption Uploaded
            // reports how putting the database back went.
            if (*result != CalRecTransfer::UploadResult::Interrupted)
                return Uploaded(*result);
            // Putting the old database back is a task of its own, so that the Cancel that cut
            // the upload short does not stop it too.
            m_runner->Start(
                VekLoadString(CalRecTransfer::kStrExporting),
                [this, result] { *result = m_transfer.RestoreOriginal(*m_comm); },
                [this, result] { Uploaded(*result); });
        });
}

void CCalRecordsCommand::Uploaded(CalRecTransfer::UploadResult result) {
    if (result != CalRecTransfer::UploadResult::Uploaded)
        Status("Cal data upload failure");
    Box(m_transfer.UploadMessage(result, m_changes));
    End();
}

void CCalRecordsCommand::End() {
    m_gauge.Clear();
    m_computer.Clear();
    Status("");
    if (m_ctx.setGaugeIdle)
        m_ctx.setGaugeIdle(true);
    // The gauge is freed and the flag set before the signal, so a slot finds IsFinished() true and
    // the gauge idle.
    m_finished = true;
    emit finished();
}

void CCalRecordsCommand::ChooseCa2Files(CalRecList& computer) {
    const QString folder = QFile::decodeName(ReadRememberedFolder(kFolderCalibration).c_str());
    const std::optional<QStringList> chosen = m_ctx.chooseFiles(folder);
    if (!chosen)
        return;
    computer.Clear();
    QStringList paths = *chosen;
    // With 130 files chosen, the box names 100 of 130 and only the first 100 paths are loaded.
    if (paths.size() > kMaxFiles) {
        Box("Only the first " + std::to_string(kMaxFiles) + " of the " +
            std::to_string(paths.size()) + " chosen files are used.");
        paths = paths.mid(0, kMaxFiles);
    }
    if (paths.isEmpty())
        return;
    // The last path is taken after the cut, so it belongs to a file that is really used.
    RememberFolderOf(kFolderCalibration, QFile::encodeName(paths.back()).toStdString());
    std::string unreadable;
    for (const QString& path : paths) {
        // A failing file does not stop the loop; its path is collected on a line of its own for
        // one box at the end.
        if (!computer.LoadCa2File(QFile::encodeName(path).toStdString())) {
            unreadable += '\n';
            unreadable += path.toStdString();
        }
    }
    if (!unreadable.empty())
        Box("These files could not be read completely; the records read before the damage are "
            "shown:" +
            unreadable);
}
