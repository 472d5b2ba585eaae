// The program on an X display of its own, driven by the X test pointer and keyboard (xdotool) as a
// person drives it: the first size of its main window, a damaged stored placement, Alt+T with the
// velocity form's cell editor open, keys pressed at once after the action that enables their
// command, and every window opened coming to the front with the keyboard. The program answers what
// it shows through the probe of trov-desktop-harness. Waits are for the program to reach a state,
// never for a time.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <functional>
#include <memory>
#include <sstream>

#include "core/VekCa2.h"
#include "core/VekStream.h"
#include "tests/support/QtTempFolder.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/SampleGen.h"

// Answers read in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Long enough for a slow machine to get there; a state never reached fails the test.
constexpr int kPatienceMs = 60000;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFile::exists("/usr/bin/Xvfb") || !QFile::exists("/usr/bin/xdotool"))
            GTEST_SKIP() << "no X server or X test tool";
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override {
        if (m_program) {
            m_program->closeWriteChannel();
            if (!m_program->waitForFinished(20000))
                m_program->kill();
            m_program->waitForFinished(5000);
        }
        m_xserver.Stop();
    }

    // An X server of the given screen size; it tells the display number it took.
    void StartDisplay(const QString& size) {
        m_display = m_xserver.Start(size);
        ASSERT_FALSE(m_display.isEmpty()) << "the X server gave no display number";
    }

    // The program with a home of its own, the files opened as from its command line.
    void StartProgram(const QStringList& files) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.filePath("home"));
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_dir.filePath(QStringLiteral("home/") + name);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(name, folder);
        }
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_display);
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_dir.path());
        m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program->start(TROV_DESKTOP_HARNESS, QStringList{m_dir.filePath("channel")} + files);
        ASSERT_TRUE(m_program->waitForStarted(10000));
        ASSERT_EQ(WaitFor("shown", "yes"), "yes");
    }

    // One question to the probe and its answer.
    QString Ask(const QString& question) {
        m_program->write((question + "\n").toUtf8());
        m_program->waitForBytesWritten(5000);
        const QString word = question.section(' ', 0, 0) + ' ';
        QDeadlineTimer deadline(kPatienceMs);
        while (!deadline.hasExpired() && m_program->state() == QProcess::Running) {
            if (!m_program->canReadLine()) {
                m_program->waitForReadyRead(200);
                continue;
            }
            const QString line = QString::fromUtf8(m_program->readLine()).trimmed();
            if (line.startsWith(word))
                return line.mid(word.size());
        }
        return QStringLiteral("(no answer)");
    }

    // Asks again until the answer is a wanted one; the last answer.
    QString WaitUntil(const QString& question, const std::function<bool(const QString&)>& wanted) {
        QDeadlineTimer deadline(kPatienceMs);
        QString answer;
        do {
            answer = Ask(question);
            if (wanted(answer))
                return answer;
            QThread::msleep(50);
        } while (!deadline.hasExpired() && m_program->state() == QProcess::Running);
        return answer;
    }
    QString WaitFor(const QString& question, const QString& wanted) {
        return WaitUntil(question, [&](const QString& answer) { return answer == wanted; });
    }

    // The X test tool, every step in one run: what it sends arrives in that order, at once.
    void Drive(const QStringList& steps) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start("/usr/bin/xdotool", steps);
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << steps.join(' ').toStdString();
    }

    static QStringList ClickAt(const QString& place) {
        return {"mousemove", place.section(' ', 0, 0), place.section(' ', 1, 1), "click", "1"};
    }

    QString Save(VekObj& object, const QString& name) {
        const QString path = m_dir.filePath(name);
        std::string problem;
        EXPECT_TRUE(samplegen::SaveFile(object, path.toStdString(), &problem)) << problem;
        return path;
    }

    trovtest::QtTempFolder m_dir;
    XvfbDisplay m_xserver;
    QString m_display;
    std::unique_ptr<QProcess> m_program;
};

class FirstSize : public Desktop, public ::testing::WithParamInterface<const char*> {};

