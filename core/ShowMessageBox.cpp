/*
 * Sends each message box through one handler shared by the whole program, guarded by g_mutex, or
 * prints the text to standard error and answers with the default button when no handler is set.
 */
#include "core/ShowMessageBox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
MessageBoxHandler g_handler;

int ShowWithoutDisplay(const std::string& text, unsigned type, const unsigned*) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return MessageBoxDefaultButton(type);
}

}  // namespace

int ShowMessageBox(const std::string& text, unsigned type, const unsigned* captions) {
    MessageBoxHandler handler;
    {
        // The handler is copied under the lock and called after it is released. g_mutex is not
        // recursive, so a handler that opens another box or installs a new handler would otherwise
        // deadlock.
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    return handler ? handler(text, type, captions) : ShowWithoutDisplay(text, type, captions);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(g_mutex);
    std::swap(g_handler, handler);
    return handler;
}

std::vector<int> MessageBoxButtons(unsigned type) {
    std::vector<int> buttons;
    switch (type & kMbTypeMask) {
        case kMbOkCancel:
            buttons = {kIdOk, kIdCancel};
            break;
        case kMbAbortRetryIgnore:
            buttons = {kIdAbort, kIdRetry, kIdIgnore};
            break;
        case kMbYesNoCancel:
            buttons = {kIdYes, kIdNo, kIdCancel};
            break;
        case kMbYesNo:
            buttons = {kIdYes, kIdNo};
            break;
        case kMbRetryCancel:
            buttons = {kIdRetry, kIdCancel};
            break;
        default:
            buttons = {kIdOk};
            break;
    }
    if (type & kMbHelp)
        buttons.push_back(kIdHelp);
    return buttons;
}

int MessageBoxDefaultButton(unsigned type) {
    const std::vector<int> buttons = MessageBoxButtons(type);
    // The default-button bits become a zero-based index: kMbDefButton3, 0x200, gives 2. With
    // kMbYesNo there are only two buttons, so that index falls back to the first, kIdYes.
    const size_t index = (type & kMbDefMask) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

unsigned MessageBoxCaptionId(int buttonId, const unsigned* captions) {
    if (captions && buttonId >= 1 && buttonId <= 9 && captions[buttonId] != 0)
        return captions[buttonId];
    return static_cast<unsigned>(buttonId);
}
