#include "calibration/ui/CCalFormFrame.h"

#include <QMdiArea>
#include <QTimer>

#include "calibration/CCalFormDoc.h"
#include "calibration/ui/CCalForm.h"
#include "platform/docview/ui/FrontWindow.h"

CCalFormFrame::CCalFormFrame(CDocManager& manager, CCalFormDoc& doc, QWidget* parent)
    : CDocFrame(manager, doc, parent) {
    setObjectName(QStringLiteral("CalibrationFormFrame"));
    m_pForm = new CCalForm(doc);
    setWidget(m_pForm);
    SetActiveView(m_pForm);
    // Close goes the way of the window's close box: through the document's save question.
    connect(m_pForm, &CCalForm::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
}

CCalFormFrame::~CCalFormFrame() = default;

CDocFrame* CCalFormFrame::Make(CDocManager& manager, CDocument& doc) {
    auto* form = qobject_cast<CCalFormDoc*>(&doc);
    if (!form)
        return nullptr;
    auto* frame = new CCalFormFrame(manager, *form);
    // The form asks for its source once its window stands beside the others, so that the window
    // active before it is the one it offers.
    QTimer::singleShot(0, frame, [frame] { frame->StartForm(); });
    return frame;
}

bool CCalFormFrame::StartForm() {
    if (m_bStartRun)
        return m_bStarted;
    m_bStartRun = true;
    m_bStarted = m_pForm->OnInitialUpdate();
    if (!m_bStarted) {
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    adjustSize();
    // Opening the source brought its window forward: the form is what the user works in next.
    docframe::BringToFront(*this);
    // Typing goes straight into the thicknesses: the grid's first layer cell has the focus.
    m_pForm->FocusGrid();
    return true;
}

QSize CCalFormFrame::FirstSize(const QSize& area) const {
    return sizeHint().boundedTo(area);
}
