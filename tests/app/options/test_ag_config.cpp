/*
 * Checks how the list of autogauge parameter files is loaded, edited and stored, first through
 * CAGConfigList and last through its dialog. The tests put paths and an index into static COptions
 * fields, let a list load them, change its rows and apply the result. The default file leads the
 * rows when it can be read. A recorder catches the message boxes, so their number and texts belong
 * to the expected result.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "OptionsDialogTestSupport.h"
#include "app/CAGConfigList.h"
#include "app/ui/CAGConfigDlg.h"
#include "core/CIniFile.h"
#include "core/ProgramConstants.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CVekListCtrl.h"
#include "tests/settings/OptionsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The program's own "Autogage.ini" and a few more parameter files in a folder of the test's own,
// with the settings object and its file.
class AutogaugeConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        dir = m_dir.path().toStdString();
        own = Ini("Autogage.ini");
        a = Ini("a.ini");
        b = Ini("b.ini");
        c = Ini("more/c.ini");
        g_strAutogaugeIniPath = own;
        optest::ResetSettings();
        // The options file has to be closed before it is removed; the constructor below then opens
        // a new one.
        COptions::CloseFile();
        // Each test starts from a new options file with the defaults.
        std::filesystem::remove(COptions::GetOptionsFilePath());
        m_options = std::make_unique<COptions>(&m_ini);
        ASSERT_TRUE(COptions::IsFileOpen());
    }
    void TearDown() override {
        m_options.reset();
        optest::ResetSettings();
        COptions::CloseFile();
        g_strAutogaugeIniPath.clear();
    }

    // Creates a small parameter file and returns its full path. Folders in the name are made too,
    // so "more/c.ini" lies one level below the others, which lets the dialog test tell the
    // remembered folders apart.
    std::string Ini(const std::string& name) {
        const fs::path path = fs::path(dir) / name;
        dlgtest::WriteFile(path, "[* Group Config]\nPeakIntensity=1\n");
        return path.string();
    }

    // The stored list as the next start reads it back from the options file.
    static std::vector<std::string> StoredList() {
        // With the static list emptied and the file closed, the result can only come from what
        // Load() reads, not from entries still in memory.
        COptions::AutogaugeIniFiles.clear();
        COptions::CloseFile();
        COptions::GetInstance()->Load();
        return COptions::AutogaugeIniFiles;
    }

    std::string dir, own, a, b, c;

private:
    trovtest::QtTempFolder m_dir;
    // Declared before m_options, so it is destroyed after the object that was given its address.
    CIniFile m_ini;
    std::unique_ptr<COptions> m_options;
};

using Paths = std::vector<std::string>;

TEST_F(AutogaugeConfiguration, TheListOpensWithTheDefaultFirstAndDropsWhatCannotBeRead) {
    const std::string missing = dir + "/gone.ini";
    // The stored list lacks the default, names a file that does not exist and repeats a. Loading
    // puts own in front and drops the other two, with one message each in list order.
    COptions::AutogaugeIniFiles = {a, missing, a, b};
    optest::MessageRecorder boxes;
    CAGConfigList list(own);
    list.LoadFromSettings();
    EXPECT_EQ(list.Rows(), (Paths{own, a, b}));
    EXPECT_EQ(boxes.texts,
              (Paths{"Failed to load Autogauge ini file at '" + missing +
                         "' - file is missing or corrupted.",
                     "Autogauge ini file at '" + a + "' is already in the list! Skipping."}));
    EXPECT_EQ(boxes.types, (std::vector<unsigned>{kMbOk, kMbOk}));
}

TEST_F(AutogaugeConfiguration, AMissingDefaultIsLeftOutAndComesBackFirstWhenRead) {
    fs::remove(own);
    COptions::AutogaugeIniFiles = {a, b};
    optest::MessageRecorder boxes;
    CAGConfigList list(own);
    list.LoadFromSettings();
    EXPECT_EQ(list.Rows(), (Paths{a, b}));
    ASSERT_EQ(boxes.texts.size(), 1u);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(StoredList(), (Paths{a, b}));
    // The reader still puts own in front although its file is gone and the stored list lacks it,
    // so its positions are one higher than the rows.
    EXPECT_EQ(COptions::GetAutogaugeIniFiles(), (Paths{own, a, b}));
}

TEST_F(AutogaugeConfiguration, AddingRefusesExactDuplicatesOnly) {
    CAGConfigList list(own);
    list.LoadFromSettings();
    optest::MessageRecorder boxes;
    EXPECT_TRUE(list.AddIniFile(a));
    EXPECT_FALSE(list.AddIniFile(a));
    EXPECT_FALSE(list.AddIniFile(own));
    EXPECT_EQ(boxes.texts.size(), 2u);
    // The same file named in another letter case is another text and is added again.
    const std::string upper = dir + "/A.ini";
    dlgtest::WriteFile(upper, "[x]\n");
    EXPECT_TRUE(list.AddIniFile(upper));
    EXPECT_EQ(list.Rows(), (Paths{own, a, upper}));
}

TEST_F(AutogaugeConfiguration, ForgettingKeepsTheDefaultWithOneMessage) {
    COptions::AutogaugeIniFiles = {own, a, b, c};
    CAGConfigList list(own);
    list.LoadFromSettings();
    optest::MessageRecorder boxes;
    // The numbers refer to the rows [own, a, b, c] before the call: 0 is refused, 1 and 3 take out
    // a and c, and the repeated 3 and the 7 past the end do nothing. If each removal shifted the
    // rest, 3 would miss c.
    list.Forget({0, 1, 3, 3, 7});
    EXPECT_EQ(list.Rows(), (Paths{own, b}));
    EXPECT_EQ(boxes.texts, (Paths{"The default Autogauge ini file '" + own +
                                  "' can't be forgotten. Skipping."}));
}

// The chosen index follows its file. Index 2 is b, which moves to 1 when a is forgotten;
// forgetting b itself returns the choice to 0, the default. Index 9 is first taken as the last
// row, 3 for c, and becomes 2 once a is gone.
TEST_F(AutogaugeConfiguration, OkKeepsTheAutogaugeChoiceOnItsFile) {
    struct Case {
        const char* name;
        int32_t indexBefore;
        std::vector<int> forget;
        Paths add;
        int32_t indexAfter;
    };
    // Before: [own, a, b, c]
    const Case cases[] = {
        {"an entry before the chosen file forgotten", 2, {1}, {}, 1},
        {"the chosen file forgotten", 2, {2}, {}, 0},
        {"files added after it", 3, {}, {dir + "/d.ini"}, 3},
        {"an index beyond the list names the last file", 9, {1}, {}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        COptions::AutogaugeIniFiles = {own, a, b, c};
        COptions::AutogaugeIniIndex = test.indexBefore;
        CAGConfigList list(own);
        list.LoadFromSettings();
        list.Forget(test.forget);
        for (const std::string& path : test.add) {
            dlgtest::WriteFile(path, "[x]\n");
            list.AddIniFile(path);
        }
        ASSERT_TRUE(list.Apply());
        EXPECT_EQ(COptions::AutogaugeIniIndex, test.indexAfter);
        EXPECT_EQ(COptions::AutogaugeIniFiles, list.Rows());
    }

    // A default file missing from the stored list still counts first, as the readers see it.
    fs::remove(own);
    COptions::AutogaugeIniFiles = {a, b};
    COptions::AutogaugeIniIndex = 2;  // b in [own, a, b]
    optest::MessageRecorder boxes;
    CAGConfigList list(own);
    list.LoadFromSettings();
    // Loading left out the missing own, so row 0 is a. The stored list becomes [b], which readers
    // see as [own, b], and b therefore gets index 1, not 0.
    list.Forget({0});
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(COptions::AutogaugeIniIndex, 1);
    EXPECT_EQ(COptions::GetAutogaugeIniFiles()[1], b);
}

TEST_F(AutogaugeConfiguration, TheDialogBrowsesForgetsAndStoresOnOkOnly) {
    COptions::AutogaugeIniFiles = {own, a};
    RememberFolder(kFolderAutogaugeIni, dir + "/start");
    {
        CAGConfigDlg dialog;
        EXPECT_EQ(dialog.objectName(), "433");
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 2);
        EXPECT_EQ(dialog.List()->headerItem()->text(0), "Path");
        QString askedIn;
        // This stands in for the file chooser. Of the three paths returned, own is a duplicate and
        // causes the single message, while b and c are added.
        dialog.ChooseFiles = [&](const QString& folder) {
            askedIn = folder;
            return QStringList{QString::fromStdString(b), QString::fromStdString(own),
                               QString::fromStdString(c)};
        };
        optest::MessageRecorder boxes;
        dialog.findChild<QPushButton*>("1204")->click();
        EXPECT_EQ(askedIn.toStdString(), dir + "/start/");
        EXPECT_EQ(dialog.Model().Rows(), (Paths{own, a, b, c}));
        EXPECT_EQ(boxes.texts.size(), 1u);
        // The folder of the last file chosen is remembered.
        EXPECT_EQ(ReadRememberedFolder(kFolderAutogaugeIni), dir + "/more/");

        // Row 1 is a. Forgetting it changes only the dialog's own rows, so after reject() the
        // settings still hold own and a.
        dialog.List()->topLevelItem(1)->setSelected(true);
        dialog.findChild<QPushButton*>("1215")->click();
        EXPECT_EQ(dialog.List()->topLevelItemCount(), 3);
        dialog.reject();
    }
    EXPECT_EQ(COptions::AutogaugeIniFiles, (Paths{own, a}));

    // The second dialog starts from the unchanged settings, so row 1 is a again; this time the
    // dialog is accepted and the list is read back from the file.
    CAGConfigDlg dialog;
    dialog.List()->topLevelItem(1)->setSelected(true);
    dialog.findChild<QPushButton*>("1215")->click();
    dialog.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredList(), (Paths{own}));
}

}  // namespace
