#pragma once
// The base of the record-file documents (jobs, logs and calibration files): their titles follow
// one rule. The title is the file name of the path, extension included, and carries " *" at its
// end while the document is modified.
#include "platform/docview/CDocument.h"

class CRecordFileDoc : public CDocument {
    Q_OBJECT
public:
    static constexpr const char* kModifiedMark = " *";

    // The path's file name becomes the title (text after the last separator, the whole text when
    // there is none), with the mark when the document is modified at this moment.
    void SetPathName(const QString& path) override;

protected:
    // Puts the mark on the title or takes it off. Returns true when the title changed.
    bool MarkTitle(bool modified);
};
