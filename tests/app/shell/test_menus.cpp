// The program as a user first meets it, offscreen through the real shell: which menus each kind
// of window brings, which target decides each command, and Save As of jobs and calibration files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/CTrovConnectApp.h"
#include "app/CommandIds.h"
#include "app/MenuTables.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CTrovShell.h"
#include "app/ui/TrovArt.h"
#include "calibration/CCaXDoc.h"
#include "core/ShowMessageBox.h"
#include "core/VekWV3.h"
#include "jobs/CWVXDoc.h"
#include "jobs/ui/CWVXFrame.h"
#include "jobs/ui/CWVXTreeView.h"
#include "platform/RegistryStore.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/ui/TextShade.h"
#include "settings/COptions.h"
#include "tests/app/shell/CalibrationFileFixture.h"
#include "tests/jobs/RecordingAgDialog.h"
#include "tests/support/Contrast.h"
#include "tests/support/Palettes.h"
#include "tests/support/QtTempFolder.h"

namespace {

struct Boxes {
    Boxes() {
        m_previous =
            SetMessageBoxHandler([this](const std::string& text, unsigned, const unsigned*) {
                texts.push_back(text);
                return kIdOk;
            });
    }
    ~Boxes() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts;

private:
    MessageBoxHandler m_previous;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A job without records (so every record counts as verified) or a new calibration file.
QString WriteFile(const trovtest::QtTempFolder& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (name.endsWith(".wv3")) {
        VekWV3 job;
        std::ostringstream out;
        job.Write(out);
        file.write(QByteArray::fromStdString(out.str()));
    } else if (name.endsWith(".ca2")) {
        file.write(NewCalibrationFileBytes());
    } else {
        file.write("x");
    }
    return path;
}

// A view of a test window that receives commands: it handles Cut, and Copy when allowed.
class TestView : public QLabel, public CCmdTarget {
public:
    TestView() {
        setFocusPolicy(Qt::StrongFocus);
        SetCommandHandler(cmd::kEditCut, [this] { ++cuts; });
        const auto copy = [this] { ++copies; };
        SetCommandHandler(cmd::kEditCopy, copy, [this] { return copyAllowed; });
    }
    int cuts = 0;
    int copies = 0;
    bool copyAllowed = false;
};

// A document window of any family, made in the test: one view, and handlers of its own.
class TestFrame : public CDocFrame {
public:
    TestFrame(CDocManager& manager, CDocument& doc) : CDocFrame(manager, doc) {
        view = new TestView;
        setWidget(view);
        SetActiveView(view);
        // The window's own Copy and Paste; Copy is the view's first whenever the view has it.
        SetCommandHandler(cmd::kEditCopy, [this] { ++frameCopies; });
        SetCommandHandler(cmd::kEditPaste, [this] { ++pastes; });
        // Nearer than the application's "disabled" rule.
        SetCommandHandler(cmd::kDisabled32850, [] {});
    }
    TestView* view = nullptr;
    int frameCopies = 0;
    int pastes = 0;
};

// The shell started offscreen with its own runtime folder; the Autogauge dialog is recorded.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_autogaugeEnabled = COptions::AutogaugeEnabled;
        ASSERT_TRUE(m_shell.InitInstance({}, m_dir.path() + "/run"));
        CWVXDoc::SetDialogFactory([this](CWVXDoc&, bool) -> JobAutogaugeDialog* {
            ++m_dialogsOpened;
            return &m_dialog;
        });
        m_previousCalPrompt = CCaXDoc::SetSavePathPrompt([this](const QString& proposed) {
            m_proposed.push_back(proposed);
            return m_chosen;
        });
        m_app.DocManager().SetSaveAsPrompt([this](CDocument&) { return m_chosen; });
    }
    void TearDown() override {
        m_app.DocManager().CloseAllDocuments(false);
        Frame().close();
        CWVXDoc::SetDialogFactory({});
        CCaXDoc::SetSavePathPrompt(m_previousCalPrompt);
        COptions::AutogaugeEnabled = m_autogaugeEnabled;
    }

