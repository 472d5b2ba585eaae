/*
 * Connects the Gauge menu to the application object and puts up the windows its commands need. A
 * menu handler calls the application, which holds a pointer to the window object made here and can
 * ask it for an import, an export, a file choice or a firmware upgrade. Each of these returns
 * without a result of its own; the outcome comes later through the callback passed in, once the
 * window or run reports that it has finished. The newest window is tracked in one guarded pointer,
 * so it can be removed if the program closes first.
 */
#include "app/ui/GaugeCommands.h"

#include <QFile>
#include <QFileDialog>
#include <functional>

#include "GaugeDefaults.h"
#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "gauge/ui/CDlgFirmwareUpg.h"
#include "gauge/ui/CGaugeExportRun.h"
#include "gauge/ui/CImportFromDlg.h"
#include "settings/COptions.h"

CGaugeCommandWindows::CGaugeCommandWindows(CTrovConnectApp& app, CMainFrame& frame)
    : m_app(app), m_frame(frame), m_deviceIni(std::make_unique<CIniDeviceIni>(g_deviceIni)) {}

CGaugeCommandWindows::~CGaugeCommandWindows() {
    // The guarded pointer turns null when its object is deleted, so after a finished command this
    // deletes nothing, and with a window still up it removes that window before the members its
    // context points to.
    delete m_current.data();
}

// Built afresh for every import, export and upgrade, so INI values are read at that moment. The
// frame, the device INI and the application are borrowed by pointer and must outlive the command.
GaugeCommandContext CGaugeCommandWindows::Context() const {
    GaugeCommandContext c;
    c.frame = &m_frame;
    CIniFile& ini = m_app.ApplicationIni();
    c.ftp = ReadFtpClientSettings(ini, TROV_FTP_DEFAULT_PASSWORD);
    c.upgradeAccount = firmware::ReadUpgradeAccount(
        [&ini](const std::string& key) -> std::optional<std::string> {
            std::string v = ini.GetValue("Ftp Client", key);
            // A missing key becomes nullopt, while a key present with an empty value is passed on
            // as an empty string.
            if (v == CIniFile::NotFound)
                return std::nullopt;
            return v;
        },
        TROV_UPGRADE_DEFAULT_PASSWORD);
    // Has to follow the assignment above, which replaces the whole account.
    c.upgradeAccount.settingsProblem = m_app.ApplicationIniProblem();
    c.timeouts = m_timeouts;
    c.dataFolder = COptions::GetDataFolder();
    c.deviceIni = m_deviceIni.get();
    // The option callbacks read and write COptions when called, so a change made while the command
    // runs is seen.
    c.jobsFolder = [] { return COptions::JobsFolder; };
    c.setJobsFolder = [](const std::string& folder) { COptions::SetJobsFolder(folder); };
    c.importSortColumn = [] { return COptions::ImportSortColumn; };
    c.storeImportSortColumn = [](int32_t v) { COptions::StoreImportSortColumn(v); };
    c.importFileType = [] { return COptions::ImportFileType; };
    c.storeImportFileType = [](int32_t v) { COptions::StoreImportFileType(v); };
    c.exportFilterIndex = [] { return COptions::GaugeExportFilterIndex; };
    c.storeExportFilterIndex = [](int32_t v) { COptions::StoreGaugeExportFilterIndex(v); };
    CTrovConnectApp* app = &m_app;
    c.openDocument = [app](const QString& path) { return app->OpenDocumentFile(path) != nullptr; };
    return c;
}

void CGaugeCommandWindows::RunImport(const std::string& address, std::function<void()> ended) {
    auto* dialog = new CImportFromDlg(Context(), address, &m_frame);
    m_current = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, ended = std::move(ended)] {
        // The callback runs while the dialog still exists; deleteLater leaves the deletion to the
        // event loop, as the dialog is still emitting its signal here.
        ended();
        dialog->deleteLater();
    });
    dialog->Start();
}

void CGaugeCommandWindows::RunExport(const std::string& address, std::function<void()> ended) {
    auto* run = new CGaugeExportRun(Context(), address, &m_frame);
    m_current = run;
    QObject::connect(run, &CGaugeExportRun::finished, run, [run, ended = std::move(ended)] {
        ended();
        run->deleteLater();
    });
    run->Start();
}

void CGaugeCommandWindows::ChooseFirmwareFile(std::function<void(const std::string& path)> chosen) {
    auto* dialog =
        new QFileDialog(&m_frame, QStringLiteral("Please Select a uTROV-ts Upgrade File"),
                        QString(), QStringLiteral("uTROV-ts Upgrade Files (*.iua)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("iua"));
    dialog->setWindowModality(Qt::ApplicationModal);
    m_current = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, chosen = std::move(chosen)](int result) {
                         // Cancelling reports an empty path, so the callback is called either way.
                         // The selection is copied out before the dialog is given up for deletion.
                         const QStringList files = dialog->selectedFiles();
                         dialog->deleteLater();
                         chosen(result == QDialog::Accepted && !files.isEmpty()
                                    ? QFile::encodeName(files.front()).toStdString()
                                    : std::string());
                     });
    dialog->show();
}

void CGaugeCommandWindows::RunFirmwareUpgrade(const std::string& path, const std::string& address,
                                              std::function<void(bool sent)> ended) {
    auto* dialog = new CDlgFirmwareUpg(Context(), path, address, &m_frame);
    dialog->setWindowModality(Qt::ApplicationModal);
    m_current = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, ended = std::move(ended)] {
        // Whether the file was sent is asked of the dialog itself, not taken from its result code,
        // so it must be read before the deletion.
        ended(dialog->Sent());
        dialog->deleteLater();
    });
    dialog->show();
}

std::unique_ptr<CGaugeCommandWindows> InstallGaugeCommands(CTrovConnectApp& app,
                                                           CMainFrame& frame) {
    auto windows = std::make_unique<CGaugeCommandWindows>(app, frame);
    // The application gets only a raw pointer. The caller owns the returned object and must clear
    // that pointer before destroying it.
    app.SetGaugeCommandWindows(windows.get());
    CTrovConnectApp* a = &app;
    const auto gaugeIdle = [a] { return CTrovConnectApp::IsGaugeCommandEnabled(a->IsGaugeIdle()); };
    frame.SetCommandHandler(cmd::kGaugeImport, std::bind_front(&CTrovConnectApp::OnGaugeImport, a),
                            gaugeIdle);
    frame.SetCommandHandler(cmd::kGaugeExport, std::bind_front(&CTrovConnectApp::OnGaugeExport, a),
                            gaugeIdle);
    frame.SetCommandHandler(
        cmd::kGaugeFirmware, [a] { a->OnUpdateGaugeFirmware(); },
        [a] {
            return CTrovConnectApp::IsFirmwareCommandEnabled(a->IsGaugeIdle(),
                                                             a->IsUpgradeRunning());
        });
    return windows;
}
