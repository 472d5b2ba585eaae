#pragma once
// Picking a file in a file dialog as the person does, by its name.

#include <QFileDialog>
#include <QString>
#include <QWidget>

// Selects the file in the dialog's current folder (or by its full path).
inline void PickFile(QFileDialog& dialog, const QString& file) {
    // The name box takes a selected file only while it has no focus.
    if (QWidget* focused = dialog.focusWidget())
        focused->clearFocus();
    dialog.selectFile(file);
}
