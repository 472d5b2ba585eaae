// Gauge > Cal Records Transfer from the real main window: the menu entry runs the command, which
// looks for the gauge on USB, says so when none is attached, and leaves the gauge commands enabled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "core/ShowMessageBox.h"
#include "gauge/GaugeUsb.h"
#include "tests/support/QtTempFolder.h"

namespace {

QAction* MenuEntry(CMainFrame& frame, const QString& menu, int id) {
    for (QAction* top : frame.menuBar()->actions()) {
        if (!top->menu() || top->text().remove('&') != menu)
            continue;
        for (QAction* a : top->menu()->actions())
            if (a == frame.Action(id))
                return a;
    }
    return nullptr;
}

TEST(CalRecordsMenu, TheGaugeMenuRunsTheCommand) {
    trovtest::QtTempFolder sysfs;  // a USB tree without a gauge
    trovtest::QtTempFolder run;    // the instance channel's folder
    qputenv(gaugeusb::kSysfsRootVariable, QFile::encodeName(sysfs.path()));
    std::vector<std::string> boxes;
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&boxes](const std::string& text, unsigned, const unsigned*) {
            boxes.push_back(text);
            return kIdOk;
        });

    CTrovConnectApp app;
    CTrovShell shell(app);
    ASSERT_TRUE(shell.InitInstance({}, run.path()));
    CMainFrame& frame = *shell.MainFrame();
    QAction* entry = MenuEntry(frame, "Gauge", cmd::kGaugeCalRecords);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().remove('&'), "Cal Records Transfer...");
    ASSERT_TRUE(entry->isEnabled());
    boxes.clear();
    entry->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"uTROV-TS device not detected."});
    EXPECT_TRUE(app.IsGaugeIdle());
    EXPECT_TRUE(entry->isEnabled());

    frame.close();
    SetMessageBoxHandler(previous);
    qunsetenv(gaugeusb::kSysfsRootVariable);
}

}  // namespace
