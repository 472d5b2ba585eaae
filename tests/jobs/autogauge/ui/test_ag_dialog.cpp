// The Autogauge dialog as a window: made only while Autogauge is enabled, placed beside the job
// frame, its layouts, and a whole generated job gauged from it against its calibration file.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "core/ProgramConstants.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "jobs/autogauge/ui/CAGRecDlg.h"
#include "tests/jobs/autogauge/AGRunTestSupport.h"
#include "tests/jobs/autogauge/ui/AGSettingsScope.h"
#include "tools/SampleGen.h"

namespace {

// A job frame stand-in: a window of its own that the view hands out.
class FramedJobView : public FakeJobView {
public:
    QObject* GetFrameWindow() const override { return frame.get(); }
    std::unique_ptr<QWidget> frame = std::make_unique<QWidget>();
};

class AGDialogTest : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        m_settings.emplace(m_dir.path().toStdString(), 0);
    }
    void TearDown() override {
        if (m_doc && m_doc->GetAutogaugeDialog())
            m_doc->GetAutogaugeDialog()->OnCancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_doc)
            m_doc->SetJobView(nullptr);
        m_settings.reset();
        JobDocTest::TearDown();
    }

    CWVXDoc* OpenWithView(const QString& path) {
        m_doc = Open(path);
        EXPECT_NE(m_doc, nullptr);
        if (!m_doc)
            return nullptr;
        m_view.doc = m_doc;
        m_view.order.clear();
        for (int32_t r = 0; r < m_doc->GetRecordCount(); ++r)
            m_view.order.push_back(r);
        m_view.shown = 0;
        m_doc->SetJobView(&m_view);
        return m_doc;
    }

    CAGDlg* Dialog() {
        return m_doc ? dynamic_cast<CAGDlg*>(m_doc->GetAutogaugeDialog()) : nullptr;
    }

    CWVXDoc* m_doc = nullptr;
    FramedJobView m_view;
    std::optional<AGSettingsScope> m_settings;
};

TEST(CAGRecDlg, TheNumberInThePrompt) {
    CAGRecDlg dialog;
    EXPECT_EQ(dialog.GetRecordNumber(), 1);
    struct Case {
        const char* text;
        int32_t number;
    } const cases[] = {{"5", 5}, {" 3 ", 3}, {"", 0}, {"-2", -2}};
    for (const Case& c : cases) {
        dialog.Edit()->setText(c.text);
        EXPECT_EQ(dialog.GetRecordNumber(), c.number) << c.text;
    }
}

