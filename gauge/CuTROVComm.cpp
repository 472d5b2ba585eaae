/*
 * Keeps one FTP session with the gauge and moves files over it. Connect builds a client,
 * subscribes to it and enters the device folder; from then on the client's notifications come back
 * through OnFtpNotify, which writes the log, moves the progress display and, during a listing,
 * fills m_dirList. ExportFiles relies on that list to decide whether to ask about replacing a
 * file, and calls getDir itself when the list is empty. The address, time-outs and limits have to
 * be set before Connect, and the failure texts are read from the client before it is dropped.
 */
#include "gauge/CuTROVComm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/RegularFile.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/GaugeNames.h"

namespace fs = std::filesystem;
using nsFtpClient::CFTPclient;
using nsFtpClient::FtpListEntry;

namespace {

constexpr int kStrGettingDirectory = 9466;
constexpr int kStrImporting = 9452;
constexpr int kStrImportTo = 9453;
constexpr int kStrExporting = 9467;
constexpr int kStrReplace = 9251;
constexpr int kStrDeleteError = 9328;
constexpr int kStrUnknownCode = 9455;
// Kept in the code and not in the string table, so a message box has words in it even when no
// table text can be loaded.
constexpr const char* kNoReplyText = "The gauge gave no reply.";
constexpr int kStrImportLost = 9750;
constexpr int kStrImportBadReply = 9751;
constexpr int kStrImportCancelled = 9752;
constexpr int kStrImportShort = 9753;
constexpr int kStrLocalWrite = 9754;
constexpr int kStrImportRefused = 9755;
constexpr int kStrExportLost = 9756;
constexpr int kStrExportBadReply = 9757;
constexpr int kStrExportFailed = 9768;
constexpr int kStrListTooLong = 9758;
constexpr int kStrListLost = 9759;
constexpr int kStrListBadReply = 9760;
constexpr int kStrListCancelled = 9761;
constexpr int kStrListFailed = 9762;
using nsFtpClient::FtpFailure;

const char* const kMappings = "Directory Mappings";
const char* const kDeviceInfo = "Device Info";

// Changes A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale and UTF-8 sequences stay intact.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// CIniFile truth words: 1, 0, or -1 for anything else.
int TruthValue(const std::string& v) {
    // The whole value has to match a word: "YES" gives 1, but "yes " with a trailing blank gives
    // -1.
    const std::string l = Lower(v);
    for (const char* t : {"true", "yes", "y", "on", "in", "1"})
        if (l == t)
            return 1;
    for (const char* f : {"false", "no", "n", "off", "out", "0"})
        if (l == f)
            return 0;
    return -1;
}

// Accepts decimal or 0x-prefixed text and ignores what follows the digits: "8021" gives 8021,
// "0x1F55" also gives 8021, "21abc" gives 21. Text such as "-5" or " 21" gives nullopt, because a
// decimal value has to begin with a digit.
std::optional<int> IniInteger(const std::string& v) {
    // More than two characters are required so that something follows the prefix. A bare "0x" goes
    // to the decimal branch and reads as 0.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        char* end = nullptr;
        const long n = std::strtol(v.c_str() + 2, &end, 16);
        // strtol leaves end at its starting point when it found no hex digit, as in "0xZZ";
        // without this test that would pass for a valid 0.
        if (end == v.c_str() + 2)
            return std::nullopt;
        return static_cast<int>(n);
    }
    if (v.empty() || v[0] < '0' || v[0] > '9')
        return std::nullopt;
    return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

// Returns true when all the bytes were written and the target closed without error. Once the
// target has been created, a failure removes it again, so no partial copy is left for an upload.
bool CopyFileExclusive(const std::string& from, const std::string& to) {
    const int in = OpenRegularFile(from, O_RDONLY);
    if (in < 0)
        return false;
    // O_EXCL makes the open fail if anything already has this name, a symbolic link included, so
    // the caller clears the name first. Mode 0600 keeps the copy readable by its owner alone.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        // A positive count is data, 0 is the end of the file, and a negative one is an error
        // unless a signal interrupted the call, in which case the read is repeated.
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        // write may take less than it was offered. If 65536 bytes were read and 40000 accepted,
        // the next round starts at buf + 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts towards success.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

// What the user reads when the listing of folder failed on client.
std::string ListFailureText(const nsFtpClient::CFTPclient& client, const std::string& folder) {
    // Detail and failure kind describe the client's latest operation, so this has to run before
    // another command is sent.
    const std::string& detail = client.FailureDetail();
    switch (client.LastFailure()) {
        case FtpFailure::TooLong:
            return VekFormatString(kStrListTooLong, folder,
                                   static_cast<uint64_t>(client.GetLimits().listEntries));
        case FtpFailure::ConnectionLost:
            return VekFormatString(kStrListLost, folder, detail);
        case FtpFailure::BadReply:
            return VekFormatString(kStrListBadReply, folder, detail);
        case FtpFailure::Cancelled:
            return VekLoadString(kStrListCancelled);
        default:
            return VekFormatString(kStrListFailed, folder,
                                   detail.empty() ? client.m_strMessage : detail);
    }
}

}  // namespace

FtpClientSettings ReadFtpClientSettings(
    const std::function<std::optional<std::string>(const std::string& key)>& lookup,
    const std::string& defaultPassword) {
    FtpClientSettings s;
    s.password = defaultPassword;
    // A Port that is present but not a number gives 8021, the same as an absent one.
    if (auto v = lookup("Port"))
        s.port = IniInteger(*v).value_or(8021);
    if (auto v = lookup("User"))
        s.user = *v;
    // An entry that is present but empty still replaces the default password, since absence is the
    // one thing that keeps it.
    if (auto v = lookup("Password"))
        s.password = *v;
    // Logging goes off only for a recognised false word. An unknown word gives -1, which is not 0,
    // so the log stays on.
    if (auto v = lookup("Log"))
        s.log = TruthValue(*v) != 0;
    if (auto v = lookup("Root"))
        s.root = *v;
    return s;
}

// CIniFile reports a missing key with the marker value NotFound. The lambda turns that into
// nullopt, which is what lets the other overload tell a missing key from an empty value.
FtpClientSettings ReadFtpClientSettings(CIniFile& appIni, const std::string& defaultPassword) {
    return ReadFtpClientSettings(
        [&](const std::string& key) -> std::optional<std::string> {
            std::string v = appIni.GetValue("Ftp Client", key);
            if (v == CIniFile::NotFound)
                return std::nullopt;
            return v;
        },
        defaultPassword);
}

CIniFile g_deviceIni;

std::optional<std::string> CIniDeviceIni::GetValue(const std::string& section,
                                                   const std::string& key) const {
    std::string v = m_ini.GetValue(section, key);
    if (v == CIniFile::NotFound)
        return std::nullopt;
    return v;
}

void CIniDeviceIni::SetValue(const std::string& section, const std::string& key,
                             const std::string& value) {
    m_ini.SetValue(section, key, value, true);
}

// ui and deviceIni are held by reference and have to outlive this object; the destructor still
// uses ui through the client's notifications. Nothing is sent to the gauge here.
CuTROVComm::CuTROVComm(CuTROVCommUi& ui, GaugeDeviceIni& deviceIni,
                       const FtpClientSettings& settings, std::string dataFolder)
    : m_nPort(settings.port),
      m_strUser(settings.user),
      m_strPassword(settings.password),
      m_strRoot(settings.root),
      m_bLog(settings.log),
      m_ui(ui),
      m_deviceIni(deviceIni),
      m_dataFolder(std::move(dataFolder)) {
    // These entries are written again for each new object, replacing earlier values under the same
    // keys. An extension leads to the folder where ExportFiles puts such files, while ".*" holds
    // the folder list it passes to getDir, with "." standing for the device folder itself.
    m_deviceIni.SetValue(kMappings, ".wv3", "jobs");
    m_deviceIni.SetValue(kMappings, ".ca2", "cal");
    m_deviceIni.SetValue(kMappings, ".pnl", "Panels");
    m_deviceIni.SetValue(kMappings, ".ini", "Settings");
    m_deviceIni.SetValue(kMappings, ".*", ".;jobs;cal;Panels;Settings");
    // Without a leading backslash the value is relative: Connect puts m_strRoot in front, which
    // with the default root gives "\Storage Card\TROV".
    m_deviceIni.SetValue(kDeviceInfo, "TROV_Root", "TROV");
    if (m_bLog) {
        // Mode "w" starts ftp.log afresh for each object, whereas Xfer.log is opened for appending
        // in getDir.
        m_pFtpLog = FopenRegularFile(LogPath("ftp.log"), "w");
        FtpLog("Log Started");
    }
}

CuTROVComm::~CuTROVComm() {
    // Comes before the logs are closed: QUIT is sent while the client is still subscribed, so its
    // messages can still be written to ftp.log.
    Disconnect();
    if (m_pFtpLog)
        std::fclose(m_pFtpLog);
    if (m_pXferLog)
        std::fclose(m_pXferLog);
    if (!m_tempFolder.empty()) {
        // With an error_code remove_all reports a file system error there instead of throwing,
        // which a destructor must not let happen.
        std::error_code ec;
        fs::remove_all(m_tempFolder, ec);
    }
}

// An empty data folder means the TROV folder under HOME. The folder is not created here.
std::string CuTROVComm::LogPath(const char* name) const {
    std::string folder = m_dataFolder;
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/TROV";
    }
    return (fs::path(folder) / name).string();
}

