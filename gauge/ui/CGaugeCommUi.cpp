/*
 * Shows transfer progress in one modal dialog that ShowProgress creates and CloseProgress
 * destroys, and passes status texts to the frame if there is one. ShowProgress also picks the
 * scale that SetProgressPos divides by, so it must come first. The cancel request is a flag read
 * from the dialog, so callers poll IsProgressCancelled after DispatchPending has delivered events.
 */
#include "gauge/ui/CGaugeCommUi.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <climits>

#include "platform/ui/CFrameLink.h"
#include "platform/ui/SharedDialogs.h"

CGaugeCommUi::CGaugeCommUi(QWidget* parent, CFrameLink* frame) : m_parent(parent), m_frame(frame) {}

CGaugeCommUi::~CGaugeCommUi() = default;

void CGaugeCommUi::SetStatusText(const std::string& text) {
    if (m_frame)
        m_frame->SetStatusText(QString::fromStdString(text));
}

void CGaugeCommUi::ShowProgress(const std::string& caption, uint64_t total) {
    m_dialog = std::make_unique<CProgressDlg>(m_parent);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setWindowTitle(QString::fromStdString(caption));
    m_scale = 1;
    // Doubles the unit until the total fits an int: 5,000,000,000 bytes gives a scale of 4 and a
    // range of 0 to 1,250,000,000.
    while (total / m_scale > static_cast<uint64_t>(INT_MAX))
        m_scale *= 2;
    m_dialog->Progress()->setRange(0, static_cast<int>(total / m_scale));
    m_dialog->Progress()->setValue(0);
    m_dialog->m_cancelRequested = 0;
    m_active = true;
    m_dialog->show();
}

bool CGaugeCommUi::IsProgressActive() const {
    return m_active && m_dialog;
}

bool CGaugeCommUi::IsProgressCancelled() const {
    return m_dialog && m_dialog->m_cancelRequested != 0;
}

void CGaugeCommUi::SetProgressText(int controlId, const std::string& text) {
    if (!m_dialog)
        return;
    if (QLabel* label = m_dialog->Text(controlId)) {
        // Server replies and file names are shown as they are, never read as markup.
        label->setTextFormat(Qt::PlainText);
        const QString value = QString::fromStdString(text);
        if (label->text() != value)
            label->setText(value);
    }
}

void CGaugeCommUi::SetProgressPos(uint64_t value) {
    if (m_dialog)
        m_dialog->Progress()->setValue(
            static_cast<int>(std::min<uint64_t>(value / m_scale, INT_MAX)));
}

void CGaugeCommUi::DispatchPending() {
    if (m_active)
        QCoreApplication::processEvents();
}

// The cancel flag goes with the dialog, so IsProgressCancelled returns false from here on; read it
// before closing.
void CGaugeCommUi::CloseProgress() {
    m_active = false;
    m_dialog.reset();
}
