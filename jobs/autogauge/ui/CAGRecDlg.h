#pragma once
// "Select Cal Record": the prompt for the number of the calibration record the job document's
// own driver uses, and the interactive choice of the calibration file and record.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "jobs/VekAGJobEngine.h"

class QLineEdit;

class CAGRecDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 158;
    static constexpr int kRecordEditId = 1134;

    explicit CAGRecDlg(QWidget* parent = nullptr);

    // The number in the edit (1 when constructed); text that is no number gives 0.
    int32_t GetRecordNumber() const;
    void SetRecordNumber(int32_t number);
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
};

// The user's choice for the job document's driver: a file dialog for an existing ".ca2" file,
// then the record prompt. openAsDocument opens the chosen file in a window of its own.
CalRecordChooser MakeInteractiveCalRecordChooser(
    std::function<void(const std::string&)> openAsDocument);
