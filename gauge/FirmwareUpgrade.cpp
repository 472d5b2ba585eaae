/*
 * Drives a firmware upload as a small state machine. AfterStep holds the rules as plain data: from
 * a step and its outcome it gives the next step, the status text and whether to stop. Run carries
 * out the work of each step, feeds the outcome back into AfterStep and tears the connection down
 * at the end. Problems with the account or the local file are caught before the logon and come
 * back as text in RunResult; later failures show up as the step reached. ReadUpgradeAccount
 * prepares the account that Run expects.
 */
#include "gauge/FirmwareUpgrade.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/ProgramConstants.h"
#include "core/VekObserver.h"
#include "core/VekStringTable.h"
#include "gauge/GaugeExport.h"
#include "gauge/GaugeNames.h"

namespace firmware {

// The step passed in is the one just attempted. A failure returns the same step with ends set, so
// the caller can tell from the final step how far the sequence got.
Transition AfterStep(Step step, bool succeeded) {
    switch (step) {
        case kNotLoggedOn:
            return succeeded
                       ? Transition{kLoggedOn, false, "Changing working directory to \"Upgrade\""}
                       : Transition{kNotLoggedOn, true,
                                    "Error, could not make connection to uTROV-ts"};
        case kLoggedOn:
            return succeeded ? Transition{kInUpgradeFolder, false, "Cleaning out old upgrade files"}
                             : Transition{kLoggedOn, true, "Error could not change working dir"};
        case kInUpgradeFolder:
            // The outcome is ignored here because Run sends no command in this step; it exists for
            // its status text.
            return {kSending, false, "Sending upgrade file to uTROV-ts"};
        case kSending:
        // kSent shares the branch of kSending, so asking again after a finished transfer still
        // ends the sequence.
        case kSent:
            return succeeded
                       ? Transition{kSent, true,
                                    "File Transfer Complete. View uTROV-ts screen for further "
                                    "upgrade progress."}
                       : Transition{kSending, true, "Error - transfer of upgrade data failed."};
    }
    // Reached only for a value outside the enumerators; it ends the sequence, so a loop over the
    // transitions cannot spin on it.
    return {step, true, ""};
}

int ProgressPercent(uint64_t done, uint64_t size) {
    if (size == 0)
        return 0;
    // Also caps the result when more bytes are reported than the size taken beforehand.
    if (done >= size)
        return 100;
    // The product is formed in 128 bits because done * 100 can exceed 64 bits. The division rounds
    // down: 3 of 8 bytes gives 300 / 8 = 37, and 100 appears only when done reaches size.
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / size);
}

std::optional<std::string> RemoteName(const std::string& localPath) {
    const std::string name = gaugeexport::FileNamePart(localPath);
    // The two dot names are refused separately because they denote folders, whatever the character
    // check says about a dot.
    if (!gaugeexport::HasOnlyAllowedCharacters(name) || name == "." || name == "..")
        return std::nullopt;
    return gaugenames::GaugeSideName(name);
}

namespace {

// Passes the client's byte counts on while it transfers.
class ProgressObserver : public CVekObserver {
public:
    // Keeps references to client and events, so both must outlive the observer. In Run it is a
    // local around the upload.
    ProgressObserver(nsFtpClient::CFTPclient& client, const RunEvents& events, uint64_t size)
        : m_client(client), m_events(events), m_size(size) {
        Subscribe(&m_client, &ProgressObserver::Notified);
    }
    // Must name the same client and function as the constructor, so that no callback reaches a
    // destroyed observer.
    ~ProgressObserver() override { Unsubscribe(&m_client, &ProgressObserver::Notified); }

private:
    static void Notified(CVekObserver* self, CVekSubject*, uint32_t) {
        auto* me = static_cast<ProgressObserver*>(self);
        // Notifications outside a transfer are dropped, and the bytes callback is optional.
        if (me->m_client.m_bTransferring && me->m_events.bytes)
            me->m_events.bytes(me->m_client.m_nBytesDone, me->m_size);
    }
    nsFtpClient::CFTPclient& m_client;
    const RunEvents& m_events;
    uint64_t m_size;
};

}  // namespace

