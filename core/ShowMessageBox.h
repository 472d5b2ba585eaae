#pragma once
// The one routine through which the program shows message boxes. The box itself belongs to the
// user interface, which installs it with SetMessageBoxHandler; until then (and in programs without
// a user interface) the text goes to standard error and the box's default button is taken, so an
// unattended run never waits.
//
// type is the message-box type word: the button set in its low four bits, the icon and the
// default button above. captions, when given, is a table of string-table ids indexed by button id
// (entries 1 to 9 are read); a zero entry keeps the button's own caption.

#include <functional>
#include <string>
#include <vector>

// Button sets (low four bits of the type word).
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbTypeMask = 0xF;
// Icons.
inline constexpr unsigned kMbIconStop = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbIconMask = 0xF0;
// Default button: the first unless one of these is given.
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;
inline constexpr unsigned kMbDefButton4 = 0x300;
inline constexpr unsigned kMbDefMask = 0xF00;
// Adds a Help button.
inline constexpr unsigned kMbHelp = 0x4000;

// Button ids: what ShowMessageBox returns, and the string-table ids of their default captions.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdClose = 8;
inline constexpr int kIdHelp = 9;

using MessageBoxHandler =
    std::function<int(const std::string& text, unsigned type, const unsigned* captions)>;

// Shows a modal message box and returns the id of the button that closed it.
int ShowMessageBox(const std::string& text, unsigned type, const unsigned* captions = nullptr);

// Installs the box of the user interface; an empty handler restores the one without a display.
// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The buttons of a type word, in the order the box shows them (Help last when asked for).
std::vector<int> MessageBoxButtons(unsigned type);
// The id of the button that the type word makes the default.
int MessageBoxDefaultButton(unsigned type);
// The string-table id of a button's caption: the caller's table entry when given and not zero,
// else the button's own id.
unsigned MessageBoxCaptionId(int buttonId, const unsigned* captions);