    CMainFrame& Frame() { return *m_shell.MainFrame(); }
    CDocument* Open(const QString& name) {
        return m_app.DocManager().OpenDocumentFile(WriteFile(m_dir, name));
    }
    // The test window for the next ".ca2" opened (a family whose own window is not there yet).
    void UseTestFrames() {
        Frame().DocHost().RegisterFrameFactory(
            CCaXDoc::kTemplateId,
            [](CDocManager& manager, CDocument& doc) { return new TestFrame(manager, doc); });
    }
    // The state the update pass gives the command's menu item and button (when it has one).
    bool Enabled(int id) {
        Frame().RefreshCommands();
        QAction* action = Frame().Action(id);
        EXPECT_TRUE(!action || action->isEnabled() == Frame().IsCommandEnabled(id)) << id;
        return Frame().IsCommandEnabled(id);
    }
    // The menu bar as titles and, per menu, its command ids ("|" a separator, "<" a submenu).
    std::vector<std::pair<QString, QStringList>> MenuBar() {
        std::vector<std::pair<QString, QStringList>> bar;
        for (QAction* top : Frame().menuBar()->actions()) {
            QStringList items;
            for (QAction* item : top->menu()->actions()) {
                if (item->isSeparator())
                    items << "|";
                else if (item->menu())
                    items << "<" + item->text();
                else if (item->objectName().toInt() >= cmd::kFileMruFirst &&
                         item->objectName().toInt() < cmd::kFileMruFirst + 8)
                    continue;
                else
                    items << item->objectName();
            }
            bar.emplace_back(top->text(), items);
        }
        return bar;
    }
    QAction* MenuItem(const QString& menu, int id) {
        for (const auto& top : Frame().menuBar()->actions())
            if (top->text() == menu)
                for (QAction* item : top->menu()->actions())
                    if (item->objectName() == QString::number(id))
                        return item;
        return nullptr;
    }

    trovtest::QtTempFolder m_dir;
    Boxes m_boxes;
    CTrovConnectApp m_app;
    CTrovShell m_shell{m_app};
    RecordingAgDialog m_dialog;
    int m_dialogsOpened = 0;
    int32_t m_autogaugeEnabled = 0;
    QString m_chosen;
    std::vector<QString> m_proposed;
    CCaXDoc::SavePathPrompt m_previousCalPrompt;
};