std::string MissingPasswordText(const std::string& iniPath) {
    constexpr int kStrMissingPassword = 9766;
    return VekFormatString(kStrMissingPassword, iniPath.empty()
                                                    ? std::string("TROVMgr.ini beside the program")
                                                    : iniPath);
}

RunResult Run(nsFtpClient::CFTPclient& client, const std::string& host,
              const UpgradeAccount& account, const std::string& localPath,
              const RunEvents& events) {
    RunResult result;
    const auto status = [&](const std::string& text) {
        if (events.status)
            events.status(text);
    };
    // Checked before the file and before any connection, so the result keeps step kNotLoggedOn and
    // the client is not touched.
    if (account.password.empty()) {
        constexpr int kStrNoPasswordStatus = 9767;
        constexpr int kStrPasswordUnread = 9771;
        constexpr int kStrPasswordUnreadStatus = 9772;
        if (account.settingsProblem.empty()) {
            status(VekLoadString(kStrNoPasswordStatus));
            result.accountError = MissingPasswordText(g_strAppIniPath);
        } else {
            status(VekLoadString(kStrPasswordUnreadStatus));
            result.accountError = VekFormatString(kStrPasswordUnread, account.settingsProblem);
        }
        return result;
    }
    struct stat st = {};
    // Also supplies the size used as the total for progress, so a missing file is reported without
    // logging on.
    if (::stat(localPath.c_str(), &st) != 0) {
        char text[1200];
        std::snprintf(text, sizeof text, "Could not get info on file '%s' err: %d",
                      localPath.c_str(), errno);
        result.fileError = std::string("Could not open upgrade file: ") + text;
        return result;
    }
    const std::optional<std::string> remote = RemoteName(localPath);
    if (!remote) {
        result.fileError =
            "Could not open upgrade file: the file name holds characters the gauge "
            "does not accept.";
        return result;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);

    Step step = kNotLoggedOn;
    status(kLoggingInStatus);
    bool ok =
        client.Logon(host, account.port, account.user, account.password, "", "", "", "", 0, 0);
    // With no failure the passes go kLoggedOn, kInUpgradeFolder, kSending, kSent. At the top of a
    // pass, ok is the outcome of the step being judged.
    for (;;) {
        const Transition t = AfterStep(step, ok);
        step = t.next;
        status(t.status);
        if (t.ends)
            break;
        if (step == kInUpgradeFolder) {
            ok = true;
        } else if (step == kLoggedOn) {
            ok = client.SendCommand("CWD Upgrade", 2);
        } else if (step == kSending) {
            // Scoped to this branch, so the observer is unsubscribed before the outcome is turned
            // into the next status.
            ProgressObserver progress(client, events, size);
            ok = client.Upload(localPath, *remote);
        }
    }
    result.step = step;
    result.sent = step == kSent;
    // Success and failure both come through here. QUIT needs a live connection, so it goes out
    // before the control channel is closed and the flag cleared.
    if (client.m_bConnected)
        client.SendCommand("QUIT", 2);
    client.CloseControlChannel();
    client.m_bConnected = 0;
    return result;
}

}  // namespace firmware

namespace firmware {
UpgradeAccount ReadUpgradeAccount(
    const std::function<std::optional<std::string>(const std::string& key)>& lookup,
    const std::string& defaultPassword) {
    UpgradeAccount account;
    // The default replaces only an absent key. A key present with an empty value yields an empty
    // password, which Run then refuses.
    account.password = lookup("UpgradePassword").value_or(defaultPassword);
    if (auto port = lookup("UpgradePort")) {
        char* end = nullptr;
        const long n = std::strtol(port->c_str(), &end, 10);
        // The whole text must be a number from 1 to 65535: "8021x", an empty value or 70000 leaves
        // the default port in place.
        if (end != port->c_str() && *end == '\0' && n > 0 && n < 65536)
            account.port = static_cast<int>(n);
    }
    return account;
}
}  // namespace firmware
