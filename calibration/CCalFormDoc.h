#pragma once
// The document of one calibration-data form (".cfm", template 183). It holds the form's data set
// (CalFormModel) for as long as it is open, so every window of the form (the form itself and
// its velocity report) works on the same data, and the data outlives none of them. Everything
// it keeps goes to the form file that the form chose for its source; the document itself reads
// and writes no file of its own: opening a ".cfm" file only starts a form.

#include <memory>

#include "calibration/CalFormModel.h"
#include "platform/docview/CRecordFileDoc.h"

class CCalFormDoc : public CRecordFileDoc {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 183;
    static constexpr const char* kNewTitle = "untitled";

    CCalFormDoc();
    ~CCalFormDoc() override;

    CalFormModel& Form() { return *m_pForm; }
    const CalFormModel& Form() const { return *m_pForm; }

    bool OnNewDocument() override;
    // Reads nothing: the form chooses its source and its own form file next. False only when
    // the path is no file.
    bool OnOpenDocument(const QString& path) override;
    // Writes the form file, whatever the path: true only when it was written.
    bool OnSaveDocument(const QString& path) override;
    // Keeps " *" on the title while modified.
    void SetModifiedFlag(bool modified = true) override;

    // Save (the button and File > Save): writes the form file and clears the modified flag; false,
    // with the flag kept, when nothing was written.
    bool OnSave();
    // The form took its form file: the document carries its path and name and it joins the
    // recent files.
    void TakeFormFile();

private:
    std::unique_ptr<CalFormModel> m_pForm;
};
