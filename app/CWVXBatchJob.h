/*
 * Binds the batch run's job interface to one document. Short steps forward straight to the
 * document, and the dialog steps go through one private lookup. The document is not owned: the
 * guarded pointer turns null when the document is destroyed, which is what IsOpen reports, so a
 * run can notice that its job has closed. Ask IsOpen again after anything that may let the
 * document close, before a call that uses the document directly.
 */
#pragma once
// Batch mode's job: the job document named on the command line, held for the whole run (never
// looked up again from the active window), with its Autogauge dialog and its job window.
#include <QPointer>

#include "app/CBatchMode.h"
#include "jobs/CWVXDoc.h"

class CWVXBatchJob : public BatchJob {
public:
    explicit CWVXBatchJob(CWVXDoc* doc) : m_doc(doc) {}

    bool IsOpen() const override { return !m_doc.isNull(); }
    std::string GetPathName() const override;
    std::string GetTitle() const override;
    int32_t GetRecordCount() const override { return m_doc->GetRecordCount(); }
    bool LoadCompareFile(const std::string& path) override { return m_doc->LoadCompareFile(path); }
    void SetBatchFlag(bool batch) override { m_doc->m_bBatch = batch ? 1 : 0; }
    void OpenAutogaugeDialog() override { m_doc->OnToolsAutogauge(); }
    bool HasAutogaugeDialog() const override { return Dialog() != nullptr; }
    void ShowSourcePage(int32_t page) override;
    Selection SelectTreeRecord(int32_t n) override;
    void AddGuideWave() override;
    void SetCalibrationFile(const std::string& path) override;
    void SyncToCurrentRecord() override;
    bool IsCalibrationFileRead() const override;
    void StartAutogaugeAll() override { m_doc->AutogaugeJob(); }
    bool IsAutogaugeRunning() const override { return m_doc->IsAutogaugeRunning(); }
    std::vector<DialogMessage> TakeDialogMessages() override;
    void SetUnmodified() override { m_doc->SetModifiedFlag(false); }
    bool WriteJob(std::ostream& out) override;
    int32_t CompareAutogaugeResult() override { return m_doc->CompareAutogaugeResult(); }
    std::string GetComparisonMessage() const override { return m_doc->GetComparisonMessage(); }

private:
    // Asked of the document at each call, so no dialog pointer is kept here that could go stale;
    // once the document is gone the result is null.
    JobAutogaugeDialog* Dialog() const { return m_doc ? m_doc->GetAutogaugeDialog() : nullptr; }

    QPointer<CWVXDoc> m_doc;
};
