#pragma once
// The window of a calibration-data form. Shown, it starts the form (source, form file, trials);
// when the form cannot start, or its Close button is pressed, the window closes, which closes the
// form's document after the usual question to save it, and with it the form's report.

#include <QPointer>

#include "platform/docview/ui/CDocFrame.h"

class CCalForm;
class CCalFormDoc;
class CDocManager;
class CDocument;

class CCalFormFrame : public CDocFrame {
    Q_OBJECT
public:
    CCalFormFrame(CDocManager& manager, CCalFormDoc& doc, QWidget* parent = nullptr);
    ~CCalFormFrame() override;

    // The frame factory of the form family: the frame with its form; the form starts once the
    // window is up. Null when the document is no form.
    static CDocFrame* Make(CDocManager& manager, CDocument& doc);

    CCalForm* Form() const { return m_pForm; }
    // Runs the form's start once (Make schedules it); false when the form did not start and the
    // window is closing.
    bool StartForm();
    bool IsStarted() const { return m_bStarted; }

    // The form's own size, within the area.
    QSize FirstSize(const QSize& area) const override;

private:
    CCalForm* m_pForm = nullptr;
    bool m_bStartRun = false;
    bool m_bStarted = false;
};
