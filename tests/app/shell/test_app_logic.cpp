/*
 * Checks what the application shell decides before and around its main window: where the window
 * goes, what a file dialog offers, which commands and document templates are there, and how the
 * display, the locale and the settings files are judged at start. What would come from the machine
 * is handed over by lookup functions or written to a temporary folder, so the cases are mainly
 * table rows run through one call and compared with an exact result. The settings test also
 * changes the global INI paths and the message box handler, and puts them back at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <climits>
#include <map>

#include "app/AppTemplates.h"
#include "app/CTrovConnectApp.h"
#include "app/StartupChecks.h"
#include "app/WindowPlacement.h"
#include "core/ProgramConstants.h"
#include "core/ShowMessageBox.h"
#include "platform/FileDialogFilter.h"
#include "tests/support/QtTempFolder.h"

using windowplacement::Rect;

namespace {
// Stands in for the settings store. The returned reader owns a copy of the map, since `values` is
// gone once the function returns. A name that is not in the map gives std::nullopt, which is how a
// row says that a value was never stored, as opposed to stored with a text that is no number.
windowplacement::ValueReader Stored(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}
}  // namespace

// FirstRect leaves an eighth of the available area free on each side and takes three quarters of
// its width and height: for 640 x 480 that is x = 640 / 8 = 80, y = 480 / 8 = 60 and a size of 480
// x 360. The area's own offset is added. A panel 32 high leaves 1048 rows, so y is 32 + 131 = 163
// and the height 786.
TEST(WindowPlacement, TheFirstPlacementFitsTheAvailableArea) {
    struct Case {
        const char* what;
        Rect available;
        Rect expected;
    };
    const Case cases[] = {
        {"640 x 480", {0, 0, 640, 480}, {80, 60, 480, 360}},
        {"1920 x 1080", {0, 0, 1920, 1080}, {240, 135, 1440, 810}},
        {"a panel along the top", {0, 32, 1920, 1048}, {240, 163, 1440, 786}},
        {"a second screen to the right", {1920, 0, 1280, 1024}, {2080, 128, 960, 768}},
    };
    for (const Case& c : cases) {
        const Rect first = windowplacement::FirstRect(c.available);
        EXPECT_EQ(first, c.expected) << c.what;
        // These four bounds do not depend on the expected numbers: they would fail for a row whose
        // own rectangle left its area, for example one that forgot the 1920 offset of the second
        // screen.
        EXPECT_GE(first.x, c.available.x) << c.what;
        EXPECT_GE(first.y, c.available.y) << c.what;
        EXPECT_LE(first.x + first.width, c.available.x + c.available.width) << c.what;
        EXPECT_LE(first.y + first.height, c.available.y + c.available.height) << c.what;
    }
    // A remembered placement still wins over the first one.
    const std::map<std::string, std::string> stored = {{"MAINWND_SHOWCMD", "1"},
                                                       {"MAINWND_LEFT", "10"},
                                                       {"MAINWND_TOP", "20"},
                                                       {"MAINWND_RIGHT", "610"},
                                                       {"MAINWND_BOTTOM", "420"}};
    // RIGHT and BOTTOM are stored as edges, so the size is a difference: 610 - 10 = 600 and 420 -
    // 20 = 400. The result is above the minimum size and lies inside 640 x 480, so nothing is
    // adjusted.
    EXPECT_EQ(windowplacement::Restore(windowplacement::FirstRect({0, 0, 640, 480}), Stored(stored),
                                       640, 480),
              (Rect{10, 20, 600, 400}));
}

// Restore reads SHOWCMD, LEFT, TOP, RIGHT and BOTTOM in that order and stops at the first one
// missing; what was not read keeps its default. With all five there, the size is raised to at
// least 320 each way, cut to the screen, and the window moved until it fits.
TEST(WindowPlacement, RestoreAndClamp) {
    // The 11 and 22 occur in no stored value, so a result shows which parts came from the store:
    // after a gap at TOP, {5, 22, 800, 600} has only its x from there.
    const Rect defaults{11, 22, 800, 600};
    struct Case {
        const char* what;
        std::map<std::string, std::string> stored;
        Rect expected;
    };
    // Some rows traced on the 1920 x 1080 screen: 100 to 300 is 200 wide and becomes 320. -50 to
    // 2000 is 2050 wide, is cut to 1920 and moves to x = 0. 1800 to 2400 keeps its 600 and moves
    // left to 1920 - 600 = 1320. LEFT and RIGHT both at the largest int give a width of 0, which
    // becomes 320, and x becomes 1920 - 320 = 1600. Without BOTTOM a width of 100 stays as it is,
    // although it is below the minimum.
    const Case cases[] = {
        {"raised to the minimum size",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "100"},
          {"MAINWND_TOP", "100"},
          {"MAINWND_RIGHT", "300"},
          {"MAINWND_BOTTOM", "200"}},
         {100, 100, 320, 320}},
        {"wider than the screen",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "-50"},
          {"MAINWND_TOP", "10"},
          {"MAINWND_RIGHT", "2000"},
          {"MAINWND_BOTTOM", "500"}},
         {0, 10, 1920, 490}},
        {"past the right and bottom edges",
         {{"MAINWND_SHOWCMD", "3"},
          {"MAINWND_LEFT", "1800"},
          {"MAINWND_TOP", "1000"},
          {"MAINWND_RIGHT", "2400"},
          {"MAINWND_BOTTOM", "1500"}},
         {1320, 580, 600, 500}},
        {"taller than the screen",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "0"},
          {"MAINWND_TOP", "-20"},
          {"MAINWND_RIGHT", "500"},
          {"MAINWND_BOTTOM", "3000"}},
         {0, 0, 500, 1080}},
        {"LEFT without SHOWCMD restores nothing", {{"MAINWND_LEFT", "5"}}, defaults},
        {"nothing stored", {}, defaults},
        {"LEFT and TOP only: no clamping",
         {{"MAINWND_SHOWCMD", "1"}, {"MAINWND_LEFT", "5"}, {"MAINWND_TOP", "7"}},
         {5, 7, 800, 600}},
        {"a gap stops the reading",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "5"},
          {"MAINWND_RIGHT", "900"},
          {"MAINWND_BOTTOM", "900"}},
         {5, 22, 800, 600}},
        {"up to RIGHT: width only, no clamping",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "10"},
          {"MAINWND_TOP", "20"},
          {"MAINWND_RIGHT", "110"}},
         {10, 20, 100, 600}},
        {"text that is no number reads as 0",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "x"},
          {"MAINWND_TOP", " 40"},
          {"MAINWND_RIGHT", "700px"},
          {"MAINWND_BOTTOM", "600"}},
         {0, 40, 700, 560}},
        {"the largest number, as a damaged file holds it",
         {{"MAINWND_SHOWCMD", "1"},
          {"MAINWND_LEFT", "2147483647"},
          {"MAINWND_TOP", "125"},
          {"MAINWND_RIGHT", "2147483647"},
          {"MAINWND_BOTTOM", "875"}},
         {1600, 125, 320, 750}},
        {"far off the screen, LEFT and TOP only: moved onto it",
         {{"MAINWND_SHOWCMD", "1"}, {"MAINWND_LEFT", "2147483647"}, {"MAINWND_TOP", "-99999"}},
         {1120, 0, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowplacement::Restore(defaults, Stored(c.stored), 1920, 1080), c.expected)
            << c.what;

    // Only the exact text "3" starts maximised; a trailing blank or a missing value means a normal
    // window. The table row that stores 3 still gets its rectangle from Restore, so the two
    // questions are answered independently.
    EXPECT_TRUE(windowplacement::StartsMaximised(Stored({{"MAINWND_SHOWCMD", "3"}})));
    EXPECT_FALSE(windowplacement::StartsMaximised(Stored({{"MAINWND_SHOWCMD", "1"}})));
    EXPECT_FALSE(windowplacement::StartsMaximised(Stored({{"MAINWND_SHOWCMD", "3 "}})));
    EXPECT_FALSE(windowplacement::StartsMaximised(Stored({})));

    // ToStore is the way back from a rectangle to edges: 100 + 640 = 740 and 50 + 480 = 530, which
    // Restore turns into a size again. The show command is passed separately and comes last.
    const auto values = windowplacement::ToStore({100, 50, 640, 480}, 3);
    const std::vector<std::pair<std::string, std::string>> expected = {{"MAINWND_LEFT", "100"},
                                                                       {"MAINWND_TOP", "50"},
                                                                       {"MAINWND_RIGHT", "740"},
                                                                       {"MAINWND_BOTTOM", "530"},
                                                                       {"MAINWND_SHOWCMD", "3"}};
    // The loop runs over the length of `values` and indexes `expected` with it, so a difference in
    // length has to end the test here.
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, expected[i].first);
        EXPECT_EQ(values[i].text, expected[i].second);
    }
    // The edges of a window as far out as an int reaches are written as they are.
    const auto far = windowplacement::ToStore({INT_MAX, INT_MAX, 320, 320}, 1);
    // 2147483647 + 320 = 2147483967 does not fit an int, so the sum has to be formed in a wider
    // type before it becomes text. Entries 2 and 3 are RIGHT and BOTTOM, by the order checked
    // above.
    EXPECT_EQ(far[2].text, "2147483967");
    EXPECT_EQ(far[3].text, "2147483967");
}

// The table text alternates description and patterns, separated by bars, and each pair becomes one
// Qt filter. A pattern list inside the description gives way to the one from the second field:
// "(.wv3;.ca2;.prn;.csv)" becomes "(*.wv3 *.ca2 *.prn *.csv)". Semicolons turn into blanks, stray
// blanks are dropped, and "*.*" becomes "*", because Qt would take the dot literally and hide
// names without one.
TEST(FileDialogFilter, StringTableFormToQt) {
    const QString table =
        "TROV Files (.wv3;.ca2;.prn;.csv)|; *.wv3; *.ca2; *.prn; *.csv|"
        "Waveform Files (*.wv3)|*.wv3|Cal Files (*.ca2)| *.ca2|Log Files (*.prn)|*.prn|"
        "Calibration Data (*.cfm)|*.cfm|All Files (*.*)|*.*||";
    EXPECT_EQ(QtFileDialogFilters(table),
              (QStringList{"TROV Files (*.wv3 *.ca2 *.prn *.csv)", "Waveform Files (*.wv3)",
                           "Cal Files (*.ca2)", "Log Files (*.prn)", "Calibration Data (*.cfm)",
                           "All Files (*)"}));
    // A description without patterns of its own keeps its words whole.
    EXPECT_EQ(QtFileDialogFilters("Jobs (old and new)|*.wv2;*.wv3|Logs|*.csv|"),
              (QStringList{"Jobs (old and new) (*.wv2 *.wv3)", "Logs (*.csv)"}));
    // Empty text gives an empty list, not a list with one empty filter.
    EXPECT_TRUE(QtFileDialogFilters("").isEmpty());
}

// Gauge commands follow the idle state alone, while firmware commands also need that no upgrade
// has been started. The table checks the two rules as plain functions; the part after it checks
// when an app object announces a change.
TEST(GaugeCommands, EnablingByIdleAndUpgrade) {
    struct Case {
        bool idle, upgrading, gauge, firmware;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, false, false},
        {true, true, true, false},  // after an upgrade started, until the program restarts
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTrovConnectApp::IsGaugeCommandEnabled(c.idle), c.gauge);
        EXPECT_EQ(CTrovConnectApp::IsFirmwareCommandEnabled(c.idle, c.upgrading), c.firmware);
    }
    CTrovConnectApp app;
    // The signal is sent for a change, not for each call. The first SetGaugeIdle(false) counts,
    // its repeat does not, the upgrade and the return to idle do, which makes 3. That the first
    // one counts also shows that a new app starts out idle.
    int changes = 0;
    QObject::connect(&app, &CTrovConnectApp::commandStateChanged, [&] { ++changes; });
    app.SetGaugeIdle(false);
    app.SetGaugeIdle(false);
    app.SetUpgradeRunning(true);
    app.SetGaugeIdle(true);
    EXPECT_EQ(changes, 3);
}

// The ids are compared as whole vectors, so a template that is registered at another place in the
// order fails the test just like one that is missing.
TEST(AppTemplates, StartupFamiliesAndTheirOrder) {
    CTrovConnectApp app;
    app.AddStartupTemplates();
    std::vector<int> ids;
    for (const CDocTemplate* t : app.DocManager().GetTemplates())
        ids.push_back(t->GetResourceId());
    EXPECT_EQ(ids, (std::vector<int>{129, 130, 133, 134, 183}));
    // The second call must change nothing: five templates from the start plus one for CSV make 6,
    // not 7.
    app.AddCsvTemplate();
    app.AddCsvTemplate();
    EXPECT_EQ(app.DocManager().GetTemplates().size(), 6u);
    // File > New offers .wv3, .ca2 and .cfm.
    std::vector<int> newIds;
    for (const CDocTemplate* t : app.DocManager().GetNewFileTemplates())
        newIds.push_back(t->GetResourceId());
    EXPECT_EQ(newIds, (std::vector<int>{130, 133, 183}));
    // A path can be matched to a template that File > New does not offer: 129 answers for ".cal"
    // but is not in the list above.
    EXPECT_EQ(app.DocManager().MatchTemplate("/x/y.cal")->GetResourceId(), 129);
}

// A print switch with a file name falls back to FileNothing, so the file is not opened in its
// place either. Besides an open, FileDDE also passes through unchanged.
TEST(ShellCommand, OnlyOpenSurvives) {
    const std::pair<std::vector<std::string>, CTECommandLineInfo::ShellCommand> cases[] = {
        {{}, CTECommandLineInfo::FileNothing},
        {{"/a.wv3"}, CTECommandLineInfo::FileOpen},
        {{"-p", "/a.wv3"}, CTECommandLineInfo::FileNothing},
        {{"-pt", "/a.wv3", "lp"}, CTECommandLineInfo::FileNothing},
        {{"-dde"}, CTECommandLineInfo::FileDDE},
        {{"-register"}, CTECommandLineInfo::FileNothing},
    };
    for (const auto& [args, expected] : cases) {
        // Parsing leaves its result in the app object, so each row starts with a new one.
        CTrovConnectApp app;
        QStringList list;
        for (const auto& a : args)
            list << QString::fromStdString(a);
        app.ParseCommandLine(list);
        EXPECT_EQ(app.EffectiveShellCommand(), expected);
    }
}

// A run that shows no window runs offscreen whatever the display variables say (a crontab's
// DISPLAY, an ssh session's display that is gone), unless the user named a platform; a run that
// shows one keeps Qt's own choice where a display variable or a platform is given and is refused
// otherwise. An empty variable counts as unset.
TEST(StartupChecks, TheDisplayIsChosenOnlyWhereNoneIsGiven) {
    using startupchecks::DisplayChoice;
    // The variables are pointers, not strings, so that a row can tell an unset variable (null)
    // from an empty one. The first four rows use this to show that both lead to the same choice.
    struct Case {
        const char* display;
        const char* wayland;
        const char* platform;
        bool needsWindow;
        DisplayChoice choice;
    } const cases[] = {
        {nullptr, nullptr, nullptr, false, DisplayChoice::kOffscreen},
        {nullptr, nullptr, nullptr, true, DisplayChoice::kNone},
        {"", "", "", true, DisplayChoice::kNone},
        {"", "", "", false, DisplayChoice::kOffscreen},
        {":0", nullptr, nullptr, true, DisplayChoice::kAsConfigured},
        {":0", nullptr, nullptr, false, DisplayChoice::kOffscreen},
        {":4711", "wayland-9", "", false, DisplayChoice::kOffscreen},
        {nullptr, "wayland-0", nullptr, true, DisplayChoice::kAsConfigured},
        {nullptr, "wayland-9", nullptr, false, DisplayChoice::kOffscreen},
        {nullptr, nullptr, "offscreen", true, DisplayChoice::kAsConfigured},
        {nullptr, nullptr, "xcb", false, DisplayChoice::kAsConfigured},
        {":4711", nullptr, "xcb", false, DisplayChoice::kAsConfigured},
    };
    for (const Case& c : cases) {
        const std::map<std::string, const char*> environment = {{"DISPLAY", c.display},
                                                                {"WAYLAND_DISPLAY", c.wayland},
                                                                {"QT_QPA_PLATFORM", c.platform}};
        // Answers as std::getenv does, with null for an unset variable, but from the row, so the
        // display of the machine running the test has no influence. It refers to `environment`,
        // which lives only for this pass of the loop.
        const auto lookup = [&environment](const char* name) -> const char* {
            const auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second;
        };
        EXPECT_EQ(startupchecks::ChooseDisplay(c.needsWindow, lookup), c.choice)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.platform ? c.platform : "-") << " " << c.needsWindow;
    }
}

// Where the environment gives the C (POSIX) locale, whose character set is ASCII, the program
// asks for C.UTF-8 before Qt would switch to it with a notice; LC_ALL is set too only where it
// names C or POSIX itself, since it wins over LC_CTYPE. Every other locale stays as it is, also
// one whose character set is not UTF-8. An empty variable counts as unset, as for setlocale.
TEST(StartupChecks, OnlyTheCLocaleBecomesCUtf8) {
    using Variables = std::vector<std::pair<std::string, std::string>>;
    const Variables ctype = {{"LC_CTYPE", "C.UTF-8"}};
    // The order counts, since the result is compared as a vector: LC_CTYPE comes first, LC_ALL
    // second.
    const Variables both = {{"LC_CTYPE", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    // setlocale takes the first nonempty one of LC_ALL, LC_CTYPE and LANG. LC_CTYPE=en_US.UTF-8
    // over LANG=C therefore needs nothing set, while LC_CTYPE=C over a UTF-8 LANG does. "C.ascii"
    // shows that the name has to match as a whole and not only at its start.
    struct Case {
        const char* name;
        const char* all;
        const char* ctype;
        const char* lang;
        Variables set;
    } const cases[] = {
        {"no variable (cron, env -i)", nullptr, nullptr, nullptr, ctype},
        {"empty variables", "", "", "", ctype},
        {"LANG=C", nullptr, nullptr, "C", ctype},
        {"LANG=POSIX", nullptr, nullptr, "POSIX", ctype},
        {"LC_CTYPE=C over a UTF-8 LANG", nullptr, "C", "en_US.UTF-8", ctype},
        {"LC_ALL=C", "C", nullptr, nullptr, both},
        {"LC_ALL=POSIX over a UTF-8 LC_CTYPE", "POSIX", "de_DE.UTF-8", nullptr, both},
        {"LANG=C.UTF-8", nullptr, nullptr, "C.UTF-8", {}},
        {"LANG=de_DE.UTF-8", nullptr, nullptr, "de_DE.UTF-8", {}},
        {"LC_CTYPE=en_US.UTF-8 over LANG=C", nullptr, "en_US.UTF-8", "C", {}},
        {"LC_ALL=en_GB.UTF-8 over LC_CTYPE=C", "en_GB.UTF-8", "C", nullptr, {}},
        {"a Latin-1 locale", nullptr, nullptr, "de_DE.ISO-8859-1", {}},
        {"C with another character set", nullptr, nullptr, "C.ascii", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, const char*> environment = {
            {"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}};
        const auto lookup = [&environment](const char* name) -> const char* {
            const auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second;
        };
        EXPECT_EQ(startupchecks::Utf8LocaleVariables(lookup), c.set);
    }
}

// A settings file that is there but cannot be read whole (a folder or a FIFO in its place, a line
// too long) is said in one box at start, naming each such file with its reason and what to ask
// the administrator, in the build tree's single files as over the installed defaults; the
// program then goes on with its defaults, and says it once. The firmware upgrade is handed the
// same words for the application INI.
TEST(UnreadSettings, OneBoxNamesEachFileItsReasonAndWhatToAsk) {
    // What is put at an INI path before the program looks at it. kAbsent with installed defaults
    // is an ordinary state and leads to no box.
    enum class Stand { kAbsent, kFile, kFolder, kFifo, kLongLine };
    struct Case {
        const char* name;
        bool installed;
        Stand app, autogauge;
        // An '@' stands for the folder of the INI files, whose name is known only once the row's
        // temporary folder exists.
        std::vector<std::string> said;  // in the one box, in this order; none: no box
        std::string appProblem;         // what the firmware upgrade is told
    };
    const std::string folderAsk =
        "Ask the administrator to put a settings file in its place, or to remove what stands "
        "there.";
    const std::string admin = "The administrator's settings file '";
    const Case cases[] = {
        {"read whole", true, Stand::kFile, Stand::kAbsent, {}, ""},
        {"a folder and a FIFO over the defaults",
         true,
         Stand::kFolder,
         Stand::kFifo,
         {admin + "@/TROVMgr.ini' could not be read whole: it cannot be opened: Is a directory. " +
              folderAsk + "\n\n",
          admin +
              "@/Autogage.ini' could not be read whole: it cannot be opened: not a regular "
              "file. " +
              folderAsk + "\n\n",
          "Until then the program uses its own defaults for every value not read"},
         admin + "@/TROVMgr.ini' could not be read whole: it cannot be opened: Is a directory. " +
             folderAsk},
        {"a line too long",
         true,
         Stand::kLongLine,
         Stand::kFile,
         {admin + "@/TROVMgr.ini' could not be read whole: a line in it is longer than 2047 "
                  "characters, and what follows that line is not read. Ask the administrator "
                  "to shorten that line.\n\n"},
         admin + "@/TROVMgr.ini' could not be read whole: a line in it is longer"},
        {"the build tree's Autogage.ini a FIFO",
         false,
         Stand::kFile,
         Stand::kFifo,
         {"The settings file '@/Autogage.ini' could not be read: it cannot be opened: not a "
          "regular file. " +
          folderAsk},
         ""},
        {"the build tree's TROVMgr.ini a folder",
         false,
         Stand::kFolder,
         Stand::kFile,
         {"The settings file '@/TROVMgr.ini' could not be read: it cannot be opened: Is a "
          "directory. " +
          folderAsk},
         "The settings file '@/TROVMgr.ini' could not be read: it cannot be opened: Is a "
         "directory."},
    };
    // These paths are globals that outlive the test, and each row points them into a folder that
    // is deleted after it, so the original values are kept for the end.
    const std::string saved[] = {g_strAppIniPath, g_strAutogaugeIniPath, g_strAppIniDefaultsPath,
                                 g_strAutogaugeIniDefaultsPath};
    std::vector<std::string> boxes;
    // The handler writes into `boxes` by reference and answers OK itself, so no box waits for a
    // user. It must not stay installed longer than the vector lives.
    MessageBoxHandler before =
        SetMessageBoxHandler([&boxes](const std::string& text, unsigned, const unsigned*) {
            boxes.push_back(text);
            return kIdOk;
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trovtest::QtTempFolder dir;
        const std::string etc = dir.filePath("etc").toStdString();
        const std::string share = dir.filePath("share").toStdString();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("etc")) && QDir().mkpath(dir.filePath("share")));
        // Puts one INI into the state the row asks for and, for an installed program, a readable
        // defaults file of the same name into `share`. The defaults are good in each such row, so
        // a complaint can only be about the file in `etc`. An ASSERT that fails in here leaves the
        // lambda, not the test.
        const auto make = [&](const std::string& name, Stand stand) {
            const std::string path = etc + "/" + name;
            QFile file(QString::fromStdString(path));
            switch (stand) {
                case Stand::kAbsent:
                    break;
                case Stand::kFile:
                case Stand::kLongLine:
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    // The long line has 16 + 3000 = 3016 characters, well above the 2047 that the
                    // expected message names.
                    file.write(stand == Stand::kFile ? "[Ftp Client]\nUpgradePort=8021\n"
                                                     : "[Ftp Client]\nUpgradePort=8021" +
                                                           QByteArray(3000, '1') + "\n");
                    break;
                case Stand::kFolder:
                    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
                    break;
                case Stand::kFifo:
                    // Nobody ever writes to this FIFO, so a plain blocking open for reading would
                    // hang the test. The program has to find out that it is not a regular file
                    // without waiting on it.
                    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                    break;
            }
            if (c.installed) {
                QFile defaults(QString::fromStdString(share + "/" + name));
                ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
                defaults.write("[Ftp Client]\nUpgradeUser=vek\n");
            }
        };
        make("TROVMgr.ini", c.app);
        make("Autogage.ini", c.autogauge);
        g_strAppIniPath = etc + "/TROVMgr.ini";
        g_strAutogaugeIniPath = etc + "/Autogage.ini";
        // Empty defaults paths stand for the build tree, where a single file has no defaults below
        // it. The message then says "The settings file" instead of "The administrator's settings
        // file".
        g_strAppIniDefaultsPath = c.installed ? share + "/TROVMgr.ini" : "";
        g_strAutogaugeIniDefaultsPath = c.installed ? share + "/Autogage.ini" : "";
        boxes.clear();

        CTrovConnectApp app;
        // Both files have to be looked at before TellUnreadSettings is called, since it puts the
        // findings of these two calls into one box.
        app.LoadApplicationIni();
        app.CheckAutogaugeIni();
        // True means that there was nothing left to tell. The second call is true in every row,
        // because the first one has already shown what there was, and the count of boxes confirms
        // that no second box came up.
        EXPECT_EQ(app.TellUnreadSettings(), c.said.empty());
        EXPECT_TRUE(app.TellUnreadSettings());
        ASSERT_EQ(boxes.size(), c.said.empty() ? 0u : 1u);
        size_t from = 0;
        // Works on a copy, as the '@' is replaced in it. `from` moves behind each piece found, so
        // the pieces have to stand in the box in table order; after a miss it stays where it was,
        // and the pieces that follow are still looked for.
        for (std::string said : c.said) {
            if (const size_t at = said.find('@'); at != std::string::npos)
                said.replace(at, 1, etc);
            const size_t found = boxes[0].find(said, from);
            EXPECT_NE(found, std::string::npos) << said << "\n--- in ---\n" << boxes[0];
            from = found == std::string::npos ? from : found + said.size();
        }
        std::string problem = c.appProblem;
        if (const size_t at = problem.find('@'); at != std::string::npos)
            problem.replace(at, 1, etc);
        if (problem.empty()) {
            EXPECT_EQ(app.ApplicationIniProblem(), "");
        } else {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // test for a prefix. Rows may give just the beginning of the message.
            EXPECT_EQ(app.ApplicationIniProblem().rfind(problem, 0), 0u)
                << app.ApplicationIniProblem();
        }
    }
    SetMessageBoxHandler(std::move(before));
    g_strAppIniPath = saved[0];
    g_strAutogaugeIniPath = saved[1];
    g_strAppIniDefaultsPath = saved[2];
    g_strAutogaugeIniDefaultsPath = saved[3];
}
