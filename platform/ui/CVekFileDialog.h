#pragma once
// A file dialog whose OK and Cancel buttons can carry captions of the caller's ("Calibrate").
// Empty captions keep the dialog's own.

#include <QFileDialog>

class CVekFileDialog : public QFileDialog {
    Q_OBJECT
public:
    CVekFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                   const QString& filter, const QString& okCaption = {},
                   const QString& cancelCaption = {});

    const QString& GetOkCaption() const { return m_okCaption; }
    const QString& GetCancelCaption() const { return m_cancelCaption; }

private:
    QString m_okCaption;
    QString m_cancelCaption;
};
