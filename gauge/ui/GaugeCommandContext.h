#pragma once
// What the gauge commands' windows need of the program: the main window (status pane, dialog
// owner), the FTP settings, the device INI, the settings they read and store, and the opening of
// imported files as documents. The application fills it in; the windows never reach further.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "gauge/CFTPclient.h"
#include "gauge/CuTROVComm.h"
#include "gauge/FirmwareUpgrade.h"

class CFrameLink;

struct GaugeCommandContext {
    CFrameLink* frame = nullptr;
    FtpClientSettings ftp;
    nsFtpClient::CFTPclient::Timeouts timeouts;
    firmware::UpgradeAccount upgradeAccount;
    // Where ftp.log and Xfer.log go.
    std::string dataFolder;
    GaugeDeviceIni* deviceIni = nullptr;

    // Settings. A store function saves the settings and raises the setting's change bit when its
    // value changed.
    std::function<std::string()> jobsFolder;
    std::function<void(const std::string&)> setJobsFolder;  // in memory, saved with the next save
    std::function<int32_t()> importSortColumn;
    std::function<void(int32_t)> storeImportSortColumn;
    std::function<int32_t()> importFileType;
    std::function<void(int32_t)> storeImportFileType;
    std::function<int32_t()> exportFilterIndex;
    std::function<void(int32_t)> storeExportFilterIndex;

    // Opens a file as a document; false when it did not open (it reports why itself).
    std::function<bool(const QString& path)> openDocument;
};
