#pragma once
// A fake gauge, local folders, recorded settings, boxes and status texts for the tests of the
// gauge commands' windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "gauge/ui/GaugeCommandContext.h"
#include "platform/ui/CFrameLink.h"
#include "tests/gauge/GaugeCommFakes.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

namespace trovtest {

// The application lives until the process ends: mouse events made here hold Qt's pointing
// device, which must not outlive a destroyed application.
inline QApplication& App() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "test_gauge_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Lets queued calls and timers run until pred holds or ms have passed.
inline bool WaitUntil(const std::function<bool()>& pred, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What was let go with deleteLater goes, as on the program's event loop's next turn. Qt 6.8
        // keeps it past processEvents until exit, when a file dialog can no longer save its state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

class StatusFrame : public CFrameLink {
public:
    void SetStatusText(const QString& text) override { texts.push_back(text.toStdString()); }
    QWidget* DialogOwner() override { return nullptr; }
    std::vector<std::string> texts;
};

// Answers message boxes from a script (first matching text part wins, else the box's default)
// and records every text and the thread that asked.
class ScriptedBoxes {
public:
    ScriptedBoxes() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                texts.push_back(text);
                onUiThread.push_back(QThread::currentThread() == qApp->thread());
                for (auto it = answers.begin(); it != answers.end(); ++it) {
                    if (text.find(it->first) != std::string::npos) {
                        const int a = it->second;
                        answers.erase(it);
                        return a;
                    }
                }
                return MessageBoxDefaultButton(type);
            });
    }
    ~ScriptedBoxes() { SetMessageBoxHandler(m_previous); }
    void Answer(const std::string& part, int id) { answers.emplace_back(part, id); }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& t : texts)
            n += t.find(part) != std::string::npos;
        return n;
    }
    std::deque<std::pair<std::string, int>> answers;
    std::vector<std::string> texts;
    std::vector<bool> onUiThread;

private:
    MessageBoxHandler m_previous;
};

class GaugeUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Starts the fake gauge; extra arguments go to it.
    void StartGauge(const std::vector<std::string>& extra = {}) {
        port = StartFakeGauge(server, gaugeRoot.Path(), extra);
        ASSERT_NE(port, 0);
    }
    std::string Jobs(const std::string& name) const {
        return gaugeRoot / ("Storage Card/TROV/jobs/" + name);
    }
    std::string Panels(const std::string& name) const {
        return gaugeRoot / ("Storage Card/TROV/Panels/" + name);
    }
    GaugeCommandContext Context() {
        GaugeCommandContext c;
        c.frame = &frame;
        c.ftp.port = port;
        c.ftp.log = false;
        c.timeouts.connectMs = 3000;
        c.timeouts.replyMs = 3000;
        c.timeouts.dataMs = 3000;
        c.timeouts.graceMs = 1000;
        c.upgradeAccount.port = port;
        c.upgradeAccount.password = "1234";
        c.dataFolder = data.Path();
        c.deviceIni = &ini;
        c.jobsFolder = [this] { return jobsFolder; };
        c.setJobsFolder = [this](const std::string& f) { jobsFolder = f; };
        c.importSortColumn = [this] { return sortSetting; };
        c.storeImportSortColumn = [this](int32_t v) { sortSetting = v; };
        c.importFileType = [this] { return typeSetting; };
        c.storeImportFileType = [this](int32_t v) { typeSetting = v; };
        c.exportFilterIndex = [this] { return filterSetting; };
        c.storeExportFilterIndex = [this](int32_t v) { filterSetting = v; };
        c.openDocument = [this](const QString& p) {
            opened.push_back(p.toStdString());
            return true;
        };
        return c;
    }

    TempFolder gaugeRoot, data, local;
    ServerProcess server;
    int port = 0;
    MapIni ini;
    StatusFrame frame;
    ScriptedBoxes boxes;
    std::string jobsFolder;
    int32_t sortSetting = 0;
    int32_t typeSetting = 0;
    int32_t filterSetting = 0;
    std::vector<std::string> opened;
};

}  // namespace trovtest
