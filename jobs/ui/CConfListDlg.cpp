/*
 * Builds and fills the confidence table and keeps the document's link to it right whichever of the
 * two goes first. Make creates and shows the window, ShowCells then overwrites cell texts in
 * place, and the window deletes itself once closed. If the user closes it, the destructor tells
 * the document; if the document closes it through Close, the link is cut beforehand and no report
 * goes back.
 */
#include "jobs/ui/CConfListDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "jobs/CWVXDoc.h"
#include "jobs/ConfidenceList.h"

CConfListDlg::CConfListDlg(CWVXDoc& doc, int layerCount) : QDialog(nullptr), m_pDoc(&doc) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("Confidence Data"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    const std::vector<std::string> titles = conflist::ColumnTitles(layerCount);
    m_list = new QTableWidget(4, static_cast<int>(titles.size()), this);
    m_list->setObjectName(QString::number(kListId));
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Every cell gets its item here, blank except for the row titles in column 0, so ShowCells
    // only has texts to change.
    for (int c = 0; c < m_list->columnCount(); ++c) {
        auto* header = new QTableWidgetItem(QString::fromStdString(titles[static_cast<size_t>(c)]));
        header->setTextAlignment(Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(c, header);
        for (int r = 0; r < 4; ++r) {
            auto* item =
                new QTableWidgetItem(c == 0 ? QString(conflist::kRowTitles[r]) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            m_list->setItem(r, c, item);
        }
    }
    // The width allows 60 pixels a column, so 4 columns ask for at least 240. The height adds up
    // the header, four rows and the frame's two edges.
    m_list->setMinimumWidth(60 * m_list->columnCount());
    m_list->setMinimumHeight(m_list->horizontalHeader()->sizeHint().height() +
                             4 * m_list->verticalHeader()->defaultSectionSize() +
                             2 * m_list->frameWidth());

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setDefault(true);
    // Modeless: Close and Escape end the window, which then deletes itself.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

// m_pDoc is null after Close() or once the document is destroyed. The comparison keeps a window
// that is not the document's current view from reporting that view gone.
CConfListDlg::~CConfListDlg() {
    if (m_pDoc && m_pDoc->GetConfidenceListView() == this)
        m_pDoc->OnConfidenceListGone();
}

JobConfidenceListView* CConfListDlg::Make(CWVXDoc& doc, int32_t layerCount) {
    auto* dialog = new CConfListDlg(doc, layerCount);
    dialog->show();
    return dialog;
}

// Cell c goes to column c + 1, since column 0 holds the row title: with 3 columns, a row of 4
// cells shows its first 2. Cells that are not supplied keep their earlier text.
void CConfListDlg::ShowCells(const std::vector<std::vector<std::string>>& rows) {
    for (int r = 0; r < 4 && r < static_cast<int>(rows.size()); ++r) {
        const auto& cells = rows[static_cast<size_t>(r)];
        // A later record with more boundaries than the table was made for: its extra cells have
        // no column.
        for (int c = 0; c < static_cast<int>(cells.size()) && c + 1 < m_list->columnCount(); ++c) {
            QTableWidgetItem* item = m_list->item(r, c + 1);
            const QString text = QString::fromStdString(cells[static_cast<size_t>(c)]);
            if (item && item->text() != text)
                item->setText(text);
        }
    }
}

void CConfListDlg::Close() {
    // The document is going: it no longer hears of the window.
    m_pDoc = nullptr;
    close();
}

QString CConfListDlg::CellText(int row, int column) const {
    const QTableWidgetItem* item = m_list->item(row, column);
    return item ? item->text() : QString();
}

QString CConfListDlg::ColumnTitle(int column) const {
    const QTableWidgetItem* item = m_list->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}
