#pragma once
// The About box (150): the program version and whether a gauge is connected on USB.
#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // Runs the USB probe and fills the version and gauge texts.
    void OnInitDialog();

    QString VersionText() const;
    QString GaugeText() const;

private:
    QLabel* m_version = nullptr;
    QLabel* m_gauge = nullptr;
};
