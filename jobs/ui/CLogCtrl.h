#pragma once
// The record table: one record of a job or log document, as a header block of labelled fields
// (job, operator, revision, date, time, log flag, location, record number, robot and sensor,
// low-pass filter, temperature) above a list with one row per layer and a total row. It reads
// the document only through its data provider, so the job wave view and the log data view share
// it. The texts come from the one record-table formatter (FormatLogRecord), which the printed
// job page uses too.

#include <QFont>
#include <QWidget>
#include <array>
#include <string>

#include "core/VekObserver.h"
#include "jobs/CLogCtrlDataProvider.h"
#include "jobs/LogRecordText.h"

class QCheckBox;
class QLabel;
class QTableWidget;

class CLogCtrl : public QWidget, public CVekObserver {
    Q_OBJECT
public:
    using DataProvider = CLogCtrlDataProvider;

    // The header fields, in the order their labels and values are made.
    enum Field : int {
        kFieldRecord,
        kFieldLocation,
        kFieldPanel,
        kFieldJob,
        kFieldOperator,
        kFieldDate,
        kFieldTime,
        kFieldRevision,
        kFieldRobot,
        kFieldLpf,
        kFieldTemperature,
        kFieldLog,  // a label only: its value is the check box
        kFieldCount
    };
    static constexpr int kColumns = LogRecordText::kColumns;
    static constexpr int kHeaderLines = 4;
    static constexpr int kLogCheckId = 1102;

    explicit CLogCtrl(QWidget* parent = nullptr);
    ~CLogCtrl() override;

    // Builds the labels, value fields, the log check box and the layer list with
    // visibleRows + 3 rows, and takes the metrics the layout needs. Hosts pass "Log" and 5.
    virtual bool Create(const QString& name = QStringLiteral("Log"), int visibleRows = 5);
    // Binds the provider (not owned) and sizes the fields and columns from every record; a null
    // provider unbinds.
    virtual void SetDataProvider(DataProvider* provider);
    // Shows a record; out-of-range records and an unbound control do nothing.
    virtual void ShowRecord(int record);

    // The document family: the template id of the host's document (129 ".wv2", 130 ".wv3",
    // 134 ".prn", 184 ".csv"). Set before the first record is shown.
    void SetFamily(int family) { m_nFamily = family; }
    int Family() const { return m_nFamily; }

    // What the host reads to size its panes.
    int WantedWidth() const { return m_cxWanted; }
    int WantedHeight() const { return m_cyWanted; }
    int RowAllowance() const { return m_cyRowAllowance; }
    int CurrentRecord() const { return m_nCurRecord; }
    int RowCount() const { return m_nRows; }
    QSize sizeHint() const override { return {m_cxWanted, m_cyWanted}; }

    // The texts shown, as the job view prints them.
    QString LabelText(Field field) const;
    QString ValueText(Field field) const;
    bool IsLabelShown(Field field) const;
    QString CellText(int row, int column) const;
    QString ColumnTitle(int column) const;
    int ColumnMinimumWidth(int column) const {
        return m_minColumnWidth[static_cast<size_t>(column)];
    }
    QCheckBox& LogCheck() { return *m_wndLogCheck; }
    QTableWidget& List() { return *m_wndList; }

    // The options subject's callback: flag 4 retitles the confidence column and shows the
    // current record again.
    static void OnLogOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t hint);
    // The settings the table's texts follow (the printed page uses the same).
    LogRecordSettings Settings() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLogCheckClicked(bool checked);
    void Layout(int cx);
    void SetValue(Field field, const QString& text);
    void SetCell(int row, int column, const QString& text);
    void SetColumnTitle(int column, const QString& text);

    DataProvider* m_pDataProvider = nullptr;
    std::array<QLabel*, kFieldCount> m_labels{};
    std::array<QLabel*, kFieldCount> m_values{};  // none for kFieldLog
    QCheckBox* m_wndLogCheck = nullptr;
    QTableWidget* m_wndList = nullptr;
    QFont m_boldFont;
    QFont m_normalFont;

    int m_nFamily = 0;
    int m_g = 0;
    int m_h = 0;
    int m_cyHeader = 0;
    int m_cyList = 0;
    int m_cyRowAllowance = 0;
    std::array<QSize, 3> m_labelSize{};
    std::array<QSize, 3> m_valueSize{};
    int m_nColumns = kColumns;
    int m_nRows = 0;
    int m_nVisibleRows = 0;
    int m_cxWanted = 0;
    int m_cyWanted = 0;
    int m_nCurRecord = -1;
    std::array<int, kColumns> m_minColumnWidth{};
};