std::string CuTROVComm::LogLineText(const std::string& text) {
    // Server text reaches the logs: one event stays one line of bounded length.
    std::string line = text.substr(0, kMaxLogLine);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    // The note gives the full length: a text of 5000 characters becomes its first 1024 followed by
    // "... (5000 characters)". A cut line is therefore slightly longer than kMaxLogLine.
    if (text.size() > kMaxLogLine)
        line += "... (" + std::to_string(text.size()) + " characters)";
    return line;
}

void CuTROVComm::FtpLog(const std::string& text) {
    if (!m_bLog || !m_pFtpLog)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
    std::fprintf(m_pFtpLog, "%s%s\n", stamp, LogLineText(text).c_str());
    // Flushing after each line keeps the log complete up to the last event if the program ends
    // abruptly.
    std::fflush(m_pFtpLog);
}

void CuTROVComm::XferLog(const std::string& text) {
    if (m_pXferLog) {
        // The line break comes before the text, so the last line of Xfer.log stays open until the
        // next entry.
        std::fprintf(m_pXferLog, "\n%s", LogLineText(text).c_str());
        std::fflush(m_pXferLog);
    }
}

// Leaves m_pFtp null, which is why the file operations test the pointer first. The client is
// unsubscribed while it still exists and destroyed last. m_bConnected of this object is not
// touched; Disconnect resets it.
void CuTROVComm::DropClient() {
    if (!m_pFtp)
        return;
    if (m_pFtp->m_bConnected)
        m_pFtp->SendCommand("QUIT", 2);
    m_pFtp->CloseControlChannel();
    m_pFtp->m_bConnected = 0;
    Unsubscribe(m_pFtp.get(), &CuTROVComm::FtpNotifyProc);
    m_pFtp.reset();
}

