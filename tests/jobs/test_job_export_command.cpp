// The job document's Export Measurement Data command: refused while a record is not verified,
// then the export target setting picks the export that runs.
#include "JobDocFixture.h"

namespace {

// Both export runners are replaced by recorders, so the command's choice shows up as a name and a
// document in m_ran and no real export runs.
class JobExportCommandTest : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        // The setting is static and outlives the test, so its value is kept here and put back in
        // TearDown.
        m_savedTarget = COptions::ExportToIpqc;
        const auto recordRun = [this](const char* target) {
            return [this, target](CWVXDoc& doc) { m_ran.push_back({target, &doc}); };
        };
        CWVXDoc::SetExportRunners(recordRun("text"), recordRun("database"));
    }
    void TearDown() override {
        // The recorders capture this fixture, so they must be gone before it is destroyed.
        CWVXDoc::SetExportRunners(nullptr, nullptr);
        COptions::ExportToIpqc = m_savedTarget;
        JobDocTest::TearDown();
    }

    struct Run {
        std::string target;
        CWVXDoc* doc;
    };
    std::vector<Run> m_ran;
    int32_t m_savedTarget = 0;
};

TEST_F(JobExportCommandTest, VerificationGatesAndTheTargetChoosesTheExport) {
    // Targets 2 and -1 match neither runner: with all records verified, nothing runs and no box
    // appears. With target 1 and an unverified record, the refusal comes first, so "database" is
    // not recorded.
    struct Case {
        bool allVerified;
        int32_t target;
        const char* runs;  // "" none
        bool refused;
    } const cases[] = {
        {true, 0, "text", false}, {true, 1, "database", false}, {true, 2, "", false},
        {true, -1, "", false},    {false, 0, "", true},         {false, 1, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        CWVXDoc* doc = Open(WriteSimpleJob(QString("export%1.wv3").arg(n++)));
        ASSERT_NE(doc, nullptr);
        // One unverified record is enough to refuse the whole export.
        if (!c.allVerified)
            doc->SetRecordImage(1, CWVXDoc::kImageNotVerified);
        COptions::ExportToIpqc = c.target;
        // Cleared after the open, so that what is counted below comes from the command alone.
        m_ran.clear();
        m_boxes.clear();

        doc->OnExportMeasurementData();

        if (*c.runs) {
            // Fatal on a wrong count, because the next lines index the first entry.
            ASSERT_EQ(m_ran.size(), 1u);
            EXPECT_EQ(m_ran[0].target, c.runs);
            EXPECT_EQ(m_ran[0].doc, doc);
        } else {
            EXPECT_TRUE(m_ran.empty());
        }
        if (c.refused) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].type, kMbOk | kMbIconExclamation);
            EXPECT_EQ(m_boxes[0].text,
                      "Warning: All waves have not been verified (gauged).\n\nYou must verify all "
                      "waves with a "
                      "green check\nbefore exporting.");
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        EXPECT_FALSE(doc->IsModified());
        m_manager.CloseDocument(doc, false);
    }
}

}  // namespace
