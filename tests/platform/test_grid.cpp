// The grid: its own navigation, the host's events, and editing cells through the real cell
// editor, found by its ProgID through the control registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "core/EventLog.h"
#include "platform/ControlRegistry.h"
#include "platform/grid/GridKeys.h"
#include "platform/grid/ui/CGridCtrl.h"
#include "tests/support/ActiveWindow.h"
#include "tests/support/QtTempFolder.h"

namespace {

using namespace gridkeys;

TEST(GridKeysTest, NavigationFromTheFocusCellAsTheHostLeftIt) {
    struct Case {
        const char* what;
        int row, column;
        short key, shift;
        // Whether Tab navigates; when false, Tab gives a step that neither moves nor edits.
        bool tabs;
        // Row, column, moved, openEditor, in that order.
        Step expected;
    };
    // A table of 8 rows and 4 columns.
    const Case cases[] = {
        {"Down moves down", 2, 2, kDown, 0, false, {3, 2, true, false}},
        {"Down stops at the last row", 7, 2, kDown, 0, false, {7, 2, true, false}},
        {"Down from the row before the first lands on the first",
         -1,
         2,
         kDown,
         0,
         false,
         {0, 2, true, false}},
        {"Up from the row after a sample list lands on its last",
         4,
         1,
         kUp,
         0,
         false,
         {3, 1, true, false}},
        {"Up from the row after the table lands on the last",
         8,
         1,
         kUp,
         0,
         false,
         {7, 1, true, false}},
        {"Right from column 1 lands on column 2", 5, 1, kRight, 0, false, {5, 2, true, false}},
        {"Left stops at the first column", 5, 0, kLeft, 0, false, {5, 0, true, false}},
        {"Tab moves right when it navigates", 1, 1, kTab, 0, true, {1, 2, true, false}},
        {"Shift+Tab moves left", 1, 1, kTab, kShift, true, {1, 0, true, false}},
        {"Tab does nothing otherwise", 1, 1, kTab, 0, false, {0, 0, false, false}},
        {"F2 edits the focus cell", 3, 3, kF2, 0, false, {3, 3, false, true}},
        {"Enter edits the focus cell brought onto the table",
         9,
         3,
         kReturn,
         0,
         false,
         {7, 3, false, true}},
        {"Escape does nothing", 3, 3, kEscape, 0, false, {0, 0, false, false}},
    };
    for (const Case& c : cases) {
        // The step is taken first and the result is then brought onto the table. Up from row 8
        // gives 7; limiting 8 to 7 first would give 6. Down from row 7 gives 8, which is limited
        // to 7 and still counts as moved.
        const Step got = NextStep(c.row, c.column, c.key, c.shift, 8, 4, c.tabs);
        EXPECT_EQ(got.moved, c.expected.moved) << c.what;
        EXPECT_EQ(got.openEditor, c.expected.openEditor) << c.what;
        // Row and column mean something only when the step moves or edits; the cases that do
        // nothing just hold zeros there.
        if (got.moved || got.openEditor) {
            EXPECT_EQ(got.row, c.expected.row) << c.what;
            EXPECT_EQ(got.column, c.expected.column) << c.what;
        }
    }
}

// A host window: a grid of 4 rows with a read-only "Sample" column (id 1) and two editable
// layer columns (ids 2 and 3), the texts kept here, every event recorded; and an edit beside it
// to take the focus away.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QApplication::instance()) {
            // Static because QApplication refers to argc and argv for its whole life, and this one
            // outlives the fixture so that later tests can use it.
            static int argc = 1;
            static char name[] = "test_platform";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // Editors are found by ProgID through this registry, so its folder must be set before a
        // cell opens one.
        ControlRegistry::Global().SetFolders({QStringLiteral(TROV_PROGRAM_DIR)});
        ASSERT_TRUE(logDir_.isValid());
        EventLog::SetLogPath(logDir_.filePath(QStringLiteral("Events.log")).toStdString());
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        grid_ = new CGridCtrl;
        other_ = new QLineEdit;
        // The layout makes window_ the parent of both widgets. grid_ and other_ are plain pointers
        // that die with window_ in TearDown.
        layout->addWidget(grid_);
        layout->addWidget(other_);
        window_->resize(400, 300);