TEST_F(ShellTest, TheFirstTargetOnTheRouteThatHandlesACommandDecidesIt) {
    CCmdTarget* const app = &Frame().ApplicationCommands();
    CCmdTarget* const main = &Frame().FrameCommands();
    // Without a document window: the main frame and the application only.
    struct Plain {
        int id;
        bool enabled;
        CCmdTarget* by;
    } const plain[] = {
        {cmd::kToolsAutogauge, false, app}, {cmd::kFileSave, false, nullptr},
        {cmd::kFileOpen, true, app},        {cmd::kNextDocument, false, main},
        {cmd::kEditUndo, false, nullptr},   {cmd::kAppExit, true, main},
    };
    for (const Plain& c : plain) {
        COptions::AutogaugeEnabled = 1;
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
        EXPECT_EQ(Frame().CommandTarget(c.id), c.by) << c.id;
    }

    CDocument* job = Open("route.wv3");
    ASSERT_NE(job, nullptr);
    auto* jobFrame = qobject_cast<CWVXFrame*>(Frame().CurrentDocFrame());
    ASSERT_NE(jobFrame, nullptr);
    UseTestFrames();
    CDocument* cal = Open("route.ca2");
    ASSERT_NE(cal, nullptr);
    auto* testFrame = dynamic_cast<TestFrame*>(Frame().CurrentDocFrame());
    ASSERT_NE(testFrame, nullptr);
    // A log, whose window saves it in its own way.
    CDocument* log = Open("route.prn");
    ASSERT_NE(log, nullptr);
    CDocFrame* logFrame = Frame().CurrentDocFrame();
    ASSERT_NE(logFrame, nullptr);
    // A document nobody has built yet: its family's placeholder.
    CDocument* form = Open("route.cfm");
    ASSERT_NE(form, nullptr);
    CDocFrame* formFrame = Frame().CurrentDocFrame();
    ASSERT_NE(formFrame, nullptr);

    enum Window { kJob, kTest, kLog, kForm };
    struct Case {
        int id;
        Window window;
        bool autogauge;
        bool enabled;
        CCmdTarget* by;
    };
    CCmdTarget* const view = testFrame->view;
    const Case cases[] = {
        // Autogauge: disabled by the application unless a job window decides it.
        {cmd::kToolsAutogauge, kJob, true, true, jobFrame},
        {cmd::kToolsAutogauge, kJob, false, false, jobFrame},
        {cmd::kToolsAutogauge, kTest, true, false, app},
        // The application's "disabled" rule counts only when nothing nearer handles the command.
        {cmd::kDisabled32850, kJob, true, false, app},
        {cmd::kDisabled32850, kTest, true, true, testFrame},
        // Saving belongs to the document: its family's rules, or none at all.
        {cmd::kFileSave, kJob, true, true, job},
        {cmd::kFileSaveAs, kJob, true, true, job},
        {cmd::kFileSaveAs, kTest, true, true, cal},
        {cmd::kFileSaveAs, kLog, true, true, logFrame},
        {cmd::kFileSaveAs, kForm, true, false, form},
        {cmd::kFileClose, kForm, true, true, &form->StandardCommands()},
        {cmd::kFileClose, kJob, true, true, &job->StandardCommands()},
        {cmd::kExportMeasurementData, kJob, true, true, job},
        {cmd::kExportMeasurementData, kTest, true, false, nullptr},
        // The view comes first, then the document, then the window.
        {cmd::kEditCut, kTest, true, true, view},
        {cmd::kEditCopy, kTest, true, false, view},
        {cmd::kEditPaste, kTest, true, true, testFrame},
        {cmd::kEditCut, kJob, true, false, nullptr},
        {cmd::kMarkVerified, kJob, true, true, jobFrame},
        {cmd::kMarkVerified, kTest, true, false, nullptr},
        // The main frame's own commands, and the application's.
        {cmd::kNextDocument, kJob, true, true, main},
        {cmd::kGaugeImport, kJob, true, true, app},
        {cmd::kFilePrintPreview, kJob, true, false, jobFrame},  // no record to print
        // Not built for a window yet: disabled, never doing nothing.
        {cmd::kFilePrintPreview, kTest, true, false, nullptr},
        {cmd::kEditInsert, kTest, true, false, nullptr},
    };
    for (const Case& c : cases) {
        COptions::AutogaugeEnabled = c.autogauge ? 1 : 0;
        CDocFrame* const frames[] = {jobFrame, testFrame, logFrame, formFrame};
        Frame().MdiArea()->setActiveSubWindow(frames[c.window]);
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id << " in window " << c.window;
        EXPECT_EQ(Frame().CommandTarget(c.id), c.by) << c.id << " in window " << c.window;
    }
}

