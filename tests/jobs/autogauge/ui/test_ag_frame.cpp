// The Autogauge dialog on a real job window, offscreen: a generated job opened in its frame, its
// generated calibration file chosen, the whole job gauged from the dialog.
#include <QApplication>
#include <QMdiArea>
#include <optional>

#include "core/ProgramConstants.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "jobs/ui/CWVXFrame.h"
#include "jobs/ui/CWVXTreeView.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "tests/jobs/autogauge/AGRunTestSupport.h"
#include "tests/jobs/autogauge/ui/AGSettingsScope.h"
#include "tools/SampleGen.h"

namespace {

class AGFrameTest : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        m_settings.emplace(m_dir.path().toStdString(), 1);

        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1200, 800);
        m_host = std::make_unique<CMdiDocHost>(m_manager, *m_area);
        for (int id : {CWVXDoc::kTemplateWv2, CWVXDoc::kTemplateWv3})
            m_host->RegisterFrameFactory(id, &CWVXFrame::Make);
        m_area->show();
    }
    void TearDown() override {
        m_manager.CloseAllDocuments(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        m_host.reset();
        m_area.reset();
        m_settings.reset();
        JobDocTest::TearDown();
    }

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<CMdiDocHost> m_host;
    std::optional<AGSettingsScope> m_settings;
};

TEST_F(AGFrameTest, AGeneratedJobOpenedInItsWindowIsGaugedFromTheDialog) {
    samplegen::Options options;
    options.records = 6;
    options.layerCounts = {3, 4, 5};
    const samplegen::Job generated = samplegen::MakeJob(options);
    const std::string cal = PathOf("generated.ca2").toStdString();
    std::string problem;
    ASSERT_TRUE(samplegen::SaveFile(*samplegen::MakeCalibration(options), cal, &problem))
        << problem;
    CWVXDoc* doc = Open(WriteJob(*generated.file, "generated.wv3"));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CWVXFrame*>(doc->GetJobView());
    ASSERT_NE(frame, nullptr);

    doc->OnToolsAutogauge();
    JobAutogaugeDialog* dialog = doc->GetAutogaugeDialog();
    ASSERT_NE(dialog, nullptr);
    // As batch mode and the user do: the calibration-file page, the file, the record shown.
    dialog->ShowSourcePage(1);
    dialog->SetCalibrationFilePath(cal);
    dialog->SyncToCurrentRecord();

    doc->AutogaugeJob();
    ASSERT_TRUE(RunEventsUntil([&] { return !doc->IsAutogaugeRunning(); }, 120000));
    EXPECT_TRUE(m_boxes.empty());
    const std::vector<int32_t> order = frame->GetRecordsInTreeOrder();
    ASSERT_EQ(order.size(), 6u);
    // The walk ends back on the tree's first record.
    EXPECT_EQ(frame->GetShownRecord(), order.front());
    for (int r = 0; r < options.records; ++r) {
        const samplegen::RecordAnswer& answer = generated.answers[static_cast<size_t>(r)];
        for (size_t b = 0; b < answer.echoes.size(); ++b)
            EXPECT_NEAR(doc->GetCaliper(r, static_cast<int>(b)), answer.echoes[b].peak, 1)
                << r << "/" << b;
        // Gauged, and not marked verified by the walk's own selections.
        EXPECT_EQ(doc->GetRecordImage(r), CWVXDoc::kImageGaugedConfidenceHidden) << r;
    }
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(dialog->IsWrapped());

    // Closing the document closes the dialog with it.
    m_manager.CloseDocument(doc, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