// Does nothing when already connected. After a failed logon or CWD the client is kept on purpose,
// so that GetResultText(1) can still read its reply; the next attempt or Disconnect removes it.
bool CuTROVComm::Connect() {
    if (m_bConnected)
        return true;
    if (m_strAddress.size() < 6) {
        ShowMessageBox("CuTROVComm::IP Address not set!", kMbIconExclamation);
        return false;
    }
    // A client left by an earlier failed attempt goes first, so no socket is leaked.
    DropClient();
    m_pFtp = std::make_unique<CFTPclient>();
    m_pFtp->SetTimeouts(m_timeouts);
    m_pFtp->SetLimits(m_limits);
    // Gives the client a way to see a cancel during its waits, when no notification might arrive.
    // The hook captures this, which works because the client is owned here and destroyed with this
    // object at the latest.
    m_pFtp->SetWaitHook([this] { return m_ui.IsProgressActive() && m_ui.IsProgressCancelled(); });
    // Subscribing before Logon lets the messages of the logon itself reach ftp.log.
    Subscribe(m_pFtp.get(), &CuTROVComm::FtpNotifyProc);
    if (!m_pFtp->Logon(m_strAddress, m_nPort, m_strUser, m_strPassword, "", "", "", "", 0, 0))
        return false;

    const auto deviceRoot = m_deviceIni.GetValue(kDeviceInfo, "TROV_Root");
    if (!deviceRoot) {
        m_strDeviceRoot = "\\";
    } else {
        // A value starting with a backslash is taken as a full path, so "\Disk\TROV" is used
        // unchanged, while "TROV" is joined to m_strRoot.
        m_strDeviceRoot = (!deviceRoot->empty() && (*deviceRoot)[0] == '\\')
                              ? *deviceRoot
                              : m_strRoot + "\\" + *deviceRoot;
        // Without the device folder every later STOR and DELE would land in the login folder.
        if (!m_pFtp->SendCommand("CWD " + m_strDeviceRoot, 2))
            return false;
    }
    // Set after CWD has succeeded, so a client that logged on but could not enter the device
    // folder does not count as a connection.
    m_bConnected = true;
    return true;
}

