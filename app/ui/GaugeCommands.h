#pragma once
// The gauge commands' windows on the desktop: the import dialog, the export's file dialog passes
// and the firmware-upgrade dialog, over the main window, with the program's settings.
#include <QPointer>
#include <memory>

#include "app/GaugeCommandWindows.h"
#include "gauge/ui/GaugeCommandContext.h"

class CMainFrame;
class CTrovConnectApp;
class QObject;

class CGaugeCommandWindows : public GaugeCommandWindows {
public:
    CGaugeCommandWindows(CTrovConnectApp& app, CMainFrame& frame);
    ~CGaugeCommandWindows() override;

    void RunImport(const std::string& address, std::function<void()> ended) override;
    void RunExport(const std::string& address, std::function<void()> ended) override;
    void ChooseFirmwareFile(std::function<void(const std::string& path)> chosen) override;
    void RunFirmwareUpgrade(const std::string& path, const std::string& address,
                            std::function<void(bool sent)> ended) override;

    // The context a command starts with: the settings as they are now.
    GaugeCommandContext Context() const;
    // Time-outs for the connections of later commands (the client's own defaults otherwise).
    void SetTimeouts(const nsFtpClient::CFTPclient::Timeouts& t) { m_timeouts = t; }

    // The windows of the running command (null when none is up).
    QObject* CurrentWindow() const { return m_current.data(); }

private:
    CTrovConnectApp& m_app;
    CMainFrame& m_frame;
    std::unique_ptr<GaugeDeviceIni> m_deviceIni;
    nsFtpClient::CFTPclient::Timeouts m_timeouts;
    QPointer<QObject> m_current;
};

// Installs the handlers of the Gauge menu's commands on the main frame and the windows on the
// application object.
std::unique_ptr<CGaugeCommandWindows> InstallGaugeCommands(CTrovConnectApp& app, CMainFrame& frame);
