#pragma once
// The modeless "Confidence Data" window of a job document: a table of four rows (shape, size,
// space and composite scores) and one column per layer boundary plus the whole placement's
// "Composite". It is made once per document, for the calibration record's layer count of the
// first request; later requests only overwrite its cells. It has no parent window: it is not
// tied to the job window.

#include <QDialog>
#include <QPointer>

#include "jobs/JobAutogauge.h"

class CWVXDoc;
class QTableWidget;

class CConfListDlg : public QDialog, public JobConfidenceListView {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    static constexpr int kListId = 1056;

    CConfListDlg(CWVXDoc& doc, int layerCount);
    ~CConfListDlg() override;

    void ShowCells(const std::vector<std::vector<std::string>>& rows) override;
    void Close() override;

    QTableWidget& List() const { return *m_list; }
    QString CellText(int row, int column) const;
    QString ColumnTitle(int column) const;

    // The factory the program gives the job document.
    static JobConfidenceListView* Make(CWVXDoc& doc, int32_t layerCount);

private:
    QPointer<CWVXDoc> m_pDoc;
    QTableWidget* m_list = nullptr;
};
