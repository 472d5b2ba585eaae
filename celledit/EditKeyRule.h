#pragma once
// What the editor does with a key it receives: whether it tells its host (and with which code),
// whether the edit window then handles the key itself, and which key it passes on to its parent
// window so that the host moves its focus cell.

namespace celledit {

struct EditKeyAction {
    bool fireKeyDown = false;
    short eventCode = 0;           // the code the KeyDown event carries
    bool defaultHandling = false;  // the edit window handles the key after the event
    short postToParent = 0;        // a key posted to the parent afterwards; 0 for none
};

// An arrow ends the edit without keeping the text (the host sees Escape) and moves the host's
// focus cell; Enter keeps it (the host sees Enter) and moves one cell to the right; Tab is
// swallowed unless the host wants tabs; every other key is reported and then typed.
EditKeyAction EditKeyRule(short virtualKey, bool wantTabs);

}  // namespace celledit
