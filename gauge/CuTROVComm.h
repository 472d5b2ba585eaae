#pragma once
// One FTP connection to the gauge, made for one gauge command or dialog: it reads the FTP
// settings, keeps the gauge's folder defaults in the device INI, logs on and changes to the
// device folder, turns the client's notifications into ftp.log lines, progress, status texts and
// the directory list, lets the user cancel, and runs the file operations on the gauge.
//
// What it needs of the application (status bar, progress dialog, the device INI) comes through the
// small interfaces below, so the connection itself needs no windows.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CIniFile.h"
#include "core/VekObserver.h"
#include "gauge/CFTPclient.h"

// Controls of the transfer progress dialog written by the connection.
namespace gaugeprogress {
constexpr int kFirstLine = 1147;
constexpr int kSecondLine = 1148;
constexpr int kMessage = 1112;
constexpr int kBytesDone = 1114;
constexpr int kTotalBytes = 1154;
constexpr int kRetries = 1068;
}  // namespace gaugeprogress

// What the connection asks of the user interface. Texts come from the string table and boxes
// go through ShowMessageBox. The connection's operations may run on a worker thread: an
// implementation then passes these calls on to the user-interface thread.
class CuTROVCommUi {
public:
    virtual ~CuTROVCommUi() = default;
    // Status bar pane 0 of the main window (empty text clears it).
    virtual void SetStatusText(const std::string& text) = 0;

    // The transfer progress dialog. ShowProgress creates and shows it with the caption, clears
    // its cancel request and sets the bar's range to 0..total.
    virtual void ShowProgress(const std::string& caption, uint64_t total) = 0;
    virtual bool IsProgressActive() const = 0;
    virtual bool IsProgressCancelled() const = 0;
    virtual void SetProgressText(int controlId, const std::string& text) = 0;
    virtual void SetProgressPos(uint64_t value) = 0;
};

// The program-wide device INI (section, key, value), keys compared without regard to case.
class GaugeDeviceIni {
public:
    virtual ~GaugeDeviceIni() = default;
    virtual std::optional<std::string> GetValue(const std::string& section,
                                                const std::string& key) const = 0;
    virtual void SetValue(const std::string& section, const std::string& key,
                          const std::string& value) = 0;
};

// The device INI kept in a CIniFile (the program's g_deviceIni).
class CIniDeviceIni : public GaugeDeviceIni {
public:
    explicit CIniDeviceIni(CIniFile& ini) : m_ini(ini) {}
    std::optional<std::string> GetValue(const std::string& section,
                                        const std::string& key) const override;
    void SetValue(const std::string& section, const std::string& key,
                  const std::string& value) override;

private:
    CIniFile& m_ini;
};

// The program-wide INI of gauge defaults: never loaded from or saved to a file.
extern CIniFile g_deviceIni;

// The "Ftp Client" settings of the program INI.
struct FtpClientSettings {
    int port = 8021;
    std::string user = "anonymous";
    std::string password;
    bool log = true;
    std::string root = "\\Storage Card";
};

// Reads the settings through lookup (the value of a key of "Ftp Client", nullopt when the key is
// absent). Defaults apply only to absent keys; the default password is the deliverable's
// configured one, passed in.
FtpClientSettings ReadFtpClientSettings(
    const std::function<std::optional<std::string>(const std::string& key)>& lookup,
    const std::string& defaultPassword);

// The same, from the "Ftp Client" section of the program INI (TROVMgr.ini).
FtpClientSettings ReadFtpClientSettings(CIniFile& appIni, const std::string& defaultPassword);

// One file of the gauge as listed.
struct uTROVDir {
    std::string m_strName;
    int64_t m_nSize = 0;
    int64_t m_tTime = 0;
    std::string m_strFolder;
    int32_t m_nFlag = 0;
};

class CuTROVComm : public CVekObserver {
public:
    // Result of ExportFiles when the old file on the gauge could not be deleted.
    static constexpr int kDeleteFailed = -607;

    CuTROVComm(CuTROVCommUi& ui, GaugeDeviceIni& deviceIni, const FtpClientSettings& settings,
               std::string dataFolder);
    ~CuTROVComm() override;

    bool Connect();
    bool Disconnect();
    void StartProgress(int captionId, uint64_t total);
    // The text for a result code; never empty (code 1: the client's last reply or error).
    std::string GetResultText(int code);

    // File operations on the gauge.
    // Lists the folders into m_dirList. False when a listing failed (beyond the client's limits,
    // the connection lost, a reply that could not be read, a cancel, a listing that broke off):
    // then m_dirList holds nothing and DirFailureText() says why. A folder that cannot be
    // entered, or whose listing the gauge refuses outright, lists what the gauge gives.
    bool getDir(const std::string& folderList);
    // Why the last getDir failed, for the user; empty after one that worked.
    const std::string& DirFailureText() const { return m_strDirFailure; }
    bool DownloadFile(const std::string& remoteName, const std::string& localFolder, int64_t size,
                      int64_t listTime);
    int ExportFiles(const std::string& localPath, int64_t size);
    bool DeleteRemoteFile(const std::string& name);
    // A private temporary copy of the file to upload; empty when it could not be made.
    std::string CopyToTemp(const std::string& localPath);

    // What the user reads when the client's last download of fileName into localPath, or its
    // last upload of fileName, failed: the reply or error that failed it, a lost connection
    // named as such, a cancel, a short transfer, a local file that could not be written.
    std::string ImportFailureText(const std::string& fileName, const std::string& localPath) const;
    std::string ExportFailureText(const std::string& fileName) const;

    static void FtpNotifyProc(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
    void OnFtpNotify(nsFtpClient::CFTPclient* client, uint32_t hint);
    void LogMessage();

    // Time-outs given to every client this connection makes.
    void SetTimeouts(const nsFtpClient::CFTPclient::Timeouts& t) { m_timeouts = t; }
    // Listing limits given to every client this connection makes.
    void SetLimits(const nsFtpClient::CFTPclient::Limits& l) { m_limits = l; }

    std::vector<uTROVDir> m_dirList;
    std::unique_ptr<nsFtpClient::CFTPclient> m_pFtp;
    std::string m_strAddress;
    int m_nPort;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strRoot;
    bool m_bLog;
    std::string m_strDeviceRoot;
    bool m_bConnected = false;
    uint64_t m_nBytesBefore = 0;

    // Longest text of one ftp.log or Xfer.log line; longer server text is cut and marked.
    static constexpr size_t kMaxLogLine = 1024;
    // The text as one bounded log line.
    static std::string LogLineText(const std::string& text);

private:
    // The client's last reply or error text; never empty.
    static std::string GetResultTextOf(const nsFtpClient::CFTPclient* client);
    void FtpLog(const std::string& text);
    void XferLog(const std::string& text);
    std::string LogPath(const char* name) const;
    void DropClient();

    CuTROVCommUi& m_ui;
    GaugeDeviceIni& m_deviceIni;
    std::string m_dataFolder;
    FILE* m_pFtpLog = nullptr;
    FILE* m_pXferLog = nullptr;
    std::string m_shownMessage;
    std::string m_strDirFailure;
    std::string m_tempFolder;  // private folder of the upload copies, made on first use
    nsFtpClient::CFTPclient::Timeouts m_timeouts;
    nsFtpClient::CFTPclient::Limits m_limits;
};
