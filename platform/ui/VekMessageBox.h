#pragma once
// The message box of the user interface behind ShowMessageBox: owned by the main window, titled
// with the application's name, centred over its owner, its buttons captioned from the string
// table (entries 1 to 9, or the caller's table) so they follow the language in use.

#include <QString>
#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

// Makes ShowMessageBox show QMessageBoxes.
void InstallQtMessageBox();

// Gives the event log its effects on the screen: the main frame's status-bar text (pane 0) and
// the desktop's alert sound for warnings; exitProcess, when given, ends the program after an
// error event (std::exit with the code otherwise).
void InstallQtEventLogEffects(std::function<void(const std::string&)> statusText,
                              std::function<void(int)> exitProcess = {});

// Shows the box modally and returns the id of the button that closed it.
int ShowQtMessageBox(const std::string& text, unsigned type, const unsigned* captions);

// Builds the box for a type word without showing it; each button carries its id.
std::unique_ptr<QMessageBox> CreateMessageBox(const QString& text, unsigned type,
                                              const unsigned* captions, QWidget* owner);
// The id of the button that closed a box built by CreateMessageBox.
int MessageBoxResult(const QMessageBox& box, unsigned type);
