/*
 * Decides from the key and the tab wish alone, touches no window, and returns a record for the
 * caller to carry out.
 */
#include "celledit/EditKeyRule.h"

#include "celledit/VirtualKeys.h"

namespace celledit {

EditKeyAction EditKeyRule(short virtualKey, bool wantTabs) {
    EditKeyAction action;
    switch (virtualKey) {
        case kVkTab:
            // The untouched defaults mean no event, no typing and no posted key; a wanted Tab goes
            // on to the common ending.
            if (!wantTabs)
                return action;
            break;
        case kVkLeft:
        case kVkUp:
        case kVkRight:
        case kVkDown:
            action.fireKeyDown = true;
            action.eventCode = kVkEscape;
            action.postToParent = virtualKey;
            return action;
        // The event carries 13 but the parent is sent 39.
        case kVkReturn:
            action.fireKeyDown = true;
            action.eventCode = kVkReturn;
            action.postToParent = kVkRight;
            return action;
        default:
            break;
    }
    action.fireKeyDown = true;
    action.eventCode = virtualKey;
    action.defaultHandling = true;
    return action;
}

}  // namespace celledit
