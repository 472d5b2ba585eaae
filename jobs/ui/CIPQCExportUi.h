#pragma once
// The export's windows on screen: the export dialog and the progress window.

#include <memory>

#include "jobs/CIPQCExport.h"

class CIPQCProgress;
class QWidget;

class CIPQCExportUi : public IPQCExportUi {
public:
    explicit CIPQCExportUi(QWidget* parent = nullptr);
    ~CIPQCExportUi() override;

    int ShowExportDialog(CIPQCExport& exporter, IPQCDialogValues& values) override;
    void OpenProgress() override;
    void SetProgressLine(int line, const std::string& text) override;
    void SetProgressTotal(int records) override;
    void SetProgressDone(int records) override;
    void CloseProgress() override;

    CIPQCProgress* Progress() const { return m_progress.get(); }

private:
    QWidget* m_parent;
    std::unique_ptr<CIPQCProgress> m_progress;
};

// The job document's export to the IPQC database: builds the exporter, runs it and destroys it.
void RunIPQCExport(const IPQCJobSource& job, QWidget* parent);
