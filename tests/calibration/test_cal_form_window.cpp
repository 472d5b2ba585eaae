// The calibration-data form as a window among the document windows: attaching to a ".csv" log,
// the trials dialog, typing thicknesses through the grid and its cell editor, the check column,
// the units caption, saving and reopening the form file, and what happens when the source or
// the form goes while the other is still in use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <memory>

#include "calibration/CCalFormDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/ui/CCalDataView.h"
#include "calibration/ui/CCalForm.h"
#include "calibration/ui/CCalFormFrame.h"
#include "calibration/ui/CCalTrialDlg.h"
#include "core/CalFormFile.h"
#include "core/VekStream.h"
#include "core/VekStringTable.h"
#include "jobs/CLoXDoc.h"
#include "jobs/ui/CLoXFrame.h"
#include "platform/ControlRegistry.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/grid/ui/CGridCtrl.h"
#include "settings/COptions.h"
#include "settings/CWaveCtrlOptions.h"
#include "tests/calibration/CalFormTestSupport.h"
#include "tests/calibration/CalUiTestSupport.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/Contrast.h"
#include "tests/support/QtTempFolder.h"

namespace {

// The form files go below the data folder, which lives in the home folder: the tests' own.
class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    }

private:
    trovtest::QtTempFolder m_home;
};
[[maybe_unused]] auto* const g_home = ::testing::AddGlobalTestEnvironment(new PrivateHome);

std::string Text(uint32_t id) {
    return VekLoadString(id);
}

class CalFormWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureCalTestApplication();
        ASSERT_TRUE(m_dir.isValid());
        ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
        m_units = COptions::Units;
        m_decimalComma = COptions::DecimalComma;
        COptions::Units = CalSample::kMils;
        COptions::DecimalComma = 0;
        const auto add = [this](int id, const char* extension, auto make) {
            CDocTemplate::Strings strings;
            strings.extension = QString::fromLatin1(extension);
            m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(id, strings, make));
        };
        add(CLoXDoc::kTemplateCsv, ".csv",
            [] { return std::unique_ptr<CDocument>(std::make_unique<CLoXDoc>()); });
        add(CCalFormDoc::kTemplateId, ".cfm",
            [] { return std::unique_ptr<CDocument>(std::make_unique<CCalFormDoc>()); });
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        m_host->RegisterFrameFactory(CLoXDoc::kTemplateCsv, &CLoXFrame::Make);
        m_host->RegisterFrameFactory(CCalFormDoc::kTemplateId, &CCalFormFrame::Make);
        m_manager.SetSavePrompt([this](CDocument&) {
            ++m_saveQuestions;
            return m_saveAnswer;
        });
        m_previousPrompts =
            CCalForm::SetPrompts({[this](QWidget*) { return m_sourcePath; },
                                  [this](CCalTrialDlg& dialog) { return RunTrials(dialog); }});
        m_area->show();
        ASSERT_TRUE(trovtest::MakeActive(*m_area));
    }

    void TearDown() override {
        m_manager.CloseAllDocuments(false);
        Settle();
        m_host.reset();
        m_area.reset();
        CCalForm::SetPrompts(m_previousPrompts);
        COptions::Units = m_units;
        COptions::DecimalComma = m_decimalComma;
    }

    // The trials dialog as a user works it: each value in turn typed and OK pressed, until the
    // dialog takes one (or Cancel after the last).
    int RunTrials(CCalTrialDlg& dialog) {
        m_trialsOffered = dialog.TrialsBox()->value();
        for (int trials : m_trialsTyped) {
            dialog.TrialsBox()->setValue(trials);
            dialog.accept();
            ++m_trialsTries;
            if (dialog.result() == QDialog::Accepted)
                return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    static QString TestLogName() {
        return QString::fromLatin1(
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               QStringLiteral(".csv");
    }
    static QString TestFormFileName() {
        return TestLogName().toLower().replace(QStringLiteral(".csv"), QStringLiteral(".cfm"));
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Twelve records of four layers (two inner ones) make four samples of three trials.
    // Layer 1: sample 1 takes 49, 50 and 51 ns, sample 4 40 ns, the others 50 ns; layer 2 50 ns.
    QString MakeLog(const QString& name, int records = 12) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteTrialLog(path, records, 4, [](int record, int layer) {
            if (layer == 1 && record < 3)
                return 49.0f + static_cast<float>(record);
            if (layer == 1 && record >= 9)
                return 40.0f;
            return 50.0f;
        }));
        return path;
    }

    // Tools > Calibrate as the shell does it: a new form document; the form starts at once.
    CCalFormFrame* NewForm() {
        CDocument* doc =
            m_manager.OpenNewDocument(m_manager.FindTemplate(CCalFormDoc::kTemplateId));
        auto* frame = doc ? qobject_cast<CCalFormFrame*>(m_host->FindFrame(doc)) : nullptr;
        if (frame)
            frame->StartForm();
        return frame;
    }
    // A form on a log named after the test (so each test has a form file of its own), by default
    // four samples of three trials, its window active.
    CCalFormFrame* FormOnLog(int trials = 3) {
        m_sourcePath = MakeLog(TestLogName());
        m_trialsTyped = {trials};
        m_boxes.Answer(kIdOk);  // select a file to calibrate from
        CCalFormFrame* frame = NewForm();
        if (frame && frame->IsStarted()) {
            m_area->setActiveSubWindow(frame);
            caltest::Activate(frame->Form()->Grid());
        }
        return frame;
    }

    // Keys go where the user's go: to the widget with the focus.
    static void Type(int key, const QString& text = QString()) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        caltest::KeyClick(target, key, Qt::NoModifier, text);
        Settle();
    }
    static void TypeText(const QString& text) {
        for (QChar c : text)
            Type(c == '.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - '0'), QString(c));
    }
    // Types the values into the editor in turn, each ended by Enter.
    static void TypeThicknesses(const std::vector<QString>& values) {
        for (const QString& v : values) {
            TypeText(v);
            Type(Qt::Key_Return);
        }
    }
    static QString Cell(CCalForm& form, int row, int column) {
        const GridModel& model = form.Grid()->Model();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    static QPoint CellCentre(CCalForm& form, int row, int column) {
        CGridCtrl* grid = form.Grid();
        return grid->visualRect(grid->Model().index(row, column)).center();
    }
    QString FormFilePath(const QString& fileName) const {
        return QString::fromStdString(COptions::GetDataFolder()) + "/Cal/CalData/" + fileName;
    }
    static CalFormData ReadFormFile(const QString& path) {
        QFile file(path);
        CalFormData data;
        if (!file.open(QIODevice::ReadOnly))
            return data;
        const QByteArray bytes = file.readAll();
        VekIMemStream is(bytes.constData(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(calform::Read(is, data, CalSample::kMils), calform::ReadResult::kOk);
        return data;
    }
    int FramesOf(const CDocument* doc) const {
        int count = 0;
        for (QMdiSubWindow* sub : m_area->subWindowList())
            if (auto* frame = qobject_cast<CDocFrame*>(sub); frame && frame->GetDocument() == doc)
                ++count;
        return count;
    }

    trovtest::QtTempFolder m_dir;
    ScriptedBoxes m_boxes;
    CDocManager m_manager;
    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
    CCalForm::Prompts m_previousPrompts;
    QString m_sourcePath;
    std::vector<int> m_trialsTyped;
    int m_trialsOffered = 0;
    int m_trialsTries = 0;
    int m_saveQuestions = 0;
    CDocManager::SaveAnswer m_saveAnswer = CDocManager::SaveAnswer::Yes;
    int32_t m_units = 0;
    int32_t m_decimalComma = 0;
};

TEST_F(CalFormWindowTest, RecordsNotAMultipleOfTheTrialsKeepTheDialogOpen) {
    m_sourcePath = MakeLog(QStringLiteral("Ten.csv"), 10);
    m_trialsTyped = {3, 4, 5};
    m_boxes.Answer(kIdOk);
    CCalFormFrame* frame = NewForm();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsStarted());
    EXPECT_EQ(m_trialsOffered, 3);
    EXPECT_EQ(m_trialsTries, 3);
    const std::vector<std::string> expected = {Text(CCalForm::kMsgSelectFile),
                                               Text(CCalTrialDlg::kMsgNotDivisible),
                                               Text(CCalTrialDlg::kMsgNotDivisible)};
    EXPECT_EQ(m_boxes.texts, expected);
    const CalFormModel& form = *frame->Form()->Form();
    EXPECT_EQ(form.GetTrials(), 5);
    EXPECT_EQ(form.GetSampleCount(), 2);
    // The title is the form file's name; it lies in the data folder's calibration folder.
    EXPECT_EQ(frame->GetDocument()->GetTitle(), "ten.cfm");
    EXPECT_EQ(frame->GetDocument()->GetPathName(), FormFilePath("ten.cfm"));
    EXPECT_EQ(m_manager.RecentFiles().Entries().front(), FormFilePath("ten.cfm"));
}

TEST_F(CalFormWindowTest, RefusingAStepClosesTheForm) {
    struct Case {
        const char* what;
        std::deque<int> answers;
        QString path;
        std::vector<int> trials;
    };
    const QString log = MakeLog(QStringLiteral("Door12.csv"));
    const Case cases[] = {
        {"no file to calibrate from", {kIdCancel}, log, {3}},
        {"the file dialog cancelled", {kIdOk}, QString(), {3}},
        {"a file that holds no trials", {kIdOk}, m_dir.filePath("Door12.ca2"), {3}},
        {"a file that does not open", {kIdOk, kIdOk}, m_dir.filePath("Missing.csv"), {3}},
        {"the trials dialog cancelled", {kIdOk}, log, {}},
    };
    for (const Case& c : cases) {
        for (int answer : c.answers)
            m_boxes.Answer(answer);
        m_sourcePath = c.path;
        m_trialsTyped = c.trials;
        CCalFormFrame* frame = NewForm();
        ASSERT_NE(frame, nullptr) << c.what;
        EXPECT_FALSE(frame->IsStarted()) << c.what;
        Settle();
        for (CDocument* doc : m_manager.GetDocuments())
            EXPECT_EQ(qobject_cast<CCalFormDoc*>(doc), nullptr) << c.what << ": the form stayed";
    }
    EXPECT_TRUE(m_boxes.Shown(
        VekFormatString(CCalForm::kMsgCannotOpen, m_dir.filePath("Missing.csv").toStdString())));
}

TEST_F(CalFormWindowTest, TheGridShowsOneRowPerSampleAndAColumnPerLayer) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    const GridModel& model = form.Grid()->Model();
    EXPECT_EQ(model.RowCount(), 8);
    ASSERT_EQ(model.ColumnCount(), 4);
    const char* headers[] = {" ", "Sample", "Layer 1", "Layer 2"};
    const int widths[] = {25, 54, 82, 82};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        EXPECT_EQ(form.Grid()->columnWidth(c), widths[c]);
        EXPECT_EQ(model.Column(c).editClassId.isEmpty(), c < 2) << c;
    }
    EXPECT_EQ(Cell(form, 0, 1), "1");
    EXPECT_EQ(Cell(form, 3, 1), "4");
    EXPECT_EQ(Cell(form, 4, 1), " ");
    EXPECT_EQ(Cell(form, 0, 2), " ");
    EXPECT_EQ(form.UnitsLabel()->text(), "Measurement thickness values in units of mils:");
    const char* buttons[] = {"Compute Velocities", "Clear All", "Save", "Close"};
    const int ids[] = {CCalForm::kComputeVelocities, CCalForm::kClearAll, CCalForm::kSave,
                       CCalForm::kClose};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.Button(ids[i])->text(), buttons[i]);
    EXPECT_EQ(frame->GetDocument()->GetTitle(), TestFormFileName());
    EXPECT_FALSE(frame->GetDocument()->IsModified());

    // A click on a blank row puts the focus back on the first.
    caltest::MouseClick(form.Grid()->viewport(), CellCentre(form, 6, 1));
    EXPECT_EQ(form.Grid()->FocusRow(), 0);
}