TEST_F(ShellTest, CommandsRunWhereTheRouteLeadsAndNowhereWhileDisabled) {
    ASSERT_NE(Open("run.wv3"), nullptr);
    auto* job = qobject_cast<CWVXDoc*>(Frame().CurrentDocFrame()->GetDocument());
    ASSERT_NE(job, nullptr);
    // Tools > Autogauge and the toolbar button are one command: enabled with the setting, and
    // opening the dialog.
    COptions::AutogaugeEnabled = 0;
    EXPECT_FALSE(Enabled(cmd::kToolsAutogauge));
    Frame().Action(cmd::kToolsAutogauge)->trigger();
    EXPECT_EQ(m_dialogsOpened, 0);
    COptions::AutogaugeEnabled = 1;
    EXPECT_TRUE(Enabled(cmd::kToolsAutogauge));
    QAction* toolsItem = MenuItem("&Tools", cmd::kToolsAutogauge);
    ASSERT_NE(toolsItem, nullptr);
    EXPECT_EQ(toolsItem, Frame().Action(cmd::kToolsAutogauge));
    EXPECT_TRUE(Frame().MainToolBar()->actions().contains(toolsItem));
    toolsItem->trigger();
    EXPECT_EQ(m_dialogsOpened, 1);
    EXPECT_EQ(job->GetAutogaugeDialog(), &m_dialog);
    job->OnAutogaugeDialogGone();

    UseTestFrames();
    ASSERT_NE(Open("run.ca2"), nullptr);
    auto* test = dynamic_cast<TestFrame*>(Frame().CurrentDocFrame());
    ASSERT_NE(test, nullptr);
    Frame().Action(cmd::kEditCopy)->trigger();  // the view's Copy is disabled: nothing runs
    EXPECT_EQ(test->view->copies + test->frameCopies, 0);
    test->view->copyAllowed = true;
    Frame().RefreshCommands();
    Frame().Action(cmd::kEditCopy)->trigger();
    Frame().Action(cmd::kEditPaste)->trigger();
    EXPECT_EQ(test->view->copies, 1);
    EXPECT_EQ(test->frameCopies, 0);
    EXPECT_EQ(test->pastes, 1);
    // A key works while its command is enabled, and is left to the window otherwise.
    EXPECT_EQ(Frame().Action(cmd::kEditCopy)->shortcut(), QKeySequence::fromString("Ctrl+C"));
    test->view->copyAllowed = false;
    Frame().RefreshCommands();
    EXPECT_TRUE(Frame().Action(cmd::kEditCopy)->shortcut().isEmpty());
}

TEST_F(ShellTest, EachFamilysWindowBringsItsMenus) {
    using Bar = std::vector<std::pair<QString, QStringList>>;
    const QStringList tools = {"32802", "32798", "32865", "32849"};
    const QStringList window = {"32839", "32840", "|", "431"};
    const QStringList help = {"57664"};
    const QStringList view = {"59392", "59393"};
    const QStringList gauge = {"32794", "32795", "32854", "32855"};
    const Bar mainMenu = {{"&File", {"57600", "57601", "|", "57606", "|", "|", "57665"}},
                          {"&Tools", tools},
                          {"&Gauge", gauge},
                          {"&Help", help}};
    const Bar jobMenu = {{"&File",
                          {"57600", "57601", "57602", "57603", "57604", "|", "32780", "|", "57607",
                           "57609", "57606", "32801", "|", "|", "57665"}},
                         {"&Edit", {"57643", "|", "32847"}},
                         {"&View", {"<Sort &By", "|", "59392", "59393"}},
                         {"&Tools", QStringList{"32796", "|"} + tools},
                         {"&Gauge", gauge},
                         {"&Window", window},
                         {"&Help", help}};
    const QStringList docFile = {"57600", "57601", "57602", "57603", "57604", "|",
                                 "57607", "57609", "57606", "|",     "|",     "57665"};
    const Bar calMenu = {
        {"&File", docFile},
        {"&Edit", {"57643", "|", "57635", "57634", "57637", "|", "32789", "32803", "32790"}},
        {"&View", view},
        {"&Tools", tools},
        {"&Gauge", gauge},
        {"&Window", window},
        {"&Help", help}};
    const Bar formMenu = {{"&File", docFile}, {"&View", view},     {"&Tools", tools},
                          {"&Gauge", gauge},  {"&Window", window}, {"&Help", help}};

    EXPECT_EQ(MenuBar(), mainMenu);
    ASSERT_NE(Open("menus.wv3"), nullptr);
    EXPECT_EQ(Frame().ActiveMenuBarId(), menus::kJobMenu);
    EXPECT_EQ(MenuBar(), jobMenu);
    // The job menus carry the gauge commands under their shorter texts.
    EXPECT_EQ(MenuItem("&Gauge", cmd::kGaugeImport)->text(), "&Import...");
    EXPECT_EQ(MenuItem("&Gauge", cmd::kGaugeCalRecords)->text(), "&Cal Records...");
    EXPECT_EQ(MenuItem("&File", cmd::kFileSave)->text(), "&Save\tCtrl+S");
    EXPECT_EQ(MenuItem("&Edit", cmd::kEditUndo)->text(), "&Undo\tCtrl+Z");

    // A window declares its family; the calibration file's window brings menu 133, one set to
    // the calibration-data form's family brings menu 183.
    UseTestFrames();
    ASSERT_NE(Open("menus.ca2"), nullptr);
    EXPECT_EQ(MenuBar(), calMenu);
    EXPECT_EQ(MenuItem("&Gauge", cmd::kGaugeImport)->text(), "&Import from Gauge...");
    auto* form = dynamic_cast<TestFrame*>(Frame().CurrentDocFrame());
    ASSERT_NE(form, nullptr);
    form->SetMenuFamily(183);
    Frame().MdiArea()->activateNextSubWindow();
    Frame().MdiArea()->setActiveSubWindow(form);
    EXPECT_EQ(MenuBar(), formMenu);

    // The last window gone, the main menu is back.
    m_app.DocManager().CloseAllDocuments(false);
    EXPECT_EQ(MenuBar(), mainMenu);

    // The context menu "Edit": Cut, Copy and Paste.
    QMenu* edit = Frame().ContextMenu("Edit");
    ASSERT_NE(edit, nullptr);
    QStringList ids;
    for (QAction* a : edit->actions())
        ids << a->objectName();
    EXPECT_EQ(ids, QStringList({"57635", "57634", "57637"}));
}

