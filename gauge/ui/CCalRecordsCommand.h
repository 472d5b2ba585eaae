#pragma once
// Gauge > Calibration Records: finds the gauge, downloads its calibration-record database,
// lets the user compare it with ".ca2" files in the manager and uploads the changes. The gauge
// is never left without its records: its database is overwritten in one upload, and put back
// when that upload fails.

#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gauge/CuTROVComm.h"

class QWidget;
class CFrameLink;
class CDlgCalMgr;
class CalRecList;

// What the command needs of the application.
struct CalRecordsContext {
    QWidget* owner = nullptr;
    CFrameLink* frame = nullptr;
    // The user's own application-data folder: the downloaded and the new database live there.
    std::string appDataFolder;
    // The data folder of the connection's logs.
    std::string logFolder;
    FtpClientSettings ftp;
    GaugeDeviceIni* deviceIni = nullptr;
    std::function<bool()> isGaugeIdle;
    std::function<void(bool)> setGaugeIdle;

    // Seams with the usual behaviour when left empty: the USB probe (address and product text),
    // the ".ca2" file dialog (nullopt when cancelled), the manager dialog's run, and the clock
    // (seconds since 1 January 1970 UTC).
    std::function<bool(std::string& address, std::string& productText)> findGauge;
    std::function<std::optional<QStringList>(const QString& folder)> chooseFiles;
    std::function<int(CDlgCalMgr&)> runManager;
    std::function<int64_t()> now;
};

class CCalRecordsCommand {
public:
    static constexpr int kCommandId = 32854;
    // The most ".ca2" files one run takes.
    static constexpr int kMaxFiles = 100;

    explicit CCalRecordsCommand(CalRecordsContext context);

    // OnGaugeCalRecords: the whole command.
    void Run();

private:
    void RunIdle();
    void ChooseCa2Files(CalRecList& computer);
    void Status(const char* text);

    CalRecordsContext m_ctx;
};
