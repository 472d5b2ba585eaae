// The desktop side of the gauge connection: a download against the fake gauge with the real
// progress dialog, cancelled through its Cancel button, and server text shown as plain text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "gauge/ui/CGaugeCommUi.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/gauge/GaugeTestUtil.h"
#include "tests/gauge/ServerProcess.h"

namespace {

// One QApplication for the process, built on first use. It keeps a reference to argc and uses argv
// for as long as it lives, which is why both are static too.
QApplication& App() {
    static int argc = 1;
    static char name[] = "test_gauge_comm_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Settings held in memory, so that the test touches no real device file.
class MapIni : public GaugeDeviceIni {
public:
    std::optional<std::string> GetValue(const std::string& s, const std::string& k) const override {
        // The line break keeps section and key apart: without it, "ab" with "c" and "a" with "bc"
        // would share one entry.
        auto it = m_values.find(s + "\n" + k);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    void SetValue(const std::string& s, const std::string& k, const std::string& v) override {
        m_values[s + "\n" + k] = v;
    }

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace

TEST(GaugeCommUi, ProgressDialogShowsTransferAndCancels) {
    // Must come first, as no widget may be created before the QApplication.
    App();
    trovtest::TempDir gaugeRoot, data, local;
    trovtest::ServerProcess server;
    const int port = trovtest::StartFakeGauge(server, gaugeRoot.Path());
    ASSERT_NE(port, 0);
    trovtest::WriteFile(gaugeRoot / "Storage Card/TROV/jobs/A.WV3", trovtest::RandomBytes(200000));
    trovtest::WriteFile(gaugeRoot / "Storage Card/TROV/jobs/BIG.WV3",
                        trovtest::RandomBytes(8 << 20));
    trovtest::WriteFile(local / "BIG.WV3", "old");

    CGaugeCommUi ui(nullptr, nullptr);
    MapIni ini;
    FtpClientSettings settings;
    settings.port = port;
    settings.log = false;
    CuTROVComm comm(ui, ini, settings, data.Path());
    comm.m_strAddress = "127.0.0.1";
    ASSERT_TRUE(comm.Connect());
    // Creates the progress dialog that is fetched next, with the file size as its total.
    comm.StartProgress(154, 200000);
    CProgressDlg* dlg = ui.ProgressDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(comm.DownloadFile("jobs/A.WV3", local.Path(), 200000, 0));
    EXPECT_EQ(dlg->Progress()->value(), 200000);
    EXPECT_EQ(dlg->Text(1114)->text(), "200000");
    // Plain text keeps markup in a name or reply from the gauge from being rendered.
    EXPECT_EQ(dlg->Text(1112)->textFormat(), Qt::PlainText);

    // Cancel pressed while the download runs: the old local file stays.
    ui.CloseProgress();
    comm.StartProgress(154, 8 << 20);
    // DownloadFile() blocks this thread, so the cancel is queued beforehand and runs once the
    // download lets events through. The dialog is looked up only then, because the first one has
    // been closed.
    QTimer::singleShot(0, [&] { ui.ProgressDialog()->reject(); });
    EXPECT_FALSE(comm.DownloadFile("jobs/BIG.WV3", local.Path(), 8 << 20, 0));
    EXPECT_EQ(trovtest::ReadFile(local / "BIG.WV3"), "old");
    ui.CloseProgress();
    comm.Disconnect();
}
