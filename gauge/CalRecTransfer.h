#pragma once
// The gauge side of the calibration-record transfer: the steps that talk to the gauge and the
// local files they leave. The database the gauge had is kept under its own name beside the new
// one for the whole run, so that an upload that fails can put it back.
//
// The connection steps (ListGauge, Download, Upload) block on the network; the command runs them
// off the user-interface thread. They use only the connection and the files of the data folder.

#include <cstdint>
#include <string>

#include "core/CalRecList.h"
#include "gauge/CalRecDatabase.h"
#include "gauge/CuTROVComm.h"

class CalRecTransfer {
public:
    enum class UploadResult {
        Uploaded,       // the gauge holds the new database
        ConnectFailed,  // the gauge was not reached: its database is as it was
        Refused,        // the gauge refused the upload before taking any bytes: as it was
        Restored,       // the upload failed and the gauge's previous database was put back
        NotRestored,    // the upload failed and putting the previous database back failed too
        Interrupted,    // the upload failed after the gauge may have taken bytes: RestoreOriginal
    };

    // Progress captions of the string table.
    static constexpr int kStrImporting = 9468;
    static constexpr int kStrExporting = 9454;
    static constexpr const char* kOriginalName = "CalRecords.fromgauge.blob";

    // dataFolder: the user's own application-data folder.
    explicit CalRecTransfer(std::string dataFolder);

    // The new database written for the upload, and the copy of the gauge's database.
    std::string DatabasePath() const;
    std::string OriginalPath() const;
    const calrecdb::RemoteDatabase& Remote() const { return m_remote; }

    // Logs on, lists the gauge's "Settings" folder and logs off; false when the gauge was not
    // reached. Finds the database in the listing.
    bool ListGauge(CuTROVComm& comm);
    // Downloads the listed database and keeps it as OriginalPath(); false when the gauge lists
    // none or the download failed. The caller closes the progress dialog afterwards.
    bool Download(CuTROVComm& comm);
    // Reads the kept copy into the gauge list; false with the reason for a damaged database.
    bool ReadGaugeList(CalRecList& gauge, std::string& error) const;
    // Writes the gauge list as the new database; nothing goes to the gauge when this fails.
    bool WriteNewDatabase(const CalRecList& gauge, std::string& error) const;
    // The manager's OK up to the upload: removes the marked entries, stamps the new ones with now,
    // and writes the new database. Returns the message the command ends with when there is
    // nothing to upload ("No Changes Made") or the local write failed (then nothing may go to
    // the gauge); empty when the upload is to follow.
    std::string PrepareUpload(CalRecList& gauge, int64_t now, calrecdb::OkChanges& changes) const;
    // Uploads the new database over the gauge's own, without deleting that first; when the
    // upload fails after the gauge may have taken bytes, uploads the kept copy again.
    UploadResult Upload(CuTROVComm& comm);
    // The two halves of Upload, for a caller that runs them as separate steps so that a stop
    // request for the upload does not stop the putting back too. UploadNew never answers
    // Restored or NotRestored; RestoreOriginal answers only those two.
    UploadResult UploadNew(CuTROVComm& comm);
    UploadResult RestoreOriginal(CuTROVComm& comm);

    // The message the command ends with after an upload.
    std::string UploadMessage(UploadResult result, const calrecdb::OkChanges& changes) const;

private:
    bool UploadFile(CuTROVComm& comm, const std::string& localPath);

    std::string m_dataFolder;
    calrecdb::RemoteDatabase m_remote;
};
