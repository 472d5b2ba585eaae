#pragma once
// The form file of one calibration-data form: where it lives, and reading and writing it
// (layout in core/CalFormFile.h). The form owns the data set; this object reaches it through
// the pointer the form gives it.
//
// The file is not held open between reads and saves: a save goes through the program's replace
// (core/RegularFile.h), so a failed save leaves the old file as it was (and says so), and a
// shorter form leaves no stale bytes behind.

#include <QString>
#include <cstdint>

#include "core/CalFormFile.h"

class CCalData {
public:
    // String-table ids of its texts.
    static constexpr uint32_t kMsgUnknownFormat = 9202;
    static constexpr uint32_t kMsgCannotSave = 9690;
    static constexpr uint32_t kMsgDamaged = 9691;
    // A form file is a few kilobytes; anything past this is no form file.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // The form file's stem for a source file: its name without folder, lower-cased, without a
    // trailing ".wv2", ".wv3", ".prn" or ".csv".
    static QString StemOf(const QString& sourcePath);
    // The form file's name: the stem cut at its last "." (when it has one), then ".cfm".
    static QString FileNameOf(const QString& stem);
    // The folder of all form files: data folder + "/Cal/CalData".
    static QString FolderIn(const QString& dataFolder);

    // The data set read into and written from; not owned. Set when the form's window is made.
    void SetForm(CalFormData* form) { m_pForm = form; }

    // Makes the folder (under dataFolder, or the program's data folder when empty) and the form
    // file when missing, and remembers its path. True when there was data: the file existed and
    // was not empty; it has then been read (whatever Load gave). False, silently, when the file
    // cannot be made or opened, or is empty.
    bool Open(const QString& stem, const QString& dataFolder = QString());
    // Reads the file into the form. True when read, and also for an unknown format version
    // (message 9202, the form's data unchanged). False when the file holds more samples than the
    // form, is short or damaged (a line in the event log for the last), or cannot be read.
    bool Load();
    // Writes the form to the file. False, with message 9690 and the old file kept, when it could
    // not be written or the file was never opened.
    bool Save();

    const QString& GetFileName() const { return m_fileName; }
    const QString& GetPathName() const { return m_path; }
    // What the last Load found.
    calform::ReadResult GetLastReadResult() const { return m_lastRead; }

private:
    bool WriteFile() const;

    CalFormData* m_pForm = nullptr;
    QString m_fileName;
    QString m_path;
    calform::ReadResult m_lastRead = calform::ReadResult::kOk;
};
