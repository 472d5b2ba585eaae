/*
 * Carries the calibration database from the gauge to local files and back, with a way to undo a
 * broken upload. ListGauge must come first, since it sets the remote path and size that the
 * download and both kinds of upload use. Download then keeps the gauge's file as the original,
 * ReadGaugeList loads it, and PrepareUpload applies the changes and writes the new database beside
 * it. Upload sends that new file and falls back to the original when the transfer broke off
 * midway.
 */
#include "gauge/CalRecTransfer.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/VekCLocale.h"
#include "gauge/GaugeNames.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDownloadFolder = "CalRecordsDownload";

// Gives 0 when the file cannot be examined; the value serves only as the total of the progress
// display.
int64_t FileSize(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

CalRecTransfer::CalRecTransfer(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

std::string CalRecTransfer::DatabasePath() const {
    return (fs::path(m_dataFolder) / calrecdb::kDatabaseName).string();
}

std::string CalRecTransfer::OriginalPath() const {
    return (fs::path(m_dataFolder) / kOriginalName).string();
}

bool CalRecTransfer::ListGauge(CuTROVComm& comm) {
    // When the connection fails, m_remote keeps what an earlier call found.
    if (!comm.Connect())
        return false;
    const bool listed = comm.getDir("Settings");
    comm.Disconnect();
    // Runs even when the listing failed, so after any successful connection m_remote.path is
    // filled, if need be with the fallback path.
    m_remote = calrecdb::FindRemoteDatabase(comm.m_dirList);
    return listed;
}

bool CalRecTransfer::Download(CuTROVComm& comm) {
    if (!m_remote.listed)
        return false;
    // The download lands in a folder of its own under the name the gauge lists, whatever its
    // case, and is then kept under one fixed name.
    const fs::path folder = fs::path(m_dataFolder) / kDownloadFolder;
    std::error_code ec;
    // A folder that already exists is not an error here, so ec reports only a real failure, which
    // is tested together with the other conditions before anything is transferred.
    fs::create_directories(folder, ec);
    const auto localName = gaugenames::LocalNameFromRemote(m_remote.path);
    if (ec || !localName || !comm.Connect())
        return false;
    comm.StartProgress(kStrImporting, static_cast<uint64_t>(m_remote.size));
    bool ok = comm.DownloadFile(m_remote.path, folder.string(), m_remote.size, 0);
    comm.Disconnect();
    if (ok) {
        const std::string written = (folder / *localName).string();
        // The rename replaces an older kept copy, and only after a complete download. A failed
        // download can therefore leave the copy of an earlier run in place, so ReadGaugeList
        // belongs after a true result.
        ok = std::rename(written.c_str(), OriginalPath().c_str()) == 0;
    }
    return ok;
}

bool CalRecTransfer::ReadGaugeList(CalRecList& gauge, std::string& error) const {
    return calrecdb::ReadDatabaseFile(OriginalPath(), gauge, error);
}

bool CalRecTransfer::WriteNewDatabase(const CalRecList& gauge, std::string& error) const {
    return calrecdb::SaveDatabaseFile(DatabasePath(), gauge, error);
}

std::string CalRecTransfer::PrepareUpload(CalRecList& gauge, int64_t now,
                                          calrecdb::OkChanges& changes) const {
    // Changes the caller's list at once; the removals and time stamps remain even if the write
    // below fails.
    changes = calrecdb::ApplyManagerChanges(gauge, now);
    if (!changes.Any())
        return "No Changes Made";
    std::string error;
    if (!WriteNewDatabase(gauge, error))
        return "The new Cal Records could not be written on this computer, so nothing was sent "
               "to the uTROV-ts.\n\n" +
               error;
    return {};
}

// Connects by itself but leaves disconnecting to the caller, which may still want to read the
// transfer's state from m_pFtp.
bool CalRecTransfer::UploadFile(CuTROVComm& comm, const std::string& localPath) {
    if (!comm.Connect() || !comm.m_pFtp)
        return false;
    // The progress counts the bytes of the file sent, not of the database it replaces.
    comm.StartProgress(kStrExporting, static_cast<uint64_t>(FileSize(localPath)));
    comm.m_pFtp->m_bDeleteFailedUpload = false;
    return comm.m_pFtp->Upload(localPath, m_remote.path);
}

CalRecTransfer::UploadResult CalRecTransfer::Upload(CuTROVComm& comm) {
    const UploadResult result = UploadNew(comm);
    // Only Interrupted leads to a restore; after ConnectFailed or Refused the gauge's file was not
    // touched.
    return result == UploadResult::Interrupted ? RestoreOriginal(comm) : result;
}

CalRecTransfer::UploadResult CalRecTransfer::UploadNew(CuTROVComm& comm) {
    comm.Disconnect();
    if (!comm.Connect())
        return UploadResult::ConnectFailed;
    if (UploadFile(comm, DatabasePath())) {
        comm.Disconnect();
        return UploadResult::Uploaded;
    }
    // A refusal before any byte went out leaves the gauge's file as it was.
    const bool refused =
        comm.m_pFtp && comm.m_pFtp->m_nBytesDone == 0 && comm.m_pFtp->LastReplyCode() >= 400;
    // Comes after the refusal test, which needs the byte count and reply code of this transfer.
    // FTP replies from 400 up are failures: 550 with no bytes sent means Refused, the same reply
    // after 4096 bytes means Interrupted.
    comm.Disconnect();
    return refused ? UploadResult::Refused : UploadResult::Interrupted;
}

CalRecTransfer::UploadResult CalRecTransfer::RestoreOriginal(CuTROVComm& comm) {
    // The connection may be gone with the failure: a new one puts the old database back.
    comm.Disconnect();
    // Sends the kept copy to the same remote path as the new database, overwriting whatever the
    // broken upload left there.
    const bool restored = UploadFile(comm, OriginalPath());
    comm.Disconnect();
    return restored ? UploadResult::Restored : UploadResult::NotRestored;
}

std::string CalRecTransfer::UploadMessage(UploadResult result,
                                          const calrecdb::OkChanges& changes) const {
    const std::string failed = "Upload of Cal changes to uTROV-ts failed.";
    switch (result) {
        case UploadResult::Uploaded:
            return VekFormat(
                "Changes to uTROV-ts Complete.    (%d Cal Records Added, %d Cal Records Deleted.)",
                changes.added, changes.deleted);
        case UploadResult::ConnectFailed:
        case UploadResult::Refused:
            return failed + "\n\nThe Cal Records on the uTROV-ts are unchanged.";
        case UploadResult::Restored:
            return failed + "\n\nThe previous Cal Records were put back on the uTROV-ts.";
        case UploadResult::NotRestored:
        // Interrupted shares this text for a caller that ends after UploadNew without restoring:
        // the old records are not back on the gauge in that case either.
        case UploadResult::Interrupted:
            return failed +
                   "\n\nThe previous Cal Records could not be put back on the uTROV-ts. A copy "
                   "of them is kept in " +
                   OriginalPath() + ".";
    }
    return failed;
}
