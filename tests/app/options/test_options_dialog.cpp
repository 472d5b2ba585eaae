/*
 * Tests the options dialog at three levels: the functions that interpret edit texts,
 * ApplyOptionsDlgValues() without a window, and COptionsDlg with its controls. Values go from the
 * static COptions fields into a COptionsDlgValues, are changed there and are written back on OK,
 * which also saves the options file and notifies observers. Two recorders keep the hints of the
 * settings object apart from the flags of the option subjects. The settings are static and the
 * file outlives a test, so the fixture renews both.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "OptionsDialogTestSupport.h"
#include "app/COptionsDlgValues.h"
#include "app/ui/COptionsDlg.h"
#include "core/CIniFile.h"
#include "tests/settings/OptionsTestSupport.h"

namespace {

using optionsdlg::ApplyOptionsDlgValues;

// Records the hints the settings object sends to its observers.
struct SettingsRecorder : CVekObserver {
    // The settings object must exist before a recorder is made, since the constructor subscribes
    // to it at once.
    SettingsRecorder() { Subscribe(COptions::GetInstance(), &Record); }
    static void Record(CVekObserver* observer, CVekSubject*, uint32_t hint) {
        // The callback is static and has no this, so it gets the recorder back by casting the
        // observer it is called with.
        static_cast<SettingsRecorder*>(observer)->hints.push_back(hint);
    }
    std::vector<uint32_t> hints;
};

// A settings object with its options file, back at the start-up defaults for every test.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        optest::ResetSettings();
        COptions::CloseFile();
        // Each test starts from a new options file with the defaults.
        std::filesystem::remove(COptions::GetOptionsFilePath());
        m_options = std::make_unique<COptions>(&m_ini);
        ASSERT_TRUE(COptions::IsFileOpen());
        // The mask is static and the tests compare it exactly, so each one starts with no bit set.
        COptions::OptionsChangeMask = 0;
        file = COptions::GetOptionsFilePath();
    }
    void TearDown() override {
        m_options.reset();
        optest::ResetSettings();
        COptions::CloseFile();
    }

    std::string file;

private:
    // Declared before m_options, so it is destroyed after the object that was built with its
    // address.
    CIniFile m_ini;
    std::unique_ptr<COptions> m_options;
};

// Turns the recorded calls into one line that can be compared, in the order they came: a log call
// with flags 4 and then a wave call with flags 8 give "log:4 wave:8". A subject that is neither of
// these two types is written as "cax".
std::string Wave(const optest::SubjectRecorder& recorder) {
    std::string calls;
    for (const auto& call : recorder.calls) {
        const char* who = dynamic_cast<CWaveCtrlOptions*>(call.subject)  ? "wave"
                          : dynamic_cast<CLogCtrlOptions*>(call.subject) ? "log"
                                                                         : "cax";
        calls += std::string(calls.empty() ? "" : " ") + who + ":" + std::to_string(call.flags);
    }
    return calls;
}

TEST_F(OptionsDialog, OkWritesChangedSettingsWithTheirBitsAndNotifications) {
    struct Case {
        const char* name;
        void (*change)(COptionsDlgValues&);
        uint32_t mask;
        // The option subjects' notifications in order, as "subject:flags".
        const char* subjects;
    };
    // Each expected line contains log:4, even when nothing changed. Flags are printed in decimal,
    // so wave:20 is a single call with 16 and 4 set together. The confidence display and the sort
    // order are stored without a mask bit, and the settings object then sends no hint.
    const Case cases[] = {
        {"nothing changed (cutoff -2 untouched)", [](COptionsDlgValues&) {}, 0, "log:4"},
        {"custom cutoff 120",
         [](COptionsDlgValues& v) {
             v.useCustomLpf = true;
             v.lowPassText = "120";
         },
         COptions::kLpfCutoffBit, "log:4 wave:8"},
        {"show confidence only", [](COptionsDlgValues& v) { v.showAutogaugeConfidence = 1; }, 0,
         "log:4"},
        {"sort only", [](COptionsDlgValues& v) { v.sortWaveRecordsBy = 3; }, 0, "log:4"},
        {"units", [](COptionsDlgValues& v) { v.units = 1; }, COptions::kUnitsBit, "log:4 wave:2"},
        {"number format", [](COptionsDlgValues& v) { v.decimalComma = 1; },
         COptions::kDecimalCommaBit, "log:4 log:2"},
        {"layers editable", [](COptionsDlgValues& v) { v.calLayerReadOnly = 0; },
         COptions::kCalLayerReadOnlyBit, "cax:1 log:4"},
        {"export limits",
         [](COptionsDlgValues& v) {
             v.recordsToSkip = 5;
             v.minExportConfidence = 60;
         },
         COptions::kRecordsToSkipBit | COptions::kMinExportConfidenceBit, "log:4"},
        {"autogauge off, no auto mark, no baseline",
         [](COptionsDlgValues& v) {
             v.autogaugeEnabled = 0;
             v.autoMarkVerified = 0;
             v.autoBaseline = 0;
         },
         COptions::kAutogaugeEnabledBit | COptions::kAutoMarkVerifiedBit |
             COptions::kAutoBaselineBit,
         "log:4 wave:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the recorders are made after the reset and the edit, so they hold
        // only what the apply causes. A bit left from the case before would break the exact
        // comparison of the mask.
        optest::ResetSettings();
        COptionsDlgValues values = COptionsDlgValues::FromSettings();
        c.change(values);
        optest::SubjectRecorder subjects;
        SettingsRecorder settings;
        ASSERT_TRUE(ApplyOptionsDlgValues(values));

        EXPECT_EQ(COptions::OptionsChangeMask, c.mask);
        // Several changes are announced in one hint that carries all their bits; the two export
        // limits, for example, give one entry and not two.
        if (c.mask)
            EXPECT_EQ(settings.hints, std::vector<uint32_t>{c.mask});
        else
            EXPECT_TRUE(settings.hints.empty());
        EXPECT_EQ(Wave(subjects), c.subjects);
        // Once the observers have been told, neither option object may keep a pending change flag.
        EXPECT_EQ(CLogCtrlOptions::GetInstance()->m_dwChanged, 0u);
        EXPECT_EQ(CWaveCtrlOptions::GetInstance()->m_dwChanged, 0u);

        // -2 is the stored value for "no custom cutoff"; the only case that ticks the custom box
        // enters 120.
        EXPECT_EQ(COptions::LpfCutoff, values.useCustomLpf ? 120 : -2);
        EXPECT_EQ(COptions::Units, values.units);
        EXPECT_EQ(COptions::DecimalComma, values.decimalComma);
        EXPECT_EQ(COptions::RecordsToSkip, values.recordsToSkip);
        EXPECT_EQ(COptions::MinExportConfidence, values.minExportConfidence);
        EXPECT_EQ(COptions::CalLayerReadOnly, values.calLayerReadOnly);
        EXPECT_EQ(COptions::AutogaugeEnabled, values.autogaugeEnabled);
        EXPECT_EQ(COptions::AutoMarkVerified, values.autoMarkVerified);
        EXPECT_EQ(COptions::AutoBaseline, values.autoBaseline);
        EXPECT_EQ(COptions::SortWaveRecordsBy, values.sortWaveRecordsBy);
        EXPECT_EQ(COptions::ShowAutogaugeConfidence, values.showAutogaugeConfidence);
        EXPECT_EQ(CLogCtrlOptions::GetInstance()->m_bShowConfidence,
                  values.showAutogaugeConfidence);
        // What OK wrote is what the options file now holds.
        EXPECT_EQ(dlgtest::ReadFile(file), optest::Store(*COptions::GetInstance()));
    }
}

TEST_F(OptionsDialog, OkAlwaysLeavesTheExportTargetAtZero) {
    COptions::ExportToIpqc = 1;
    COptionsDlgValues values = COptionsDlgValues::FromSettings();
    // Reading the settings keeps the 1, so it is the apply that sets 0, and this counts as a
    // change with its own bit.
    EXPECT_EQ(values.exportToIpqc, 1);
    ASSERT_TRUE(ApplyOptionsDlgValues(values));
    EXPECT_EQ(COptions::ExportToIpqc, 0);
    EXPECT_EQ(COptions::OptionsChangeMask, uint32_t{COptions::kExportToIpqcBit});
}

TEST_F(OptionsDialog, ACustomCutoffMustBeAtLeastOneMegahertz) {
    struct Case {
        bool useCustom;
        const char* text;
        std::optional<int32_t> cutoff;
    };
    // Without the tick the text is ignored and the result is -2. With it, the whole text must be a
    // number from 1 to 2147483647: one more is refused, as is a number of twenty digits, and "12a"
    // is not cut down to 12. An empty result means that OK cannot go ahead.
    const Case cases[] = {
        {false, "", -2},
        {false, "120", -2},
        {true, "120", 120},
        {true, "1", 1},
        {true, "", std::nullopt},
        {true, "0", std::nullopt},
        {true, "00", std::nullopt},
        {true, "2147483647", 2147483647},
        {true, "2147483648", std::nullopt},
        {true, "99999999999999999999", std::nullopt},
        {true, "12a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.useCustom ? "checked " : "unchecked ") + c.text);
        EXPECT_EQ(optionsdlg::LpfCutoffFromDialog(c.useCustom, c.text), c.cutoff);
    }

    // An OK with an empty custom cutoff changes nothing at all.
    const std::string before = dlgtest::ReadFile(file);
    COptionsDlgValues values = COptionsDlgValues::FromSettings();
    values.useCustomLpf = true;
    values.lowPassText = "";
    // The new unit is valid by itself, but it must stay unstored too: the cutoff has to be checked
    // before the first setting is written.
    values.units = 1;
    optest::SubjectRecorder subjects;
    EXPECT_FALSE(ApplyOptionsDlgValues(values));
    EXPECT_EQ(COptions::LpfCutoff, -2);
    EXPECT_EQ(COptions::Units, 0);
    EXPECT_TRUE(subjects.calls.empty());
    EXPECT_EQ(dlgtest::ReadFile(file), before);
}

TEST(OptionsDialogEdits, SpinEditsDropOffLettersAndKeepToTheirRange) {
    struct Case {
        const char* text;
        int32_t maximum;
        std::optional<std::string> shown;
        int32_t position;
    };
    // SpinEditText() returns the text to put into the edit, or nothing when it can stay. Letters
    // are dropped, so "1O0" with a letter O becomes "10"; a number above the maximum becomes the
    // maximum, and zero, a negative or no number becomes "Off". SpinPosition() judges the text as
    // typed: "20" with maximum 20 gives 20, while "35" and "Off7" give 0.
    const Case cases[] = {
        {"0", 20, "Off", 0},    {"Off", 20, std::nullopt, 0},
        {"Off7", 20, "7", 0},   {"7", 20, std::nullopt, 7},
        {"35", 20, "20", 0},    {"20", 20, std::nullopt, 20},
        {"", 20, "Off", 0},     {"-4", 20, "Off", 0},
        {"1O0", 100, "10", 0},  {"99999999999999999999", 100, "100", 0},
        {"101", 100, "100", 0}, {"Of", 100, "Off", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(optionsdlg::SpinEditText(c.text, c.maximum), c.shown);
        EXPECT_EQ(optionsdlg::SpinPosition(c.text, c.maximum), c.position);
    }
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit. The value here is one below the smallest 32-bit number and is held at that limit.
    EXPECT_EQ(optionsdlg::ParseLeadingInt("  -2147483649x"), INT32_MIN);
    EXPECT_EQ(optionsdlg::ParseLeadingInt("+42abc"), 42);
}

// Finds a control by the number used as its object name; a control of another class than T does
// not match. It returns a value, so it has to use EXPECT, as GoogleTest's ASSERT macros work only
// in functions that return void.
template <class T>
T* Control(QWidget& dialog, int id) {
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

TEST_F(OptionsDialog, TheDialogOpensFromTheSettingsAndItsEditsFollowAtOnce) {
    COptionsDlg dialog(COptionsDlgValues::FromSettings());
    for (int id :
         {1160, 1159, 1158, 1076, 1064, 1074, 1143, 1142, 1144, 1108, 1057, 1058, 1212, 1029,
          1146, 1145, 1211, 1035, 1066, 1022, 1023, 1036, 1210, 1121, 1104, 1103, 1,    2})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::number(id)), nullptr) << id;
    EXPECT_EQ(Control<QRadioButton>(dialog, 1158)->text(), QString::fromUtf8("Microns (µm)"));

    // Cutoff -2: both boxes unchecked, the low-pass controls hidden, 175 in the disabled edit.
    auto* useCustom = Control<QCheckBox>(dialog, 1121);
    auto* advanced = Control<QCheckBox>(dialog, 1036);
    auto* lowPass = Control<QLineEdit>(dialog, 1103);
    EXPECT_FALSE(useCustom->isChecked());
    EXPECT_FALSE(advanced->isChecked());
    // The dialog is never shown, so isVisible() would be false for all its controls; isHidden()
    // tells which ones were hidden on purpose.
    EXPECT_TRUE(Control<QGroupBox>(dialog, 1210)->isHidden());
    EXPECT_TRUE(lowPass->isHidden());
    EXPECT_FALSE(lowPass->isEnabled());
    EXPECT_EQ(lowPass->text(), "175");
    EXPECT_EQ(Control<QComboBox>(dialog, 1145)->count(), 5);
    EXPECT_EQ(Control<QComboBox>(dialog, 1074)->itemText(1), "Decimal Comma (12,34)");

    // Records to skip: 0 shows "Off"; a digit typed after it stays alone; 35 becomes 20.
    auto* skip = Control<QLineEdit>(dialog, 1142);
    EXPECT_EQ(skip->text(), "Off");
    // setText() goes through the same change handling as typing, so the edit has already corrected
    // itself when the next line reads it.
    skip->setText("Off7");
    EXPECT_EQ(skip->text(), "7");
    skip->setText("35");
    EXPECT_EQ(skip->text(), "20");
    // The edit stands at its maximum of 20, so one more step up changes nothing.
    Control<CSpinButton>(dialog, 1144)->Step(1);
    EXPECT_EQ(skip->text(), "20");
    Control<CSpinButton>(dialog, 1144)->SetPos(0);
    EXPECT_EQ(skip->text(), "Off");
    // "Off" is only how zero is displayed; reading the controls turns it back into 0.
    EXPECT_EQ(dialog.ReadControls().recordsToSkip, 0);
    // One step up from "Off" gives 1, the value expected in MinExportConfidence after the dialog
    // is accepted.
    Control<CSpinButton>(dialog, 1058)->Step(1);
    EXPECT_EQ(Control<QLineEdit>(dialog, 1057)->text(), "1");

    // Show Advanced and Use Custom LPF follow at once; an empty cutoff keeps OK disabled.
    advanced->click();
    EXPECT_FALSE(lowPass->isHidden());
    useCustom->click();
    EXPECT_TRUE(lowPass->isEnabled());
    // The button follows the text directly, so an empty cutoff cannot be confirmed with it, and a
    // valid one enables it again.
    lowPass->setText("");
    EXPECT_FALSE(Control<QPushButton>(dialog, 1)->isEnabled());
    lowPass->setText("120");
    EXPECT_TRUE(Control<QPushButton>(dialog, 1)->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(COptions::LpfCutoff, 120);
    EXPECT_EQ(COptions::MinExportConfidence, 1);

    // The next opening shows the custom cutoff checked and visible.
    COptionsDlg again(COptionsDlgValues::FromSettings());
    EXPECT_TRUE(Control<QCheckBox>(again, 1121)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(again, 1036)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(again, 1103)->text(), "120");
}

TEST_F(OptionsDialog, CancelLeavesEverySettingAndTheFileAsTheyWere) {
    // Saving first makes the file hold the current settings, which gives the comparison at the end
    // a definite starting point.
    ASSERT_TRUE(COptions::GetInstance()->Save());
    const std::string before = dlgtest::ReadFile(file);
    COptionsDlg dialog(COptionsDlgValues::FromSettings());
    Control<QRadioButton>(dialog, 1158)->click();
    Control<QCheckBox>(dialog, 1023)->click();
    Control<QComboBox>(dialog, 1145)->setCurrentIndex(2);
    // The recorders start after the clicks and so cover reject() alone; the comparisons of the
    // settings below also cover the clicks.
    optest::SubjectRecorder subjects;
    SettingsRecorder settings;
    dialog.reject();
    EXPECT_EQ(COptions::Units, 0);
    EXPECT_EQ(COptions::ShowAutogaugeConfidence, 0);
    EXPECT_EQ(COptions::SortWaveRecordsBy, 0);
    EXPECT_TRUE(subjects.calls.empty());
    EXPECT_TRUE(settings.hints.empty());
    EXPECT_EQ(dlgtest::ReadFile(file), before);
}

}  // namespace
