// The cell editor on its own: its key rule, and the control as a host sees it through its
// properties, method and events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <vector>

#include "celledit/CEditControl.h"
#include "celledit/EditKeyRule.h"
#include "celledit/VirtualKeys.h"
#include "tests/support/ActiveWindow.h"

namespace {

// Checks the cell editor from the inside out: first the key rule and the key-code translation as
// plain table lookups, then a live control in a shown window. The control tests share one host
// widget, which records the codes the control reports, the focus losses it signals and the keys
// that arrive at the window itself. Keys are either sent straight to the edit window or, where
// shortcuts matter, clicked through QTest. The widgets need a QApplication, which a global test
// environment provides before the first test runs.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // An application that already exists is left alone; m_app then stays null and TearDown
        // deletes nothing.
        if (!QApplication::instance())
            m_app = new QApplication(m_argc, m_argv);
    }
    void TearDown() override { delete m_app; }

private:
    // QApplication takes argc by reference and needs argc and argv for its whole life, so they are
    // members and not locals of SetUp.
    int m_argc = 1;
    char m_name[16] = "test_celledit";
    char* m_argv[2] = {m_name, nullptr};
    QApplication* m_app = nullptr;
};
// The initialiser registers the environment before RUN_ALL_TESTS starts. GoogleTest owns it from
// then on, so nothing here deletes it.
[[maybe_unused]] auto* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

using namespace celledit;

TEST(EditKeyRuleTest, EachKeyAsTheHostSeesIt) {
    struct Case {
        const char* what;
        short key;
        bool wantTabs;
        // In order: whether KeyDown is raised, the code it carries, whether the edit window
        // handles the key itself, and the key posted to the parent, 0 for none.
        EditKeyAction expected;
    };
    const Case cases[] = {
        {"Tab swallowed without WantTabs", kVkTab, false, {false, 0, false, 0}},
        {"Tab reported and typed with WantTabs", kVkTab, true, {true, kVkTab, true, 0}},
        {"Left drops the edit and moves left", kVkLeft, true, {true, kVkEscape, false, kVkLeft}},
        {"Up drops the edit and moves up", kVkUp, true, {true, kVkEscape, false, kVkUp}},
        {"Right drops the edit and moves right",
         kVkRight,
         true,
         {true, kVkEscape, false, kVkRight}},
        {"Down drops the edit and moves down", kVkDown, false, {true, kVkEscape, false, kVkDown}},
        {"Enter keeps the edit and moves right",
         kVkReturn,
         true,
         {true, kVkReturn, false, kVkRight}},
        {"a letter is reported and typed", 'A', true, {true, 'A', true, 0}},
    };
    for (const Case& c : cases) {
        const EditKeyAction got = EditKeyRule(c.key, c.wantTabs);
        EXPECT_EQ(got.fireKeyDown, c.expected.fireKeyDown) << c.what;
        EXPECT_EQ(got.eventCode, c.expected.eventCode) << c.what;
        EXPECT_EQ(got.defaultHandling, c.expected.defaultHandling) << c.what;
        EXPECT_EQ(got.postToParent, c.expected.postToParent) << c.what;
    }
}

TEST(VirtualKeysTest, TheKeysHostsCompareTranslateBothWays) {
    // Each pair is checked in both directions, so only keys that map one to one belong here.
    const std::pair<int, short> keys[] = {
        {Qt::Key_Tab, 9}, {Qt::Key_Return, 13}, {Qt::Key_Escape, 27}, {Qt::Key_Left, 37},
        {Qt::Key_Up, 38}, {Qt::Key_Right, 39},  {Qt::Key_Down, 40},   {Qt::Key_F2, 113},
        {Qt::Key_A, 65},  {Qt::Key_7, 55}};
    for (const auto& [qt, vk] : keys) {
        EXPECT_EQ(VirtualKeyOf(qt), vk) << qt;
        EXPECT_EQ(QtKeyOf(vk), qt) << vk;
    }
    // Enter and Backtab share their codes with Return and Tab, so they are checked in this
    // direction only: 13 translates back to Key_Return.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Enter), kVkReturn);
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Backtab), kVkTab);
    // A key without a code of its own gives 0.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Exclam), 0);
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::AltModifier), 5);
}

