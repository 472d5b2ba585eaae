#pragma once
// Gauge > Calibration Records: finds the gauge, downloads its calibration-record database,
// lets the user compare it with ".ca2" files in the manager and uploads the changes. The gauge
// is never left without its records: its database is overwritten in one upload, and put back
// when that upload fails.
//
// Each connection step runs as a task of the command's GaugeTaskRunner (worker thread behind the
// application-modal progress dialog); the command goes on from step to step as each task ends,
// and says finished() once it is over, on every way out.

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/CIniFile.h"
#include "core/CalRecList.h"
#include "gauge/CalRecDatabase.h"
#include "gauge/CalRecTransfer.h"
#include "gauge/CuTROVComm.h"

class QWidget;
class CFrameLink;
class CDlgCalMgr;
class GaugeTaskRunner;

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

class CCalRecordsCommand : public QObject {
    Q_OBJECT
public:
    static constexpr int kCommandId = 32854;
    // The most ".ca2" files one run takes.
    static constexpr int kMaxFiles = 100;

    explicit CCalRecordsCommand(CalRecordsContext context, QObject* parent = nullptr);
    ~CCalRecordsCommand() override;

    // OnGaugeCalRecords: starts the command. When it cannot go beyond its first steps (another
    // gauge command runs, no gauge) it has finished before this returns.
    void Start();

    bool IsFinished() const { return m_finished; }
    GaugeTaskRunner& Runner() const { return *m_runner; }

signals:
    void finished();

private:
    void Listed(bool listed);
    void Downloaded(bool downloaded);
    void Upload();
    void Uploaded(CalRecTransfer::UploadResult result);
    void ChooseCa2Files(CalRecList& computer);
    void Status(const char* text);
    void End();

    CalRecordsContext m_ctx;
    CalRecTransfer m_transfer;
    CalRecList m_gauge, m_computer;
    int32_t m_layerLimit = 0;
    calrecdb::OkChanges m_changes;
    CIniFile m_scratchFile;  // the device INI when the application gives none
    CIniDeviceIni m_scratchIni{m_scratchFile};
    std::unique_ptr<GaugeTaskRunner> m_runner;
    std::unique_ptr<CuTROVComm> m_comm;
    bool m_finished = false;
    bool m_probesUsb = false;  // findGauge is the USB probe of g_gaugeUsbInfo
};
