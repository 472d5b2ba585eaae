#pragma once
// The import dialog: lists the gauge's files of one file type, downloads the selected ones into a
// local folder, opens what came as documents, and deletes files on the gauge. Every listing,
// import and deletion runs as one task of the dialog's GaugeTaskRunner, on its own connection
// opened and closed within the task, so no connection stays open while the dialog waits.
//
// Start() lists first; the dialog shows only when that listing worked. finished(result) ends it
// either way.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gauge/CuTROVComm.h"
#include "gauge/GaugeImport.h"
#include "gauge/ui/GaugeCommandContext.h"

class CVekListCtrl;
class GaugeTaskRunner;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

class CImportFromDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog's result when the first listing failed.
    static constexpr int kNoConnection = 3;

    CImportFromDlg(const GaugeCommandContext& context, const std::string& address,
                   QWidget* parent = nullptr);
    ~CImportFromDlg() override;

    // The first listing; then the dialog shows application-modal, or ends with kNoConnection.
    void Start();

    void OnImport();
    void OnOpenFile();
    void OnDeleteFile();
    void OnRefresh();
    void OnFileTypeChanged(int index);
    void OnBrowse();
    void OnHeaderClick(int column);

    CVekListCtrl* List() const { return m_list; }
    QComboBox* TypeCombo() const { return m_types; }
    QLineEdit* DestinationEdit() const { return m_destination; }
    GaugeTaskRunner& Runner() const { return *m_runner; }
    const gaugeimport::SortState& Sort() const { return m_sort; }
    // The entries of the last good listing.
    const std::vector<uTROVDir>& Entries() const { return m_entries; }
    // Local paths written by the last import (only files that arrived whole).
    const std::vector<std::string>& LastImported() const { return m_lastImported; }

    void reject() override;

private:
    void AddTypeFilter(uint32_t stringId);
    // Lists the selected type on the connection, then calls then(listed) on this thread.
    void RefreshList(std::function<void(bool)> then);
    // The message for a listing that failed: the connection's or the listing's reason.
    std::string ListFailureMessage(bool connected, const std::string& reason) const;
    void FillList();
    void Resort();
    void LoadImportFolder();
    void Import(std::function<void()> then);
    std::vector<int> SelectedEntries() const;
    void SetButtonsEnabled(bool enabled);

    GaugeCommandContext m_context;
    std::unique_ptr<GaugeTaskRunner> m_runner;
    std::unique_ptr<CuTROVComm> m_comm;
    CVekListCtrl* m_list = nullptr;
    QComboBox* m_types = nullptr;
    QLineEdit* m_destination = nullptr;
    std::vector<QPushButton*> m_buttons;
    gaugeimport::SortState m_sort;
    std::vector<gaugeimport::TypeEntry> m_typeEntries;
    int m_selectedType = 0;
    std::vector<uTROVDir> m_entries;
    std::vector<int> m_shown;  // entry indexes that pass the selected type's patterns
    std::vector<std::string> m_lastImported;
};