bool CuTROVComm::Disconnect() {
    DropClient();
    m_bConnected = false;
    return true;
}

// total covers the whole batch, not one file. Call it before the first transfer, because it zeroes
// the count of bytes from finished files that LogMessage adds to the current file's count.
void CuTROVComm::StartProgress(int captionId, uint64_t total) {
    m_nBytesBefore = 0;
    // Forgetting the last text makes LogMessage write the first message into the new dialog even
    // if it equals the one shown before.
    m_shownMessage.clear();
    m_ui.ShowProgress(VekLoadString(captionId), total);
    m_ui.SetProgressText(gaugeprogress::kBytesDone, "0");
    m_ui.SetProgressText(gaugeprogress::kTotalBytes, std::to_string(total));
    m_ui.SetProgressText(gaugeprogress::kRetries, "0");
}

std::string CuTROVComm::GetResultTextOf(const CFTPclient* client) {
    // A box with nothing in it tells the user nothing.
    if (!client || client->m_strMessage.empty())
        return kNoReplyText;
    return client->m_strMessage;
}

std::string CuTROVComm::GetResultText(int code) {
    std::string text;
    if (code == 1)
        return GetResultTextOf(m_pFtp.get());
    // Each range of negative codes maps onto consecutive table numbers, counting away from zero.
    // kDeleteFailed, -607, gives 9601 + (-601 + 607) = 9607; -935 gives 9734, and -950 follows
    // with 9735.
    if (code == 0)
        text = VekLoadString(9600);
    else if (code <= -601 && code >= -627)
        text = VekLoadString(9601 + (-601 - code));
    else if (code <= -901 && code >= -935)
        text = VekLoadString(9700 + (-901 - code));
    else if (code <= -950 && code >= -957)
        text = VekLoadString(9735 + (-950 - code));
    // A code without a text (or a string table without it) reads as an unknown code.
    if (text.empty())
        text = VekFormatString(kStrUnknownCode, static_cast<uint32_t>(code));
    // The last resort when even the table's text for unknown codes is missing; it keeps the
    // promise that the result is never empty.
    if (text.empty())
        text = "Unknown result code " + std::to_string(code);
    return text;
}

// A plain function for the observer list that passes the call to the object. The casts are
// unchecked, so it may be subscribed only by a CuTROVComm and only to a CFTPclient. Connect and
// DropClient have to name the same function for the unsubscribe to match.
void CuTROVComm::FtpNotifyProc(CVekObserver* observer, CVekSubject* subject, uint32_t hint) {
    static_cast<CuTROVComm*>(observer)->OnFtpNotify(static_cast<CFTPclient*>(subject), hint);
}

