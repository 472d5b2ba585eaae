#pragma once
// The right pane of the log window: the record table of the record chosen in the tree. The view
// draws nothing itself; the table fills its top. A change of the number format shows the record
// again in the new format.

#include <QPointer>
#include <QWidget>

#include "core/VekObserver.h"

class CLogCtrl;
class CLoXDoc;

class CLoXDataView : public QWidget, public CVekObserver {
    Q_OBJECT
public:
    static constexpr int kVisibleLayerRows = 5;

    explicit CLoXDataView(CLoXDoc& doc, QWidget* parent = nullptr);
    ~CLoXDataView() override;

    // Builds the record table ("Log", five visible layer rows). False when it cannot be made.
    bool Create();
    // Binds the table to the document, shows the record the tree chose before, and takes the
    // table's wanted size.
    void OnInitialUpdate();
    // The tree chose a record: remembered, and shown once the table is bound.
    void OnUpdate(int recordHint);
    // The document is going: the table reads nothing from it any more.
    void DetachDocument();

    int CurrentRecord() const { return m_nCurRecord; }
    CLogCtrl& LogCtrl() const { return *m_wndLog; }
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    // The table's allowance for a record with more layer rows than it shows.
    int RowAllowance() const;
    QSize sizeHint() const override { return {m_cxWanted, m_cyWanted}; }

    // The record-table options: flag 2 (number format changed) shows the record again.
    static void OnLogOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<CLoXDoc> m_pDoc;
    CLogCtrl* m_wndLog = nullptr;
    bool m_bBound = false;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    int m_nCurRecord = -1;
};
