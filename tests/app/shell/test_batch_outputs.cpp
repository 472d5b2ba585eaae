// What batch runs leave behind, byte for byte: for a table of jobs (calibration files and
// guide-wave lists, ".wv3" and ".wv2" jobs, comparisons with a reference, errors) the exit code,
// the job saved, standard output and the batch log, against tests/fixtures/batch-runs.txt. The
// log and standard output are compared with the local times, the elapsed seconds, the program's
// version and the run's folder put aside; the saved job by its SHA-256 digest.
//
// The fixture holds what a build of the program wrote for the same inputs. To write it again
// from another build, run this program (not through ctest, so that the cases run one after the
// other) with TROV_BATCH_PROGRAM naming that build's program and TROV_BATCH_RECORD_TO naming
// the file each case's outcome is appended to.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "VekVersionInfo.h"
#include "core/VekStream.h"
#include "core/VekWV2.h"
#include "core/VekWV3.h"
#include "tests/app/shell/ProgramEnvironment.h"
#include "tests/support/QtTempFolder.h"

namespace {

const char* const kFixture = TROV_SOURCE_DIR "/tests/fixtures/batch-runs.txt";

QString Program() {
    const QString other = qEnvironmentVariable("TROV_BATCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(TROV_BINARY_DIR "/app/TROVManager") : other;
}

// One batch run: the arguments, "@" standing for the run's folder (the current folder, too).
struct RunCase {
    const char* name;
    std::vector<const char*> args;
    // The file the run saves, in its folder; none for null.
    const char* saved = nullptr;
};

const RunCase kCases[] = {
    {"the README's example",
     {"Door.wv3", "-AutogaugeCalFile=Door.ca2", "-AutoSaveFile=Door-gauged.wv3",
      "-BatchLogfilePath=batch.log"},
     "Door-gauged.wv3"},
    {"calibration file, absolute paths",
     {"@/Mixed.wv3", "-AutogaugeCalFile=@/Mixed.ca2", "-AutoSaveFile=@/out.wv3",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"calibration file, nothing saved",
     {"-AutogaugeCalFile=@/Mixed.ca2", "-BatchLogfilePath=@/batch.log", "@/Mixed.wv3"}},
    {"calibration file, six and seven layers",
     {"@/Seven.wv3", "-AutogaugeCalFile=@/Seven.ca2", "-AutoSaveFile=@/out.wv3",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"guide waves",
     {"@/Door.wv3", "-AutogaugeGWList=1,2", "-AutoSaveFile=@/out.wv3",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"guide waves with a blank entry",
     {"@/Door.wv3", "-AutogaugeGWList=2, ,1", "-AutoSaveFile=@/out.wv3",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"guide waves of every layer count",
     {"@/Mixed.wv3", "-AutogaugeGWList=3,1,2", "-AutoSaveFile=@/out.wv3",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"guide waves, saved and compared with the known answers",
     {"@/Door.wv3", "-AutogaugeGWList=1,2", "-AutoSaveFile=@/out.wv3",
      "-AutogaugeCompareFile=@/Door-answers.wv3", "-BatchLogfilePath=@/batch.log"},
     "out.wv3"},
    {"calibration file, compared with the known answers",
     {"@/Mixed.wv3", "-AutogaugeCalFile=@/Mixed.ca2", "-AutogaugeCompareFile=@/Mixed-answers.wv3",
      "-BatchLogfilePath=@/batch.log"}},
    {"calibration file, compared with the job not gauged",
     {"@/Door.wv3", "-AutogaugeCalFile=@/Door.ca2", "-AutogaugeCompareFile=@/Door-copy.WV3",
      "-BatchLogfilePath=@/batch.log"}},
    {"older job, calibration file",
     {"@/Door.wv2", "-AutogaugeCalFile=@/Door.ca2", "-AutoSaveFile=@/out.wv2",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv2"},
    {"older job, guide waves",
     {"@/Door.wv2", "-AutogaugeGWList=2,1", "-AutoSaveFile=@/out.wv2",
      "-BatchLogfilePath=@/batch.log"},
     "out.wv2"},
    {"no guide waves and no calibration file",
     {"-AutogaugeCalFile=", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a bad guide-wave entry after a valid one",
     {"-AutogaugeGWList=2,x", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a bad first guide-wave entry",
     {"-AutogaugeGWList=x,2", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a guide-wave list of commas",
     {"-AutogaugeGWList=,,", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a guide wave past the job's records",
     {"-AutogaugeGWList=1,7", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    // The first entry, 254 commas and the last: one character too many.
    {"a guide-wave list of 256 characters",
     {"-AutogaugeGWList=1,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
      ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,2",
      "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a calibration file that is not there",
     {"-AutogaugeCalFile=@/None.ca2", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a calibration file of another form",
     {"-AutogaugeCalFile=@/Door.cal", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"an empty calibration file",
     {"-AutogaugeCalFile=@/Empty.ca2", "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a compare file that is not there",
     {"-AutogaugeCalFile=@/Door.ca2", "-AutogaugeCompareFile=@/None.wv3",
      "-BatchLogfilePath=@/batch.log", "@/Door.wv3"}},
    {"a save file of another form than the job's",
     {"-AutogaugeCalFile=@/Door.ca2", "-AutoSaveFile=@/out.wv2", "-BatchLogfilePath=@/batch.log",
      "@/Door.wv3"}},
    {"a save file that is the job",
     {"-AutogaugeCalFile=@/Door.ca2", "-AutoSaveFile=@/Door.wv3", "-BatchLogfilePath=@/batch.log",
      "@/Door.wv3"}},
    {"a job that is not there",
     {"-AutogaugeCalFile=@/Door.ca2", "-BatchLogfilePath=@/batch.log", "@/None.wv3"}},
};

// What a run leaves, as the fixture holds it.
struct Outcome {
    int exitCode = -1;
    std::string saved;  // the saved job's digest; "-" for none
    std::string out;
    std::string log;
};

bool Generate(const QStringList& args) {
    QProcess gen;
    gen.start(TROV_BINARY_DIR "/tools/trov-samplegen", args);
    return gen.waitForFinished(60000) && gen.exitStatus() == QProcess::NormalExit &&
           gen.exitCode() == 0;
}

RefPtr<VekWV3> ReadJob(const QString& path) {
    RefPtr<VekWV3> job(new VekWV3);
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    job->Read(in);
    return job;
}

// The job written again as an older ".wv2" job: each record's fields, layers and waveform.
bool WriteAsOlderJob(const QString& from, const QString& to) {
    const RefPtr<VekWV3> job = ReadJob(from);
    VekWV2 older;
    older.SetRecordCount(static_cast<int16_t>(job->GetRecordCount()));
    for (int32_t r = 0; r < job->GetRecordCount(); ++r) {
        const RefPtr<VekWVX::Record> source = job->GetRecord(r);
        const RefPtr<VekWVX::Record> record = older.GetRecord(r);
        record->SetStartTime(source->GetStartTime());
        record->SetTimeSpan(source->GetTimeSpan());
        record->SetNsPerDivision(source->GetNsPerDivision());
        record->SetGain(source->GetGain());
        record->SetRevision(source->GetRevision());
        record->SetLPF(source->GetLPF());
        record->SetWave(RefPtr<Data<short>>(new Data<short>(*source->GetWave())));
        record->SetDate(source->GetDate());
        record->SetTime(source->GetTime());
        record->SetPanel(source->GetPanel());
        record->SetJob(source->GetJob());
        record->SetOperator(source->GetOperator());
        record->GetVarTable()->SetInt("done", source->IsDone() ? 1 : 0);
        record->SetLayerCount(source->GetLayerCount());
        for (int32_t l = 0; l < source->GetLayerCount(); ++l) {
            const auto from = source->GetLayer(l);
            const auto layer = record->GetLayer(l);
            layer->SetName(from->GetName());
            layer->SetCode(from->GetCode());
            layer->SetVendor(from->GetVendor());
            layer->SetVelocity(from->GetVelocity());
            layer->SetThickness(from->GetThickness());
            layer->SetPeakIndex(from->GetPeakIndex());
        }
    }
    std::ofstream out(QFile::encodeName(to).toStdString(), std::ios::binary);
    VekCOStream os(out);
    older.Write(os);
    return out.good();
}

// The inputs every case may name, made the same way each time.
bool MakeInputs(const QDir& dir) {
    const auto path = [&dir](const char* name) { return dir.filePath(name); };
    const bool generated = Generate({"-seed", "1", "-records", "6", "-layers", "3,4", "-job",
                                     path("Door.wv3"), "-cal", path("Door.ca2")}) &&
                           Generate({"-seed", "1", "-records", "6", "-layers", "3,4", "-gauged",
                                     "-job", path("Door-answers.wv3")}) &&
                           Generate({"-seed", "5", "-records", "9", "-layers", "3,4,5", "-job",
                                     path("Mixed.wv3"), "-cal", path("Mixed.ca2")}) &&
                           Generate({"-seed", "5", "-records", "9", "-layers", "3,4,5", "-gauged",
                                     "-job", path("Mixed-answers.wv3")}) &&
                           Generate({"-seed", "7", "-records", "4", "-layers", "6,7", "-samples",
                                     "800", "-job", path("Seven.wv3"), "-cal", path("Seven.ca2")});
    if (!generated || !QFile::copy(path("Door.wv3"), path("Door-copy.WV3")) ||
        !QFile::copy(path("Door.ca2"), path("Door.cal")) ||
        !WriteAsOlderJob(path("Door.wv3"), path("Door.wv2")))
        return false;
    QFile empty(path("Empty.ca2"));
    return empty.open(QIODevice::WriteOnly);
}

// The text with what differs from run to run put aside: the run's folder, the local times, the
// elapsed seconds and the program's version.
std::string Steady(const std::string& text, const QString& folder) {
    QString steady = QString::fromStdString(text);
    steady.replace(folder, QStringLiteral("@"));
    steady.replace(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d")),
                   QStringLiteral("<time>"));
    steady.replace(QRegularExpression(QStringLiteral("\\(Elapsed time: *[0-9.]+\\)")),
                   QStringLiteral("(Elapsed time: <seconds>)"));
    steady.replace(QStringLiteral("TROVManager Version: " TROV_PRODUCT_VERSION),
                   QStringLiteral("TROVManager Version: <version>"));
    return steady.toStdString();
}

// A text as lines of the fixture, each indented by two blanks: backslashes, carriage returns and
// line ends written as \\, \r and \n, and a line of the fixture after each line end.
std::string Escaped(const std::string& text) {
    std::string lines;
    bool lineOpen = false;
    for (const char c : text) {
        if (!lineOpen)
            lines += "  ";
        lineOpen = true;
        if (c == '\\') {
            lines += "\\\\";
        } else if (c == '\r') {
            lines += "\\r";
        } else if (c == '\n') {
            lines += "\\n\n";
            lineOpen = false;
        } else {
            lines += c;
        }
    }
    return lineOpen ? lines + "\n" : lines;
}

std::string FixtureText(const std::string& name, const Outcome& o) {
    return "[" + name + "]\nexit " + std::to_string(o.exitCode) + "\nsaved " + o.saved + "\nout\n" +
           Escaped(o.out) + "log\n" + Escaped(o.log);
}

// Each case's text in the fixture file, by name.
std::map<std::string, std::string> ReadFixture() {
    std::ifstream in(kFixture, std::ios::binary);
    std::map<std::string, std::string> cases;
    std::string line, name, text;
    while (std::getline(in, line)) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            if (!name.empty())
                cases[name] = text;
            name = line.substr(1, line.size() - 2);
            text = line + "\n";
        } else if (!name.empty()) {
            text += line + "\n";
        }
    }
    if (!name.empty())
        cases[name] = text;
    return cases;
}

// The case by its name in the test's messages.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

class BatchOutputs : public ::testing::TestWithParam<RunCase> {};

TEST_P(BatchOutputs, AreThoseOfTheFixture) {
    const RunCase& c = GetParam();
    trovtest::QtTempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(MakeInputs(QDir(folder)));
    QStringList args;
    for (const char* arg : c.args)
        args << QString::fromUtf8(arg).replace(QStringLiteral("@"), folder);

    QProcess process;
    process.setProcessEnvironment(IsolatedProgramEnvironment(dir));
    process.setWorkingDirectory(folder);
    process.start(Program(), args);
    ASSERT_TRUE(process.waitForFinished(120000)) << "the batch run did not end";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);

    Outcome o;
    o.exitCode = process.exitCode();
    o.out = Steady(process.readAllStandardOutput().toStdString(), folder);
    QFile log(folder + QStringLiteral("/batch.log"));
    if (log.open(QIODevice::ReadOnly))
        o.log = Steady(log.readAll().toStdString(), folder);
    o.saved = "-";
    if (c.saved) {
        QFile saved(folder + u'/' + QString::fromUtf8(c.saved));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.saved;
        o.saved = QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString();
    }

    const std::string text = FixtureText(c.name, o);
    const QString recordTo = qEnvironmentVariable("TROV_BATCH_RECORD_TO");
    if (!recordTo.isEmpty()) {
        std::ofstream(QFile::encodeName(recordTo).toStdString(), std::ios::binary | std::ios::app)
            << text;
        return;
    }
    const std::map<std::string, std::string> expected = ReadFixture();
    const auto at = expected.find(c.name);
    ASSERT_NE(at, expected.end()) << "no case \"" << c.name << "\" in " << kFixture;
    EXPECT_EQ(text, at->second);
}

std::string CaseName(const ::testing::TestParamInfo<RunCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.name; *p; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchOutputs, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