// A host window with the control in it, recording the control's events and the keys that
// reach the host.
class Host : public QWidget {
public:
    Host() {
        resize(300, 60);
        control = new CEditControl(this);
        control->setGeometry(10, 10, 200, 24);
        other = new QLineEdit(this);
        other->setGeometry(10, 36, 200, 20);
        // The code arrives by reference, so the control sees what is written to it. It is recorded
        // before any rewrite, so events holds the code as reported. Both lambdas use members of
        // Host, which are gone by the time the QWidget destructor deletes its children; that is
        // why ~Host deletes the control first.
        QObject::connect(control, &CEditControl::KeyDown, [this](short& code, short) {
            events.push_back(code);
            if (code == rewriteFrom)
                code = rewriteTo;
        });
        QObject::connect(control, &CEditControl::OnNoFocus, [this] { ++noFocus; });
        show();
        // A widget has keyboard focus only in the active window, so the focus test depends on
        // this.
        EXPECT_TRUE(trovtest::MakeActive(*this));
    }
    // The control goes before the window it reports to.
    ~Host() override { delete control; }
    // Delivers the press at once to the current edit window, without the window's shortcut lookup.
    // Only A to Z carry text, in lower case; other keys have none, so they insert no character.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(
            QEvent::KeyPress, key, modifiers,
            key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key).toLower()) : QString());
        QApplication::sendEvent(control->GetWindow(), &press);
    }

    CEditControl* control;
    QLineEdit* other;
    std::vector<short> events;
    std::vector<int> posted;  // keys that reached this window
    int noFocus = 0;
    // No key used here has code -1, so rewriting is off until a test sets rewriteFrom.
    short rewriteFrom = -1, rewriteTo = 0;

protected:
    // Stores Qt key values, whereas events holds virtual key codes. The base class is not called,
    // so the key ends here.
    void keyPressEvent(QKeyEvent* e) override { posted.push_back(e->key()); }
};

TEST(EditControlTest, CaptionSelectsTheWholeTextSoTypingReplacesIt) {
    Host host;
    host.control->SetCaption(QStringLiteral("12.500"));
    auto* edit = qobject_cast<QLineEdit*>(host.control->GetWindow());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.500"));
    host.Press(Qt::Key_A);
    EXPECT_EQ(host.control->property("Caption").toString(), QStringLiteral("a"));
    // The event carries the key code 'A' although the text typed is "a".
    EXPECT_EQ(host.events, std::vector<short>{'A'});
}

TEST(EditControlTest, KeysReachTheHostAsTheRuleSays) {
    Host host;
    host.control->SetCaption(QStringLiteral("abc"));
    host.Press(Qt::Key_Tab);  // WantTabs is on by default
    host.control->setProperty("WantTabs", false);
    host.Press(Qt::Key_Tab);
    // Two presses but one event: the second Tab came after WantTabs was switched off.
    EXPECT_EQ(host.events, std::vector<short>{kVkTab});
    EXPECT_EQ(host.control->GetCaption(), QStringLiteral("abc"));

    host.events.clear();
    host.Press(Qt::Key_Down);
    host.Press(Qt::Key_Return);
    // Keys for the parent wait in the event queue, so they must be delivered before posted is
    // checked.
    QApplication::sendPostedEvents();
    EXPECT_EQ(host.events, (std::vector<short>{kVkEscape, kVkReturn}));
    EXPECT_EQ(host.posted, (std::vector<int>{Qt::Key_Down, Qt::Key_Right}));

    // A host that rewrites the code to 0 keeps the key from the edit window.
    host.rewriteFrom = 'X';
    host.Press(Qt::Key_X);
    EXPECT_EQ(host.control->GetCaption(), QStringLiteral("abc"));
}

