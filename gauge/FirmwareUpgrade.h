#pragma once
// Sending a firmware file to the gauge: log on as the upgrade user on the firmware port, change
// into "Upgrade", send the file there. The sequence runs on a blocking FTP client on the caller's
// thread; it stops at the first step that fails, so a file is never sent into another folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gauge/CFTPclient.h"

namespace firmware {

// The upgrade account. The password is a setting of the program; it is handed to the client's
// logon only, which masks it in every notification.
struct UpgradeAccount {
    std::string user = "vek";
    std::string password;
    int port = 8021;
    // Why the settings that would hold the password could not be read whole, as the program says
    // it (the file, the reason, whom to ask); empty when they were read.
    std::string settingsProblem;
};

enum Step : int32_t {
    kNotLoggedOn = 0,
    kLoggedOn = 1,
    kInUpgradeFolder = 2,
    kSending = 3,
    kSent = 4,
};

// The status while the upgrade logs on to the gauge, before the first step's outcome.
inline constexpr const char* kLoggingInStatus = "Logging in";

// What follows a step: the next step, whether the sequence ends there, and the status text.
struct Transition {
    Step next;
    bool ends;
    const char* status;
};
Transition AfterStep(Step step, bool succeeded);

// Bytes done as a whole percentage of size (0 for an empty file), without overflow.
int ProgressPercent(uint64_t done, uint64_t size);

// The name the file gets on the gauge: its file-name part, refused (nullopt) when it holds
// anything but the allowed characters (a CR or LF would end the STOR command line).
std::optional<std::string> RemoteName(const std::string& localPath);

struct RunEvents {
    std::function<void(const std::string&)> status;
    // Bytes of the file sent so far.
    std::function<void(uint64_t done, uint64_t size)> bytes;
};

struct RunResult {
    Step step = kNotLoggedOn;
    bool sent = false;
    // A problem with the local file, for a message box; empty when the file was fine.
    std::string fileError;
    // A problem with the upgrade account (no password set, or its settings not read), for a
    // message box.
    std::string accountError;
};

// What the user reads when the upgrade account has no password: that it is missing and where it
// is set (the program INI at iniPath).
std::string MissingPasswordText(const std::string& iniPath);

// The whole sequence against host on client (made and configured by the caller: time-outs, wait
// hook). Ends with QUIT when logged on. Without a password nothing is sent: the gauge's upgrade
// account has one, and a logon without it can only fail. Where the settings could not be read,
// that is said instead of a password not being set: setting one would not help.
RunResult Run(nsFtpClient::CFTPclient& client, const std::string& host,
              const UpgradeAccount& account, const std::string& localPath, const RunEvents& events);

}  // namespace firmware

namespace firmware {
// The upgrade account from the "Ftp Client" settings: "UpgradePassword" (defaultPassword when
// absent) and "UpgradePort" (8021 when absent or not a number). lookup gives a key's value,
// nullopt when the key is absent.
UpgradeAccount ReadUpgradeAccount(
    const std::function<std::optional<std::string>(const std::string& key)>& lookup,
    const std::string& defaultPassword);
}  // namespace firmware
