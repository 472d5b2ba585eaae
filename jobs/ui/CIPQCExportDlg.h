#pragma once
// "Export Data to IPQC": the modal dialog in which the user gives the car body's VIN, chooses the
// model, the paint line and the three coat colours from the IPQC database, and says which layer
// of the job's records is the clear coat, the base coat and the prime. The colours are
// preselected from the coatings of the job's sample record. It reads the database through the
// exporter and writes nothing.

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "jobs/IPQCPlan.h"

class CIPQCExport;
class QComboBox;
class QLineEdit;
class QSpinBox;

class CIPQCExportDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog's template, also the object names of the controls ("1092" ...).
    enum ControlId {
        kVinEdit = 1092,
        kModelCombo = 1109,
        kLineCombo = 1122,
        kPrimeCombo = 1127,
        kClearCombo = 1040,
        kBaseCombo = 1024,
        kClearLayerEdit = 1042,
        kBaseLayerEdit = 1026,
        kPrimeLayerEdit = 1129,
    };

    explicit CIPQCExportDlg(CIPQCExport* exporter, QWidget* parent = nullptr);
    ~CIPQCExportDlg() override;

    // Fills the lists and preselects; shows the dialog unless a list failed. 1 OK, 2 Cancel, -1
    // when the dialog ended itself.
    int DoModal();

    // Sets up the spinners, fills the five lists and preselects the colours; false (after the
    // messages) when a list could not be read: the dialog then ends with -1.
    bool OnInitDialog();
    // Exchanges the nine values with the controls: into the controls when save is false.
    void DoDataExchange(bool save);

    bool FillColorList(int comboId, int32_t colorType);
    bool FillClearColorList();
    bool FillModelList();
    bool FillLineList();

    IPQCDialogValues GetValues() const { return m_values; }
    void SetValues(const IPQCDialogValues& values) { m_values = values; }
    QComboBox* Combo(int id) const;
    QSpinBox* Spin(int editId) const;

private:
    // Whether the sample record has the layer, and its coating name and code (empty without it).
    bool HasSampleLayer(int layer) const;
    std::string SampleLayerName(int layer) const;
    std::string SampleLayerCode(int layer) const;
    bool Fill(QComboBox* combo, const std::vector<std::string>& items, bool ok);

    CIPQCExport* m_pExporter;
    IPQCDialogValues m_values;
    QLineEdit* m_vin;
    QComboBox* m_model;
    QComboBox* m_line;
    QComboBox* m_prime;
    QComboBox* m_clear;
    QComboBox* m_base;
    QSpinBox* m_clearLayer;
    QSpinBox* m_baseLayer;
    QSpinBox* m_primeLayer;
};
