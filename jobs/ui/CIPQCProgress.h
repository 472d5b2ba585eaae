#pragma once
// "IPQC Export Progress": the modeless window that follows the export's writing steps.

#include <QDialog>

class QLabel;
class QProgressBar;

class CIPQCProgress : public QDialog {
    Q_OBJECT
public:
    explicit CIPQCProgress(QWidget* parent = nullptr);

    // line 1 the Vehicle step, 2 the station step, 3 the film step.
    void SetLine(int line, const QString& text);
    void SetTotal(int records);
    void SetDone(int records);

    QString LineText(int line) const;
    QString TotalText() const;
    QString DoneText() const;
    QProgressBar* Bar() const { return m_bar; }

private:
    QLabel* m_lines[3];
    QLabel* m_total;
    QLabel* m_done;
    QProgressBar* m_bar;
};
