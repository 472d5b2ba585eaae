#pragma once
// The dark palettes the program is looked at with, built here so that a test needs neither the
// desktop's Qt settings tool nor its GTK theme: each as that tool or theme gives it to Qt.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <utility>

namespace palettes {

// A palette as a colour scheme file writes it: the 21 colours of each group in the order of
// QPalette's roles.
inline QPalette Scheme(const char* active, const char* disabled, const char* inactive) {
    QPalette palette;
    const std::pair<QPalette::ColorGroup, const char*> groups[] = {
        {QPalette::Active, active}, {QPalette::Disabled, disabled}, {QPalette::Inactive, inactive}};
    for (const auto& [group, colours] : groups) {
        const QStringList names = QString::fromLatin1(colours).split(',', Qt::SkipEmptyParts);
        for (int role = 0; role < names.size() && role < QPalette::NColorRoles; ++role)
            palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                             QColor(names[role].trimmed()));
    }
    return palette;
}

// The mid-dark scheme that the desktop's Qt settings tool ships as its "darker" colours.
inline QPalette MidDark() {
    return Scheme(
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, "
        "#ffffffff, #ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff3f3f36, #ffffffff, #80ffffff",
        "#ff808080, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ff808080, #ffffffff, "
        "#ff808080, #ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #ff808080, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff3f3f36, #ffffffff, #80ffffff",
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, "
        "#ffffffff, #ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff3f3f36, #ffffffff, #80ffffff");
}

// The palette Qt's GTK theme gives with the GTK theme's dark variant: its lists darker than its
// window, and the light palette's blue highlight.
inline QPalette GtkDark() {
    return Scheme(
        "#fff0f0f0, #ff323232, #ff4b4b4b, #ff2a2a2a, #ff212121, #ff262626, #fff0f0f0, #ff4b4b4b, "
        "#fff0f0f0, #ff242424, #ff323232, #ff191919, #ff308cc6, #fff0f0f0, #ff308cc6, #ffff00ff, "
        "#ff2b2b2b, #ff000000, #ffffffdc, #ff000000, #80f0f0f0",
        "#ff828282, #ff323232, #ff4b4b4b, #ff2a2a2a, #ffbebebe, #ff262626, #ff828282, #ff4b4b4b, "
        "#ff828282, #ff323232, #ff323232, #ff252525, #ff919191, #fff0f0f0, #ff308cc6, #ffff00ff, "
        "#ff2b2b2b, #ff000000, #ffffffdc, #ff000000, #80f0f0f0",
        "#fff0f0f0, #ff323232, #ff4b4b4b, #ff2a2a2a, #ff212121, #ff262626, #fff0f0f0, #ff4b4b4b, "
        "#fff0f0f0, #ff242424, #ff323232, #ff191919, #ff308cc6, #fff0f0f0, #ff308cc6, #ffff00ff, "
        "#ff2b2b2b, #ff000000, #ffffffdc, #ff000000, #80f0f0f0");
}

}  // namespace palettes
