// The IPQC export dialog over an SQLite plant database: its lists, its preselections, its
// failures, and the whole export road through the windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "core/VekStringTable.h"
#include "jobs/ui/CIPQCExportDlg.h"
#include "jobs/ui/CIPQCExportUi.h"
#include "jobs/ui/CIPQCProgress.h"
#include "settings/COptions.h"
#include "tests/jobs/IPQCTestSupport.h"

using namespace ipqctest;

namespace {

// Returns the application another test of this process may have made, since Qt allows one at a
// time. The arguments are static because QApplication keeps using them for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char name[] = "test_jobs";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // The final 0 keeps a platform already set in the environment. The variable has to be set
    // before the application is constructed, which is when Qt reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never deleted, so no Qt teardown runs among the static destructors at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QStringList Items(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class IPQCDialog : public testing::Test {
protected:
    void SetUp() override {
        App();
        COptions::GetInstance();
        if (!plant.Create(Backend::SQLite)) {
            // A process bound to the other database skips, while any other failure to create the
            // plant is an error. Both macros return from SetUp.
            if (plant.skipped)
                GTEST_SKIP() << "this process serves the other database; ctest runs each alone";
            FAIL();
        }
        job = FakeJob::Standard(11);
    }
    // The connection is shared and does not end with an exporter object, so it is released here,
    // before the fixture's plant database is destroyed.
    void TearDown() override { CIPQCExport::ReleaseSharedConnection(); }

    PlantDatabase plant;
    FakeJob job;
    ScriptedUi ui;
    MessageLog messages;
};

TEST_F(IPQCDialog, ListsAreFilledAndColoursPreselectedFromTheSampleRecord) {
    CIPQCExport exporter(&job, ui);
    ASSERT_TRUE(exporter.Connect());
    CIPQCExportDlg dialog(&exporter);
    IPQCDialogValues preset;
    preset.vin = "VIN-\x80-1";  // Windows-1252 euro sign
    // The preset goes in before OnInitDialog, which carries it into the controls.
    dialog.SetValues(preset);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_TRUE(messages.texts.empty());

    // Numbers are padded to two digits, and a longer one such as 120 is shown whole.
    EXPECT_EQ(Items(dialog.Combo(CIPQCExportDlg::kModelCombo)),
              (QStringList{"07 (Coupe)", "12 (Sedan)", "120 (Wagon)"}));
    EXPECT_EQ(Items(dialog.Combo(CIPQCExportDlg::kLineCombo)), QStringList{"03 (Line Three)"});
    EXPECT_EQ(Items(dialog.Combo(CIPQCExportDlg::kBaseCombo)),
              (QStringList{"04 (XB12 - Other Blue)", "05 (B12 - Blue Metallic)"}));
    EXPECT_EQ(Items(dialog.Combo(CIPQCExportDlg::kClearCombo)),
              (QStringList{"06 (G1 - Gloss)", "09 (C2K - Clear)"}));
    EXPECT_EQ(Items(dialog.Combo(CIPQCExportDlg::kPrimeCombo)),
              (QStringList{"08 (GP - Grey Prime)", "11 (BP - Blue Prime)"}));

    // Base by "(" + code, clear by the word holding "Clear", prime by the whole name.
    EXPECT_EQ(dialog.Combo(CIPQCExportDlg::kBaseCombo)->currentText(), "05 (B12 - Blue Metallic)");
    EXPECT_EQ(dialog.Combo(CIPQCExportDlg::kClearCombo)->currentText(), "09 (C2K - Clear)");
    EXPECT_EQ(dialog.Combo(CIPQCExportDlg::kPrimeCombo)->currentText(), "08 (GP - Grey Prime)");
    // The sample record offers nothing to choose a model by, so this list starts empty.
    EXPECT_EQ(dialog.Combo(CIPQCExportDlg::kModelCombo)->currentText(), "");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1092")->text(), QString::fromUtf8("VIN-\u20ac-1"));

    for (int id : {CIPQCExportDlg::kClearLayerEdit, CIPQCExportDlg::kBaseLayerEdit,
                   CIPQCExportDlg::kPrimeLayerEdit}) {
        EXPECT_EQ(dialog.Spin(id)->minimum(), 1);
        EXPECT_EQ(dialog.Spin(id)->maximum(), 5);
    }
    // The defaults follow the order of the coatings in the sample record: clear is layer 1, base
    // is layer 2 and prime is layer 3.
    EXPECT_EQ(dialog.Spin(CIPQCExportDlg::kClearLayerEdit)->value(), 1);
    EXPECT_EQ(dialog.Spin(CIPQCExportDlg::kBaseLayerEdit)->value(), 2);
    EXPECT_EQ(dialog.Spin(CIPQCExportDlg::kPrimeLayerEdit)->value(), 3);

    // OK takes what the controls show, typed or chosen.
    dialog.Combo(CIPQCExportDlg::kModelCombo)->setCurrentIndex(1);
    // A text that is not in the list is taken as typed.
    dialog.Combo(CIPQCExportDlg::kLineCombo)->setEditText("3 (typed)");
    dialog.Spin(CIPQCExportDlg::kPrimeLayerEdit)->setValue(2);
    // Copies the controls into the dialog's values; GetValues() reads those values, not the
    // controls.
    dialog.DoDataExchange(true);
    const IPQCDialogValues v = dialog.GetValues();
    // The euro sign has gone to Unicode for the edit field and comes back as the single
    // Windows-1252 byte.
    EXPECT_EQ(v.vin, "VIN-\x80-1");
    EXPECT_EQ(v.model, "12 (Sedan)");
    EXPECT_EQ(v.paintLine, "3 (typed)");
    EXPECT_EQ(v.baseColor, "05 (B12 - Blue Metallic)");
    EXPECT_EQ(v.primeLayer, 2);
}

