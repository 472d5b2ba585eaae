/*
 * Turns a type word and a text into a modal QMessageBox and its outcome into a button id.
 * CreateMessageBox attaches the id to each button as a property, and MessageBoxResult reads it
 * back after the box has closed, so both must be given the same type word. The two Install
 * functions hand this display, and the event log's screen effects, to the core code, which calls
 * them through function objects.
 */
#include "platform/ui/VekMessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include "core/EventLog.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"

namespace {

// The property that ties a Qt button to its id, so the answer depends neither on the caption nor
// on Qt's button values.
constexpr const char* kButtonIdProperty = "vekButtonId";

QMessageBox::StandardButton StandardButtonFor(int id) {
    switch (id) {
        case kIdOk:
            return QMessageBox::Ok;
        case kIdCancel:
            return QMessageBox::Cancel;
        case kIdAbort:
            return QMessageBox::Abort;
        case kIdRetry:
            return QMessageBox::Retry;
        case kIdIgnore:
            return QMessageBox::Ignore;
        case kIdYes:
            return QMessageBox::Yes;
        case kIdNo:
            return QMessageBox::No;
        case kIdClose:
            return QMessageBox::Close;
        case kIdHelp:
            return QMessageBox::Help;
        default:
            return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconFor(unsigned type) {
    // Only the icon bits are compared, so button and default bits in the same word do not disturb
    // the choice.
    switch (type & kMbIconMask) {
        case kMbIconStop:
            return QMessageBox::Critical;
        case kMbIconQuestion:
            return QMessageBox::Question;
        case kMbIconExclamation:
            return QMessageBox::Warning;
        case kMbIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The program's main window, when there is one.
QWidget* MainWindow() {
    // The cast fails when there is no application object or it is not a widget application; the
    // box then has no owner.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // A hidden main window is passed over, as a box should not belong to a window the user cannot
    // see.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, unsigned type,
                                              const unsigned* captions, QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setText(text);
    box->setIcon(IconFor(type));
    const int defaultId = MessageBoxDefaultButton(type);
    QAbstractButton* cancel = nullptr;
    for (int id : MessageBoxButtons(type)) {
        QPushButton* button = box->addButton(StandardButtonFor(id));
        button->setProperty(kButtonIdProperty, id);
        const std::string caption = VekLoadString(MessageBoxCaptionId(id, captions));
        // A caption missing from the string table leaves the button with Qt's own text.
        if (!caption.empty())
            button->setText(QString::fromStdString(caption));
        if (id == defaultId)
            box->setDefaultButton(button);
        if (id == kIdCancel)
            cancel = button;
    }
    // Escape answers Cancel, or OK when that is the only button; other boxes need a choice.
    if (cancel)
        box->setEscapeButton(cancel);
    else if ((type & kMbTypeMask) == kMbOk)
        box->setEscapeButton(box->defaultButton());
    return box;
}

int MessageBoxResult(const QMessageBox& box, unsigned type) {
    // A null clicked button means the box was closed without one; the answer is then Cancel if the
    // type offers it, otherwise the type's default button.
    if (const QAbstractButton* clicked = box.clickedButton()) {
        const QVariant id = clicked->property(kButtonIdProperty);
        if (id.isValid())
            return id.toInt();
    }
    const std::vector<int> buttons = MessageBoxButtons(type);
    for (int id : buttons)
        if (id == kIdCancel)
            return kIdCancel;
    return MessageBoxDefaultButton(type);
}

int ShowQtMessageBox(const std::string& text, unsigned type, const unsigned* captions) {
    auto box = CreateMessageBox(QString::fromStdString(text), type, captions, MainWindow());
    // The value exec returns is Qt's and not one of the program's ids, so it is dropped and the id
    // is read from the box, which must still exist at that point.
    box->exec();
    return MessageBoxResult(*box, type);
}

void InstallQtMessageBox() {
    SetMessageBoxHandler(ShowQtMessageBox);
}

void InstallQtEventLogEffects(std::function<void(const std::string&)> statusText,
                              std::function<void(int)> exitProcess) {
    EventLog::Effects effects;
    // Both functions are moved on as given, so an exitProcess left out arrives as an empty
    // function.
    effects.statusText = std::move(statusText);
    effects.exitProcess = std::move(exitProcess);
    effects.asteriskSound = [] { QApplication::beep(); };
    EventLog::SetEffects(std::move(effects));
}