// Keys pressed for real, through the window's shortcuts: the window keeps its menu keys and its
// own commands, the editor keeps what is typed and its editing keys.
TEST(EditControlTest, TheWindowKeepsItsMenuAndCommandKeys) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        // SetCaption selects everything, so "12.500" means the key left the text alone, "t" that
        // it replaced it, and "" that it deleted or cut it.
        const char* caption;  // the editor's text afterwards
        const char* fired;    // the window's command that ran, "" for none
        bool reported;        // the host saw KeyDown
    };
    const Case cases[] = {
        {"Alt+letter opens the menu", Qt::Key_T, Qt::AltModifier, "12.500", "Tools", false},
        {"Alt+letter of no menu is dropped", Qt::Key_Q, Qt::AltModifier, "12.500", "", false},
        {"a window command's Ctrl key", Qt::Key_S, Qt::ControlModifier, "12.500", "Save", false},
        {"a letter is typed", Qt::Key_T, Qt::NoModifier, "t", "", true},
        {"a plain key the window binds is typed", Qt::Key_Delete, Qt::NoModifier, "", "", true},
        {"an editing key stays the editor's", Qt::Key_X, Qt::ControlModifier, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case keeps text, focus and actions from carrying over.
        Host host;
        QString fired;
        auto* bar = new QMenuBar(&host);
        QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
        // The host is already visible, and a child added after that stays hidden until it is
        // shown.
        bar->show();
        QObject::connect(tools, &QMenu::aboutToShow, [&] { fired = QStringLiteral("Tools"); });
        for (const auto& [name, key] : {std::pair{"Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
                                        std::pair{"Delete", QKeySequence(Qt::Key_Delete)}}) {
            auto* action = new QAction(QString::fromLatin1(name), &host);
            action->setShortcut(key);
            // A shortcut works only once its action is added to a widget; being a child of the
            // host is not enough.
            host.addAction(action);
            QObject::connect(action, &QAction::triggered,
                             [&fired, action] { fired = action->text(); });
        }
        host.control->SetCaption(QStringLiteral("12.500"));
        host.control->setFocus();
        // Unlike Press, keyClick offers the key to the shortcuts first, which is what decides
        // these cases.
        QTest::keyClick(host.control->GetWindow(), Qt::Key(c.key), c.modifiers);
        // Alt+T leaves the menu open as a popup; it is closed before the next case.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(host.control->GetCaption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(fired, QString::fromLatin1(c.fired));
        EXPECT_EQ(!host.events.empty(), c.reported);
    }
}

TEST(EditControlTest, OneNoFocusPerFocusLoss) {
    Host host;
    // The second round shows that the signal is armed again. A doubled signal would already give 2
    // in round 1.
    for (int round = 1; round <= 2; ++round) {
        host.control->setFocus();
        ASSERT_TRUE(host.control->GetWindow()->hasFocus());
        host.other->setFocus();
        EXPECT_EQ(host.noFocus, round);
    }
}

TEST(EditControlTest, StyleTakesEffectOnRecreateAndTheFontSurvives) {
    Host host;
    const int initial = host.control->property("WindowStyle").toInt();
    EXPECT_EQ(initial, kWsChild | kWsVisible | kEsAutoHScroll);
    QFont font = host.control->GetWindow()->font();
    font.setPointSize(17);
    host.control->GetWindow()->setFont(font);
    // Kept only to compare addresses after the window is recreated; it is not dereferenced.
    QWidget* const oldWindow = host.control->GetWindow();

    const int style = kWsChild | kWsVisible | kEsCenter | kEsReadOnly;
    host.control->setProperty("WindowStyle", style);
    // The new style is held back: the property goes on reporting the existing window's style until
    // RecreateControl runs.
    EXPECT_EQ(host.control->property("WindowStyle").toInt(), initial);
    auto* edit = qobject_cast<QLineEdit*>(host.control->GetWindow());
    EXPECT_FALSE(edit->isReadOnly());

    bool recreated = false;
    // Called by name, as a host would. The assertion checks that the method was found and invoked;
    // recreated holds its own result.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(host.control, "RecreateControl", Q_RETURN_ARG(bool, recreated)));
    EXPECT_TRUE(recreated);
    EXPECT_EQ(host.control->property("WindowStyle").toInt(), style);
    // The edit pointer must be fetched again, since the earlier one refers to the replaced window.
    edit = qobject_cast<QLineEdit*>(host.control->property("hWnd").value<QWidget*>());
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(static_cast<QWidget*>(edit), oldWindow);
    EXPECT_TRUE(edit->isReadOnly());
    // The alignment also has a vertical part, so it is masked out before comparing.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(edit->font().pointSize(), 17);
    // The window handle cannot be set.
    EXPECT_FALSE(host.control->setProperty("hWnd", QVariant::fromValue<QWidget*>(nullptr)));
}

}  // namespace
