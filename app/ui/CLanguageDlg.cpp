/*
 * Offers the manager's languages in a list and lets the manager decide what a choice leads to. The
 * OK button and a double click both end in accept, which passes the current row to OnOK and acts
 * on the answer. The manager is held by reference and must outlive the dialog.
 */
#include "app/ui/CLanguageDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CLanguageMgr.h"
#include "app/ui/DialogText.h"

namespace {
constexpr int kDialogId = 165;
constexpr uint32_t kIdsSelectLanguage = 9295;
}  // namespace

CLanguageDlg::CLanguageDlg(const CLanguageMgr& manager, std::function<void()> exitProgram,
                           QWidget* parent)
    : QDialog(parent), m_manager(manager), m_exitProgram(std::move(exitProgram)) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(dialogtext::Text(kDialogId, 0));
    auto* label = new QLabel(QString::fromStdString(VekLoadString(kIdsSelectLanguage)), this);
    label->setObjectName(QStringLiteral("1139"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1140"));
    // Rows follow the order of LanguageList. The manager is given only a row number in OnOK, so
    // sorting the widget would make it take a different language from the one shown.
    for (const CLanguageMgr::Entry& entry : manager.LanguageList()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), m_list);
        item->setData(Qt::UserRole, entry.id);
    }
    m_list->setCurrentRow(manager.SelectionForStoredLanguage());
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CLanguageDlg::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setText(QString::fromStdString(VekLoadString(1)));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setText(QString::fromStdString(VekLoadString(2)));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLanguageDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLanguageDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void CLanguageDlg::accept() {
    // The current row is -1 when no row is current, and it is passed on as it is.
    switch (m_manager.OnOK(m_list->currentRow())) {
        case CLanguageMgr::Choice::StayOpen:
            return;
        case CLanguageMgr::Choice::Close:
            QDialog::accept();
            return;
        case CLanguageMgr::Choice::ExitProgram:
            // The dialog is closed with its result set before the exit callback runs, so the
            // program does not begin to end with this dialog still open. Without a callback the
            // dialog just closes.
            QDialog::accept();
            if (m_exitProgram)
                m_exitProgram();
            return;
    }
}
