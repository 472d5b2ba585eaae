#include "app/ui/CalRecordsCommandInstall.h"

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "gauge/ui/CCalRecordsCommand.h"
#include "settings/COptions.h"

namespace {

// The FTP password used when the program INI names none (the gauge takes anonymous logons).
constexpr const char* kDefaultFtpPassword = "trovmanager@localhost";

}  // namespace

void OnGaugeCalRecords(CMainFrame& frame, CTrovConnectApp& app) {
    static CIniDeviceIni deviceIni(g_deviceIni);
    CalRecordsContext context;
    context.owner = &frame;
    context.frame = &frame;
    context.appDataFolder = COptions::GetAppDataFolder();
    context.logFolder = COptions::GetDataFolder();
    context.ftp = ReadFtpClientSettings(app.ApplicationIni(), kDefaultFtpPassword);
    context.deviceIni = &deviceIni;
    context.isGaugeIdle = [&app] { return app.IsGaugeIdle(); };
    context.setGaugeIdle = [&app](bool idle) { app.SetGaugeIdle(idle); };
    // The command lives until its last step has ended; it goes with the frame at the latest.
    auto* command = new CCalRecordsCommand(std::move(context), &frame);
    QObject::connect(command, &CCalRecordsCommand::finished, command, &QObject::deleteLater);
    command->Start();
}

void InstallCalRecordsCommand(CMainFrame& frame, CTrovConnectApp& app) {
    frame.SetCommandHandler(
        cmd::kGaugeCalRecords, [&frame, &app] { OnGaugeCalRecords(frame, app); },
        [&app] { return CTrovConnectApp::IsGaugeCommandEnabled(app.IsGaugeIdle()); });
}