TEST_F(ShellTest, SaveAsWritesTheJobUnderTheNewNameAndLeavesTheOldFile) {
    CDocument* doc = Open("Demo.wv3");
    ASSERT_NE(doc, nullptr);
    const QString original = doc->GetPathName();
    const QByteArray before = ReadAll(original);
    doc->SetModifiedFlag(true);
    EXPECT_EQ(Frame().windowTitle(), "Demo.wv3 * - TROV Manager");
    EXPECT_EQ(Frame().CurrentDocFrame()->windowTitle(), "Demo.wv3 *");

    // Another extension than the family's is refused: nothing written, the name stays.
    m_chosen = m_dir.filePath("Demo.txt");
    ASSERT_TRUE(Enabled(cmd::kFileSaveAs));
    Frame().Action(cmd::kFileSaveAs)->trigger();
    EXPECT_FALSE(QFile::exists(m_chosen));
    ASSERT_FALSE(m_boxes.texts.empty());
    EXPECT_EQ(m_boxes.texts.back(), "Invalid file type for destination file.");
    EXPECT_EQ(doc->GetPathName(), original);

    m_chosen = m_dir.filePath("Copy.wv3");
    Frame().Action(cmd::kFileSaveAs)->trigger();
    EXPECT_EQ(ReadAll(m_chosen), before);
    EXPECT_EQ(ReadAll(original), before);
    EXPECT_EQ(doc->GetPathName(), m_chosen);
    EXPECT_EQ(doc->GetTitle(), "Copy.wv3");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Frame().windowTitle(), "Copy.wv3 - TROV Manager");
    EXPECT_EQ(m_app.DocManager().RecentFiles().Entries().value(0), m_chosen);
}

TEST_F(ShellTest, ANewJobIsSavedWhereTheUserSaysNeverIntoTheWorkingFolder) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    CDocument* doc = m_app.DocManager().OpenNewDocument(m_app.DocManager().FindTemplate(130));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "untitled.wv3");
    Frame().Action(cmd::kMarkVerified)->trigger();  // its one record, so that it may be saved
    // Cancelled: nothing written.
    m_chosen.clear();
    Frame().Action(cmd::kFileSave)->trigger();
    EXPECT_FALSE(QFile::exists(m_dir.filePath("untitled.wv3")));
    m_chosen = m_dir.filePath("first.wv3");
    Frame().Action(cmd::kFileSave)->trigger();
    EXPECT_TRUE(QFile::exists(m_dir.filePath("first.wv3")));
    EXPECT_EQ(doc->GetTitle(), "first.wv3");
    QDir::setCurrent(previous);
}

