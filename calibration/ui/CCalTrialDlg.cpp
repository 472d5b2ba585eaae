/*
 * Asks how many trials make up one sample and closes with OK only when the source's record count
 * fits that number. The record count comes through a callback at the moment OK is pressed, so it
 * reflects the source as it is then. Trials and samples are read back by the caller after the
 * dialog is accepted.
 */
#include "calibration/ui/CCalTrialDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "calibration/CalFormModel.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {

QString Str(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

}  // namespace

CCalTrialDlg::CCalTrialDlg(std::function<int()> recordCount, int trials, QWidget* parent)
    : QDialog(parent), m_recordCount(std::move(recordCount)), m_nTrials(trials) {
    setObjectName(QStringLiteral("TrialsPerSampleDialog"));
    setWindowTitle(Str(kStrTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Str(kStrPrompt)));
    m_pSpin = new QSpinBox;
    m_pSpin->setRange(CalFormModel::kMinTrials, CalFormModel::kMaxTrials);
    m_pSpin->setValue(std::clamp(trials, CalFormModel::kMinTrials, CalFormModel::kMaxTrials));
    m_pSpin->setAlignment(Qt::AlignRight);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_pSpin);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCalTrialDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCalTrialDlg::reject);
    layout->addWidget(buttons);
    m_pSpin->setFocus();
    m_pSpin->selectAll();
}

void CCalTrialDlg::accept() {
    // Takes a number still being typed into the spin box, so that value() does not return the
    // previous one.
    m_pSpin->interpretText();
    m_nTrials = m_pSpin->value();
    const int records = m_recordCount ? m_recordCount() : -1;
    // Without a source the trials are taken as they stand, and the sample count stays 0.
    if (records < 0) {
        QDialog::accept();
        return;
    }
    // With 12 records, 3 trials give 4 samples; 13 records with 3 trials are refused and the
    // dialog stays open.
    const CalFormModel::TrialsSplit split = CalFormModel::SplitRecords(records, m_nTrials);
    if (!split.ok) {
        ShowMessageBox(VekLoadString(kMsgNotDivisible), kMbOk | kMbIconExclamation);
        return;
    }
    m_nSamples = split.samples;
    QDialog::accept();
}
