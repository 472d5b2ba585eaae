/*
 * Builds a modal dialog of three labelled line edits whose texts come from the string table. Ask()
 * runs it on the stack; accept() holds it open until each text fits the code page, and Fields()
 * then converts the texts for the caller.
 */
#include "jobs/ui/DataExportDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "platform/Cp1252Text.h"

namespace {

// The dialog number and the control id form one string id: control 1000 gives 986801000, and 0,
// the window title, gives 986800000.
QString DialogText(int controlId) {
    return QString::fromStdString(
        VekLoadString(static_cast<uint32_t>(DataExportDlg::kDialogId) * 100000u +
                      static_cast<uint32_t>(controlId)));
}

}  // namespace

DataExportDlg::DataExportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(DialogText(0));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DialogText(1000), this));
    // A field's label has the field's id plus 10000, so 1209 is labelled by text 11209. The order
    // of the calls is the order on screen.
    const auto addField = [this, layout](int id) {
        layout->addWidget(new QLabel(DialogText(id + 10000), this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        layout->addWidget(edit);
        return edit;
    };
    m_baseColor = addField(kIdBaseColor);
    m_booth = addField(kIdBooth);
    m_styleNumber = addField(kIdStyleNumber);
    // Cancel on the left of OK whatever the desktop's own order of dialog buttons.
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QString::fromStdString(VekLoadString(kIdCancel)), this);
    auto* ok = new QPushButton(QString::fromStdString(VekLoadString(kIdOk)), this);
    cancel->setObjectName("2");
    ok->setObjectName("1");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch();
    connect(ok, &QPushButton::clicked, this, &DataExportDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &DataExportDlg::reject);
    layout->addLayout(buttons);
}

// The values are given by position: base color, booth, style number.
XmlJobFields DataExportDlg::Fields() const {
    return {ToCp1252(m_baseColor->text()), ToCp1252(m_booth->text()),
            ToCp1252(m_styleNumber->text())};
}

// CheckCp1252() shows the message itself, so returning early is enough to keep the dialog open.
void DataExportDlg::accept() {
    // The export writes the job's code page: a text it cannot hold stays for correction.
    for (const QLineEdit* edit : {m_baseColor, m_booth, m_styleNumber})
        if (!CheckCp1252(edit->text()))
            return;
    // Accepting first hides the dialog, so the notice about empty fields appears after it and
    // cannot change the result.
    QDialog::accept();
    if (m_baseColor->text().isEmpty() || m_booth->text().isEmpty() ||
        m_styleNumber->text().isEmpty())
        ShowMessageBox(VekLoadString(kMsgRequiredFieldEmpty), kMbOk);
}

bool DataExportDlg::Ask(QWidget* parent, XmlJobFields& fields) {
    DataExportDlg dialog(parent);
    // Cancel leaves the caller's fields as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fields = dialog.Fields();
    return true;
}