TEST_F(AGDialogTest, OneDialogAndOnlyWhileAutogaugeIsEnabled) {
    ASSERT_NE(OpenWithView(WriteSimpleJob("one.wv3")), nullptr);
    COptions::AutogaugeEnabled = 0;
    m_doc->OnToolsAutogauge();
    EXPECT_EQ(m_doc->GetAutogaugeDialog(), nullptr);

    COptions::AutogaugeEnabled = 1;
    m_doc->OnToolsAutogauge();
    CAGDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    m_doc->OnToolsAutogauge();
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Autogauge - one.wv3");

    // Switching Autogauge off closes it; the document forgets it.
    COptions::AutogaugeEnabled = 0;
    COptions::GetInstance()->Notify(0);
    EXPECT_EQ(m_doc->GetAutogaugeDialog(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AGDialogTest, PlacedBesideTheFrameAndInsideTheDesktop) {
    ASSERT_NE(OpenWithView(WriteSimpleJob("place.wv3")), nullptr);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect frame;
        bool atDesktopEdge;
    } const cases[] = {
        {"room on the right", QRect(desktop.left() + 10, desktop.top() + 40, 300, 200), false},
        {"frame at the right edge", QRect(desktop.right() - 310, desktop.top() + 60, 300, 200),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view.frame->setGeometry(c.frame);
        m_view.frame->show();
        m_doc->OnToolsAutogauge();
        CAGDlg* dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();
        const QPoint frameTopLeft = m_view.frame->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(dialog->pos().y(), frameTopLeft.y());
        if (c.atDesktopEdge)
            EXPECT_EQ(dialog->frameGeometry().right(), desktop.right());
        else
            EXPECT_EQ(dialog->pos().x(), frameTopLeft.x() + m_view.frame->frameGeometry().width());
        dialog->OnCancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Whatever changes the dialog's size (the advanced layout, the other page), all of it stays on
// the desktop: it keeps one width, however long a parameter file's path, and moves up by what it
// grows past the desktop's bottom, so that grown at the bottom it ends with its bottom there. A
// place the user chose is kept wherever the dialog fits. "Group" shows with the guide list in the
// advanced layout, and in the basic layout once the guide list's tab is chosen again.
TEST_F(AGDialogTest, EveryLayoutAndPageStaysOnTheDesktop) {
    ASSERT_NE(OpenWithView(WriteSimpleJob("grow.wv3")), nullptr);
    COptions::AutogaugeIniFiles.push_back(m_dir.path().toStdString() + "/" + std::string(120, 'p') +
                                          ".ini");
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // A frame low at the desktop's right edge: there is room neither right of it nor below.
    m_view.frame->setGeometry(QRect(desktop.right() - 310, desktop.bottom() - 300, 300, 200));
    m_view.frame->show();
    m_doc->OnToolsAutogauge();
    CAGDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    const auto onDesktop = [&] { return desktop.contains(dialog->frameGeometry()); };
    EXPECT_TRUE(onDesktop());
    EXPECT_EQ(dialog->frameGeometry().right(), desktop.right());
    EXPECT_FALSE(dialog->Button(1015)->isVisible());
    const int width = dialog->width();
    const int basicHeight = dialog->height();

    const auto tab = [&](int page) {
        return [&, page] { dialog->SourceTabs()->setCurrentIndex(page); };
    };
    const auto click = [&](int id) { return [&, id] { dialog->Button(id)->click(); }; };
    enum Bottom { kAnywhere, kAtTheBottom };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool group;     // "Group" shown
        Bottom bottom;  // grown where it meets the desktop's bottom: its bottom ends there
    } const steps[] = {
        {"Advanced >>", click(1002), true, kAtTheBottom},
        {"calibration file page", tab(1), false, kAnywhere},
        {"guide list page, back to the bottom", tab(0), true, kAtTheBottom},
        {"<< Basic", click(1004), false, kAnywhere},
        {"Advanced >> again", click(1002), true, kAtTheBottom},
        {"<< Basic on the guide list page", click(1004), false, kAnywhere},
        {"calibration file page in the basic layout", tab(1), false, kAnywhere},
        {"guide list page in the basic layout", tab(0), true, kAnywhere},
        {"calibration file page again", tab(1), false, kAnywhere},
        {"Advanced >> on the calibration file page", click(1002), false, kAnywhere},
        {"moved down until its bottom meets the desktop's",
         [&] {
             dialog->move(dialog->x(),
                          dialog->y() + desktop.bottom() - dialog->frameGeometry().bottom());
         },
         false, kAtTheBottom},
        {"guide list page after Advanced >>", tab(0), true, kAtTheBottom},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QApplication::processEvents();
        EXPECT_TRUE(onDesktop());
        EXPECT_EQ(dialog->width(), width);
        EXPECT_EQ(dialog->Button(1015)->isVisible(), step.group);
        if (step.bottom == kAtTheBottom) {
            EXPECT_EQ(dialog->frameGeometry().bottom(), desktop.bottom());
        }
    }
    EXPECT_GT(dialog->height(), basicHeight);

    // Put by the user at the desktop's top left, the dialog stays there as it grows.
    dialog->Button(1004)->click();
    QApplication::processEvents();
    const QPoint chosen = desktop.topLeft() + QPoint(20, 20);
    dialog->move(chosen);
    QApplication::processEvents();
    dialog->Button(1002)->click();
    QApplication::processEvents();
    EXPECT_EQ(dialog->pos(), chosen);
    EXPECT_TRUE(onDesktop());
}

TEST_F(AGDialogTest, BasicAndAdvancedLayouts) {
    ASSERT_NE(OpenWithView(WriteSimpleJob("layout.wv3")), nullptr);
    m_doc->OnToolsAutogauge();
    CAGDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    const auto visible = [&](int id) { return dialog->Button(id)->isVisible(); };
    EXPECT_TRUE(visible(1003));
    EXPECT_TRUE(visible(1002));
    EXPECT_TRUE(visible(8));
    EXPECT_FALSE(visible(1013));
    EXPECT_FALSE(visible(1017));
    EXPECT_FALSE(dialog->ThresholdEdit()->isVisible());
    const int basicHeight = dialog->height();

    dialog->Button(1002)->click();
    EXPECT_EQ(COptions::AutogaugeAdvancedLayout, 1);
    EXPECT_FALSE(visible(1002));
    EXPECT_FALSE(visible(8));
    EXPECT_TRUE(visible(1013));
    EXPECT_TRUE(visible(1017));
    EXPECT_TRUE(visible(1015));
    EXPECT_TRUE(dialog->ThresholdEdit()->isVisible());
    EXPECT_EQ(dialog->ThresholdEdit()->text(), "65%");
    EXPECT_GT(dialog->height(), basicHeight);

    // The threshold typed is limited to a percentage; "Defaults" brings 65 back.
    dialog->ThresholdEdit()->setText("250");
    emit dialog->ThresholdEdit()->editingFinished();
    EXPECT_EQ(dialog->ThresholdEdit()->text(), "100%");
    dialog->Button(1014)->click();
    EXPECT_EQ(dialog->ThresholdEdit()->text(), "65%");

    // The calibration-file page hides the guide list's controls.
    dialog->SourceTabs()->setCurrentIndex(1);
    EXPECT_TRUE(dialog->CalFileEdit()->isVisible());
    EXPECT_FALSE(dialog->GuideList()->isVisible());
    EXPECT_FALSE(visible(1015));
    EXPECT_EQ(COptions::AutogaugeSourceTab, 1);

    dialog->Button(1004)->click();
    EXPECT_EQ(COptions::AutogaugeAdvancedLayout, 0);
    EXPECT_TRUE(visible(1002));
    EXPECT_FALSE(visible(1017));
}

TEST_F(AGDialogTest, TheGroupColumnNarrowsOnceTheListScrolls) {
    VekWV3 job;
    job.SetRecordCount(5);
    for (int r = 0; r < 5; ++r) {
        FillRecord(*job.GetRecord(r), 100000.0f,
                   {{2000, -1, 0, 100}, {2500, -1, 0, 150}, {5000, -1, 0, 0}});
        job.GetRecord(r)->SetPanel(("P" + std::to_string(r)).c_str());
    }
    ASSERT_NE(OpenWithView(WriteJob(job, "rows.wv3")), nullptr);
    m_doc->OnToolsAutogauge();
    CAGDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<int> widths;
    for (int r = 0; r < 5; ++r) {
        m_view.SelectRecord(r);
        dialog->OnAddGuideWave();
        widths.push_back(dialog->GetGroupColumnWidth());
    }
    EXPECT_EQ(dialog->GuideList()->topLevelItemCount(), 5);
    EXPECT_EQ(widths[3] - widths[4], 10);
    EXPECT_EQ(dialog->GuideList()->topLevelItem(4)->text(0), "P4");
    EXPECT_TRUE(dialog->GuideList()->topLevelItem(4)->isSelected());
}

// The record tree's "Quick Autogauge" makes the dialog, adds the record, gauges it and closes the
// dialog straight away: the record is gauged all the same.
TEST_F(AGDialogTest, QuickAutogaugeGaugesTheRecordBeforeTheDialogGoes) {
    samplegen::Options options;
    options.records = 2;
    options.layerCounts = {4};
    options.gauged = true;
    const samplegen::Job generated = samplegen::MakeJob(options);
    ASSERT_NE(OpenWithView(WriteJob(*generated.file, "quick.wv3")), nullptr);
    ASSERT_FALSE(m_doc->IsModified());
    m_doc->OnToolsAutogauge();
    JobAutogaugeDialog* dialog = m_doc->GetAutogaugeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->OnAddGuideWave();
    dialog->OnNext();
    dialog->OnCancel();
    EXPECT_EQ(m_doc->GetAutogaugeDialog(), nullptr);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(m_doc->GetRecordImage(0), CWVXDoc::kImageGaugedConfidenceHidden);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_NEAR(m_doc->GetCaliper(0, static_cast<int>(b)), generated.answers[0].echoes[b].peak,
                    1)
            << b;
    EXPECT_TRUE(m_boxes.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From the window: a generated job gauged against its generated calibration file ends with the
// known echo positions.
TEST_F(AGDialogTest, AGeneratedJobGaugedFromTheDialogAgainstItsCalibrationFile) {
    samplegen::Options options;
    options.records = 6;
    options.layerCounts = {3, 4, 5};
    const samplegen::Job generated = samplegen::MakeJob(options);
    const std::string cal = PathOf("generated.ca2").toStdString();
    std::string problem;
    ASSERT_TRUE(samplegen::SaveFile(*samplegen::MakeCalibration(options), cal, &problem))
        << problem;
    ASSERT_NE(OpenWithView(WriteJob(*generated.file, "generated.wv3")), nullptr);
    m_view.controller = nullptr;

    m_doc->m_bBatch = 0;
    m_doc->OnToolsAutogauge();
    CAGDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    m_view.controller = &dialog->Controller();
    dialog->ShowSourcePage(1);
    dialog->SetCalibrationFilePath(cal);
    dialog->SyncToCurrentRecord();
    EXPECT_EQ(dialog->CalRecordChoice()->currentText(), "01: SAMPLE3-SAMPLE");

    m_doc->AutogaugeJob();
    EXPECT_TRUE(m_doc->IsAutogaugeRunning());
    EXPECT_EQ(dialog->Button(1003)->text(), "Autogauge All Stop");
    ASSERT_TRUE(RunEventsUntil([&] { return !m_doc->IsAutogaugeRunning(); }, 120000));
    EXPECT_EQ(dialog->Button(1003)->text(), "Autogauge All Start");
    EXPECT_TRUE(m_boxes.empty());

    for (int r = 0; r < options.records; ++r) {
        const samplegen::RecordAnswer& answer = generated.answers[static_cast<size_t>(r)];
        for (size_t b = 0; b < answer.echoes.size(); ++b)
            EXPECT_NEAR(m_doc->GetCaliper(r, static_cast<int>(b)), answer.echoes[b].peak, 1)
                << r << "/" << b;
        EXPECT_TRUE(m_doc->GetRecord(r)->IsGauged()) << r;
        EXPECT_EQ(m_doc->GetRecordImage(r), CWVXDoc::kImageGaugedConfidenceHidden) << r;
    }
    EXPECT_TRUE(m_doc->IsModified());
    // Closing stores nothing new: the file in the field is the one loaded.
    std::string remembered;
    ReadRegistryString(kRegKeyTrovManager, kRegValueAutogaugeCalFile, remembered);
    EXPECT_EQ(remembered, cal);
}

}  // namespace
