#pragma once
// The firmware-upgrade dialog: 50 ms after it shows, it logs on to the gauge as the upgrade user,
// changes into "Upgrade" and sends the chosen file there, showing each step, the bytes sent and
// a percentage. The sequence runs on a worker thread (GaugeTaskRunner without its own progress
// dialog: this dialog is the progress). Closing it while the file is being sent only asks the
// send to stop; the dialog closes once it has.

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>

#include "gauge/FirmwareUpgrade.h"
#include "gauge/ui/GaugeCommandContext.h"

class GaugeTaskRunner;
class QLabel;
class QProgressBar;
class QPushButton;

class CDlgFirmwareUpg : public QDialog {
    Q_OBJECT
public:
    CDlgFirmwareUpg(const GaugeCommandContext& context, std::string upgradeFile,
                    std::string address, QWidget* parent = nullptr);
    ~CDlgFirmwareUpg() override;

    void OnStartUpgrade();

    firmware::Step Step() const { return m_step; }
    bool IsSending() const;
    // True once a sequence has ended with the file sent.
    bool Sent() const { return m_step == firmware::kSent; }
    QLabel* StatusText() const { return m_status; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QPushButton* StartButton() const { return m_start; }

    void reject() override;
    void accept() override;

    // Every line the status text may show.
    static QStringList StatusLines();

signals:
    // The sequence has ended (sent or not).
    void sequenceEnded(bool sent);

private:
    void SetStatus(const QString& text);
    void CloseWhenStopped(int result);

    GaugeCommandContext m_context;
    std::string m_upgradeFile;
    std::string m_address;
    std::unique_ptr<GaugeTaskRunner> m_runner;
    firmware::Step m_step = firmware::kNotLoggedOn;
    QTimer m_startTimer;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    int m_closeResult = -1;  // the close asked for while the send was stopping
};
