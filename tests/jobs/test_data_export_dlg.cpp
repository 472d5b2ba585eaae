// "Populate Export Elements": the fields as the export takes them, and OK with an empty field.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/ui/DataExportDlg.h"
#include "tests/jobs/JobsTestSupport.h"

namespace {

class DataExportDialog : public JobsWidgetTest {};

TEST_F(DataExportDialog, OkTakesTheFieldsAndWarnsOfAnEmptyOne) {
    std::vector<std::string> messages;
    MessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text, unsigned, const unsigned*) {
            messages.push_back(text);
            return kIdOk;
        });
    for (const bool fillBooth : {true, false}) {
        SCOPED_TRACE(fillBooth);
        messages.clear();
        DataExportDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Populate Export Elements");
        dialog.findChild<QLineEdit*>("1209")->setText("Red \xC3\xA9");  // UTF-8 of "Red é"
        dialog.findChild<QLineEdit*>("1208")->setText(fillBooth ? "B2" : "");
        dialog.findChild<QLineEdit*>("1211")->setText("S-1");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const XmlJobFields fields = dialog.Fields();
        EXPECT_EQ(fields.baseColor, "Red \xE9");  // Windows-1252, as the export's texts are
        EXPECT_EQ(fields.booth, fillBooth ? "B2" : "");
        EXPECT_EQ(fields.styleNumber, "S-1");
        if (fillBooth)
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<std::string>{
                                    VekLoadString(DataExportDlg::kMsgRequiredFieldEmpty)});
    }
    SetMessageBoxHandler(previous);
}

// Cancel stands left of OK, and OK is the default button, whatever the desktop's button order.
TEST_F(DataExportDialog, CancelStandsLeftOfTheDefaultOk) {
    DataExportDlg dialog;
    dialog.show();
    auto* ok = dialog.findChild<QPushButton*>("1");
    auto* cancel = dialog.findChild<QPushButton*>("2");
    ASSERT_TRUE(ok && cancel);
    EXPECT_LT(cancel->mapTo(&dialog, QPoint(0, 0)).x(), ok->mapTo(&dialog, QPoint(0, 0)).x());
    EXPECT_TRUE(ok->isDefault());
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// The export writes Windows-1252: the euro sign is stored, a character the code page lacks keeps
// the dialog open with a message instead of becoming '?'.
TEST_F(DataExportDialog, TextTheCodePageCannotHoldStaysForCorrection) {
    std::vector<std::string> messages;
    MessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text, unsigned, const unsigned*) {
            messages.push_back(text);
            return kIdOk;
        });
    DataExportDlg dialog;
    dialog.findChild<QLineEdit*>("1209")->setText(QString::fromUtf8("Blau \u4E2D"));
    dialog.findChild<QLineEdit*>("1208")->setText(QString::fromUtf8("\u20AC1"));
    dialog.findChild<QLineEdit*>("1211")->setText("S-1");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\u4E2D"), std::string::npos);

    messages.clear();
    dialog.findChild<QLineEdit*>("1209")->setText("Blau");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog.Fields().booth,
              "\x80"
              "1");
    SetMessageBoxHandler(previous);
}

}  // namespace
