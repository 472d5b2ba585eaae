// The program's start and main window as a person meets them on an X display, with a probe for
// the tests that drive it with the X test pointer and keyboard (xdotool):
//
//   trov-desktop-harness CHANNEL [FILE...]
//
// starts the program as it starts itself (the files named open as from the command line; CHANNEL
// is the folder of its single-instance channel) and then answers one line on standard output for
// each line read from standard input:
//
//   shown                  "shown yes" once the main window shows on the screen
//   keyboard               "keyboard yes" while the main window has the keyboard
//   geometry               "geometry X Y W H AX AY AW AH": the main window and the screen's
//                          available area
//   front                  "front CAPTION|focus yes|no": the document window in front and whether
//                          the keyboard focus is in it (and the main window has the keyboard)
//   records                "records N": the records of the calibration file in front
//   item R                 "item X Y": the middle of record R in its record tree, on the screen
//   chart                  "chart X Y": the middle of the calibration window's guide-wave chart
//   option ID              "option X Y": where control ID of the dialog shown takes a click
//   modal                  "modal CLASS": the class of the dialog on the screen, "-" for none
//   dialog                 "dialog X Y W H SX SY SW SH": the modal dialog, shown on the screen
//                          or not, and the screen that holds the main window; "-" for none
//   popup                  "popup TITLE": the title of the menu open, "-" for none
//   cell R C               "cell TEXT|editor yes|no": a cell of the velocity form in front
//   cellat R C             "cellat X Y": the middle of that cell on the screen
//   agbutton ID            "agbutton X Y": the middle of button ID of the Autogauge dialog of the
//                          job in front, on the screen; "-" without the dialog
//   agtab N                "agtab X Y": the middle of that dialog's source tab N
//   gauged                 "gauged K N prefix yes|no walk yes|no": K of the front job's N records
//                          are gauged, whether they are the first K of its record tree, and
//                          whether its Autogauge All runs or a record is still being gauged
//   paints                 "paints N": the paint events the program's windows have had
//
// A message box prints its text to standard error and takes its default button. The program ends
// when its standard input closes.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTabBar>
#include <QWindow>
#include <cstdio>
#include <string>

#include "app/CTrovConnectApp.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/CCaXDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/ui/CCaXDataView.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeView.h"
#include "calibration/ui/CCalForm.h"
#include "calibration/ui/CCalFormFrame.h"
#include "core/ShowMessageBox.h"
#include "jobs/CWVXDoc.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "jobs/ui/CWaveCtrl.h"
#include "platform/ControlRegistry.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/grid/ui/CGridCtrl.h"

namespace {

// Two rectangles as the probe answers them: "x y width height" of each, in one line.
QString TwoRects(const QRect& first, const QRect& second) {
    QStringList numbers;
    for (const QRect& r : {first, second})
        numbers << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width())
                << QString::number(r.height());
    return numbers.join(' ');
}

QString Middle(const QWidget* widget, const QRect& rect) {
    const QPoint at = widget->mapToGlobal(rect.center());
    return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
}

bool Holds(const QWidget* outer, const QWidget* inner) {
    return outer && inner && (inner == outer || outer->isAncestorOf(inner));
}

// Counts the paint events of every widget of the program.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    long long paints = 0;
};
PaintCounter* g_paints = nullptr;

// The answer to "gauged".
QString GaugedAnswer(CWVXDoc& doc, CAGDlg* dialog) {
    const JobAutogaugeView* view = doc.GetJobView();
    const std::vector<int32_t> order =
        view ? view->GetRecordsInTreeOrder() : std::vector<int32_t>();
    size_t gauged = 0;
    for (const int32_t r : order)
        gauged += doc.GetRecord(r)->IsGauged() ? 1 : 0;
    bool prefix = true;
    for (size_t i = 0; i < order.size(); ++i)
        prefix = prefix && doc.GetRecord(order[i])->IsGauged() == (i < gauged);
    const bool walk =
        dialog && (dialog->IsAutogaugeAllRunning() || dialog->Controller().IsRunning());
    return QStringLiteral("%1 %2 prefix %3 walk %4")
        .arg(gauged)
        .arg(order.size())
        .arg(prefix ? "yes" : "no")
        .arg(walk ? "yes" : "no");
}

