// What the user reads when the gauge fails an import, an export or a listing, through the
// message boxes of the real import dialog and export run: the reply or event that failed it, in
// words, and nothing left behind (no temporary file, no half file on either side, no list that
// looks like an empty gauge).
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "gauge/ui/CGaugeExportRun.h"
#include "gauge/ui/CImportFromDlg.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/ui/CVekListCtrl.h"
#include "platform/ui/SharedDialogs.h"
#include "tests/gauge/ui/GaugeUiFixture.h"

using namespace trovtest;
namespace fs = std::filesystem;

namespace {

enum class Action {
    Import,  // open the import dialog, import the file
    Export,  // export the file from the local folder
    Listing  // open the import dialog: its first listing
};

struct Row {
    const char* what;
    std::vector<std::string> gauge;  // fake gauge arguments; empty with a hostile mode
    const char* hostileMode;         // nullptr: the fake gauge
    Action action;
    const char* file;
    bool cancelWhenStalled;
    std::vector<std::string> shown;  // parts of the one failure box, in this order
    std::vector<std::string> notShown;
};

class GaugeFailures : public GaugeUiTest {
protected:
    void SetUp() override {
        GaugeUiTest::SetUp();
        if (const char* old = ::getenv("TMPDIR"))
            oldTmpdir = old;
        ::setenv("TMPDIR", tmp.Path().c_str(), 1);
        jobsFolder = local.Path();
    }
    void TearDown() override {
        if (oldTmpdir)
            ::setenv("TMPDIR", oldTmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // The box that is not the "exists" question.
    std::string FailureBox() const {
        std::string text;
        int n = 0;
        for (const std::string& t : boxes.texts) {
            if (t.find("exists.\nContinue import?") != std::string::npos)
                continue;
            text = t;
            ++n;
        }
        EXPECT_EQ(n, 1) << "failure boxes";
        return text;
    }

    void RunImport(const Row& row) {
        auto dlg = std::make_unique<CImportFromDlg>(Context(), "127.0.0.1");
        dlg->Start();
        ASSERT_TRUE(WaitUntil([&] { return dlg->isVisible() || dlg->result() != 0; }));
        if (row.action == Action::Listing) {
            // Nothing is shown as if it were the gauge's list.
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), CImportFromDlg::kNoConnection);
            EXPECT_TRUE(dlg->Entries().empty());
            return;
        }
        ASSERT_TRUE(dlg->isVisible());
        dlg->OnFileTypeChanged(1);
        ASSERT_TRUE(WaitUntil([&] { return !dlg->Runner().IsBusy(); }));
        CVekListCtrl* list = dlg->List();
        bool found = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const bool it = list->topLevelItem(i)->text(0).toStdString() == row.file;
            list->topLevelItem(i)->setSelected(it);
            found = found || it;
        }
        ASSERT_TRUE(found) << row.file;
        boxes.Answer("exists.\nContinue import?", kIdYes);
        dlg->OnImport();
        if (row.cancelWhenStalled) {
            // Cancel once the download waits for bytes that never come.
            ASSERT_TRUE(WaitUntil([&] {
                CProgressDlg* p = dlg->Runner().ProgressDialog();
                return p && p->Text(1147) &&
                       p->Text(1147)->text().contains(QString::fromUtf8(row.file));
            }));
            QElapsedTimer t;
            t.start();
            WaitUntil([&] { return t.elapsed() > 300; });
            ASSERT_TRUE(dlg->Runner().ProgressDialog());
            dlg->Runner().ProgressDialog()->reject();
        }
        ASSERT_TRUE(WaitUntil([&] { return !dlg->Runner().IsBusy(); }));
        EXPECT_TRUE(dlg->LastImported().empty());
        EXPECT_TRUE(dlg->isVisible());
    }

    void RunExport(const Row& row) {
        auto run = std::make_unique<CGaugeExportRun>(Context(), "127.0.0.1", nullptr);
        run->ExportChosen({QString::fromStdString(local / row.file)});
        ASSERT_TRUE(WaitUntil([&] { return !run->Runner().IsBusy() && run->FileDialog(); }));
        run->FileDialog()->hide();
        run.reset();
    }

    TempFolder tmp;
    std::optional<std::string> oldTmpdir;  // TMPDIR before the test; none when it was unset
};

}  // namespace

