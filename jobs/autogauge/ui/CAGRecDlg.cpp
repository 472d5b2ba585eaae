/*
 * Asks the user for a calibration record number and bundles that prompt with a file dialog into
 * the chooser used by the job document's driver. The chooser holds three callbacks: one picks the
 * file, one opens it through the caller's function, one asks for the number. Both dialogs live
 * only as long as their callback runs, so no state passes between them.
 */
#include "jobs/autogauge/ui/CAGRecDlg.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/VekStringTable.h"

namespace {

// The prompt's label has no control of its own in the dialog's template.
constexpr int kPromptLabelId = 65535;

// The string number packs dialog and control together: 158 * 100000 + 65535 gives 15865535 for the
// prompt, and control 0 gives 15800000, the window title.
QString DialogText(int controlId) {
    return QString::fromStdString(VekLoadString(
        static_cast<uint32_t>(CAGRecDlg::kDialogId) * 100000u + static_cast<uint32_t>(controlId)));
}

}  // namespace

CAGRecDlg::CAGRecDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(DialogText(0));
    auto* label = new QLabel(DialogText(kPromptLabelId), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kRecordEditId));
    m_edit->setValidator(new QIntValidator(m_edit));
    auto* ok = new QPushButton(QString::fromStdString(VekLoadString(1)), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(ok, 0, Qt::AlignRight);
    SetRecordNumber(1);
}

// The validator still lets an empty edit or a lone minus sign stand while typing, so a failed
// conversion becomes 0 here. A negative number passes through unchanged.
int32_t CAGRecDlg::GetRecordNumber() const {
    bool ok = false;
    const int value = m_edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CAGRecDlg::SetRecordNumber(int32_t number) {
    m_edit->setText(QString::number(number));
}

CalRecordChooser MakeInteractiveCalRecordChooser(
    std::function<void(const std::string&)> openAsDocument) {
    CalRecordChooser chooser;
    chooser.chooseFile = [] {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("Cal Files (*.ca2)"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
    };
    chooser.openAsDocument = std::move(openAsDocument);
    chooser.askRecordNumber = [] {
        CAGRecDlg dialog(QApplication::activeWindow());
        dialog.exec();
        // Whatever closed the prompt, its number counts.
        return dialog.GetRecordNumber();
    };
    return chooser;
}
