// Two running programs on one X display: a calibration record copied in one is pasted into
// another file in the other, over the desktop's clipboard, and saved; records and guide waves are
// dragged with the pointer from one program's record tree into the other's. The saved file holds
// what was passed byte for byte where it went.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <sstream>
#include <string>

#include "core/CalTransfer.h"
#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/XvfbDisplay.h"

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
        m_display = m_xserver.Start(QStringLiteral("1280x1024"));
        ASSERT_FALSE(m_display.isEmpty()) << "the X server gave no display number";
    }

    void TearDown() override {
        // A program that is still running here failed its test already.
        for (auto& process : m_running)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        m_xserver.Stop();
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

    // The number of tree items a --drag program tells when it ends ("items N"); -1 when none.
    static int ItemsOf(QProcess* process, int ms) {
        QDeadlineTimer deadline(ms);
        do {
            while (process->canReadLine()) {
                const QList<QByteArray> words = process->readLine().trimmed().split(' ');
                if (words.size() == 2 && words[0] == "items")
                    return words[1].toInt();
            }
        } while (!deadline.hasExpired() && process->waitForReadyRead(200));
        return -1;
    }

    // The place a --drag or --drop program tells for its item ("at X Y").
    static QPoint ReadPlace(QProcess* process, int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && process->state() != QProcess::NotRunning) {
            if (!process->canReadLine()) {
                process->waitForReadyRead(200);
                continue;
            }
            const QList<QByteArray> words = process->readLine().trimmed().split(' ');
            if (words.size() == 3 && words[0] == "at")
                return {words[1].toInt(), words[2].toInt()};
        }
        return {-1, -1};
    }

    // The X test pointer presses on from, moves in steps onto to and lets go there.
    bool DragPointer(QPoint from, QPoint to, bool ctrl) {
        QStringList args;
        if (ctrl)
            args << "keydown"
                 << "ctrl";
        args << QStringList{"mousemove",
                            QString::number(from.x()),
                            QString::number(from.y()),
                            "sleep",
                            "0.3",
                            "mousedown",
                            "1",
                            "sleep",
                            "0.3"};
        // A few short steps first start the drag inside the source window.
        for (int dx : {4, 8, 16, 24}) {
            args << "mousemove" << QString::number(from.x() + dx) << QString::number(from.y())
                 << "sleep"
                 << "0.1";
        }
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            const QPoint at = from + (to - from) * i / kSteps;
            args << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep"
                 << "0.1";
        }
        args << "sleep"
             << "0.3"
             << "mouseup"
             << "1";
        if (ctrl)
            args << "keyup"
                 << "ctrl";
        QProcess pointer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        pointer.setProcessEnvironment(env);
        pointer.setProcessChannelMode(QProcess::ForwardedChannels);
        pointer.start(m_xdotool, args);
        return pointer.waitForFinished(60000) && pointer.exitStatus() == QProcess::NormalExit &&
               pointer.exitCode() == 0;
    }

    // Drags item from (a record "R" or a guide wave "R.G") of one program's file onto item to
    // of another program's file, which saves it; the saved bytes, empty when something failed.
    QByteArray DragAndSave(const QString& source, const char* from, const QString& target,
                           const char* to, bool ctrl = false, int* sourceItemsAfter = nullptr) {
        m_xdotool = QStandardPaths::findExecutable("xdotool");
        if (m_xdotool.isEmpty()) {
            ADD_FAILURE() << "xdotool is missing (scripts/setup-deps.sh installs it)";
            return {};
        }
        QProcess* dragger = Start("a", {"--drag", source, from});
        const QPoint start = ReadPlace(dragger, 60000);
        QProcess* dropper = Start("b", {"--drop", target, to});
        const QPoint end = ReadPlace(dropper, 60000);
        if (start.x() < 0 || end.x() < 0) {
            ADD_FAILURE() << "a program did not show its item";
            return {};
        }
        EXPECT_TRUE(DragPointer(start, end, ctrl));
        EXPECT_TRUE(dropper->waitForFinished(90000)) << "the drop was not saved";
        EXPECT_EQ(dropper->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(dropper->exitCode(), 0);
        EXPECT_TRUE(dropper->readAllStandardOutput().contains("saved\n"));

        // The dragging program ends by itself once told.
        dragger->closeWriteChannel();
        EXPECT_TRUE(dragger->waitForFinished(30000));
        EXPECT_EQ(dragger->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(dragger->exitCode(), 0);
        if (sourceItemsAfter)
            *sourceItemsAfter = ItemsOf(dragger, 30000);

        QFile saved(target);
        if (!saved.open(QIODevice::ReadOnly))
            return {};
        return saved.readAll();
    }

    trovtest::QtTempFolder m_dir;
    QString m_program;
    QString m_xdotool;
    XvfbDisplay m_xserver;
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

TEST_F(TwoPrograms, ARecordDraggedFromOneIntoTheOtherIsSavedThere) {
    RefPtr<VekCa2> source = MakeFile("A", {3, 4, 5});
    const QString sourcePath = Write("A.ca2", Bytes(*source));
    const QString targetPath = Write("B.ca2", Bytes(*MakeFile("B", {2, 3})));

    // Record 2 of A (two guide waves) dropped on B's first record lands after it.
    const QByteArray saved = DragAndSave(sourcePath, "2", targetPath, "0");

    RefPtr<VekCa2> expected = MakeFile("B", {2, 3});
    expected->InsertRecord(1);
    *expected->GetCa2Record(1) = *source->GetCa2Record(2);
    EXPECT_EQ(saved.toHex(), Bytes(*expected).toHex());
}

TEST_F(TwoPrograms, AGuideWaveDraggedFromOneOntoARecordOfTheOtherIsSavedThere) {
    RefPtr<VekCa2> source = MakeFile("A", {3, 4, 5});
    const QString sourcePath = Write("A.ca2", Bytes(*source));
    const QString targetPath = Write("B.ca2", Bytes(*MakeFile("B", {2, 3})));

    // Guide wave 1 of A's record 2 (five layers) dropped on B's record 1 (three layers) becomes
    // that record's second guide wave, its markers fitted to the record's layers.
    const QByteArray saved = DragAndSave(sourcePath, "2.1", targetPath, "1");

    RefPtr<VekCa2> expected = MakeFile("B", {2, 3});
    auto record = expected->GetCa2Record(1);
    record->SetGuideWaveCount(2);
    auto dragged = source->GetCa2Record(2)->GetGuideWave(1);
    const RefPtr<VekCa2GuideWave> dropped = caltransfer::DecodeGuideWave(
        caltransfer::EncodeGuideWave(static_cast<VekCa2GuideWave&>(*dragged)));
    ASSERT_TRUE(dropped);
    caltransfer::ApplyDroppedGuideWave(*record->GetGuideWave(1), *dropped, 3);
    EXPECT_EQ(saved.toHex(), Bytes(*expected).toHex());
}

TEST_F(TwoPrograms, ACtrlDragIntoTheOtherProgramKeepsTheSourceRecord) {
    // A move into another program cannot know whether the other side took the data (it reads
    // them after the drop and may refuse them): the source keeps its record.
    RefPtr<VekCa2> source = MakeFile("A", {3, 4, 5});
    const QString sourcePath = Write("A.ca2", Bytes(*source));
    const QString targetPath = Write("B.ca2", Bytes(*MakeFile("B", {2, 3})));

    int sourceItems = -1;
    const QByteArray saved = DragAndSave(sourcePath, "2", targetPath, "0", true, &sourceItems);

    RefPtr<VekCa2> expected = MakeFile("B", {2, 3});
    expected->InsertRecord(1);
    *expected->GetCa2Record(1) = *source->GetCa2Record(2);
    EXPECT_EQ(saved.toHex(), Bytes(*expected).toHex());
    // Root, three records and their guide waves: the tree as it was before the drag.
    const int records = 3;
    int guides = 0;
    for (int r = 0; r < records; ++r)
        guides += source->GetCa2Record(r)->GetGuideWaveCount();
    EXPECT_EQ(sourceItems, 1 + records + guides);
}
