// The program's own windows around one calibration file, driven from the command line, for the
// tests that pass records and guide waves between two running programs over the desktop's
// clipboard and by drag and drop.
//
//   trov-transfer-harness --copy FILE RECORD CHANNEL
//       selects record RECORD (0-based) in the file's record tree and presses Ctrl+C; prints
//       "copied" once the clipboard holds it, then keeps serving the clipboard until its standard
//       input closes, and ends with 0.
//   trov-transfer-harness --paste FILE RECORD CHANNEL
//       waits until the clipboard offers a calibration record, selects record RECORD, presses
//       Ctrl+V, runs File > Save, prints "saved" and ends with 0.
//   trov-transfer-harness --drag FILE ITEM CHANNEL
//       shows the file's window on the left half of the screen with ITEM in view and prints
//       "at X Y", the item's middle on the screen; the pointer, driven by the test, drags it from
//       there. Ends with 0 once its standard input closes.
//   trov-transfer-harness --drop FILE ITEM CHANNEL
//       the same on the right half of the screen; once something dropped on the tree was
//       inserted, runs File > Save, prints "saved" and ends with 0.
//
// ITEM is a record "R" or a guide wave "R.G" (0-based).
// The calibration data are made editable first, as the options dialog does. CHANNEL is the folder
// of the program's single-instance channel, one per process. Any failure
// prints a line to standard error and ends with 1; a message box prints its text and takes its
// default button.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>

#include "app/CTrovConnectApp.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/ui/CCaXFrame.h"
#include "calibration/ui/CCaXTreeView.h"
#include "core/CalTransfer.h"
#include "core/ShowMessageBox.h"
#include "settings/COptions.h"

// Qt's own hand-over of a key to the shortcuts, as the window system's key events take it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {

constexpr int kEditCopy = 57634;
constexpr int kEditPaste = 57637;
constexpr int kFileSave = 57603;

// A key pressed with the focus in w: a shortcut that wants it takes it, else w gets it.
void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    if (qt_sendShortcutOverrideEvent(w, 0, key, mods, text, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int Fail(const char* why) {
    std::fprintf(stderr, "trov-transfer-harness: %s\n", why);
    QApplication::exit(1);
    return 1;
}

CCaXTreeView* TreeOf(CTrovShell& shell) {
    CMainFrame* main = shell.MainFrame();
    auto* frame = main ? qobject_cast<CCaXFrame*>(main->CurrentDocFrame()) : nullptr;
    return frame ? frame->findChild<CCaXTreeView*>() : nullptr;
}

bool ClipboardHoldsRecord() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(caltransfer::kCa2RecordMime));
}

// Records and guide waves in the tree: a drop that inserted anything changes it.
int CountItems(QTreeWidgetItem* item) {
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i)
        count += CountItems(item->child(i));
    return count;
}