TEST_F(CalFormWindowTest, ThicknessesTypedThroughTheGridGiveTheKnownVelocities) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    // A click on the first thickness opens its editor; Enter goes on to the right and, from the
    // last layer, to the next sample.
    caltest::MouseClick(form.Grid()->viewport(), CellCentre(form, 0, 2));
    Settle();
    ASSERT_NE(form.Grid()->Editor(), nullptr);
    TypeThicknesses({"1.0", "1.0", "1.1", "1.5", "2", "3", "1.0", "0.8"});
    EXPECT_EQ(Cell(form, 0, 2), "01.000");
    EXPECT_EQ(Cell(form, 1, 2), "01.100");
    EXPECT_EQ(Cell(form, 1, 3), "01.500");
    EXPECT_EQ(Cell(form, 3, 3), "00.800");
    // Enter in the last sample's last layer went round to the first sample.
    EXPECT_EQ(form.Grid()->FocusRow(), 0);
    EXPECT_EQ(form.Grid()->FocusColumn(), 2);
    EXPECT_TRUE(frame->GetDocument()->IsModified());
    // Sample 3 is left out by its check.
    Type(Qt::Key_Escape);
    caltest::MouseClick(form.Grid()->viewport(), CellCentre(form, 2, 0));
    Settle();
    const CalFormModel& model = *form.Form();
    EXPECT_EQ(model.Data().samples[2].enabled, 0);

    form.Button(CCalForm::kComputeVelocities)->click();
    Settle();
    ASSERT_EQ(model.Results().size(), 2u);
    EXPECT_EQ(model.EnabledCount(), 3);
    const CalLayerResult& first = model.Results()[0];
    // 1.0 mil over 49/50/51 ns, 1.1 mils over 50 ns, 1.0 mil over 40 ns.
    EXPECT_EQ(first.velocities, (std::vector<float>{40000.0f, 44000.0f, 50000.0f}));
    EXPECT_EQ(first.meanTimes[0], 50.0f);
    EXPECT_EQ(first.sampleIndices, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_FLOAT_EQ(first.meanVelocity, 44666.668f);
    EXPECT_FLOAT_EQ(first.medianVelocity, 44000.0f);
    EXPECT_NEAR(first.stdDev, 4109.61f, 0.01f);
    EXPECT_NEAR(form.GetStdDev(0), 4109.61f, 0.01f);
    // Layer 2: the given thicknesses 1.0, 1.5 and 0.8 of the samples taking part.
    EXPECT_NEAR(model.Results()[1].thicknessRange, 0.7f, 1e-6f);
    // The report opened beside the form, as a second window of its document.
    ASSERT_NE(form.Report(), nullptr);
    EXPECT_EQ(FramesOf(frame->GetDocument()), 2);
    // The entries were written on the way; the form stays modified until it is saved.
    const CalFormData stored = ReadFormFile(FormFilePath(TestFormFileName()));
    ASSERT_EQ(stored.samples.size(), 4u);
    EXPECT_EQ(stored.samples[2].enabled, 0);
    EXPECT_EQ(stored.samples[3].thickness, (std::vector<float>{1.0f, 0.8f}));
    EXPECT_TRUE(frame->GetDocument()->IsModified());
}

