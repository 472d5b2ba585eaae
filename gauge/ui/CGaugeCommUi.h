#pragma once
// The gauge connection's user interface on the desktop: the transfer progress dialog, shown
// application-modal so that while a transfer runs its Cancel button is the only live control,
// and pane 0 of the main window's status bar.

#include <memory>

#include "gauge/CuTROVComm.h"

class QWidget;
class CProgressDlg;
class CFrameLink;

class CGaugeCommUi : public CuTROVCommUi {
public:
    // parent owns the progress dialog; frame (may be null) shows the status texts.
    CGaugeCommUi(QWidget* parent, CFrameLink* frame);
    ~CGaugeCommUi() override;

    void SetStatusText(const std::string& text) override;
    void ShowProgress(const std::string& caption, uint64_t total) override;
    bool IsProgressActive() const override;
    bool IsProgressCancelled() const override;
    void SetProgressText(int controlId, const std::string& text) override;
    void SetProgressPos(uint64_t value) override;
    // Delivers the waiting events so the dialog repaints and its Cancel button is seen; user
    // input reaches no other window while the modal dialog is up.
    void DispatchPending() override;

    // Closes the progress dialog (the caller's part when its operation ends).
    void CloseProgress();
    CProgressDlg* ProgressDialog() const { return m_dialog.get(); }

private:
    QWidget* m_parent;
    CFrameLink* m_frame;
    std::unique_ptr<CProgressDlg> m_dialog;
    bool m_active = false;
    uint64_t m_scale = 1;  // the bar counts in units of m_scale bytes when total exceeds its range
};
