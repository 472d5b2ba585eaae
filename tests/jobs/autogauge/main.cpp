// The suite's own main: a private home (settings store, data folder) and a QCoreApplication for
// the run's timers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "tests/support/QtTempFolder.h"

int main(int argc, char** argv) {
    trovtest::QtTempFolder home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/share").toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZOM"));
    QCoreApplication::setApplicationName(QStringLiteral("TROVManager"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