        // Each text names its own cell, such as "1.2" for row 1, column 2, so a caption shows
        // which cell is being edited. Column 0 stays empty.
        cells_.assign(4, std::vector<QString>(4));
        for (int r = 0; r < 4; ++r)
            for (int c = 1; c < 4; ++c)
                cells_[r][c] = QStringLiteral("%1.%2").arg(r).arg(c);
        grid_->Model().SetGetData([this](int row, int id) { return cells_[row][id]; });
        // Every commit is recorded before the text is stored, so a test can tell one commit from
        // two even when the final text is the same.
        grid_->Model().SetSetData([this](int row, int id, const QString& text) {
            sets_.push_back(QStringLiteral("%1,%2=%3").arg(row).arg(id).arg(text));
            cells_[row][id] = text;
        });
        CGridCtrl::Events& events = grid_->GetEvents();
        events.onSelect = [this](int row, int id) {
            log_.push_back(QStringLiteral("select %1,%2").arg(row).arg(id));
        };
        // The key comes by reference and is logged before rewrite_ may change it, so log_ holds
        // the key as it arrived.
        events.keyDown = [this](short& key, short) {
            log_.push_back(QStringLiteral("key %1").arg(key));
            if (rewrite_)
                rewrite_(key);
        };
        events.mouseDown = [this](Qt::MouseButtons, short, const QPoint&) {
            log_.push_back(QStringLiteral("mouse down"));
        };
        grid_->SetRowCount(4);
        grid_->SetColumnCount(4);
        for (int c = 0; c < 4; ++c) {
            GridColumn column;
            // The id equals the column index here, which lets the model callbacks use it directly
            // as an index into cells_.
            column.id = c;
            column.text = c == 1 ? QStringLiteral("Sample") : QStringLiteral("Layer %1").arg(c - 1);
            column.width = c == 0 ? 25 : 80;
            column.hAlignment = GridColumn::kCentre;
            // A column without an editClassId opens no editor, which makes columns 0 and 1
            // read-only.
            if (c >= 2)
                column.editClassId = QStringLiteral("VEK.GridEditCtrl.1");
            grid_->SetColumn(c, column);
        }
        window_->show();
        // Keyboard focus works only in an active window. Without it Type would find no focus
        // widget, and focus loss could not be tested.
        ASSERT_TRUE(trovtest::MakeActive(*window_));
        grid_->setFocus();
    }
    void TearDown() override {
        EventLog::SetLogPath(std::string());
        window_.reset();
        // Objects released with deleteLater go now and not in the middle of the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Keys go where the user's would: to the focus widget.
    void Type(int key, const QString& text = QString()) {
        // Looked up for each key, because focus moves to the editor when it opens and back to the
        // grid when it closes.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
    QString EditorCaption() const {
        // "-" stands for no editor, so it cannot be mistaken for an editor with an empty caption.
        // Reading the caption as a Qt property avoids depending on the control's class.
        return grid_->Editor() ? grid_->Editor()->property("Caption").toString() : QString("-");
    }
    void Settle() {
        // Without a type, sendPostedEvents leaves deferred deletions queued, so a second call asks
        // for them. It comes last because the first call's handlers may release more objects.
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    trovtest::QtTempFolder logDir_;
    std::unique_ptr<QWidget> window_;
    CGridCtrl* grid_ = nullptr;
    QLineEdit* other_ = nullptr;
    std::vector<std::vector<QString>> cells_;
    std::vector<QString> sets_;
    std::vector<QString> log_;
    std::function<void(short&)> rewrite_;
};

TEST_F(GridTest, EnterOpensTheEditorAndEnterCommitsThenMovesRight) {
    grid_->SetFocusRow(1);
    grid_->SetFocusColumn(2);
    Type(Qt::Key_Return);
    ASSERT_NE(grid_->Editor(), nullptr);
    EXPECT_STREQ(grid_->Editor()->metaObject()->className(), "CEditControl");
    EXPECT_EQ(EditorCaption(), QStringLiteral("1.2"));
    // Centred like its column.
    EXPECT_EQ(grid_->Editor()->property("WindowStyle").toInt() & 3, 1);
    // The caption is all selected: typing replaces it.
    Type(Qt::Key_7, QStringLiteral("7"));
    Type(Qt::Key_Period, QStringLiteral("."));
    Type(Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(EditorCaption(), QStringLiteral("7.5"));

    // Opening the editor has already logged events; only those caused by the committing Enter
    // should remain.
    log_.clear();
    Type(Qt::Key_Return);
    // Checked before Settle, so the commit and the closing must happen while the key is handled.
    // The move to the next cell is checked only once posted events have run.
    EXPECT_EQ(grid_->Editor(), nullptr);
    EXPECT_EQ(sets_, std::vector<QString>{QStringLiteral("1,2=7.5")});
    EXPECT_EQ(grid_->Model().data(grid_->Model().index(1, 2), Qt::DisplayRole).toString(),
              QStringLiteral("7.5"));
    Settle();
    // The editor passed Right on to the grid, which told its host and moved.
    EXPECT_EQ(log_, (std::vector<QString>{QStringLiteral("key 39"), QStringLiteral("select 1,3")}));
    EXPECT_EQ(grid_->FocusColumn(), 3);
    EXPECT_TRUE(grid_->hasFocus());
}

TEST_F(GridTest, TabInTheEditorCommitsAndGoesOnEditingTheNextCell) {
    // Without this setting Tab would not navigate the grid.
    grid_->SetEditTabNavigate(true);
    grid_->SetFocusRow(0);
    grid_->SetFocusColumn(2);
    // PressKey hands the key code straight to the grid, where Type sends a Qt key event to
    // whichever widget has focus.
    grid_->PressKey(kF2);
    ASSERT_NE(grid_->Editor(), nullptr);
    Type(Qt::Key_4, QStringLiteral("4"));
    Type(Qt::Key_Tab);
    Settle();
    // Committed, moved right and editing there with the cell's text selected: what is typed
    // next replaces it.
    ASSERT_NE(grid_->Editor(), nullptr);
    EXPECT_EQ(grid_->FocusColumn(), 3);
    EXPECT_EQ(EditorCaption(), QStringLiteral("0.3"));
    Type(Qt::Key_6, QStringLiteral("6"));
    // Qt reports Shift+Tab as Key_Backtab, and Type sends no modifiers, so this key needs its own
    // helper.
    const auto backTab = [] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    backTab();
    Settle();
    EXPECT_EQ(sets_, (std::vector<QString>{QStringLiteral("0,2=4"), QStringLiteral("0,3=6")}));
    EXPECT_EQ(grid_->FocusColumn(), 2);
    // The "4" typed earlier comes back as the caption, so the commit reached the model and the new
    // editor read it from there.
    EXPECT_EQ(EditorCaption(), QStringLiteral("4"));
    // Shift+Tab onto a read-only column selects it without an editor.
    backTab();
    Settle();
    EXPECT_EQ(grid_->Editor(), nullptr);
    EXPECT_EQ(grid_->FocusColumn(), 1);
}

TEST_F(GridTest, EscapeDropsTheEditAndKeepsTheOldValue) {
    grid_->SetFocusRow(2);
    grid_->SetFocusColumn(3);
    grid_->PressKey(kF2);
    ASSERT_NE(grid_->Editor(), nullptr);
    Type(Qt::Key_9, QStringLiteral("9"));
    Type(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(grid_->Editor(), nullptr);
    // The write callback must not run at all; writing the old text back would leave the cell right
    // but still fail here.
    EXPECT_TRUE(sets_.empty());
    EXPECT_EQ(cells_[2][3], QStringLiteral("2.3"));
    EXPECT_TRUE(grid_->hasFocus());
}

TEST_F(GridTest, FocusLossCommitsOnce) {
    grid_->SetFocusRow(0);
    grid_->SetFocusColumn(2);
    grid_->PressKey(kF2);
    ASSERT_NE(grid_->Editor(), nullptr);
    Type(Qt::Key_4, QStringLiteral("4"));
    // Closing an editor can itself shift focus, so the exact one-entry list below guards against a
    // second commit.
    other_->setFocus();
    Settle();
    EXPECT_EQ(grid_->Editor(), nullptr);
    EXPECT_EQ(sets_, std::vector<QString>{QStringLiteral("0,2=4")});
}

TEST_F(GridTest, AnArrowInTheEditorDropsTheEditAndMoves) {
    grid_->SetFocusRow(1);
    grid_->SetFocusColumn(2);
    grid_->PressKey(kReturn);
    Type(Qt::Key_8, QStringLiteral("8"));
    // Unlike Enter and Tab, an arrow discards the typed "8", yet the grid still moves from row 1
    // to row 2.
    Type(Qt::Key_Down);
    Settle();
    EXPECT_TRUE(sets_.empty());
    EXPECT_EQ(grid_->FocusRow(), 2);
    EXPECT_EQ(grid_->FocusColumn(), 2);
}

TEST_F(GridTest, ReadOnlyColumnsOpenNoEditor) {
    grid_->SetFocusRow(1);
    grid_->SetFocusColumn(1);
    grid_->PressKey(kF2);
    // Both ways in are tried, the F2 key and a direct OpenEditor call, since column 1 must refuse
    // each.
    EXPECT_EQ(grid_->Editor(), nullptr);
    EXPECT_FALSE(grid_->OpenEditor());
}

TEST_F(GridTest, TheHostRewritesKeysBeforeTheGridMoves) {
    // Up in the first row wraps to the last; Left in the first layer column edits the last one.
    rewrite_ = [this](short& key) {
        // Places the focus at row 4, one past the last; the grid's own Up step then lands on row
        // 3. This works because the host is told before the grid computes its step.
        if (key == kUp && grid_->FocusRow() == 0)
            grid_->SetFocusRow(grid_->Model().RowCount());
        // Moving the focus to column 3 and turning the key into F2 makes the grid edit that cell
        // where it would have stepped left to column 1.
        if (key == kLeft && grid_->FocusColumn() == 2) {
            grid_->SetFocusColumn(3);
            key = kF2;
        }
    };
    grid_->SetFocusRow(0);
    grid_->SetFocusColumn(2);
    Type(Qt::Key_Up);
    EXPECT_EQ(grid_->FocusRow(), 3);
    // Only the last entry is compared, since the key itself is logged before the selection.
    EXPECT_EQ(log_.back(), QStringLiteral("select 3,2"));
    Type(Qt::Key_Left);
    ASSERT_NE(grid_->Editor(), nullptr);
    EXPECT_EQ(grid_->FocusColumn(), 3);
    EXPECT_EQ(EditorCaption(), QStringLiteral("3.3"));
}

TEST_F(GridTest, AClickTellsMouseDownThenSelectsEvenTheSameCell) {
    const QPoint at = grid_->visualRect(grid_->Model().index(2, 0)).center();
    // The second press hits the cell that already has the focus and must still report a selection.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, at, grid_->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, because an item view receives its mouse events there and
        // visualRect uses its coordinates.
        QApplication::sendEvent(grid_->viewport(), &press);
    }
    EXPECT_EQ(log_, (std::vector<QString>{"mouse down", "select 2,0", "mouse down", "select 2,0"}));
}

TEST_F(GridTest, AnEditorThatCannotBeMadeLeavesTheGridAsItWas) {
    // The host may replace the column's ProgID just before the editor is made; no control has this
    // one, so making it fails.
    grid_->GetEvents().onEditCell = [](int, int, QString& progId) {
        progId = QStringLiteral("VEK.NoSuchCtrl.1");
    };
    grid_->SetFocusRow(0);
    grid_->SetFocusColumn(2);
    EXPECT_FALSE(grid_->OpenEditor());
    EXPECT_EQ(grid_->Editor(), nullptr);
    // The key still reaches the grid and moves it from row 0 to row 1, so the failed editor took
    // neither focus nor navigation away.
    Type(Qt::Key_Down);
    EXPECT_EQ(grid_->FocusRow(), 1);
}

}  // namespace
