// The program's own windows around one calibration file, driven from the command line, for the
// tests that pass records between two running programs over the desktop's clipboard.
//
//   trov-transfer-harness --copy FILE RECORD CHANNEL
//       selects record RECORD (0-based) in the file's record tree and presses Ctrl+C; prints
//       "copied" once the clipboard holds it, then keeps serving the clipboard until its standard
//       input closes, and ends with 0.
//   trov-transfer-harness --paste FILE RECORD CHANNEL
//       waits until the clipboard offers a calibration record, selects record RECORD, presses
//       Ctrl+V, runs File > Save, prints "saved" and ends with 0.
//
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
    if (argc != 5 ||
        (std::strcmp(argv[1], "--copy") != 0 && std::strcmp(argv[1], "--paste") != 0)) {
        std::fprintf(stderr, "usage: %s --copy|--paste FILE RECORD CHANNEL\n", argv[0]);
        return 2;
    }
    const bool copy = std::strcmp(argv[1], "--copy") == 0;
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int record = std::atoi(argv[3]);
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
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            return;
        CCaXTreeView* tree = TreeOf(shell);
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
        // As a click on the record does: the window active, the tree with the focus and the
        // record chosen.
        if (QApplication::activeWindow() != shell.MainFrame())
            QApplication::setActiveWindow(shell.MainFrame());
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
            QApplication::exit(done ? 0 : 1);
        }
    });
    input.setEnabled(copy);

    return QApplication::exec();
}