TEST_F(ShellTest, SaveAsOfACalibrationFileKeepsItsRules) {
    UseTestFrames();
    struct Case {
        const char* typed;
        const char* written;
    } const cases[] = {
        {"newcal", "newcal.ca2"},
        {"other.txt", "other.ca2"},
        {"third.CA2", "third.ca2"},
    };
    const QString folder = m_dir.filePath("cals");
    ASSERT_TRUE(QDir().mkpath(folder));
    CDocument* doc = m_app.DocManager().OpenNewDocument(m_app.DocManager().FindTemplate(133));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Frame().windowTitle(), "untitled.ca2 - TROV Manager");
    QString last;
    for (const Case& c : cases) {
        m_chosen = folder + "/" + c.typed;
        // The first save of a new file asks where, as Save As does.
        Frame().Action(last.isEmpty() ? cmd::kFileSave : cmd::kFileSaveAs)->trigger();
        const QString written = folder + "/" + c.written;
        ASSERT_TRUE(QFile::exists(written)) << c.typed;
        EXPECT_EQ(doc->GetTitle(), c.written);
        EXPECT_EQ(Frame().windowTitle(), QString(c.written) + " - TROV Manager");
        EXPECT_EQ(QFile::decodeName(ReadRememberedFolder(kFolderCalibration).c_str()),
                  QDir(folder).absolutePath() + "/");
        if (!last.isEmpty()) {
            EXPECT_EQ(ReadAll(last), ReadAll(written)) << "the old file stays as it was";
            EXPECT_EQ(m_proposed.back(), last) << "Save As proposes the present file";
        }
        last = written;
    }
}

// The tool bar's own glyphs read on a light palette and on a dark one: a bare glyph takes the
// palette's button text or a colour that stands out from both; marks on a white sheet keep
// their ink.
TEST(ToolBarGlyphs, EachReadsOnALightAndADarkPalette) {
    const QPalette saved = QApplication::palette();
    struct Case {
        const char* name;
        QColor window;
        QColor buttonText;
    };
    const Case cases[] = {
        {"light", QColor(0xef, 0xef, 0xef), QColor(0x00, 0x00, 0x00)},
        {"dark", QColor(0x20, 0x20, 0x20), QColor(0xe0, 0xe0, 0xe0)},
    };
    const int commands[] = {cmd::kFileNew,         cmd::kExportMeasurementData,
                            cmd::kEditCut,         cmd::kEditCopy,
                            cmd::kEditPaste,       cmd::kEditUndo,
                            cmd::kMarkVerified,    cmd::kToolsOptions,
                            cmd::kToolsCalibrate,  cmd::kToolsAutogauge,
                            cmd::kGaugeImport,     cmd::kGaugeExport,
                            cmd::kGaugeCalRecords, cmd::kPreviousDocument,
                            cmd::kNextDocument,    cmd::kFilePrint,
                            cmd::kAppAbout};
    for (const Case& c : cases) {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Button, c.window);
        palette.setColor(QPalette::ButtonText, c.buttonText);
        QApplication::setPalette(palette);
        for (const int command : commands) {
            const QImage shown =
                contrast::Over(trovart::CommandIcon(command).pixmap(24).toImage(), c.window);
            EXPECT_GE(contrast::Strongest(shown, shown.rect(), c.window), 3.0)
                << "command " << command << " on the " << c.name << " palette";
        }
    }
    QApplication::setPalette(saved);
}

