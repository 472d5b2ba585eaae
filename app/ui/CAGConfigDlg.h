#pragma once
// The Autogauge configuration dialog (433): the list of Autogauge parameter files with Browse,
// Forget, OK and Cancel.

#include <QDialog>
#include <QStringList>
#include <functional>

#include "app/CAGConfigList.h"

class CVekListCtrl;

class CAGConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAGConfigDlg(QWidget* parent = nullptr);

    void OnBrowse();
    void OnForget();

    CVekListCtrl* List() const { return m_list; }
    const CAGConfigList& Model() const { return m_model; }

    // Asks for the files to add; by default the open-file dialog in the remembered folder.
    std::function<QStringList(const QString& folder)> ChooseFiles;

public slots:
    void accept() override;

private:
    void ShowRows();

    CAGConfigList m_model;
    CVekListCtrl* m_list;
};
