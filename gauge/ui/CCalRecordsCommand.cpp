#include "gauge/ui/CCalRecordsCommand.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <ctime>

#include "core/CalRecList.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/CalRecTransfer.h"
#include "gauge/GaugeUsb.h"
#include "gauge/ui/CDlgCalMgr.h"
#include "gauge/ui/CalRecStepRunner.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CFrameLink.h"

namespace {

constexpr int kStrNoGauge = 9249;
constexpr const char* kNoData = "Could not retrieve data from uTROV-ts";

void Box(const std::string& text) {
    ShowMessageBox(text, kMbOk);
}

}  // namespace

CCalRecordsCommand::CCalRecordsCommand(CalRecordsContext context) : m_ctx(std::move(context)) {
    if (!m_ctx.findGauge) {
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
}

void CCalRecordsCommand::Status(const char* text) {
    if (m_ctx.frame)
        m_ctx.frame->SetStatusText(QString::fromUtf8(text));
}

void CCalRecordsCommand::Run() {
    if (m_ctx.isGaugeIdle && !m_ctx.isGaugeIdle())
        return;
    if (m_ctx.setGaugeIdle)
        m_ctx.setGaugeIdle(false);
    RunIdle();
    Status("");
    if (m_ctx.setGaugeIdle)
        m_ctx.setGaugeIdle(true);
}

void CCalRecordsCommand::RunIdle() {
    std::string address, productText;
    if (!m_ctx.findGauge(address, productText)) {
        ShowMessageBox(VekLoadString(kStrNoGauge), kMbIconExclamation);
        return;
    }
    const int32_t layerLimit = calrecdb::ParseLayerLimit(productText);
    if (m_ctx.appDataFolder.empty()) {
        Box("There is no folder on this computer for the Cal Records of the uTROV-ts.");
        return;
    }

    CalRecStepRunner runner(m_ctx.owner, m_ctx.frame);
    CIniFile scratch;
    CIniDeviceIni scratchIni(scratch);
    CuTROVComm comm(runner.Ui(), m_ctx.deviceIni ? *m_ctx.deviceIni : scratchIni, m_ctx.ftp,
                    m_ctx.logFolder);
    comm.m_strAddress = address;
    CalRecTransfer transfer(m_ctx.appDataFolder);

    Status("Attempting to connect to uTROV-TS");
    if (!runner.Run("Getting directory from uTROV-TS...",
                    [&] { return transfer.ListGauge(comm); })) {
        Box(kNoData);
        return;
    }
    Status("Retrieved Directory Data");
    const bool downloaded = runner.Run(QString::fromStdString(VekLoadString(9468)),
                                       [&] { return transfer.Download(comm); });
    Status(downloaded ? "blob download success" : "blob download failure");
    if (!downloaded) {
        Box(kNoData);
        return;
    }
    Status("Downloaded Cal Records");

    CalRecList gauge, computer;
    std::string error;
    if (!transfer.ReadGaugeList(gauge, error)) {
        Box("The Cal Records from the uTROV-ts are damaged, so they cannot be managed and "
            "nothing was changed on the uTROV-ts.\n\n" +
            error);
        return;
    }
    ChooseCa2Files(computer);

    CDlgCalMgr dialog(computer, gauge, layerLimit, m_ctx.owner);
    if (m_ctx.runManager(dialog) != QDialog::Accepted)
        return;

    calrecdb::OkChanges changes;
    const std::string stop = transfer.PrepareUpload(gauge, m_ctx.now(), changes);
    if (!stop.empty()) {
        Box(stop);
        return;
    }
    auto result = CalRecTransfer::UploadResult::ConnectFailed;
    runner.Run(QString::fromStdString(VekLoadString(9454)), [&] {
        result = transfer.Upload(comm);
        return result == CalRecTransfer::UploadResult::Uploaded;
    });
    if (result != CalRecTransfer::UploadResult::Uploaded)
        Status("Cal data upload failure");
    Box(transfer.UploadMessage(result, changes));
}

void CCalRecordsCommand::ChooseCa2Files(CalRecList& computer) {
    const QString folder = QFile::decodeName(ReadRememberedFolder(kFolderCalibration).c_str());
    const std::optional<QStringList> chosen = m_ctx.chooseFiles(folder);
    if (!chosen)
        return;
    computer.Clear();
    QStringList paths = *chosen;
    if (paths.size() > kMaxFiles) {
        Box("Only the first " + std::to_string(kMaxFiles) + " of the " +
            std::to_string(paths.size()) + " chosen files are used.");
        paths = paths.mid(0, kMaxFiles);
    }
    if (paths.isEmpty())
        return;
    RememberFolderOf(kFolderCalibration, QFile::encodeName(paths.back()).toStdString());
    std::string unreadable;
    for (const QString& path : paths) {
        if (!computer.LoadCa2File(QFile::encodeName(path).toStdString()))
            unreadable += "\n" + path.toStdString();
    }
    if (!unreadable.empty())
        Box("These files could not be read completely; the records read before the damage are "
            "shown:" +
            unreadable);
}
