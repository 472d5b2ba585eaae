// The real program in batch mode, without a display: a generated job and calibration, the batch
// log, the saved job and the exit code a calling script sees.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>

#include "core/VekWV3.h"
#include "tests/app/shell/ProgramEnvironment.h"

namespace {

class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_env = IsolatedProgramEnvironment(m_dir);
        m_job = m_dir.filePath("Door.wv3");
        m_cal = m_dir.filePath("Door.ca2");
        m_log = m_dir.filePath("batch.log");
        QProcess gen;
        gen.start(TROV_BINARY_DIR "/tools/trov-samplegen",
                  {"-records", "6", "-layers", "3,4", "-job", m_job, "-cal", m_cal});
        ASSERT_TRUE(gen.waitForFinished(30000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    }

    void TearDown() override {
        for (QProcess* p : m_running) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }

    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // Runs the program to its end; an unattended run that waits on anything fails here.
    Outcome RunProgram(const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(m_dir.path());
        process.start(TROV_BINARY_DIR "/app/TROVManager", args);
        EXPECT_TRUE(process.waitForStarted(10000));
        const bool finished = process.waitForFinished(120000);
        EXPECT_TRUE(finished) << "the batch run did not end";
        if (!finished)
            process.kill();
        process.waitForFinished(5000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    QProcess* StartFirstInstance() {
        auto* process = new QProcess;
        process->setProcessEnvironment(m_env);
        process->start(TROV_BINARY_DIR "/app/TROVManager", QStringList());
        EXPECT_TRUE(process->waitForStarted(10000));
        m_running.push_back(process);
        QDeadlineTimer deadline(30000);
        const QString socket = m_dir.filePath("XDG_RUNTIME_DIR/trovmanager/TROVManager");
        while (!deadline.hasExpired() && !QFile::exists(socket))
            QThread::msleep(50);
        EXPECT_TRUE(QFile::exists(socket));
        return process;
    }

    std::string Log() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_job;
    QString m_cal;
    QString m_log;
    std::vector<QProcess*> m_running;
};

const std::string kNoSource = "Batch Mode Fail: No guidewave or cal file specified on command line";

}  // namespace

// A batch run gauges its own job even while an ordinary instance runs: it neither hands its file
// to that instance nor takes over the single-instance channel. The exit code is the result's low
// 8 bits (-16 -> 240).
TEST_F(BatchRun, RunsOnItsOwnBesideAnotherInstance) {
    QProcess* first = StartFirstInstance();
    // Had it handed the job over, it would have ended with 1 and no log.
    const Outcome run = RunProgram({"-AutogaugeCalFile=", "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(run.exitCode, 240);
    const std::string log = Log();
    EXPECT_NE(log.find("Autogauging file: '" + m_job.toStdString() + "'\r\n"), std::string::npos)
        << log;
    const std::string block =
        "\r\n" + std::string(30, '!') + "ERROR" + std::string(37, '!') + "\r\n" + kNoSource;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), block.size())), block);
    EXPECT_EQ(first->state(), QProcess::Running);
}

// Without a batch log an error goes to standard error: an offscreen run has nobody to close a box.
TEST_F(BatchRun, WithoutALogTheErrorGoesToStandardError) {
    const Outcome run = RunProgram({"-AutogaugeCalFile=", m_job});
    EXPECT_EQ(run.exitCode, 240);
    EXPECT_NE(run.err.find(kNoSource), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(m_log));
}

namespace {

RefPtr<VekWV3> ReadJob(const QString& path) {
    RefPtr<VekWV3> job(new VekWV3);
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    job->Read(in);
    return job;
}

}  // namespace

// The whole road: a generated job gauged with its calibration and saved; gauged again against
// that result as the reference (no differences, exit 1); and against a reference with one caliper
// moved (exit -9, seen as 247, with the difference line and no error block).
TEST_F(BatchRun, GaugesAGeneratedJobAndComparesItWithAReference) {
    const QString gauged = m_dir.filePath("gauged.wv3");
    const Outcome first = RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutoSaveFile=" + gauged,
                                      "-BatchLogfilePath=" + m_log, m_job});
    ASSERT_EQ(first.exitCode, 1) << Log() << first.err;
    std::string log = Log();
    size_t at = 0;
    for (const std::string& line :
         {"Use the following cal file: '" + m_cal.toStdString() + "'\r\n",
          std::string("Autogauge All Starting "), std::string("Autogauge Done "),
          std::string("(Elapsed time: "),
          "Saving Autogauged job to '" + gauged.toStdString() + "'\r\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // The generated job has no caliper placed; the saved one has them.
    const RefPtr<VekWV3> result = ReadJob(gauged);
    ASSERT_EQ(result->GetRecordCount(), 6);
    int placed = 0;
    for (int r = 0; r < 6; ++r) {
        const auto record = result->GetRecord(r);
        for (int b = 0; b + 1 < record->GetLayerCount(); ++b)
            placed += VekIsPeakPlaced(record->GetLayer(b)->GetPeakIndex());
    }
    EXPECT_GT(placed, 0);

    m_log = m_dir.filePath("same.log");
    const Outcome same =
        RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutogaugeCompareFile=" + gauged,
                    "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(same.exitCode, 1) << Log();
    log = Log();
    EXPECT_NE(log.find("Comparing Autogauge Result to file '" + gauged.toStdString() + "'\r\r\n"),
              std::string::npos);
    EXPECT_NE(log.find(" records, No Differences found.\r\r\n"), std::string::npos) << log;
    EXPECT_NE(same.out.find("No Differences found."), std::string::npos) << same.out;

    // One caliper moved in the reference.
    const RefPtr<VekWVX::Record::Layer> layer = result->GetRecord(0)->GetLayer(0);
    const int16_t mine = layer->GetPeakIndex();
    layer->SetPeakIndex(static_cast<int16_t>(mine + 7));
    const QString moved = m_dir.filePath("moved.WV3");
    {
        std::ofstream out(QFile::encodeName(moved).toStdString(), std::ios::binary);
        result->Write(out);
        ASSERT_TRUE(out.good());
    }
    m_log = m_dir.filePath("moved.log");
    const Outcome differs =
        RunProgram({"-AutogaugeCalFile=" + m_cal, "-AutogaugeCompareFile=" + moved,
                    "-BatchLogfilePath=" + m_log, m_job});
    EXPECT_EQ(differs.exitCode, 247);
    log = Log();
    char line[160];
    std::snprintf(line, sizeof line,
                  "Difference Detected at record[  1], layer[0] this caliper: %3d, compare wv3 "
                  "caliper: %3d\r\r\n",
                  mine, mine + 7);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 of "), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}