TEST_F(CalFormWindowTest, TabGoesOnTypingInTheNextThicknessAndFromTheLastLayerToTheNextSample) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    caltest::MouseClick(form.Grid()->viewport(), CellCentre(form, 0, 2));
    Settle();
    ASSERT_NE(form.Grid()->Editor(), nullptr);
    for (const QString v : {"1.0", "1.5", "2"}) {
        TypeText(v);
        Type(Qt::Key_Tab);
    }
    EXPECT_EQ(Cell(form, 0, 2), "01.000");
    EXPECT_EQ(Cell(form, 0, 3), "01.500");
    EXPECT_EQ(Cell(form, 1, 2), "02.000");
    ASSERT_NE(form.Grid()->Editor(), nullptr);
    EXPECT_EQ(form.Grid()->FocusRow(), 1);
    EXPECT_EQ(form.Grid()->FocusColumn(), 3);
}

TEST_F(CalFormWindowTest, ArrowsWrapRoundAndTypedTextThatIsNoNumberShowsBlank) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    CGridCtrl& grid = *form.Grid();
    grid.setFocus();
    grid.SetFocusColumn(2);
    grid.SetFocusRow(0);
    Type(Qt::Key_Up);  // the first row goes round to the last sample, in its editor
    EXPECT_EQ(grid.FocusRow(), 3);
    ASSERT_NE(grid.Editor(), nullptr);
    Type(Qt::Key_A, QStringLiteral("a"));
    Type(Qt::Key_B, QStringLiteral("b"));
    Type(Qt::Key_Return);
    EXPECT_EQ(Cell(form, 3, 2), " ");
    EXPECT_EQ(form.Form()->Data().samples[3].thickness[0], 0.0f);
    Type(Qt::Key_Escape);
    grid.setFocus();
    grid.SetFocusColumn(2);
    grid.SetFocusRow(1);
    Type(Qt::Key_Left);  // the first layer goes round to the last, in its editor
    EXPECT_EQ(grid.FocusColumn(), 3);
    EXPECT_NE(grid.Editor(), nullptr);
}

TEST_F(CalFormWindowTest, TheUnitsSettingConvertsWhatTheGridShows) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    form.Form()->SetCellText(0, 2, QStringLiteral("1.0"));
    CWaveCtrlOptions* options = CWaveCtrlOptions::GetInstance();
    int32_t* old = options->m_pUnits;
    options->m_pUnits = &COptions::Units;
    COptions::Units = CalSample::kMicrons;
    options->m_dwChanged = CWaveCtrlOptions::kUnitsChanged;
    options->Notify(0);
    options->m_dwChanged = 0;
    options->m_pUnits = old;
    EXPECT_EQ(Cell(form, 0, 2), "025.40");
    EXPECT_EQ(form.UnitsLabel()->text(),
              QString::fromUtf8("Measurement thickness values in units of microns (\u00b5m):"));
}

TEST_F(CalFormWindowTest, ASavedFormComesBackWhenItsFileIsOpenedAgain) {
    CCalFormFrame* frame = FormOnLog(4);
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    ASSERT_EQ(form.Form()->GetSampleCount(), 3);
    form.Form()->SetCellText(1, 2, QStringLiteral("1.25"));
    form.Form()->SetCellText(2, 3, QStringLiteral("0.5"));
    form.Form()->ToggleSample(2);
    caltest::KeyClicks(form.CommentsEdit(), QStringLiteral("Door 12"));
    form.Button(CCalForm::kSave)->click();
    EXPECT_FALSE(frame->GetDocument()->IsModified());
    const QString cfm = frame->GetDocument()->GetPathName();
    EXPECT_EQ(cfm, FormFilePath(TestFormFileName()));
    ASSERT_TRUE(m_manager.CloseDocument(frame->GetDocument()));
    Settle();
    EXPECT_EQ(m_saveQuestions, 0);

    // Opening the form file starts a form, which finds its data through the source chosen.
    m_trialsTyped = {4};
    m_boxes.Answer(kIdOk);
    CDocument* doc = m_manager.OpenDocumentFile(cfm);
    ASSERT_NE(doc, nullptr);
    auto* again = qobject_cast<CCalFormFrame*>(m_host->FindFrame(doc));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->StartForm());
    CCalForm& reopened = *again->Form();
    EXPECT_EQ(m_trialsOffered, 4);  // the stored trials
    EXPECT_EQ(Cell(reopened, 1, 2), "01.250");
    EXPECT_EQ(Cell(reopened, 2, 3), "00.500");
    EXPECT_EQ(reopened.Form()->Data().samples[2].enabled, 0);
    EXPECT_EQ(reopened.CommentsEdit()->text(), "Door 12");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), TestFormFileName());
}

TEST_F(CalFormWindowTest, ASourceClosedBeforeComputingIsReportedAndTheEntriesKept) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    form.Form()->SetCellText(0, 2, QStringLiteral("1.0"));
    CDocument* log = m_manager.FindOpenDocument(m_sourcePath);
    ASSERT_NE(log, nullptr);
    int closedSignals = 0;
    QObject::connect(form.Form(), &CalFormModel::sourceClosed, [&] { ++closedSignals; });
    ASSERT_TRUE(m_manager.CloseDocument(log));
    Settle();
    EXPECT_EQ(closedSignals, 1);
    EXPECT_FALSE(form.Form()->IsSourceOpen());
    EXPECT_EQ(form.Form()->GetLayerTime(0, 1), 0.0f);

    m_boxes.texts.clear();
    form.Button(CCalForm::kComputeVelocities)->click();
    Settle();
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{Text(CCalForm::kMsgSourceClosed)});
    EXPECT_EQ(form.Report(), nullptr);
    EXPECT_TRUE(form.Form()->Results().empty());
    EXPECT_EQ(ReadFormFile(FormFilePath(TestFormFileName())).samples.at(0).thickness.at(0), 1.0f);
}

TEST_F(CalFormWindowTest, ClosingTheFormWithItsReportOpenAsksToSaveTheEdits) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm* form = frame->Form();
    form->Form()->SetCellText(0, 2, QStringLiteral("1.0"));
    form->Button(CCalForm::kComputeVelocities)->click();
    Settle();
    ASSERT_NE(form->Report(), nullptr);
    CDocument* doc = frame->GetDocument();
    // An edit after the computation: only the save question keeps it.
    form->Form()->SetCellText(1, 2, QStringLiteral("2.5"));
    ASSERT_TRUE(doc->IsModified());

    m_saveAnswer = CDocManager::SaveAnswer::Cancel;
    frame->close();
    Settle();
    EXPECT_EQ(m_saveQuestions, 1);
    EXPECT_EQ(FramesOf(doc), 2);

    m_saveAnswer = CDocManager::SaveAnswer::Yes;
    frame->close();
    Settle();
    EXPECT_EQ(m_saveQuestions, 2);
    EXPECT_EQ(ReadFormFile(FormFilePath(TestFormFileName())).samples.at(1).thickness.at(0), 2.5f);
    // The form and its report went with the document.
    for (QMdiSubWindow* sub : m_area->subWindowList())
        EXPECT_EQ(qobject_cast<CCalFormFrame*>(sub), nullptr);
    for (CDocument* open : m_manager.GetDocuments())
        EXPECT_EQ(qobject_cast<CCalFormDoc*>(open), nullptr);
    EXPECT_EQ(m_area->subWindowList().size(), 1);  // the log
}