// hint is a set of bits, and the branches below exclude each other: a list item or Done bit is
// ignored when a message or bytes bit is set in the same call.
void CuTROVComm::OnFtpNotify(CFTPclient* client, uint32_t hint) {
    if (!client)
        return;
    if (hint & nsFtpClient::FtpNotifyMessage)
        FtpLog(client->m_strMessage);
    // Each message and each byte count is also a chance to notice a cancel. Setting m_bAbort only
    // asks the client to stop; the operation then ends through its own failure path.
    if (hint & (nsFtpClient::FtpNotifyMessage | nsFtpClient::FtpNotifyBytes)) {
        LogMessage();
        if (m_ui.IsProgressActive() && m_ui.IsProgressCancelled())
            client->m_bAbort = 1;
    } else if (hint & nsFtpClient::FtpNotifyListItem) {
        const FtpListEntry& e = client->m_entry;
        XferLog("NotifyFtpListItem type " + std::to_string(e.type) + ", name: " + e.name);
        // Folders and other entries are logged above but do not enter m_dirList.
        if (e.type != FtpListEntry::File)
            return;
        // A name that could reach outside a local folder is never offered as a gauge file.
        if (!gaugenames::IsSafeFileName(e.name)) {
            XferLog("refused file name: " + e.name);
            return;
        }
        // The folder is taken from the client at this moment, since getDir moves through several
        // folders during one listing.
        m_dirList.push_back({e.name, e.size, e.time, client->m_strCurrentDir, 0});
    } else if (hint & nsFtpClient::FtpNotifyDone) {
        m_ui.SetStatusText(client->m_strMessage);
    }
}

void CuTROVComm::LogMessage() {
    if (!m_ui.IsProgressActive() || !m_pFtp)
        return;
    uint64_t n = 0;
    if (m_pFtp->m_bTransferring) {
        // The bar runs over the whole batch. With files of 1000 and 500 bytes, 200 bytes into the
        // second one the position is 1200 of 1500.
        n = m_nBytesBefore + m_pFtp->m_nBytesDone;
        m_ui.SetProgressText(gaugeprogress::kBytesDone, std::to_string(n));
        m_ui.SetProgressPos(n);
    }
    // After a cancel the message line is left alone, and an unchanged message is not written again
    // on each byte count.
    if (!m_ui.IsProgressCancelled() && m_shownMessage != m_pFtp->m_strMessage) {
        m_shownMessage = m_pFtp->m_strMessage;
        m_ui.SetProgressText(gaugeprogress::kMessage, m_shownMessage);
    }
    // Logs the command word and the running total without the argument: "RETR a.wv3" at 1200 bytes
    // gives "RETR [000001200]". n stays 0 outside a transfer, so plain replies add no such line.
    if (m_bLog && n > 0) {
        const std::string& cmd = m_pFtp->m_strLastCommand;
        const size_t blank = cmd.find(' ');
        char count[32];
        std::snprintf(count, sizeof count, "%09llu", static_cast<unsigned long long>(n));
        FtpLog((blank == std::string::npos ? std::string() : cmd.substr(0, blank)) + " [" + count +
               "]");
    }
}