QString Answer(CTrovShell& shell, const QStringList& words) {
    CMainFrame* main = shell.MainFrame();
    const QString what = words.value(0);
    CDocFrame* front = main->CurrentDocFrame();
    auto* cal = qobject_cast<CCaXFrame*>(front);
    auto* form = qobject_cast<CCalFormFrame*>(front);
    auto* job = front ? qobject_cast<CWVXDoc*>(front->GetDocument()) : nullptr;
    auto* autogauge = job ? dynamic_cast<CAGDlg*>(job->GetAutogaugeDialog()) : nullptr;
    if (what == "shown")
        return main->isVisible() && main->windowHandle() && main->windowHandle()->isExposed()
                   ? "yes"
                   : "no";
    if (what == "keyboard")
        return main->isActiveWindow() ? "yes" : "no";
    if (what == "geometry")
        return TwoRects(main->frameGeometry(), main->screen()->availableGeometry());
    if (what == "front") {
        const bool focus = main->isActiveWindow() && Holds(front, QApplication::focusWidget());
        return (front ? front->windowTitle() : QStringLiteral("-")) + "|focus " +
               (focus ? "yes" : "no");
    }
    if (what == "records")
        return cal ? QString::number(cal->TreeView()->RootItem()->childCount()) : "-";
    if (what == "item" && cal) {
        CCaXTreeView* tree = cal->TreeView();
        QTreeWidgetItem* item = tree->RecordItem(words.value(1).toInt());
        return item ? Middle(tree->viewport(), tree->visualItemRect(item)) : QStringLiteral("-");
    }
    if (what == "chart" && cal) {
        const CWaveCtrl& chart = cal->DataView()->WaveCtrl();
        return Middle(&chart, chart.rect());
    }
    if (what == "option" || what == "modal") {
        QWidget* dialog = QApplication::activeModalWidget();
        // Only a dialog that shows on the screen: the pointer may click into it.
        if (dialog && !(dialog->windowHandle() && dialog->windowHandle()->isExposed()))
            dialog = nullptr;
        if (what == "modal")
            return dialog ? QString::fromLatin1(dialog->metaObject()->className())
                          : QStringLiteral("-");
        QWidget* control = dialog ? dialog->findChild<QWidget*>(words.value(1)) : nullptr;
        if (!control)
            return QStringLiteral("-");
        // A check box or radio button takes a click on its mark, not beside its text.
        if (qobject_cast<QAbstractButton*>(control) && !qobject_cast<QPushButton*>(control))
            return Middle(control, QRect(0, 0, 16, control->height()));
        return Middle(control, control->rect());
    }
    if (what == "dialog") {
        const QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return QStringLiteral("-");
        return TwoRects(dialog->frameGeometry(), main->screen()->geometry());
    }
    if (what == "popup") {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu ? menu->title() : QStringLiteral("-");
    }
    if ((what == "cell" || what == "cellat") && form && form->Form() && form->Form()->Form()) {
        CCalForm& view = *form->Form();
        const int row = words.value(1).toInt(), column = words.value(2).toInt();
        if (what == "cellat") {
            CGridCtrl* grid = view.Grid();
            return Middle(grid->viewport(), grid->visualRect(grid->Model().index(row, column)));
        }
        return view.Form()->CellText(row, column) + "|editor " +
               (view.Grid()->Editor() ? "yes" : "no");
    }
    if (what == "agbutton" && autogauge) {
        const QWidget* button = autogauge->Button(words.value(1).toInt());
        return button ? Middle(button, button->rect()) : QStringLiteral("-");
    }
    if (what == "agtab" && autogauge) {
        const QTabBar* tabs = autogauge->SourceTabs();
        return Middle(tabs, tabs->tabRect(words.value(1).toInt()));
    }
    if (what == "gauged" && job)
        return GaugedAnswer(*job, autogauge);
    if (what == "paints")
        return QString::number(g_paints ? g_paints->paints : 0);
    return QStringLiteral("-");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CHANNEL [FILE...]\n", argv[0]);
        return 2;
    }
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZOM"));
    QApplication::setApplicationName(QStringLiteral("TROVManager"));
    SetMessageBoxHandler([](const std::string& text, unsigned type, const unsigned*) {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return MessageBoxDefaultButton(type);
    });
    ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    PaintCounter paints;
    g_paints = &paints;
    qapp.installEventFilter(&paints);
    CTrovConnectApp app;
    CTrovShell shell(app);
    if (!shell.InitInstance(files, QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "trov-desktop-harness: the program did not start\n");
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            app.DocManager().CloseAllDocuments(false);
            shell.MainFrame()->close();
            QApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QStringList words =
                QString::fromStdString(pending.substr(0, end)).split(' ', Qt::SkipEmptyParts);
            pending.erase(0, end + 1);
            const QString answer = words.value(0) + ' ' + Answer(shell, words);
            std::printf("%s\n", answer.toUtf8().constData());
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}