TEST_P(FirstSize, TheMainWindowFitsTheScreenOnAFreshProfile) {
    ASSERT_NO_FATAL_FAILURE(StartDisplay(GetParam()));
    ASSERT_NO_FATAL_FAILURE(StartProgram({}));
    const QStringList g = Ask("geometry").split(' ');
    ASSERT_EQ(g.size(), 8) << g.join(' ').toStdString();
    const int x = g[0].toInt(), y = g[1].toInt(), w = g[2].toInt(), h = g[3].toInt();
    const int ax = g[4].toInt(), ay = g[5].toInt(), aw = g[6].toInt(), ah = g[7].toInt();
    EXPECT_GE(x, ax);
    EXPECT_GE(y, ay);
    EXPECT_LE(x + w, ax + aw);
    EXPECT_LE(y + h, ay + ah);
    // Three quarters of the room, as on a large screen.
    EXPECT_EQ(w, aw * 3 / 4);
    EXPECT_EQ(h, ah * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstSize, ::testing::Values("640x480", "1920x1080"));

// A settings file damaged so that the main window's left and right edges hold the largest
// number: the window opens on the screen, Tools > Options opens wholly on it, and the program
// ends without a fault and stores where its window really was.
TEST_F(Desktop, ADamagedPlacementKeepsTheWindowAndItsDialogsOnTheScreen) {
    const QString store = m_dir.filePath("home/XDG_CONFIG_HOME/ZOM/TROVManager.ini");
    const QStringList names{"MAINWND_LEFT", "MAINWND_TOP", "MAINWND_RIGHT", "MAINWND_BOTTOM",
                            "MAINWND_SHOWCMD"};
    {
        QSettings settings(store, QSettings::IniFormat);
        settings.beginGroup("SOFTWARE/ZOM/TrovManager/WindowPos");
        const QStringList damaged{"2147483647", "125", "2147483647", "875", "1"};
        for (int i = 0; i < names.size(); ++i)
            settings.setValue(names[i], damaged[i]);
    }
    ASSERT_NO_FATAL_FAILURE(StartDisplay("1400x1000"));
    ASSERT_NO_FATAL_FAILURE(StartProgram({}));
    const auto inside = [](const QStringList& g) {
        const int x = g[0].toInt(), y = g[1].toInt(), w = g[2].toInt(), h = g[3].toInt();
        const int sx = g[4].toInt(), sy = g[5].toInt(), sw = g[6].toInt(), sh = g[7].toInt();
        return x >= sx && y >= sy && x + w <= sx + sw && y + h <= sy + sh;
    };
    const QStringList window = Ask("geometry").split(' ');
    ASSERT_EQ(window.size(), 8) << window.join(' ').toStdString();
    EXPECT_TRUE(inside(window)) << window.join(' ').toStdString();

    Drive({"key", "alt+t", "key", "o"});
    const QStringList dialog =
        WaitUntil("dialog", [](const QString& answer) { return answer != "-"; }).split(' ');
    ASSERT_EQ(dialog.size(), 8) << dialog.join(' ').toStdString();
    EXPECT_TRUE(inside(dialog)) << dialog.join(' ').toStdString();
    ASSERT_EQ(WaitFor("modal", "COptionsDlg"), "COptionsDlg");
    Drive({"key", "Escape"});
    ASSERT_EQ(WaitFor("modal", "-"), "-");

    m_program->closeWriteChannel();
    ASSERT_TRUE(m_program->waitForFinished(kPatienceMs));
    EXPECT_EQ(m_program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program->exitCode(), 0);
    const int x = window[0].toInt(), y = window[1].toInt();
    const QStringList real{QString::number(x), QString::number(y),
                           QString::number(x + window[2].toInt()),
                           QString::number(y + window[3].toInt()), "1"};
    QSettings settings(store, QSettings::IniFormat);
    settings.beginGroup("SOFTWARE/ZOM/TrovManager/WindowPos");
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(settings.value(names[i]).toString(), real[i]) << names[i].toStdString();
}

TEST_F(Desktop, AltLetterWithTheCellEditorOpenLeavesTheTypedValue) {
    samplegen::Options options;
    options.records = 6;
    options.layerCounts = {4};
    options.gauged = true;
    samplegen::Job job = samplegen::MakeJob(options);
    const QString path = Save(*job.file, "Trial.wv3");
    ASSERT_NO_FATAL_FAILURE(StartDisplay("1280x1024"));
    ASSERT_NO_FATAL_FAILURE(StartProgram({path}));

    // Tools > Calibrate on the job in front (its question takes Yes), the trials as offered.
    Drive({"key", "alt+t", "key", "c"});
    ASSERT_EQ(WaitFor("modal", "CCalTrialDlg"), "CCalTrialDlg");
    Drive({"key", "Return"});
    ASSERT_EQ(WaitFor("cell 0 2", " |editor yes"), " |editor yes");
    ASSERT_EQ(WaitFor("keyboard", "yes"), "yes");

    Drive({"type", "1.5"});
    Drive({"key", "alt+t"});
    EXPECT_EQ(WaitFor("popup", "&Tools"), "&Tools");
    Drive({"key", "Escape"});
    EXPECT_EQ(WaitFor("popup", "-"), "-");
    // A click on another cell: the value typed stays in its cell.
    Drive(ClickAt(Ask("cellat 1 3")));
    const QString cell =
        WaitUntil("cell 0 2", [](const QString& answer) { return answer.startsWith("01.500|"); });
    EXPECT_EQ(cell.section('|', 0, 0), "01.500");

    // The units changed in Tools > Options while the clicked cell is being edited: what was typed
    // there is converted with the rest, no editor stays over a converted cell, and the form stays
    // in front.
    ASSERT_EQ(WaitFor("cell 1 3", " |editor yes"), " |editor yes");
    Drive({"type", "2"});  // (what follows "type" is typed)
    Drive({"key", "alt+t"});
    ASSERT_EQ(WaitFor("popup", "&Tools"), "&Tools");
    Drive({"key", "o"});
    ASSERT_EQ(WaitFor("modal", "COptionsDlg"), "COptionsDlg");
    Drive(ClickAt(Ask("option 1158")));
    Drive({"key", "Return"});
    EXPECT_EQ(WaitFor("cell 0 2", "038.10|editor no"), "038.10|editor no");
    EXPECT_EQ(Ask("cell 1 3"), "050.80|editor no");
    EXPECT_EQ(WaitFor("front", "trial.cfm *|focus yes"), "trial.cfm *|focus yes");
}

TEST_F(Desktop, CalibrationKeysWorkAtOnceAfterTheActionThatEnablesThem) {
    VekCa2 file;
    for (int r = 0; r < 3; ++r) {
        file.InsertRecord(static_cast<int16_t>(r));
        file.GetCa2Record(r)->SetRecordId(("R" + std::to_string(r + 1)).c_str());
    }
    const QString path = Save(file, "Keys.ca2");
    ASSERT_NO_FATAL_FAILURE(StartDisplay("1280x1024"));
    ASSERT_NO_FATAL_FAILURE(StartProgram({path}));
    ASSERT_EQ(WaitFor("keyboard", "yes"), "yes");
    ASSERT_EQ(Ask("records"), "3");

    // The calibration data start read-only: Tools > Options, its box unticked, OK by Enter,
    // and Ctrl+I as soon as the program has the keyboard again.
    Drive(ClickAt(Ask("item 1")));
    Drive({"key", "alt+t", "key", "o"});
    ASSERT_EQ(WaitFor("modal", "COptionsDlg"), "COptionsDlg");
    Drive(ClickAt(Ask("option 1035")));
    Drive({"key", "Return"});
    ASSERT_EQ(WaitFor("keyboard", "yes"), "yes")
        << "the main window did not take the keyboard back";
    Drive({"key", "ctrl+i"});
    EXPECT_EQ(WaitFor("records", "4"), "4") << "Ctrl+I after Options";

    // Ctrl+C and Ctrl+V at once.
    Drive(ClickAt(Ask("item 0")) + QStringList{"key", "ctrl+c", "key", "ctrl+v"});
    EXPECT_EQ(WaitFor("records", "5"), "5") << "Ctrl+V right after Ctrl+C";

    // From the chart, a click on a record and Del at once (its question takes Yes).
    Drive(ClickAt(Ask("chart")));
    Drive(ClickAt(Ask("item 2")) + QStringList{"key", "Delete"});
    EXPECT_EQ(WaitFor("records", "4"), "4") << "Del right after a selection";
}

TEST_F(Desktop, EachWindowOpenedComesToTheFrontWithTheKeyboard) {
    samplegen::Options options;
    options.records = 4;
    options.layerCounts = {4};
    options.gauged = true;
    samplegen::Job job = samplegen::MakeJob(options);
    RefPtr<VekLoX> prn = samplegen::MakeLog(options, false);
    RefPtr<VekLoX> csv = samplegen::MakeLog(options, true);
    const QString first = Save(*job.file, "First.wv3");
    const QStringList opened = {Save(*prn, "First.prn"), Save(*csv, "Second.csv"),
                                Save(*job.file, "Second.wv3")};
    ASSERT_NO_FATAL_FAILURE(StartDisplay("1280x1024"));
    ASSERT_NO_FATAL_FAILURE(StartProgram({first}));
    ASSERT_EQ(WaitFor("front", "First.wv3|focus yes"), "First.wv3|focus yes");

    // File > Open, the path typed into the dialog.
    for (const QString& path : opened) {
        SCOPED_TRACE(path.toStdString());
        Drive({"key", "ctrl+o"});
        ASSERT_EQ(WaitFor("modal", "QFileDialog"), "QFileDialog");
        Drive({"type", path});
        Drive({"key", "Return"});
        const QString wanted = QFileInfo(path).fileName() + "|focus yes";
        EXPECT_EQ(WaitFor("front", wanted), wanted);
    }
}

// Autogauge All started with the button of the Autogauge dialog beside a large job: the records
// follow each other while the windows repaint and the program answers the probe; the same button
// (now Stop) ends the walk within a record, and the records after it stay ungauged.
TEST_F(Desktop, AutogaugeAllAnswersWhileItRunsAndStopsWhereTold) {
    samplegen::Options options;
    options.seed = 4;
    options.records = 3000;
    options.layerCounts = {3, 4, 5};
    const QString job = Save(*samplegen::MakeJob(options).file, "Long.wv3");
    const QString calibration = Save(*samplegen::MakeCalibration(options), "Long.ca2");
    // The dialog's calibration file, as an earlier run would have left it remembered.
    {
        QSettings store(m_dir.filePath("home/XDG_CONFIG_HOME/ZOM/TROVManager.ini"),
                        QSettings::IniFormat);
        store.setValue("SOFTWARE/ZOM/TrovManager/AutogaugeCalFile", calibration);
    }
    ASSERT_NO_FATAL_FAILURE(StartDisplay("1280x1024"));
    ASSERT_NO_FATAL_FAILURE(StartProgram({job}));
    ASSERT_EQ(WaitFor("front", "Long.wv3|focus yes"), "Long.wv3|focus yes");

    // Tools > Autogauge, its calibration-file page, then "Autogauge All Start" where the page
    // has left it.
    Drive({"key", "alt+t"});
    ASSERT_EQ(WaitFor("popup", "&Tools"), "&Tools");
    Drive({"key", "a"});
    const QString tab = WaitUntil("agtab 1", [](const QString& a) { return a != "-"; });
    ASSERT_NE(tab, "-") << "no Autogauge dialog";
    Drive(ClickAt(tab));
    QString start = Ask("agbutton 1003");
    for (QString again; (again = Ask("agbutton 1003")) != start;)
        start = again;
    Drive(ClickAt(start));
    const auto gauged = [](const QString& answer) { return answer.section(' ', 0, 0).toInt(); };
    const QString first = WaitUntil(
        "gauged", [&](const QString& a) { return gauged(a) >= 10 || a.endsWith("walk no"); });
    ASSERT_TRUE(first.endsWith("walk yes")) << first.toStdString();

    // While it runs, the windows are painted and the probe is answered between the records.
    const long long paints = Ask("paints").toLongLong();
    const QString later = WaitUntil("gauged", [&](const QString& a) {
        return gauged(a) > gauged(first) + 10 || a.endsWith("walk no");
    });
    EXPECT_TRUE(later.endsWith("prefix yes walk yes")) << later.toStdString();
    EXPECT_GT(Ask("paints").toLongLong(), paints);

    Drive(ClickAt(start));
    const QString stopped =
        WaitUntil("gauged", [](const QString& a) { return a.endsWith("walk no"); });
    ASSERT_TRUE(stopped.endsWith("prefix yes walk no")) << stopped.toStdString();
    EXPECT_GE(gauged(stopped), gauged(later));
    EXPECT_LT(gauged(stopped), options.records) << "the walk ended before Stop was taken";
    // Nothing is gauged after the stop.
    EXPECT_EQ(Ask("gauged"), stopped);
}

}  // namespace
