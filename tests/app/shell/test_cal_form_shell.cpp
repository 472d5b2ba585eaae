// Velocity trials from start to end through the real main window, offscreen: a generated job and
// a ".csv" log with known layer times, Tools > Calibrate, the trials, thicknesses typed into the
// form's grid, Compute Velocities and the velocities it finds.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <deque>

#include "app/AppTemplates.h"
#include "app/COptionsDlgValues.h"
#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/MenuTables.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "calibration/CCalFormDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/ui/CCalForm.h"
#include "calibration/ui/CCalFormFrame.h"
#include "calibration/ui/CCalTrialDlg.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/CWVXDoc.h"
#include "platform/ControlRegistry.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/grid/ui/CGridCtrl.h"
#include "settings/COptions.h"
#include "tests/calibration/CalFormTestSupport.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/QtTempFolder.h"
#include "tools/SampleGen.h"

namespace {

class CalFormShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
        ASSERT_TRUE(m_shell.InitInstance({}, m_dir.path() + "/run"));
        m_units = COptions::Units;
        COptions::Units = CalSample::kMils;
        m_previousPrompts = CCalForm::SetPrompts({[this](QWidget*) { return m_sourcePath; },
                                                  [this](CCalTrialDlg& dialog) {
                                                      dialog.TrialsBox()->setValue(m_trials);
                                                      dialog.accept();
                                                      return dialog.result();
                                                  }});
        // What the start-up said is not the form's.
        m_boxes.texts.clear();
    }
    void TearDown() override {
        m_app.DocManager().CloseAllDocuments(false);
        Settle();
        Frame().close();
        CCalForm::SetPrompts(m_previousPrompts);
        COptions::Units = m_units;
    }

    CMainFrame& Frame() { return *m_shell.MainFrame(); }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Six gauged records of four layers (two samples of three trials), saved under name in the
    // test's folder and opened; null when either failed.
    CWVXDoc* OpenTrialJob(const char* name) {
        samplegen::Options options;
        options.records = 6;
        options.layerCounts = {4};
        options.gauged = true;
        samplegen::Job job = samplegen::MakeJob(options);
        const QString path = m_dir.filePath(name);
        std::string problem;
        EXPECT_TRUE(samplegen::SaveFile(*job.file, path.toStdString(), &problem)) << problem;
        return qobject_cast<CWVXDoc*>(m_app.OpenDocumentFile(path));
    }
    // Tools > Calibrate from the menu bar, and the form that opened.
    CCalFormFrame* Calibrate() {
        QAction* item = nullptr;
        for (QAction* top : Frame().menuBar()->actions())
            if (top->menu() && top->text() == "&Tools")
                for (QAction* a : top->menu()->actions())
                    if (a->objectName() == QString::number(cmd::kToolsCalibrate))
                        item = a;
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        Frame().RefreshCommands();
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        Settle();  // the form starts once its window stands
        return qobject_cast<CCalFormFrame*>(Frame().DocHost().Area().activeSubWindow());
    }
    static void Key(int key, const QString& text = QString()) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
        Settle();
    }
    // A click on a cell of the form's grid, then each value typed and ended by Enter.
    static void TypeFrom(CCalForm& form, int row, int column, const QStringList& values) {
        CGridCtrl* grid = form.Grid();
        const QPoint at = grid->visualRect(grid->Model().index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                          grid->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        Settle();
        for (const QString& v : values) {
            for (QChar c : v)
                Key(c == '.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - '0'), QString(c));
            Key(Qt::Key_Return);
        }
    }

    trovtest::QtTempFolder m_dir;
    ScriptedBoxes m_boxes;
    CTrovConnectApp m_app;
    CTrovShell m_shell{m_app};
    CCalForm::Prompts m_previousPrompts;
    QString m_sourcePath;
    int m_trials = 3;
    int32_t m_units = 0;
};

TEST_F(CalFormShellTest, TheActiveJobGivesTheTrialsAndTheVelocitiesFollowItsTimes) {
    auto* doc = OpenTrialJob("Trial.wv3");
    ASSERT_NE(doc, nullptr);
    Settle();

    m_boxes.Answer(kIdYes);  // calibrate using the job shown
    CCalFormFrame* frame = Calibrate();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsStarted());
    ASSERT_FALSE(m_boxes.texts.empty());
    EXPECT_EQ(m_boxes.texts.front(), VekFormatString(CCalForm::kMsgCalibrateUsing, "Trial.wv3"));
    // The form's window brings the form's menus.
    QStringList titles, expectedTitles;
    for (QAction* top : Frame().menuBar()->actions())
        titles << top->text();
    for (const menus::Menu& menu : menus::MenuBarFor(menus::kCalFormMenu))
        expectedTitles << QString::fromLatin1(menu.title);
    EXPECT_EQ(titles, expectedTitles);
    CCalForm& form = *frame->Form();
    EXPECT_EQ(frame->GetDocument()->GetTitle(), "trial.cfm");
    ASSERT_EQ(form.Form()->GetSampleCount(), 2);
    ASSERT_EQ(form.Form()->GetLayerCount(), 2);

    TypeFrom(form, 0, 2, {"1.0", "1.5", "1.1", "0.8"});
    form.Button(CCalForm::kComputeVelocities)->click();
    Settle();
    ASSERT_EQ(form.Form()->Results().size(), 2u);
    const float given[2][2] = {{1.0f, 1.5f}, {1.1f, 0.8f}};
    for (int layer = 0; layer < 2; ++layer) {
        const CalLayerResult& result = form.Form()->Results()[static_cast<size_t>(layer)];
        ASSERT_EQ(result.velocities.size(), 2u);
        for (int s = 0; s < 2; ++s) {
            // The job's own times for the layer, averaged as the form averages them.
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += doc->GetLayerTime(3 * s + k, layer + 1);
            const double mean = sum / 3.0f;
            const double expected = 2.0 * given[s][layer] * 0.001 / (mean * 1e-9);
            EXPECT_NEAR(result.velocities[static_cast<size_t>(s)], expected, expected * 1e-5)
                << "sample " << s + 1 << " layer " << layer + 1;
        }
    }
    EXPECT_NE(form.Report(), nullptr);
}

