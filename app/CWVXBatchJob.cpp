/*
 * Carries out the longer steps of a batch run by handing them to the job document, its view or its
 * Autogauge dialog. A step meant for the dialog does nothing when there is none, while the others
 * dereference the document and so need IsOpen to be true first. Outcomes return as a Selection, a
 * list of messages or a bool.
 */
#include "app/CWVXBatchJob.h"

#include <QFile>
#include <ostream>

#include "platform/FileSystemName.h"

std::string CWVXBatchJob::GetPathName() const {
    return FileNameToBytes(m_doc->GetPathName());
}

std::string CWVXBatchJob::GetTitle() const {
    return QFile::encodeName(m_doc->GetTitle()).toStdString();
}

void CWVXBatchJob::ShowSourcePage(int32_t page) {
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->ShowSourcePage(page);
}

BatchJob::Selection CWVXBatchJob::SelectTreeRecord(int32_t n) {
    JobAutogaugeView* view = m_doc->GetJobView();
    if (!view)
        return Selection::NoTree;
    const std::vector<int32_t> records = view->GetRecordsInTreeOrder();
    if (records.empty())
        return Selection::NoRecords;
    // n is a 0-based place in the tree, not a record number: with records 4, 2, 7 in tree order, n
    // = 1 selects record 2 and n = 3 gives NotFound.
    if (n < 0 || static_cast<size_t>(n) >= records.size())
        return Selection::NotFound;
    return view->SelectRecord(records[static_cast<size_t>(n)]) ? Selection::Selected
                                                               : Selection::NotFound;
}

void CWVXBatchJob::AddGuideWave() {
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->OnAddGuideWave();
}

void CWVXBatchJob::SetCalibrationFile(const std::string& path) {
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->SetCalibrationFilePath(path);
}

void CWVXBatchJob::SyncToCurrentRecord() {
    if (JobAutogaugeDialog* dialog = Dialog())
        dialog->SyncToCurrentRecord();
}

bool CWVXBatchJob::IsCalibrationFileRead() const {
    const JobAutogaugeDialog* dialog = Dialog();
    return dialog && dialog->IsCalibrationFileRead();
}

std::vector<BatchJob::DialogMessage> CWVXBatchJob::TakeDialogMessages() {
    std::vector<DialogMessage> messages;
    // Without a dialog the loop is skipped and the caller gets an empty list.
    if (JobAutogaugeDialog* dialog = Dialog())
        for (JobAutogaugeMessage& message : dialog->TakeBatchMessages())
            messages.push_back({std::move(message.text), message.record});
    return messages;
}

bool CWVXBatchJob::WriteJob(std::ostream& out) {
    const RefPtr<VekWVX>& file = m_doc->GetJobFile();
    if (!file)
        return false;
    file->Write(out);
    // A stream that had already failed before the call gives false too.
    return static_cast<bool>(out);
}
