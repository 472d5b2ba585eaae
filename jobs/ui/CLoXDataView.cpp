/*
 * Hosts the record table and passes on to it the record chosen in the tree. Create must succeed
 * first, as it makes the table ready and clears the current record. OnUpdate may then arrive
 * before OnInitialUpdate has bound the document: the number is kept and shown at binding.
 * DetachDocument cuts the table off again.
 */
#include "jobs/ui/CLoXDataView.h"

#include <QResizeEvent>

#include "jobs/CLoXDoc.h"
#include "jobs/ui/CLogCtrl.h"
#include "settings/CLogCtrlOptions.h"

CLoXDataView::CLoXDataView(CLoXDoc& doc, QWidget* parent) : QWidget(parent), m_pDoc(&doc) {
    m_wndLog = new CLogCtrl(this);
    if (CLogCtrlOptions* options = CLogCtrlOptions::GetInstance())
        Subscribe(options, &CLoXDataView::OnLogOptionsChanged);
}

CLoXDataView::~CLoXDataView() = default;

bool CLoXDataView::Create() {
    if (!m_wndLog->Create(QStringLiteral("Log"), kVisibleLayerRows))
        return false;
    m_wndLog->SetFamily(m_pDoc ? m_pDoc->GetTemplateId() : 0);
    m_nCurRecord = -1;
    return true;
}

void CLoXDataView::OnInitialUpdate() {
    if (m_pDoc) {
        m_wndLog->SetDataProvider(m_pDoc.data());
        m_bBound = true;
        // The tree chose its first record before the table was bound.
        if (m_nCurRecord >= 0)
            m_wndLog->ShowRecord(m_nCurRecord);
    }
    // Read after SetDataProvider, which measures the document's texts and sets both sizes.
    m_cxWanted = m_wndLog->WantedWidth();
    m_cyWanted = m_wndLog->WantedHeight();
    updateGeometry();
    m_wndLog->setGeometry(0, 0, width(), m_wndLog->WantedHeight());
}

void CLoXDataView::OnUpdate(int recordHint) {
    m_nCurRecord = recordHint;
    if (m_bBound && m_pDoc)
        m_wndLog->ShowRecord(recordHint);
}

void CLoXDataView::DetachDocument() {
    // From here OnUpdate still remembers a record but no longer shows it.
    m_bBound = false;
    m_wndLog->SetDataProvider(nullptr);
    m_pDoc = nullptr;
}

int CLoXDataView::RowAllowance() const {
    return m_wndLog->RowAllowance();
}

void CLoXDataView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The table keeps its own height whatever the view's.
    m_wndLog->setGeometry(0, 0, event->size().width(), m_wndLog->WantedHeight());
}

void CLoXDataView::OnLogOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t) {
    auto* self = dynamic_cast<CLoXDataView*>(observer);
    const auto* options = static_cast<const CLogCtrlOptions*>(subject);
    // m_dwChanged is tested as a set of flags; changes without the number-format flag need no
    // redraw here.
    if (!self || !options || !(options->m_dwChanged & CLogCtrlOptions::kNumberFormatChanged))
        return;
    if (self->m_nCurRecord >= 0 && self->m_bBound && self->m_pDoc)
        self->m_wndLog->ShowRecord(self->m_nCurRecord);
}