// The tool bar's bare glyphs as it has always drawn them: a text centred on 24 pixels square, in
// DejaVu Sans of `pixels` pixels, smoothed; in a colour of its own, or in the palette's button
// text.
struct BareGlyph {
    const char* name;
    int command;
    const char* text;
    int pixels;
    bool bold;
    std::optional<QColor> own;  // none: the palette's button text
};
const QColor kBlue(40, 120, 220);
const QColor kGreen(40, 140, 70);
const BareGlyph kBareGlyphs[] = {
    {"Cut", cmd::kEditCut, "\u2702", 17, false, {}},
    {"Copy", cmd::kEditCopy, "\u2750", 17, false, {}},
    {"Undo", cmd::kEditUndo, "\u21B6", 18, true, {}},
    {"Verify", cmd::kMarkVerified, "\u2714", 18, false, kGreen},
    {"Options", cmd::kToolsOptions, "\u2699", 19, false, {}},
    {"Calibrate", cmd::kToolsCalibrate, "\u25CE", 19, false, kBlue},
    {"Autogauge", cmd::kToolsAutogauge, "A", 17, true, kBlue},
    {"Import", cmd::kGaugeImport, "\u21E9", 19, false, kGreen},
    {"Export", cmd::kGaugeExport, "\u21E7", 19, false, kBlue},
    {"Calibration records", cmd::kGaugeCalRecords, "\u21C5", 19, false, {}},
    {"Previous", cmd::kPreviousDocument, "\u25C0", 15, false, {}},
    {"Next", cmd::kNextDocument, "\u25B6", 15, false, {}},
    {"About", cmd::kAppAbout, "?", 18, true, kBlue},
};

