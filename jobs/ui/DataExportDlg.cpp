#include "jobs/ui/DataExportDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "platform/Cp1252Text.h"

namespace {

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
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QString::fromStdString(VekLoadString(kIdCancel)),
                                             QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(QString::fromStdString(VekLoadString(kIdOk)),
                                         QDialogButtonBox::AcceptRole);
    cancel->setObjectName("2");
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DataExportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DataExportDlg::reject);
    layout->addWidget(buttons);
}

XmlJobFields DataExportDlg::Fields() const {
    return {ToCp1252(m_baseColor->text()), ToCp1252(m_booth->text()),
            ToCp1252(m_styleNumber->text())};
}

void DataExportDlg::accept() {
    // The export writes the job's code page: a text it cannot hold stays for correction.
    for (const QLineEdit* edit : {m_baseColor, m_booth, m_styleNumber})
        if (!CheckCp1252(edit->text()))
            return;
    QDialog::accept();
    if (m_baseColor->text().isEmpty() || m_booth->text().isEmpty() ||
        m_styleNumber->text().isEmpty())
        ShowMessageBox(VekLoadString(kMsgRequiredFieldEmpty), kMbOk);
}

bool DataExportDlg::Ask(QWidget* parent, XmlJobFields& fields) {
    DataExportDlg dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fields = dialog.Fields();
    return true;
}
