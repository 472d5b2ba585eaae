#pragma once
// The menus of the main frame, one menu bar per document family: the window that is active
// chooses the bar by its family (the resource id of its document's family, 0 without a
// document). Texts carry their shortcut after a tab ("&Save\tCtrl+S"); the key works while the
// command is enabled.
#include <utility>
#include <vector>

namespace menus {

// The block of recent files in a File menu.
inline constexpr int kRecentFiles = -1;

struct Item {
    // The tables write an entry as {id, text} or {id, text, items}: every member gets a value,
    // and an entry added later needs no trailing {} to say it has no submenu.
    Item() = default;
    Item(int itemId, const char* itemText, std::vector<Item> subItems = {})
        : id(itemId), text(itemText), items(std::move(subItems)) {}

    int id = 0;  // 0 with no text: a separator; 0 with items: a submenu
    const char* text = nullptr;
    std::vector<Item> items;  // the submenu's items
};

struct Menu {
    const char* title;
    std::vector<Item> items;
};

using MenuBar = std::vector<Menu>;

// Menu bar ids: the families' resource ids, and 128 for the main frame without a document.
inline constexpr int kMainMenu = 128;
inline constexpr int kJobMenu = 130;
inline constexpr int kCalibrationMenu = 133;
inline constexpr int kLogMenu = 134;
inline constexpr int kCalFormMenu = 183;

// The menu bar id of a family (129 and 130 share the job menus, 134 and 184 the log menus);
// 0 gives the main menu, and a family of its own without a menu gets the plain document menus.
int MenuBarId(int family);
// The menu bar with that id; the main menu for an unknown id.
const MenuBar& MenuBarFor(int menuBarId);
// Every menu bar id of the program.
std::vector<int> MenuBarIds();

// The context menu registered under the name of string 9803 ("Edit"): Cut, Copy and Paste.
inline constexpr int kEditPopup = 419;
const std::vector<Item>& EditPopup();

}  // namespace menus