TEST_F(CalFormWindowTest, ASaveThatWroteNothingIsNoSuccess) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    auto* doc = qobject_cast<CCalFormDoc*>(frame->GetDocument());
    form.Form()->SetCellText(0, 2, QStringLiteral("1.0"));
    // Something that is no file stands where the form file goes: nothing can be written there.
    const QString cfm = doc->GetPathName();
    ASSERT_TRUE(QFile::remove(cfm));
    ASSERT_TRUE(QDir().mkpath(cfm));
    m_boxes.texts.clear();
    form.Button(CCalForm::kSave)->click();
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(m_boxes.texts.size(), 1u);
    EXPECT_EQ(m_boxes.texts[0], VekFormatString(CCalData::kMsgCannotSave, cfm.toStdString()));
    EXPECT_FALSE(doc->OnSaveDocument(cfm));
    // Closing it asks, the save fails, and the form stays open with its data.
    m_saveAnswer = CDocManager::SaveAnswer::Yes;
    frame->close();
    Settle();
    EXPECT_EQ(m_saveQuestions, 1);
    EXPECT_EQ(m_host->FindFrame(doc), frame);
    EXPECT_EQ(form.Form()->Data().samples[0].thickness[0], 1.0f);
    QDir(cfm).removeRecursively();
}

TEST_F(CalFormWindowTest, ClearAllAsksAndIsAnEdit) {
    CCalFormFrame* frame = FormOnLog();
    ASSERT_TRUE(frame && frame->IsStarted());
    CCalForm& form = *frame->Form();
    form.Form()->SetCellText(0, 2, QStringLiteral("1.0"));
    form.Form()->ToggleSample(1);
    frame->GetDocument()->SetModifiedFlag(false);
    m_boxes.Answer(kIdNo);
    form.Button(CCalForm::kClearAll)->click();
    EXPECT_EQ(Cell(form, 0, 2), "01.000");
    EXPECT_FALSE(frame->GetDocument()->IsModified());
    m_boxes.Answer(kIdYes);
    form.Button(CCalForm::kClearAll)->click();
    EXPECT_EQ(m_boxes.texts.back(), Text(CCalForm::kMsgAreYouSure));
    EXPECT_EQ(Cell(form, 0, 2), " ");
    EXPECT_EQ(form.Form()->Data().samples[1].enabled, 1);
    EXPECT_TRUE(frame->GetDocument()->IsModified());
}

// The check column's tick and cross read on a light grid and on a dark one.
TEST(CalFormPictures, TheTickAndTheCrossReadOnALightAndADarkGrid) {
    EnsureCalTestApplication();
    const QRgb magenta = 0xFF00FF;  // the form draws its pictures on it, and it is left out
    for (const QColor& base : {QColor(0xff, 0xff, 0xff), QColor(0x20, 0x20, 0x20)})
        for (const QPixmap* picture : {&CCalForm::CheckPicture(), &CCalForm::CrossPicture()}) {
            QImage cell(26, 26, QImage::Format_RGB32);
            cell.fill(base);
            {
                QPainter p(&cell);
                CGridCtrl::PaintPicture(p, cell.rect(), *picture, magenta);
            }
            EXPECT_GE(contrast::Strongest(cell, cell.rect(), base), 3.0)
                << (picture == &CCalForm::CheckPicture() ? "tick" : "cross") << " on "
                << base.name().toStdString();
        }
}

}  // namespace

// The dialog that chooses a source lists every file the form calibrates from under its first
// filter, then one filter per kind, each pattern shown once.
TEST(CalFormSourceDialog, TheFirstFilterListsEverySource) {
    const QStringList filters = CCalForm::SourceFileFilters();
    ASSERT_EQ(filters.size(), 4);
    const auto patternsOf = [](const QString& filter) {
        const qsizetype open = filter.lastIndexOf('(');
        return filter.mid(open + 1, filter.size() - open - 2).split(' ');
    };
    for (const char* name : {"Trial.wv3", "old.wv2", "panel.csv"})
        EXPECT_TRUE(QDir::match(patternsOf(filters.front()), QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QDir::match(patternsOf(filters.front()), QStringLiteral("cal.ca2")));
    EXPECT_EQ(filters.mid(1),
              (QStringList{"Waveform Files (*.wv3)", "Wave Files (*.wv2)", "CSV Files (*.csv)"}));
    for (const QString& filter : filters)
        EXPECT_EQ(filter.count('('), 1) << filter.toStdString();
}
