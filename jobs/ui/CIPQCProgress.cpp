/*
 * Builds and updates a window of three text lines, two counts and a bar. The bar runs without a
 * range until SetTotal gives it one, after which SetDone moves it.
 */
#include "jobs/ui/CIPQCProgress.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CIPQCProgress::CIPQCProgress(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("IPQC Export Progress"));
    // A caption but no system menu: the window cannot be closed while the export writes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    for (QLabel*& line : m_lines) {
        line = new QLabel;
        layout->addWidget(line);
    }
    auto* counts = new QGridLayout;
    m_total = new QLabel;
    m_done = new QLabel;
    counts->addWidget(new QLabel(QStringLiteral("Total Records:")), 0, 0);
    counts->addWidget(m_total, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Records Exported:")), 1, 0);
    counts->addWidget(m_done, 1, 1);
    layout->addLayout(counts);
    m_bar = new QProgressBar;
    // With minimum and maximum both 0 Qt shows a busy bar; a later total of 0 keeps it busy.
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
}

void CIPQCProgress::SetLine(int line, const QString& text) {
    if (line >= 1 && line <= 3)
        m_lines[line - 1]->setText(text);
}

void CIPQCProgress::SetTotal(int records) {
    m_bar->setRange(0, records);
    m_total->setText(QStringLiteral("%1 ").arg(records));
}

void CIPQCProgress::SetDone(int records) {
    // Once a total is set, QProgressBar ignores a value beyond it, while the label shows whatever
    // number comes in.
    m_bar->setValue(records);
    m_done->setText(QStringLiteral("%1 ").arg(records));
}

QString CIPQCProgress::LineText(int line) const {
    return line >= 1 && line <= 3 ? m_lines[line - 1]->text() : QString();
}

QString CIPQCProgress::TotalText() const {
    return m_total->text();
}

QString CIPQCProgress::DoneText() const {
    return m_done->text();
}