bool Run(CTrovShell& shell, int command) {
    QAction* action = shell.MainFrame()->Action(command);
    if (!action)
        return false;
    shell.MainFrame()->RefreshCommands();
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 5 ? argv[1] : "";
    if (mode != "--copy" && mode != "--paste" && mode != "--drag" && mode != "--drop") {
        std::fprintf(stderr, "usage: %s --copy|--paste|--drag|--drop FILE ITEM CHANNEL\n", argv[0]);
        return 2;
    }
    const bool copy = mode == "--copy";
    const bool drag = mode == "--drag";
    const bool drop = mode == "--drop";
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int record = std::atoi(argv[3]);
    const char* dot = std::strchr(argv[3], '.');
    const int guide = dot ? std::atoi(dot + 1) : -1;
    const QString channel = QString::fromLocal8Bit(argv[4]);

    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZOM"));
    QApplication::setApplicationName(QStringLiteral("TROVManager"));
    SetMessageBoxHandler([](const std::string& text, unsigned type, const unsigned*) {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return MessageBoxDefaultButton(type);
    });
    CTrovConnectApp app;
    CTrovShell shell(app);
    if (!shell.InitInstance({file}, channel))
        return Fail("the program did not start");
    // The calibration editor starts read-only; the user switches that off in the options.
    COptions::SetCalLayerReadOnly(0);

    QTimer poll;
    int ticks = 0;
    bool done = false;
    int shown = 0;  // the tree's items once the item's place was told
    bool placed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CCaXTreeView* tree = TreeOf(shell);
        if (drop && done && tree && shown && CountItems(tree->RootItem()) != shown) {
            shown = 0;
            if (!Run(shell, kFileSave))
                return void(Fail("Save is not enabled"));
            Say("saved");
            QApplication::exit(0);
            return;
        }
        if (drop && done && ++ticks > 300)  // 30 s
            return void(Fail("nothing was dropped"));
        if (done)
            return;
        if (++ticks > 300) {  // 30 s
            done = true;
            std::fprintf(stderr, "window %s, tree %s%s, Copy %s, clipboard %s\n",
                         shell.MainFrame() && shell.MainFrame()->CurrentDocFrame() ? "yes" : "no",
                         tree ? "yes" : "no", tree && tree->hasFocus() ? " with the focus" : "",
                         shell.MainFrame() && shell.MainFrame()->IsCommandEnabled(kEditCopy)
                             ? "enabled"
                             : "disabled",
                         ClipboardHoldsRecord() ? "holds a record" : "holds no record");
            Fail(copy ? "nothing was copied" : "the clipboard never offered a record");
            return;
        }
        if (!tree || !tree->RecordItem(record))
            return;
        if (drag || drop) {
            // No window manager places the windows: each program takes one half of the screen.
            QWidget* window = shell.MainFrame();
            if (!placed) {
                placed = true;
                window->setWindowState(Qt::WindowNoState);
                window->setGeometry(drag ? 0 : 640, 0, 620, 700);
                return;
            }
            QTreeWidgetItem* item =
                guide < 0 ? tree->RecordItem(record) : tree->GuideWaveItem(record, guide);
            if (!item)
                return void((done = true, Fail("no such item")));
            if (!window->windowHandle() || !window->windowHandle()->isExposed())
                return;
            if (item->parent())
                item->parent()->setExpanded(true);
            tree->scrollToItem(item);
            // The part of the item in view: a deep item's text runs past the narrow tree pane.
            const QRect rect = tree->visualItemRect(item).intersected(tree->viewport()->rect());
            if (!rect.isValid())
                return;
            const QPoint at = tree->viewport()->mapToGlobal(rect.center());
            done = true;
            ticks = 0;
            shown = CountItems(tree->RootItem());
            std::printf("at %d %d\n", at.x(), at.y());
            std::fflush(stdout);
            return;
        }
        // As a click on the record does: the window active, the tree with the focus and the
        // record chosen.
        if (QApplication::activeWindow() != shell.MainFrame())
            shell.MainFrame()->activateWindow();
        if (!tree->hasFocus())
            tree->setFocus(Qt::MouseFocusReason);
        if (copy) {
            tree->SelectItem(tree->RecordItem(record));
            if (!tree->hasFocus())
                return;
            PressKey(tree, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
            if (!ClipboardHoldsRecord())
                return;
            done = true;
            Say("copied");
            return;
        }
        tree->SelectItem(tree->RecordItem(record));
        // The window's update pass enables Paste once the clipboard offers a record.
        if (!ClipboardHoldsRecord() || !shell.MainFrame()->Action(kEditPaste)->isEnabled())
            return;
        done = true;
        if (!tree->hasFocus())
            return void(Fail("the record tree has no focus"));
        const int before = tree->RootItem()->childCount();
        PressKey(tree, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        if (tree->RootItem()->childCount() != before + 1)
            return void(Fail("Ctrl+V pasted nothing"));
        if (!Run(shell, kFileSave))
            return void(Fail("Save is not enabled"));
        Say("saved");
        QApplication::exit(0);
    });
    poll.start(100);

    // The copying side lives until the test closes its input: the clipboard's owner serves the
    // other program's paste.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            input.setEnabled(false);
            if (CCaXTreeView* tree = drag ? TreeOf(shell) : nullptr) {
                std::printf("items %d\n", CountItems(tree->RootItem()));
                std::fflush(stdout);
            }
            QApplication::exit(done ? 0 : 1);
        }
    });
    input.setEnabled(copy || drag);

    return QApplication::exec();
}
