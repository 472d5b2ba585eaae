// The job document gauging with the real driver over a generated calibration file: the user's
// choice of file and record number, and the calipers that land in the job.
#include "JobDocFixture.h"
#include "core/EventLog.h"
#include "jobs/VekAGJobEngine.h"
#include "tools/SampleGen.h"

namespace {

class JobDriverTest : public JobDocTest {
protected:
    void SetUp() override {
        JobDocTest::SetUp();
        EventLog::SetLogPath(PathOf("Events.log").toStdString());
    }
    void TearDown() override {
        EventLog::SetLogPath("Events.log");
        JobDocTest::TearDown();
    }

    // The generated calibration of the options, saved as a ".ca2" file.
    std::string WriteCalibration(const samplegen::Options& options, const QString& name) {
        const std::string path = PathOf(name).toStdString();
        std::string problem;
        EXPECT_TRUE(samplegen::SaveFile(*samplegen::MakeCalibration(options), path, &problem))
            << problem;
        return path;
    }

    // Installs the real driver with a user who picks `file` and types `number`.
    void UseDriver(const std::string& file, int32_t number) {
        CalRecordChooser chooser;
        chooser.chooseFile = [this, file] {
            ++m_fileAsked;
            return file;
        };
        chooser.openAsDocument = [this](const std::string& path) { m_opened.push_back(path); };
        chooser.askRecordNumber = [this, number] {
            ++m_numberAsked;
            return number;
        };
        CWVXDoc::SetEngineFactory(MakeVekAGJobEngineFactory(chooser));
    }

    int m_fileAsked = 0;
    int m_numberAsked = 0;
    std::vector<std::string> m_opened;
};

TEST_F(JobDriverTest, AGeneratedJobGaugedWithItsCalibrationFileGetsItsKnownCalipers) {
    samplegen::Options options;
    options.records = 4;
    options.layerCounts = {4};
    const samplegen::Job generated = samplegen::MakeJob(options);
    const std::string cal = WriteCalibration(options, "generated.ca2");
    CWVXDoc* doc = Open(WriteJob(*generated.file, "generated.wv3"));
    ASSERT_NE(doc, nullptr);
    UseDriver(cal, 1);

    for (int r = 0; r < options.records; ++r) {
        doc->AutogaugeRecord(r);
        const samplegen::RecordAnswer& answer = generated.answers[static_cast<size_t>(r)];
        for (size_t b = 0; b < answer.echoes.size(); ++b)
            EXPECT_NEAR(doc->GetCaliper(r, static_cast<int>(b)), answer.echoes[b].peak, 1)
                << r << "/" << b;
        for (int layer = 1; layer + 1 < answer.layerCount; ++layer) {
            EXPECT_GT(doc->GetLayerConfidence(r, layer), 0.0f) << r << "/" << layer;
            EXPECT_LE(doc->GetLayerConfidence(r, layer), 1.0f) << r << "/" << layer;
        }
    }
    EXPECT_TRUE(doc->IsModified());
    // One choice for the document's life; the file also opens in a window of its own.
    EXPECT_EQ(m_fileAsked, 1);
    EXPECT_EQ(m_numberAsked, 1);
    EXPECT_EQ(m_opened, std::vector<std::string>{cal});
}

TEST_F(JobDriverTest, TheChoiceDecidesWhetherTheDocumentKeepsADriver) {
    // Three calibration records of 3, 4 and 5 layers.
    samplegen::Options options;
    options.records = 3;
    options.layerCounts = {3, 4, 5};
    const std::string cal = WriteCalibration(options, "three.ca2");
    const std::string junk = PathOf("junk.ca2").toStdString();
    std::ofstream(junk) << "not a calibration file";

    struct Case {
        const char* what;
        std::string file;
        int32_t number;
        bool kept;
        int32_t boundaries;
        int numberAsked;
    } const cases[] = {
        {"cancelled file choice", "", 1, false, 0, 0},
        {"first record", cal, 1, true, 2, 1},
        {"a number past the end takes the last record", cal, 5, true, 4, 1},
        {"number 0", cal, 0, false, 0, 1},
        {"a negative number", cal, -3, false, 0, 1},
        {"a file without records", junk, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fileAsked = m_numberAsked = 0;
        m_opened.clear();
        CalRecordChooser chooser;
        chooser.chooseFile = [&] {
            ++m_fileAsked;
            return c.file;
        };
        chooser.openAsDocument = [&](const std::string& path) { m_opened.push_back(path); };
        chooser.askRecordNumber = [&] {
            ++m_numberAsked;
            return c.number;
        };
        const std::unique_ptr<JobAutogaugeEngine> engine = MakeVekAGJobEngineFactory(chooser)();
        EXPECT_EQ(engine && engine->HasCalRecord(), c.kept);
        EXPECT_EQ(engine ? engine->GetBoundaryCount() : 0, c.boundaries);
        EXPECT_EQ(m_fileAsked, 1);
        EXPECT_EQ(m_numberAsked, c.numberAsked);
        EXPECT_EQ(m_opened.size(), c.file.empty() ? 0u : 1u);
    }

    // A document whose user gave no usable record asks again at the next gauging.
    CWVXDoc* doc = Open(WriteSimpleJob("again.wv3"));
    ASSERT_NE(doc, nullptr);
    UseDriver(cal, 0);
    m_fileAsked = 0;
    doc->AutogaugeRecord(0);
    doc->AutogaugeRecord(1);
    EXPECT_EQ(m_fileAsked, 2);
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace
