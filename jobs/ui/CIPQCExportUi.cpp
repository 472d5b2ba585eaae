/*
 * Gives the exporter its windows: a modal dialog that edits a copy of the values, and a modeless
 * progress window that exists from OpenProgress to CloseProgress. Progress calls outside that span
 * do nothing.
 */
#include "jobs/ui/CIPQCExportUi.h"

#include <QCoreApplication>

#include "jobs/ui/CIPQCExportDlg.h"
#include "jobs/ui/CIPQCProgress.h"
#include "platform/Cp1252Text.h"

CIPQCExportUi::CIPQCExportUi(QWidget* parent) : m_parent(parent) {}

CIPQCExportUi::~CIPQCExportUi() = default;

int CIPQCExportUi::ShowExportDialog(CIPQCExport& exporter, IPQCDialogValues& values) {
    CIPQCExportDlg dialog(&exporter, m_parent);
    dialog.SetValues(values);
    const int result = dialog.DoModal();
    // Cancel (2) and a dialog that ended itself (-1) leave the caller's values untouched.
    if (result == 1)
        values = dialog.GetValues();
    return result;
}

void CIPQCExportUi::OpenProgress() {
    m_progress = std::make_unique<CIPQCProgress>(m_parent);
    m_progress->show();
}

void CIPQCExportUi::SetProgressLine(int line, const std::string& text) {
    if (!m_progress)
        return;
    m_progress->SetLine(line, FromCp1252(text));
    // The writing steps run on the interface thread: the window is repainted directly.
    m_progress->repaint();
}

void CIPQCExportUi::SetProgressTotal(int records) {
    if (m_progress)
        m_progress->SetTotal(records);
}

void CIPQCExportUi::SetProgressDone(int records) {
    if (m_progress) {
        m_progress->SetDone(records);
        m_progress->repaint();
    }
}

void CIPQCExportUi::CloseProgress() {
    m_progress.reset();
}

void RunIPQCExport(const IPQCJobSource& job, QWidget* parent) {
    // The exporter refers to ui, so ui is declared first and destroyed last.
    CIPQCExportUi ui(parent);
    CIPQCExport exporter(&job, ui);
    exporter.Run();
}