TEST_F(GaugeFailures, EachFailureSaysWhatHappenedAndLeavesNothingBehind) {
    const std::string bigDrop = RandomBytes(3 << 20, 11);
    const Row rows[] = {
        {"the gauge refuses STOR",
         {"--refuse-stor", "GONE.wv3"},
         nullptr,
         Action::Export,
         "GONE.wv3",
         false,
         {"'GONE.wv3' could not be exported to the gauge.\n\nTransfer has failed.\n\n550 Refused."},
         {"DELE", "No such file"}},
        {"the gauge drops the connection mid-export",
         {"--drop-stor", "DROP.wv3"},
         nullptr,
         Action::Export,
         "DROP.wv3",
         false,
         {"The gauge stopped answering while 'DROP.wv3' was being exported",
          "connection to it was lost", "The file may not have arrived whole."},
         {"could not be exported to the gauge"}},
        {"the gauge drops the connection mid-import",
         {"--throttle", "1000000"},
         nullptr,
         Action::Import,
         "drop_big.wv3",
         false,
         {"The gauge stopped answering while 'drop_big.wv3' was being imported",
          "connection to it was lost", "The file was not imported."},
         {"Could not write to local file"}},
        {"the gauge sends half of what SIZE announced",
         {},
         nullptr,
         Action::Import,
         "short_half.wv3",
         false,
         {"The gauge sent less of 'short_half.wv3' than it announced: 5000 of 10000 bytes."},
         {"Could not write to local file"}},
        {"cancel while the gauge sends nothing",
         {},
         nullptr,
         Action::Import,
         "stall_x.wv3",
         true,
         {"The import of 'stall_x.wv3' was cancelled."},
         {"Could not write to local file", "Network"}},
        {"a listing past the bound",
         {},
         "endless-list",
         Action::Listing,
         "",
         false,
         {"Could not connect to device\n\n",
          "The list of files on the gauge could not be read: the folder "
          "'\\Storage Card\\TROV\\jobs' lists more than 20000 entries."},
         {}},
        {"a listing past the bound before an export",
         {},
         "endless-list",
         Action::Export,
         "ANY.wv3",
         false,
         {"'ANY.wv3' could not be exported to the gauge.\n\n",
          "the folder '\\Storage Card\\TROV\\' lists more than 20000 entries."},
         {"Transfer has"}},
        {"a reply to PWD that never ends",
         {},
         "endless-pwd",
         Action::Listing,
         "",
         false,
         {"Could not connect to device\n\n", "The gauge's reply could not be read",
          "the list of files in '\\Storage Card\\TROV\\jobs'", "the connection to it was closed",
          "reply did not end"},
         {"Not logged in"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        boxes.texts.clear();
        boxes.answers.clear();
        server.Stop();
        for (const auto& e : fs::directory_iterator(local.Path()))
            fs::remove_all(e.path());
        if (row.hostileMode) {
            port = StartHostileFtp(server, row.hostileMode);
            ASSERT_NE(port, 0);
        } else {
            fs::remove_all(gaugeRoot.Path() + "/Storage Card");
            WriteFile(Jobs("drop_big.wv3"), bigDrop);
            WriteFile(Jobs("short_half.wv3"), std::string(10000, 'h'));
            WriteFile(Jobs("stall_x.wv3"), "stalled");
            StartGauge(row.gauge);
        }
        // An old local copy that a failed import must leave as it was.
        if (row.action == Action::Import)
            WriteFile(local / row.file, "old copy");
        if (row.action == Action::Export)
            WriteFile(local / row.file, RandomBytes(20000, 12));

        if (row.action == Action::Export)
            RunExport(row);
        else
            RunImport(row);

        const std::string box = FailureBox();
        size_t at = 0;
        for (const std::string& part : row.shown) {
            const size_t found = box.find(part, at);
            EXPECT_NE(found, std::string::npos) << "missing \"" << part << "\" in:\n" << box;
            if (found != std::string::npos)
                at = found + part.size();
        }
        for (const std::string& part : row.notShown)
            EXPECT_EQ(box.find(part), std::string::npos) << "\"" << part << "\" in:\n" << box;

        // Nothing left behind: the old local copy untouched, no temporary download, no upload
        // copy, nothing half-written on the gauge.
        if (row.action == Action::Import) {
            EXPECT_EQ(ReadFile(local / row.file), "old copy");
        }
        EXPECT_EQ(CountFiles(local.Path(), "ftp"), 0);
        int tmpLeft = 0;
        for (const auto& e : fs::recursive_directory_iterator(tmp.Path()))
            tmpLeft += e.is_regular_file();
        EXPECT_EQ(tmpLeft, 0);
        // A gauge that has gone keeps what reached it; the message says so. A refusal leaves
        // nothing.
        if (row.action == Action::Export && !row.gauge.empty() && row.gauge[0] == "--refuse-stor") {
            EXPECT_FALSE(fs::exists(Jobs(row.file)));
        }
    }
}

// A listing after the first one that fails says so and keeps the last good list: the gauge's files
// never vanish from the dialog as if the gauge were empty.
TEST_F(GaugeFailures, ARefreshThatFailsSaysSoAndKeepsTheLastList) {
    WriteFile(Jobs("J1.WV3"), "job");
    StartGauge();
    auto dlg = std::make_unique<CImportFromDlg>(Context(), "127.0.0.1");
    dlg->Start();
    ASSERT_TRUE(WaitUntil([&] { return dlg->isVisible() || dlg->result() != 0; }));
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 1);
    server.Stop();
    dlg->OnRefresh();
    ASSERT_TRUE(WaitUntil([&] { return !dlg->Runner().IsBusy(); }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Could not connect to device\n\nUnable to connect to server", 0),
              0u)
        << boxes.texts[0];
    EXPECT_EQ(dlg->List()->topLevelItemCount(), 1);
    EXPECT_TRUE(dlg->isVisible());
}
