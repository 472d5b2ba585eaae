#pragma once
// The options dialog (101): shows the values the Options command filled in, keeps the two spin
// edits to their ranges as the user types, and on OK hands the values to the settings.

#include <QDialog>

#include "app/COptionsDlgValues.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CSpinButton;

class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    COptionsDlg(const COptionsDlgValues& values, QWidget* parent = nullptr);

    // The values as the controls show them now (the export target always 0).
    COptionsDlgValues ReadControls() const;

    void OnChangeRecordsToSkip();
    void OnChangeMinConfidence();
    void OnUseCustomLpf();
    void OnShowAdvanced();

public slots:
    void accept() override;

private:
    void OnInitDialog();
    void UpdateOkButton();

    COptionsDlgValues m_values;
    QRadioButton* m_mils;
    QRadioButton* m_microns;
    QComboBox* m_numberFormat;
    QLineEdit* m_recordsToSkip;
    CSpinButton* m_recordsToSkipSpin;
    QLineEdit* m_minConfidence;
    CSpinButton* m_minConfidenceSpin;
    QCheckBox* m_autoBaseline;
    QComboBox* m_sortBy;
    QCheckBox* m_calLayerReadOnly;
    QCheckBox* m_autogaugeEnabled;
    QCheckBox* m_autoMarkVerified;
    QCheckBox* m_showConfidence;
    QCheckBox* m_showAdvanced;
    QGroupBox* m_lowPassGroup;
    QCheckBox* m_useCustomLpf;
    QLabel* m_lowPassLabel;
    QLineEdit* m_lowPass;
    QPushButton* m_ok;
};

// The up-down arrows beside an edit: they step the number the edit shows within a range and
// write it back into the edit (the arrow keys in the edit do the same).
class CSpinButton : public QWidget {
    Q_OBJECT
public:
    CSpinButton(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    // The edit's number when it is one within the range, else 0.
    int GetPos() const;
    void SetPos(int position);
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy;
    int m_minimum;
    int m_maximum;
};
