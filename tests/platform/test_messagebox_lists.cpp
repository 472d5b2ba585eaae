/*
 * Builds real Qt widgets and checks message boxes, a list header's sort arrow, a file dialog's
 * captions and a combo box's row count. The fixture provides the one QApplication they all need.
 * Boxes are tested in two ways: CreateMessageBox hands back a box that is inspected without being
 * shown, while ShowMessageBox blocks until it is answered, so a timer queued beforehand has to
 * press the button. The string table and the message box handler are shared by the whole process,
 * so the test that installs a handler takes it out again at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/EventLog.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "platform/ui/CVekFileDialog.h"
#include "platform/ui/CVekListCtrl.h"
#include "platform/ui/VekMessageBox.h"

namespace {

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, so one that exists already is reused.
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv for its whole life, so they must
            // outlive this function.
            static int argc = 1;
            static char name[] = "test_platform";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
};

QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << b->text();
    // Sorted so that the expected lists need not follow the order in which the box holds its
    // buttons.
    texts.sort();
    return texts;
}

// Gives nullptr when no caption matches exactly; the caller below dereferences the result at once.
QPushButton* ButtonWithText(const QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

TEST_F(WidgetTest, BoxButtonsComeFromTheStringTable) {
    // An entry is its number, a tab and the text. It must be loaded before a box asks for it.
    VekStringTable::Global().LoadText("4000000010\tCalibrate\n", "test");
    // The type is a sum of flags. 0x124 is 0x4 (Yes and No), 0x20 (question icon) and 0x100 (the
    // second button is the default), so the default is No where 0x34 gives Yes. 0x4000 adds Help.
    const struct {
        unsigned type;
        QStringList texts;
        QString defaultText;
        QMessageBox::Icon icon;
    } cases[] = {
        {0x30, {"OK"}, "OK", QMessageBox::Warning},
        {0x01, {"Cancel", "OK"}, "OK", QMessageBox::NoIcon},
        {0x34, {"No", "Yes"}, "Yes", QMessageBox::Warning},
        {0x124, {"No", "Yes"}, "No", QMessageBox::Question},
        {0x23, {"Cancel", "No", "Yes"}, "Yes", QMessageBox::Question},
        {0x12, {"Abort", "Ignore", "Retry"}, "Abort", QMessageBox::Critical},
        {0x45, {"Cancel", "Retry"}, "Retry", QMessageBox::Information},
        {0x4000, {"Help", "OK"}, "OK", QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        auto box = CreateMessageBox("text", c.type, nullptr, nullptr);
        EXPECT_EQ(ButtonTexts(*box), c.texts) << std::hex << c.type;
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), c.defaultText) << std::hex << c.type;
        EXPECT_EQ(box->icon(), c.icon) << std::hex << c.type;
    }
    // The index is the button's answer code: entry 6 renames Yes, and a zero leaves a button its
    // own caption.
    const unsigned captions[10] = {0, 0, 0, 0, 0, 0, 4000000010u, 0, 0, 0};
    auto box = CreateMessageBox("Calibrate now?", 0x34, captions, nullptr);
    EXPECT_EQ(ButtonTexts(*box), (QStringList{"Calibrate", "No"}));
    // An entry the table lacks keeps the button's own caption.
    const unsigned missing[10] = {0, 0, 0, 0, 0, 0, 4000000099u, 0, 0, 0};
    box = CreateMessageBox("x", 0x34, missing, nullptr);
    EXPECT_EQ(ButtonTexts(*box).size(), 2);
    EXPECT_FALSE(ButtonTexts(*box).contains(""));
}

TEST_F(WidgetTest, ShowReturnsTheButtonPressed) {
    InstallQtMessageBox();
    const struct {
        unsigned type;
        QString press;
        int expected;
    } cases[] = {{0x34, "No", kIdNo},
                 {0x34, "Yes", kIdYes},
                 {0x01, "Cancel", kIdCancel},
                 {0x02, "Retry", kIdRetry}};
    for (const auto& c : cases) {
        // The zero timer fires once the modal box runs its event loop, so it must be queued before
        // ShowMessageBox blocks.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString("Save the job?"));
            ButtonWithText(*box, c.press)->click();
        });
        EXPECT_EQ(ShowMessageBox("Save the job?", c.type), c.expected);
    }
    // Escape answers Cancel.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(ShowMessageBox("Go on?", 0x01), kIdCancel);
    SetMessageBoxHandler(nullptr);
}

TEST_F(WidgetTest, HeaderArrowFollowsTheDialogsSorting) {
    CVekListCtrl list;
    list.setColumnCount(3);
    list.setHeaderLabels({"Name", "Date", "Size"});
    CVekHeaderCtrl* header = list.GetHeaderCtrl();
    EXPECT_EQ(list.header(), header);
    EXPECT_FALSE(header->isSortIndicatorShown());
    // SetSortColumn returns the column sorted before, -1 when there was none; the next call
    // therefore returns 1.
    EXPECT_EQ(header->SetSortColumn(1, true), -1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->SetSortColumn(2, false), 1);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Only the dialog moves the arrow.
    header->setSortIndicator(0, Qt::AscendingOrder);
    // The direct setSortIndicator call has left no trace: column 2, descending, still stands.
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_FALSE(header->IsAscending());
}

TEST_F(WidgetTest, FileDialogCaptionsAndComboRows) {
    CVekFileDialog plain(nullptr, "Open", "/tmp", "Jobs (*.wv3)");
    EXPECT_FALSE(plain.testOption(QFileDialog::DontUseNativeDialog));
    CVekFileDialog calibrate(nullptr, "Open", "/tmp", "Jobs (*.wv3)", "Calibrate");
    EXPECT_EQ(calibrate.labelText(QFileDialog::Accept), QString("Calibrate"));
    EXPECT_NE(calibrate.labelText(QFileDialog::Reject), QString("Calibrate"));
    // labelText gives back just the stored caption, so the dialog's real buttons are searched as
    // well.
    const auto buttons = calibrate.findChildren<QPushButton*>();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](QPushButton* b) { return b->text() == "Calibrate"; }));

    QComboBox combo;
    SizeListCtrlToRows(&combo, 5);
    EXPECT_EQ(combo.maxVisibleItems(), 5);
}

}  // namespace