TEST_F(IPQCDialog, PreselectionFollowsTheSampleRecordsCoatings) {
    // The first three texts go into the sample record, the last three are the entries expected to
    // be chosen. "Prime" occurs in both prime entries and takes the first, 08, while "Red Prime"
    // occurs in neither and chooses nothing. "Gloss" chooses no clear coat although an entry has
    // that name, because the clear coat is found by the word "Clear".
    struct Case {
        const char* clearName;
        const char* baseCode;
        const char* primeName;
        const char* clear;
        const char* base;
        const char* prime;
    } const cases[] = {
        {"Clear", "XB12", "Blue Prime", "09 (C2K - Clear)", "04 (XB12 - Other Blue)",
         "11 (BP - Blue Prime)"},
        {"Gloss Coat", "Q1", "Red Prime", "", "", ""},
        {"Gloss", "G", "Prime", "", "", "08 (GP - Grey Prime)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clearName);
        // Index 10 is the last of the 11 records, the one the preselection is taken from.
        job.records[10].layers[1].name = c.clearName;
        job.records[10].layers[2].code = c.baseCode;
        job.records[10].layers[3].name = c.primeName;
        CIPQCExport exporter(&job, ui);
        ASSERT_TRUE(exporter.Connect());
        CIPQCExportDlg dialog(&exporter);
        ASSERT_TRUE(dialog.OnInitDialog());
        // Read without a DoDataExchange call: OnInitDialog has already stored the preselected
        // texts in the values.
        EXPECT_EQ(dialog.GetValues().clearColor, c.clear);
        EXPECT_EQ(dialog.GetValues().baseColor, c.base);
        EXPECT_EQ(dialog.GetValues().primeColor, c.prime);
    }
}

TEST_F(IPQCDialog, AListThatCannotBeReadEndsTheDialogWithItsMessages) {
    struct Case {
        const char* change;
        // The messages expected after the first one, in order. Each colour type has a message of
        // its own before the closing 9240, while the model and line lists have just the closing
        // one. Color 11 is a prime colour, so its missing name ends like an empty prime list.
        std::vector<uint32_t> lastMessages;
    } const cases[] = {
        {"DELETE FROM Color WHERE Type = 0", {9236, 9240}},
        {"DELETE FROM Color WHERE Type = 1", {9237, 9240}},
        {"DELETE FROM Color WHERE Type = 2", {9238, 9240}},
        {"DELETE FROM Model", {9240}},
        {"DELETE FROM Line", {9240}},
        {"UPDATE Color SET Name = NULL WHERE ColorID = 11", {9238, 9240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each change damages the database, so every case starts from a new one.
        ASSERT_TRUE(plant.Create(Backend::SQLite));
        ASSERT_TRUE(plant.Exec(c.change));
        messages.texts.clear();
        CIPQCExport exporter(&job, ui);
        // Connecting still succeeds; the failure comes when the dialog reads its lists.
        ASSERT_TRUE(exporter.Connect());
        CIPQCExportDlg dialog(&exporter);
        // -1 means the dialog ended during its setup, so no event loop waits for a user here.
        EXPECT_EQ(dialog.DoModal(), -1);
        ASSERT_EQ(messages.texts.size(), c.lastMessages.size() + 1);
        // rfind with position 0 tests for a beginning, because the rest of this message varies
        // with the error.
        EXPECT_EQ(messages.texts[0].rfind("COM error exporting data.\n", 0), 0u)
            << messages.texts[0];
        for (size_t i = 0; i < c.lastMessages.size(); ++i)
            EXPECT_EQ(messages.texts[i + 1], VekLoadString(c.lastMessages[i]));
    }
}

TEST_F(IPQCDialog, TheExportRunsThroughItsWindows) {
    job.records[0].job = "WINDOWS-1";
    bool dialogSeen = false;
    // Queued before the export starts, because RunIPQCExport does not return while its dialog is
    // open. The timer fires inside the dialog's own event loop and acts as the user.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CIPQCExportDlg*>(QApplication::activeModalWidget());
        // If the active modal widget is not the dialog, it is looked for among the visible
        // top-level windows.
        if (!dialog) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CIPQCExportDlg*>(w); d && d->isVisible())
                    dialog = d;
        }
        // Inside the lambda a failed assertion leaves the lambda alone, which is why `dialogSeen`
        // is set after it and checked again outside.
        ASSERT_NE(dialog, nullptr);
        dialogSeen = true;
        // The model and line have no preselection and must be chosen here; the three colours stay
        // as preselected.
        dialog->Combo(CIPQCExportDlg::kModelCombo)->setCurrentIndex(1);
        dialog->Combo(CIPQCExportDlg::kLineCombo)->setCurrentIndex(0);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    RunIPQCExport(job, nullptr);
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(messages.texts, std::vector<std::string>{VekLoadString(9223)});
    const auto rows = plant.Query(
        "SELECT VIN, ModelID, PaintLineID, BaseColorID, PrimeColorID, "
        "ClearColorID FROM Vehicle");
    ASSERT_EQ(rows.size(), 1u);
    // The first record's job became the VIN. 12 and 3 are the model and line chosen above, and 5,
    // 8 and 9 are the preselected base, prime and clear colours.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"WINDOWS-1", "12", "3", "5", "8", "9"}));
    // Eleven records with three coatings each.
    EXPECT_EQ(plant.Count("FilmReadingResult"), 33);
    EXPECT_EQ(plant.Count("StationVehicle"), 1);
}

TEST(IPQCProgressWindow, ShowsTheStepsAndTheCounts) {
    // This test has no fixture, so it makes sure of the application itself before any widget is
    // created.
    App();
    CIPQCExportUi ui;
    ui.OpenProgress();
    ASSERT_NE(ui.Progress(), nullptr);
    EXPECT_EQ(ui.Progress()->windowTitle(), "IPQC Export Progress");
    ui.SetProgressLine(2, VekLoadString(9217));
    ui.SetProgressTotal(11);
    ui.SetProgressDone(4);
    EXPECT_EQ(ui.Progress()->LineText(2), "Adding job to Station Table...");
    // The counts are shown with a trailing space, which is part of the text compared.
    EXPECT_EQ(ui.Progress()->TotalText(), "11 ");
    EXPECT_EQ(ui.Progress()->DoneText(), "4 ");
    EXPECT_EQ(ui.Progress()->Bar()->maximum(), 11);
    EXPECT_EQ(ui.Progress()->Bar()->value(), 4);
    ui.CloseProgress();
    // Closing also drops the pointer, so a window fetched earlier through Progress() must not be
    // used after this.
    EXPECT_EQ(ui.Progress(), nullptr);
}

}  // namespace
