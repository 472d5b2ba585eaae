// The record table's delegate draws each cell as the standard delegate does, with the cell's
// text laid out once: compared pixel for pixel with the standard delegate, for the alignments,
// a selected row, empty and cut texts, and after texts and widths change.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>

#include "JobsTestSupport.h"
#include "jobs/ui/CachedTextDelegate.h"

namespace {

// Two tables with the same cells, one drawn by the standard delegate.
struct Tables {
    Tables() {
        for (QTableWidget* table : {&standard, &cached}) {
            table->setRowCount(4);
            table->setColumnCount(3);
            table->verticalHeader()->hide();
            table->setWordWrap(false);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            table->setFocusPolicy(Qt::NoFocus);
            table->resize(300, 160);
            for (int c = 0; c < 3; ++c)
                table->setColumnWidth(c, 90);
        }
        cached.setItemDelegate(new CachedTextDelegate(&cached));
    }
    void Set(int row, int column, const QString& text, Qt::Alignment alignment) {
        for (QTableWidget* table : {&standard, &cached}) {
            QTableWidgetItem* item = table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column, item);
            }
            item->setText(text);
            item->setTextAlignment(alignment | Qt::AlignVCenter);
        }
    }
    static QImage Shown(QTableWidget& table) {
        return table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QTableWidget standard;
    QTableWidget cached;
};

TEST(CachedTextDelegate, DrawsTheCellsAsTheStandardDelegate) {
    EnsureTestApplication();
    Tables tables;
    const struct {
        int row, column;
        const char* text;
        Qt::Alignment alignment;
    } kCells[] = {
        {0, 0, "Clearcoat", Qt::AlignLeft},
        {0, 1, "090550", Qt::AlignHCenter},
        {0, 2, "3.780", Qt::AlignRight},
        {1, 0, "", Qt::AlignLeft},
        {1, 1, "Total:", Qt::AlignHCenter},
        {1, 2, "Wüst ß", Qt::AlignLeft},
        {2, 0, "a text far too long for its column", Qt::AlignLeft},
        {2, 1, "  083.50", Qt::AlignHCenter},
        {3, 0, "1", Qt::AlignHCenter},
    };
    for (const auto& cell : kCells)
        tables.Set(cell.row, cell.column, QString::fromUtf8(cell.text), cell.alignment);
    tables.standard.selectRow(3);
    tables.cached.selectRow(3);
    EXPECT_EQ(Tables::Shown(tables.cached), Tables::Shown(tables.standard));

    // New texts, a new width and the same texts again: what is kept never shows an old text.
    tables.Set(0, 0, "Primer", Qt::AlignLeft);
    tables.Set(0, 2, "12.004", Qt::AlignRight);
    EXPECT_EQ(Tables::Shown(tables.cached), Tables::Shown(tables.standard));
    tables.standard.setColumnWidth(0, 60);
    tables.cached.setColumnWidth(0, 60);
    tables.Set(0, 0, "Clearcoat", Qt::AlignLeft);
    EXPECT_EQ(Tables::Shown(tables.cached), Tables::Shown(tables.standard));
}

}  // namespace
