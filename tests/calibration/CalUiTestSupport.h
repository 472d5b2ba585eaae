#pragma once
// Shared by the calibration window tests: one QApplication, the read-only option set to a value
// the test chooses, and message boxes answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "core/ShowMessageBox.h"
#include "settings/CCaxCtrlOptions.h"
#include "tests/support/ActiveWindow.h"

inline void EnsureCalTestApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_calibration";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Input as the user gives it, delivered to the widget at once.
namespace caltest {

inline void KeyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void KeyClicks(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // Qt's key codes of the printable ASCII characters are their upper-case codes.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;
        KeyClick(w, key, Qt::NoModifier, QString(c));
    }
}

inline void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void MouseClick(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, at);
    Mouse(w, QEvent::MouseButtonRelease, at);
}

inline void MouseDClick(QWidget* w, QPoint at) {
    MouseClick(w, at);
    Mouse(w, QEvent::MouseButtonDblClick, at);
    Mouse(w, QEvent::MouseButtonRelease, at);
}

// Makes the widget's window the active one, so the focus moves as it does for a user.
inline void Activate(QWidget* w) {
    w->show();
    EXPECT_TRUE(trovtest::MakeActive(*w));
    QApplication::processEvents();
}

}  // namespace caltest

// Points the editor's option at a value of the test's own and announces each change.
class ReadOnlyOption {
public:
    explicit ReadOnlyOption(int32_t value) : m_value(value) {
        m_old = CCaxCtrlOptions::Instance()->m_pReadOnly;
        CCaxCtrlOptions::Instance()->m_pReadOnly = &m_value;
    }
    ~ReadOnlyOption() { CCaxCtrlOptions::Instance()->m_pReadOnly = m_old; }
    void Set(int32_t value) {
        m_value = value;
        CCaxCtrlOptions* options = CCaxCtrlOptions::Instance();
        options->m_dwChanged = CCaxCtrlOptions::kReadOnlyChanged;
        options->Notify(0);
        options->m_dwChanged = 0;
    }

private:
    int32_t m_value;
    int32_t* m_old = nullptr;
};

class CalWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCalTestApplication(); }
    void SetUp() override {
        m_oldBox =
            SetMessageBoxHandler([this](const std::string& text, unsigned type, const unsigned*) {
                messages.push_back(text);
                return (type & kMbTypeMask) == kMbYesNo ? answer : kIdOk;
            });
    }
    void TearDown() override { SetMessageBoxHandler(m_oldBox); }

    std::vector<std::string> messages;
    int answer = kIdYes;

private:
    MessageBoxHandler m_oldBox;
};
