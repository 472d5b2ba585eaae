/*
 * Gives a QFileDialog its caller-chosen button captions, all within the constructor; when both are
 * empty the dialog stays as Qt makes it.
 */
#include "platform/ui/CVekFileDialog.h"

CVekFileDialog::CVekFileDialog(QWidget* parent, const QString& caption, const QString& directory,
                               const QString& filter, const QString& okCaption,
                               const QString& cancelCaption)
    : QFileDialog(parent, caption, directory, filter),
      m_okCaption(okCaption),
      m_cancelCaption(cancelCaption) {
    if (m_okCaption.isEmpty() && m_cancelCaption.isEmpty())
        return;
    // The desktop's own dialog takes no captions of ours.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Each button is relabelled on its own, so one empty caption leaves that button with Qt's
    // label.
    if (!m_okCaption.isEmpty())
        setLabelText(QFileDialog::Accept, m_okCaption);
    if (!m_cancelCaption.isEmpty())
        setLabelText(QFileDialog::Reject, m_cancelCaption);
}