// The plain glyph in a colour, drawn here: in the same run it has the machine's fonts and
// rasteriser in common with the program's glyphs, whatever they make of its smoothed edges.
QImage PlainGlyph(const BareGlyph& glyph, const QColor& colour) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(glyph.pixels);
    font.setBold(glyph.bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::fromUtf8(glyph.text));
    p.end();
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Drawn(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(24, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What the style makes of a picture for a command that is off, when the icon has no picture of
// its own for that.
QImage Greyed(const QImage& picture) {
    return Drawn(QIcon(QPixmap::fromImage(picture)), QIcon::Disabled);
}

// A glyph of a command that is off is the plain glyph in the palette's disabled button text, as
// the style's own icons look off, and stands out less than the glyph of a command that is on,
// which is the plain glyph in the palette's button text.
TEST(ToolBarGlyphs, ADisabledGlyphTakesThePalettesDisabledButtonText) {
    const QPalette saved = QApplication::palette();
    const std::pair<const char*, QPalette> looks[] = {{"light", saved},
                                                      {"mid-dark scheme", palettes::MidDark()},
                                                      {"GTK dark", palettes::GtkDark()}};
    for (const auto& [name, palette] : looks) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        const QColor bar = palette.color(QPalette::Window);
        const QColor on = palette.color(QPalette::Active, QPalette::ButtonText);
        const QColor off = palette.color(QPalette::Disabled, QPalette::ButtonText);
        for (const BareGlyph& glyph : kBareGlyphs) {
            if (glyph.own)
                continue;
            SCOPED_TRACE(glyph.name);
            const QIcon icon = trovart::CommandIcon(glyph.command);
            const QImage enabled = Drawn(icon);
            const QImage disabled = Drawn(icon, QIcon::Disabled);
            EXPECT_TRUE(enabled == PlainGlyph(glyph, on));
            EXPECT_TRUE(disabled == PlainGlyph(glyph, off));
            const QImage shownOn = contrast::Over(enabled, bar);
            const QImage shownOff = contrast::Over(disabled, bar);
            EXPECT_LT(contrast::Strongest(shownOff, shownOff.rect(), bar),
                      contrast::Strongest(shownOn, shownOn.rect(), bar));
        }
    }
    QApplication::setPalette(saved);
}

// A glyph of its own colour reads as a mark on the bar of a dark palette, and on every palette a
// command that is on stands out more than one that is off: as drawn over the bar, it beats the
// disabled button text's glyph and the glyph's own disabled picture. (The light palette keeps
// its glyphs as they are; its thin ring measures a hair under 3:1 this strictly.)
TEST(ToolBarGlyphs, ColouredGlyphsReadAndOutshineDisabledOnesOnEveryPalette) {
    const QPalette saved = QApplication::palette();
    struct Look {
        const char* name;
        QPalette palette;
        double least;
    } const looks[] = {{"light", saved, 1.0},
                       {"mid-dark scheme", palettes::MidDark(), 3.0},
                       {"GTK dark", palettes::GtkDark(), 3.0}};
    const std::pair<const char*, int> coloured[] = {
        {"Verify", cmd::kMarkVerified},      {"Calibrate", cmd::kToolsCalibrate},
        {"Autogauge", cmd::kToolsAutogauge}, {"Import", cmd::kGaugeImport},
        {"Export", cmd::kGaugeExport},       {"About", cmd::kAppAbout}};
    for (const auto& [look, palette, least] : looks) {
        SCOPED_TRACE(look);
        QApplication::setPalette(palette);
        // What lies behind a tool bar glyph: the bar, or the button of a glyph under the mouse.
        for (const QColor& bar :
             {palette.color(QPalette::Window), palette.color(QPalette::Button)}) {
            SCOPED_TRACE(bar.name().toStdString());
            const double off = contrast::Drawn(
                trovart::CommandIcon(cmd::kNextDocument).pixmap(24, QIcon::Disabled).toImage(),
                bar);
            for (const auto& [name, command] : coloured) {
                const QIcon icon = trovart::CommandIcon(command);
                const double on = contrast::Drawn(icon.pixmap(24).toImage(), bar);
                EXPECT_GE(on, least) << name;
                EXPECT_GT(on, off) << name;
                EXPECT_GT(on, contrast::Drawn(icon.pixmap(24, QIcon::Disabled).toImage(), bar))
                    << name;
            }
        }
    }
    QApplication::setPalette(saved);
}

// On the light palette every glyph is drawn as it always was, on and off: a glyph of its own
// colour is the plain glyph in its blue or green, greyed by the style when the command is off (one
// in the button text is the plain glyph on every palette, above), and a sheet and the printer are
// the same pixels as on every other palette, greyed by the style.
TEST(ToolBarGlyphs, TheLightPaletteKeepsEveryGlyphPixelForPixel) {
    const QPalette light = QApplication::palette();
    ASSERT_FALSE(IsDarkPalette(light));
    for (const BareGlyph& glyph : kBareGlyphs) {
        if (!glyph.own)
            continue;
        SCOPED_TRACE(glyph.name);
        const QIcon icon = trovart::CommandIcon(glyph.command);
        const QImage plain = PlainGlyph(glyph, *glyph.own);
        EXPECT_TRUE(Drawn(icon) == plain);
        EXPECT_TRUE(Drawn(icon, QIcon::Disabled) == Greyed(plain));
    }

    const std::pair<const char*, int> sheets[] = {{"New", cmd::kFileNew},
                                                  {"Export data", cmd::kExportMeasurementData},
                                                  {"Paste", cmd::kEditPaste},
                                                  {"Print", cmd::kFilePrint}};
    std::vector<QImage> onLight;
    for (const auto& [name, command] : sheets) {
        const QIcon icon = trovart::CommandIcon(command);
        onLight.push_back(Drawn(icon));
        EXPECT_TRUE(Drawn(icon, QIcon::Disabled) == Greyed(onLight.back())) << name;
    }
    for (const QPalette& dark : {palettes::MidDark(), palettes::GtkDark()}) {
        QApplication::setPalette(dark);
        for (size_t i = 0; i < std::size(sheets); ++i)
            EXPECT_TRUE(Drawn(trovart::CommandIcon(sheets[i].second)) == onLight[i])
                << sheets[i].first;
    }
    QApplication::setPalette(light);
}

}  // namespace