TEST_F(CalFormShellTest, ALogChosenInTheFileDialogGivesTheKnownAnswers) {
    // Four records of four layers: two samples of two trials; every layer 1 at 50 ns, layer 2 of
    // sample 2 at 40 ns.
    m_sourcePath = m_dir.filePath("Panel.csv");
    ASSERT_TRUE(WriteTrialLog(m_sourcePath, 4, 4, [](int record, int layer) {
        return layer == 2 && record >= 2 ? 40.0f : 50.0f;
    }));
    m_trials = 2;
    m_boxes.Answer(kIdOk);  // select a file to calibrate from
    CCalFormFrame* frame = Calibrate();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsStarted());
    EXPECT_EQ(m_boxes.texts.front(), VekLoadString(CCalForm::kMsgSelectFile));
    CCalForm& form = *frame->Form();
    EXPECT_EQ(frame->GetDocument()->GetTitle(), "panel.cfm");

    TypeFrom(form, 0, 2, {"1.0", "1.1", "1.1", "1.0"});
    form.Button(CCalForm::kComputeVelocities)->click();
    Settle();
    const std::vector<CalLayerResult>& results = form.Form()->Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].velocities, (std::vector<float>{40000.0f, 44000.0f}));
    EXPECT_EQ(results[1].velocities, (std::vector<float>{44000.0f, 50000.0f}));
    EXPECT_FLOAT_EQ(results[0].meanVelocity, 42000.0f);
    EXPECT_NEAR(results[0].stdDev, 2000.0f, 0.01f);
    EXPECT_NE(form.Report(), nullptr);

    // Saved through File > Save of the form's window.
    Frame().RefreshCommands();
    ASSERT_TRUE(Frame().Action(cmd::kFileSave)->isEnabled());
    Frame().Action(cmd::kFileSave)->trigger();
    EXPECT_FALSE(frame->GetDocument()->IsModified());
}

TEST_F(CalFormShellTest, KeysOfTheWindowNeverBecomeCellTextAndTypedValuesStay) {
    ASSERT_NE(OpenTrialJob("Keys.wv3"), nullptr);
    Settle();
    m_boxes.Answer(kIdYes);
    CCalFormFrame* frame = Calibrate();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsStarted());
    ASSERT_TRUE(trovtest::MakeActive(Frame()));
    CCalForm& form = *frame->Form();
    CGridCtrl* grid = form.Grid();
    const auto editWindow = [grid] {
        return grid->Editor() ? grid->Editor()->property("hWnd").value<QWidget*>() : nullptr;
    };

    // The form opens with the editor on the first thickness; a value typed, then Alt+T.
    ASSERT_NE(editWindow(), nullptr);
    QTest::keyClicks(editWindow(), "1.5");
    QTest::keyClick(editWindow(), Qt::Key_T, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+T opens no menu";
    EXPECT_EQ(menu->title(), "&Tools");
    menu->close();
    Settle();
    // The menu gone, the editor still holds what was typed, and typing goes on there.
    ASSERT_NE(editWindow(), nullptr);
    EXPECT_EQ(grid->Editor()->property("Caption").toString(), "1.5");
    QTest::keyClicks(editWindow(), "0");
    QTest::keyClick(editWindow(), Qt::Key_Return);
    EXPECT_EQ(form.Form()->CellText(0, 2), "01.500");

    // Units changed while a cell is being edited: what was typed is taken in the units it was
    // typed in and converted with the rest; no editor stays over the converted cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->Model().index(1, 2)).center());
    Settle();
    ASSERT_NE(editWindow(), nullptr);
    ASSERT_EQ(grid->FocusRow(), 1);
    QTest::keyClicks(editWindow(), "2");
    COptionsDlgValues values = COptionsDlgValues::FromSettings();
    values.units = CalSample::kMicrons;
    ASSERT_TRUE(optionsdlg::ApplyOptionsDlgValues(values));
    Settle();
    EXPECT_EQ(grid->Editor(), nullptr);
    EXPECT_EQ(form.Form()->CellText(0, 2), "038.10");
    EXPECT_EQ(form.Form()->CellText(1, 2), "050.80");
}

}  // namespace