// Uses the live connection if there is one; otherwise it opens one for this call and closes it at
// the end, which leaves m_pFtp null. The entries themselves arrive through OnFtpNotify while List
// runs.
bool CuTROVComm::getDir(const std::string& folderList) {
    if (m_bLog) {
        m_pXferLog = FopenRegularFile(LogPath("Xfer.log"), "a");
        XferLog("Entered getDir(" + folderList + ")");
    }
    m_ui.SetStatusText(VekLoadString(kStrGettingDirectory));
    m_strDirFailure.clear();
    bool opened = false;
    if (!m_pFtp || !m_pFtp->m_bConnected) {
        // The client may have lost its connection while this flag was still true; Connect would
        // then return at once without logging on again.
        m_bConnected = false;
        opened = Connect();
        if (!opened)
            m_strDirFailure = GetResultText(1);
    }
    if (m_pFtp && m_pFtp->m_bConnected) {
        m_dirList.clear();
        size_t start = 0;
        for (;;) {
            // Splits the list at semicolons, so ".;jobs;cal" gives three rounds. An empty list
            // still gives one round, for the device folder.
            const size_t semi = folderList.find(';', start);
            std::string part = folderList.substr(
                start, semi == std::string::npos ? std::string::npos : semi - start);
            if (part == ".")
                part.clear();
            // Built from the device folder each time, so one round does not depend on where the
            // previous one left the gauge: "jobs" becomes "\Storage Card\TROV\jobs" with the
            // default settings.
            const std::string path = m_strDeviceRoot + "\\" + part;
            XferLog("Changing path to: " + path);
            const bool cwd = m_pFtp->SendCommand("CWD " + path, 2);
            XferLog(std::string("cwd command returned: ") + (cwd ? "true" : "false"));
            XferLog("Doing Dir command...");
            const bool dir = m_pFtp->List("");
            XferLog(std::string("dir command returned: ") + (dir ? "true" : "false"));
            if (!dir) {
                const FtpFailure why = m_pFtp->LastFailure();
                // A listing the gauge refuses outright lists nothing; one that broke off, or
                // that cost the connection, is no listing of the gauge at all.
                if (why != FtpFailure::Refused || m_pFtp->LastListIncomplete()) {
                    // The text is stored now because Disconnect below may destroy the client that
                    // holds the details.
                    m_strDirFailure = ListFailureText(*m_pFtp, path);
                    XferLog(m_pFtp->FailureDetail());
                    break;
                }
            }
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        // Not one file of a failed listing is offered: the list is no whole picture of the gauge.
        if (!m_strDirFailure.empty())
            m_dirList.clear();
        // Uploads and deletes use paths relative to the device folder, so the gauge has to be put
        // back there. The connection is tested again because a listing can have cost it.
        if (m_pFtp->m_bConnected)
            m_pFtp->SendCommand("CWD " + m_strDeviceRoot, 2);
        if (opened)
            Disconnect();
    }
    m_ui.SetStatusText("");
    if (m_pXferLog) {
        std::fclose(m_pXferLog);
        m_pXferLog = nullptr;
    }
    return m_strDirFailure.empty();
}

// size and listTime come from the listing. size only advances the progress count, and a listTime
// of 0 leaves the local file with the time of its download. Failures are shown to the user here,
// so the caller needs only the result.
bool CuTROVComm::DownloadFile(const std::string& remoteName, const std::string& localFolder,
                              int64_t size, int64_t listTime) {
    // The name comes from the gauge and is checked before a local path is built from it.
    const auto localName = gaugenames::LocalNameFromRemote(remoteName);
    if (!localName) {
        ShowMessageBox("Refused a file name from the gauge that is not a plain file name.",
                       kMbIconExclamation);
        return false;
    }
    const std::string localPath = (fs::path(localFolder) / *localName).string();
    const std::string importing = VekFormatString(kStrImporting, *localName);
    m_ui.SetProgressText(gaugeprogress::kFirstLine, importing);
    m_ui.SetProgressText(gaugeprogress::kSecondLine, VekFormatString(kStrImportTo, localPath));
    m_ui.SetStatusText(importing);

    const bool ok = m_pFtp && m_pFtp->Download(remoteName, localPath);
    if (!ok) {
        ShowMessageBox(ImportFailureText(*localName, localPath), kMbIconExclamation);
    } else {
        struct stat st = {};
        if (listTime != 0 && ::stat(localPath.c_str(), &st) == 0) {
            // The time is asked of the gauge again and not taken from listTime. If t is still 0
            // afterwards, no time was obtained and the file keeps its own.
            int64_t t = 0;
            m_pFtp->GetFileTime(t, remoteName);
            if (t != 0) {
                // Only the modification (and access) time exists here; a failure leaves the
                // download's own time, the file being in place already.
                const timespec times[2] = {{static_cast<time_t>(t), 0},
                                           {static_cast<time_t>(t), 0}};
                ::utimensat(AT_FDCWD, localPath.c_str(), times, 0);
            }
        }
        // Added after success only, so the next file starts where this one ended on the bar.
        m_nBytesBefore += static_cast<uint64_t>(size);
    }
    m_ui.SetStatusText("");
    return ok;
}

// Returns 1 when the file was uploaded, kDeleteFailed when the old one could not be deleted, and 0
// in the other cases. Cancel and No both give 0; Cancel also sets m_bAbort on the client, which is
// how a caller with more files to send can tell them apart.
int CuTROVComm::ExportFiles(const std::string& localPath, int64_t size) {
    m_ui.SetStatusText(VekFormatString(kStrExporting, localPath));
    // For a path ending in a slash, filename() would be empty, so trailing slashes go first. The
    // length test keeps a lone "/" from becoming an empty string.
    std::string trimmed = localPath;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string name = gaugenames::GaugeSideName(fs::path(trimmed).filename().string());

    // A list that already holds entries is used as it is, so a batch does not ask the gauge for a
    // new listing before each file.
    if (m_dirList.empty()) {
        m_ui.SetProgressText(gaugeprogress::kFirstLine,
                             "Getting Directory information from uTROV.");
        // Without a whole listing the replace question cannot be asked: nothing is sent blind.
        if (!getDir(m_deviceIni.GetValue(kMappings, ".*").value_or(""))) {
            ShowMessageBox(VekFormatString(kStrExportFailed, name, m_strDirFailure),
                           kMbIconExclamation);
            if (m_pFtp)
                m_pFtp->m_bAbort = 1;
            m_ui.SetStatusText("");
            return 0;
        }
    }
    // With the name "part.wv3" the mapping gives "jobs/part.wv3". A name with no extension, or
    // with an unmapped one, is sent without a folder and lands in the device folder.
    const std::string ext = gaugenames::Extension(name);
    const std::string folder =
        ext.empty() ? std::string() : m_deviceIni.GetValue(kMappings, ext).value_or("");
    const std::string remotePath = folder.empty() ? name : folder + "/" + name;

    bool exists = false;
    for (const auto& e : m_dirList)
        exists = exists || gaugenames::SameNameIgnoringCase(e.m_strName, name);
    if (exists) {
        const int answer =
            ShowMessageBox(VekFormatString(kStrReplace, name), kMbYesNoCancel | kMbIconQuestion);
        if (answer == kIdCancel) {
            if (m_pFtp)
                m_pFtp->m_bAbort = 1;
            m_ui.SetStatusText("");
            return 0;
        }
        if (answer != kIdYes) {
            m_ui.SetStatusText("");
            return 0;
        }
        if (!DeleteRemoteFile(remotePath)) {
            ShowMessageBox(
                VekFormatString(kStrDeleteError, remotePath, m_pFtp ? m_pFtp->m_strMessage : ""),
                kMbIconExclamation);
            m_ui.SetStatusText("");
            return kDeleteFailed;
        }
    }

    const std::string temp = CopyToTemp(localPath);
    if (temp.empty()) {
        ShowMessageBox("Unable to open file on local machine", kMbIconExclamation);
        m_ui.SetStatusText("");
        return 0;
    }
    const std::string exporting = VekFormatString(kStrExporting, localPath);
    m_ui.SetProgressText(gaugeprogress::kFirstLine, exporting);
    m_ui.SetStatusText(exporting);
    // Clears the target line that an earlier import may have left in the dialog.
    m_ui.SetProgressText(gaugeprogress::kSecondLine, "");

    int result = 0;
    if (!m_pFtp || !m_pFtp->Upload(temp, remotePath)) {
        ShowMessageBox(ExportFailureText(name), kMbIconExclamation);
    } else {
        m_nBytesBefore += static_cast<uint64_t>(size);
        struct stat st = {};
        // The time is read from the user's file and not from the temporary copy, whose own time is
        // that of the copying. A failure to set it on the gauge is logged but does not change the
        // result.
        if (::stat(localPath.c_str(), &st) == 0) {
            const bool r = m_pFtp->SetFileTime(st.st_mtime, remotePath);
            FtpLog("  MTDM cmd set time of " + remotePath + ". Result: " + (r ? "1" : "0"));
        }
        result = 1;
    }
    ::unlink(temp.c_str());
    m_ui.SetStatusText("");
    return result;
}

std::string CuTROVComm::ImportFailureText(const std::string& fileName,
                                          const std::string& localPath) const {
    if (!m_pFtp)
        return GetResultTextOf(nullptr);
    const CFTPclient& c = *m_pFtp;
    // Some failures may carry no detail; the client's last message then takes its place in the
    // text.
    const std::string& detail = c.FailureDetail().empty() ? c.m_strMessage : c.FailureDetail();
    switch (c.LastFailure()) {
        case FtpFailure::ConnectionLost:
            return VekFormatString(kStrImportLost, fileName, detail);
        case FtpFailure::BadReply:
            return VekFormatString(kStrImportBadReply, fileName, detail);
        case FtpFailure::Cancelled:
            return VekFormatString(kStrImportCancelled, fileName);
        case FtpFailure::ShortTransfer:
            return VekFormatString(kStrImportShort, fileName, std::to_string(c.m_nBytesDone),
                                   std::to_string(c.m_nTotalBytes));
        case FtpFailure::LocalFile:
            return VekFormatString(kStrLocalWrite, localPath, detail);
        case FtpFailure::Refused:
            return VekFormatString(kStrImportRefused, fileName, detail);
        default:
            return GetResultTextOf(m_pFtp.get());
    }
}

std::string CuTROVComm::ExportFailureText(const std::string& fileName) const {
    if (!m_pFtp)
        return GetResultTextOf(nullptr);
    const CFTPclient& c = *m_pFtp;
    switch (c.LastFailure()) {
        case FtpFailure::ConnectionLost:
            return VekFormatString(kStrExportLost, fileName, c.FailureDetail());
        case FtpFailure::BadReply:
            return VekFormatString(kStrExportBadReply, fileName, c.FailureDetail());
        default:
            // "Transfer has failed." with the reply that failed it, "Transfer has canceled.",
            // "Unable to open file on local machine".
            return VekFormatString(kStrExportFailed, fileName, GetResultTextOf(m_pFtp.get()));
    }
}

// name is relative to the gauge's current folder, which is the device folder after Connect and
// getDir. After a refusal the reply stays in m_strMessage, where ExportFiles picks it up for its
// message box.
bool CuTROVComm::DeleteRemoteFile(const std::string& name) {
    return m_pFtp && m_pFtp->SendCommand("DELE " + name, 2);
}

// The cleaned and shortened name applies to the local copy alone; the name on the gauge is given
// to Upload separately. The caller removes the copy after use, and the destructor removes the
// folder.
std::string CuTROVComm::CopyToTemp(const std::string& localPath) {
    if (m_tempFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(tmp && *tmp ? tmp : "/tmp") / "trov-export-XXXXXX").string();
        // mkdtemp replaces the six X characters inside pattern and creates the folder for its
        // owner alone. m_tempFolder is set after that succeeded, so a failed attempt is tried
        // again on the next call.
        if (!::mkdtemp(pattern.data()))
            return {};
        m_tempFolder = pattern;
    }
    const std::string last = fs::path(localPath).filename().string();
    const size_t dot = last.rfind('.');
    // Splits at the last dot: "a b.c.wv3" has the extension ".wv3" and the base "a b.c", which is
    // cleaned to "a_b.c".
    const std::string ext = dot == std::string::npos ? std::string() : last.substr(dot);
    std::string base = dot == std::string::npos ? last : last.substr(0, dot);
    std::string clean;
    for (const char c : base) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            clean += '_';
        else if (c != '*' && c != '/')
            clean += c;
    }
    // Base and extension together are held to 31 characters by cutting the base, so the extension
    // survives: ".wv3" leaves room for 27. An extension of 31 or more leaves none and is still
    // kept whole.
    const size_t room = ext.size() < 31 ? 31 - ext.size() : 0;
    if (clean.size() > room)
        clean.resize(room);
    const std::string temp = (fs::path(m_tempFolder) / (clean + ext)).string();
    ::unlink(temp.c_str());
    // Different sources can clean to the same name, so a leftover was unlinked just before; the
    // exclusive create in CopyFileExclusive would otherwise refuse it.
    if (!CopyFileExclusive(localPath, temp))
        return {};
    return temp;
}
