// A grid laid out as a calibration-data form's, with the cell editor (found by its ProgID beside
// the program, or in TROV_CONTROLS_PATH) open on a thickness cell. Keys and the mouse work as in
// the form: F2 or Enter edit, Escape drops, Enter keeps.
//
//   grid_harness [--screenshot FILE.png]
// With --screenshot the window is drawn into FILE.png and the program ends.

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ControlRegistry.h"
#include "platform/grid/ui/CGridCtrl.h"

// Builds a small grid over an in-memory table of samples and layers, opens the editor on one cell
// and runs the Qt event loop. The grid holds no values of its own here: callbacks read and write
// the local tables by reference, so an edit shows up the next time the cell is read. Those tables
// are declared before the window and so outlive the grid it owns. The callbacks go in before the
// rows and columns are set, and the editor opens last, once focus is on a cell.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* shot = nullptr;
    // The bound leaves room for a value after the option, so a trailing --screenshot without a
    // file name is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--screenshot"))
            shot = argv[++i];
    // A folder list given in the environment wins; the program folder is only the fallback.
    if (qEnvironmentVariableIsEmpty(ControlRegistry::kFoldersVariable))
        ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});

    const int samples = 4, layers = 3;
    std::vector<std::vector<float>> values(samples, std::vector<float>(layers, 0.0f));
    values[0] = {0.85f, 1.6f, 2.05f};
    values[1] = {0.9f, 1.55f, 0.0f};
    std::vector<bool> enabled(samples, true);
    enabled[2] = false;

    QMainWindow window;
    auto* grid = new CGridCtrl;
    window.setCentralWidget(grid);
    window.setWindowTitle(QStringLiteral("Grid with the cell editor"));
    grid->Model().SetGetData([&](int row, int id) -> QString {
        if (row >= samples)
            return QStringLiteral(" ");
        if (id == 1)
            return QString::number(row + 1);
        // Ids from 2 up are layers, so id 3 in row 0 reads values[0][1], 1.6, and shows "01.600".
        // Zero counts as no value and leaves the cell blank.
        if (id >= 2 && values[row][id - 2] > 0)
            return QString::asprintf("%06.3f", values[row][id - 2]);
        return QStringLiteral(" ");
    });
    // Text that is not a number converts to 0, which blanks the cell. Rows past the samples drop
    // the edit.
    grid->Model().SetSetData([&](int row, int id, const QString& text) {
        if (row < samples && id >= 2)
            values[row][id - 2] = text.toFloat();
    });
    grid->GetEvents().onDraw = [&](QPainter& painter, int row, int, const QRect& cell) {
        if (row >= samples)
            return;
        painter.setPen(QPen(enabled[row] ? Qt::darkGreen : Qt::red, 2));
        painter.drawText(cell, Qt::AlignCenter,
                         enabled[row] ? QStringLiteral("\u2713") : QStringLiteral("\u2717"));
    };
    grid->SetRowCount(8);
    grid->SetColumnCount(2 + layers);
    for (int c = 0; c < 2 + layers; ++c) {
        GridColumn column;
        column.id = c;
        column.hAlignment = GridColumn::kCentre;
        column.width = c == 0 ? 25 : c == 1 ? 54 : 82;
        column.text = c == 0   ? QStringLiteral(" ")
                      : c == 1 ? QStringLiteral("Sample")
                               : QStringLiteral("Layer %1").arg(c - 1);
        column.ownerDraw = c == 0;
        // Only the layer columns name an editor class.
        if (c >= 2)
            column.editClassId = QStringLiteral("VEK.GridEditCtrl.1");
        grid->SetColumn(c, column);
    }
    grid->SetEditTabNavigate(true);
    window.resize(380, 260);
    window.show();
    grid->setFocus();
    grid->SetFocusRow(1);
    grid->SetFocusColumn(3);
    if (!grid->OpenEditor())
        std::fprintf(stderr, "grid_harness: the cell editor could not be made\n");

    if (shot) {
        // The delay lets the event loop started below show and paint the window before it is
        // grabbed.
        QTimer::singleShot(200, [&] {
            window.grab().save(QString::fromLocal8Bit(shot));
            app.quit();
        });
    }
    return app.exec();
}
