// Two running programs on one X display: a calibration record copied in one is pasted into
// another file in the other, over the desktop's clipboard, and saved. The saved file holds the
// record byte for byte where the paste put it.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <sstream>
#include <string>

#include "core/VekCa2.h"
#include "core/VekStream.h"

namespace {

// Records "<prefix>1", "<prefix>2", ... with the given layer counts; record r has r guide waves.
RefPtr<VekCa2> MakeFile(const std::string& prefix, const std::vector<int>& layers) {
    RefPtr<VekCa2> file(new VekCa2());
    file->SetRecordCount(static_cast<int16_t>(layers.size()));
    for (size_t r = 0; r < layers.size(); ++r) {
        auto record = file->GetCa2Record(static_cast<int32_t>(r));
        record->SetRecordId((prefix + std::to_string(r + 1)).c_str());
        record->SetGroup("G");
        record->SetLayerCount(static_cast<int16_t>(layers[r]));
        for (int l = 0; l < layers[r]; ++l) {
            record->GetLayer(static_cast<int16_t>(l))->SetName(("L" + std::to_string(l)).c_str());
            record->GetLayer(static_cast<int16_t>(l))->SetVelocity(1000.0f + 111.5f * l);
        }
        record->SetGuideWaveCount(static_cast<int16_t>(r));
        for (size_t g = 0; g < r; ++g) {
            auto guide = record->GetGuideWave(static_cast<int16_t>(g));
            RefPtr<Data<short>> wave(new Data<short>(300));
            wave->interval = 2e-9;
            for (int i = 0; i < 300; ++i)
                wave->samples[i] = static_cast<short>((i * 37 + static_cast<int>(g)) % 2000 - 1000);
            guide->SetWave(wave);
            guide->SetNsPerDivision(250);
            guide->SetMarkerCount(static_cast<int16_t>(layers[r] - 1));
            for (int m = 0; m + 1 < layers[r]; ++m)
                guide->SetMarkerPositionWide(m, 40 * (m + 1));
        }
    }
    return file;
}

QByteArray Bytes(VekCa2& file) {
    std::ostringstream out;
    file.Write(out);
    return QByteArray::fromStdString(out.str());
}

class TwoPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "no X server to run the programs on";
        ASSERT_TRUE(m_dir.isValid());
        // A copy of the harness with the program's INI files beside it, so start-up asks nothing.
        m_program = m_dir.filePath("bin/trov-transfer-harness");
        QDir().mkpath(m_dir.filePath("bin"));
        ASSERT_TRUE(QFile::copy(TROV_TRANSFER_HARNESS, m_program));
        for (const char* ini : {"bin/TROVMgr.ini", "bin/Autogage.ini"})
            Write(ini, "[Language]\n");

        // A display of our own: the X server tells the number it took.
        m_xserver.setProgram("/usr/bin/Xvfb");
        m_xserver.setArguments(
            {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        m_xserver.start();
        ASSERT_TRUE(m_xserver.waitForStarted(10000));
        QDeadlineTimer deadline(20000);
        while (!m_xserver.canReadLine() && !deadline.hasExpired())
            m_xserver.waitForReadyRead(500);
        const QByteArray display = m_xserver.readLine().trimmed();
        ASSERT_FALSE(display.isEmpty()) << "the X server gave no display number";
        m_display = ":" + QString::fromLatin1(display);
    }

    void TearDown() override {
        // A program that is still running here failed its test already.
        for (auto& process : m_running)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        if (m_xserver.state() != QProcess::NotRunning) {
            m_xserver.terminate();
            m_xserver.waitForFinished(5000);
        }
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // One program with a home of its own on the shared display.
    QProcess* Start(const QString& home, QStringList args) {
        QDir().mkpath(m_dir.filePath(home));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath(home));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_dir.filePath(home + "/" + name);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(name, folder);
        }
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_display);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(m_dir.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(m_program, args << m_dir.filePath(home + "/channel"));
        EXPECT_TRUE(process->waitForStarted(10000));
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    static bool WaitForLine(QProcess* process, const QByteArray& line, int ms) {
        QDeadlineTimer deadline(ms);
        QByteArray seen;
        while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
            process->waitForReadyRead(200);
            seen += process->readAllStandardOutput();
            if (seen.contains(line + "\n"))
                return true;
        }
        seen += process->readAllStandardOutput();
        return seen.contains(line + "\n");
    }

    QTemporaryDir m_dir;
    QString m_program;
    QProcess m_xserver;
    QString m_display;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

}  // namespace

TEST_F(TwoPrograms, ARecordCopiedInOneIsPastedAndSavedInTheOther) {
    RefPtr<VekCa2> source = MakeFile("A", {3, 4, 5});
    RefPtr<VekCa2> target = MakeFile("B", {2, 3});
    const QString sourcePath = Write("A.ca2", Bytes(*source));
    const QString targetPath = Write("B.ca2", Bytes(*target));

    // Record 2 of A (two guide waves) is copied; B pastes it after its first record.
    QProcess* copier = Start("a", {"--copy", sourcePath, "2"});
    ASSERT_TRUE(WaitForLine(copier, "copied", 60000)) << "the first program copied nothing";
    QProcess* paster = Start("b", {"--paste", targetPath, "0"});
    ASSERT_TRUE(paster->waitForFinished(90000));
    EXPECT_EQ(paster->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(paster->exitCode(), 0);
    EXPECT_TRUE(paster->readAllStandardOutput().contains("saved\n"));

    // The copying program ends by itself once told.
    copier->closeWriteChannel();
    ASSERT_TRUE(copier->waitForFinished(30000));
    EXPECT_EQ(copier->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copier->exitCode(), 0);

    RefPtr<VekCa2> expected = MakeFile("B", {2, 3});
    expected->InsertRecord(1);
    *expected->GetCa2Record(1) = *source->GetCa2Record(2);
    QFile saved(targetPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toHex(), Bytes(*expected).toHex());
    // The source file stays as it was.
    QFile original(sourcePath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), Bytes(*source));
}
