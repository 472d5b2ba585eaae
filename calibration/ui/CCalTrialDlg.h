#pragma once
// "Trials Per Sample": how many consecutive records of the source were measured on each sample.
// OK is taken only when the source's records split evenly into samples of that many trials
// (message 9210 otherwise, and the dialog stays open); without a source it closes at once.

#include <QDialog>
#include <functional>

class QSpinBox;

class CCalTrialDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog's texts: dialog 199 x 100000 + control id (the caption under 0).
    static constexpr uint32_t kStrTitle = 19900000;
    static constexpr uint32_t kStrPrompt = 19901117;
    static constexpr uint32_t kMsgNotDivisible = 9210;

    // recordCount: the source's records at the moment OK is pressed; -1 when there is no source.
    CCalTrialDlg(std::function<int()> recordCount, int trials, QWidget* parent = nullptr);

    int GetTrials() const { return m_nTrials; }
    int GetSampleCount() const { return m_nSamples; }
    QSpinBox* TrialsBox() const { return m_pSpin; }

    void accept() override;

private:
    std::function<int()> m_recordCount;
    QSpinBox* m_pSpin = nullptr;
    int m_nTrials = 0;
    int m_nSamples = 0;
};
