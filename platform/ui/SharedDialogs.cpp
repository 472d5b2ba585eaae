/*
 * Builds three small dialogs in code: a group picker, a transfer progress window and a one-line
 * text prompt. They share the OkCancel button row and use control numbers as Qt object names. The
 * picker and the prompt take their input from public fields when shown and write the answer back
 * there on accept, so the owner fills the fields before showing and reads them afterwards. The
 * progress window instead reports a cancel and leaves closing to its owner.
 */
#include "platform/ui/SharedDialogs.h"

#include <strings.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Numeric ids become object names, which is how CProgressDlg::Text finds its labels again.
QString Id(int id) {
    return QString::number(id);
}

QDialogButtonBox* OkCancel(QDialog* dialog, bool withOk) {
    auto* buttons = new QDialogButtonBox(
        withOk ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Cancel,
        dialog);
    if (withOk)
        buttons->button(QDialogButtonBox::Ok)->setObjectName(Id(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(Id(2));
    // accept and reject are virtual, so these connections reach a dialog's own override, such as
    // the reject of CProgressDlg.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
}  // namespace

void GetListBoxSelectedText(const QListWidget* list, QString& text) {
    // Cleared first, so a null list or an empty selection gives an empty text and not the caller's
    // old one.
    text.clear();
    if (!list)
        return;
    const auto selected = list->selectedItems();
    if (!selected.isEmpty())
        text = selected.front()->text();
}

// --- CGroupTypeDlg ------------------------------------------------------------------------

CGroupTypeDlg::CGroupTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(Id(186));
    setWindowTitle(tr("Selection Box"));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(Id(1137));
    m_list = new QListWidget(this);
    m_list->setObjectName(Id(1138));
    // Goes through the overridden accept, so a double click stores the choice just as OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(this, true));
}

int CGroupTypeDlg::PreselectIndex(const std::vector<std::string>& names,
                                  const std::string& chosen) {
    const int count = static_cast<int>(names.size());
    // With three names the steps 1, 2, 3 test the entries 1, 2, 0. An empty list never enters the
    // loop, so there is no division by zero. An empty chosen text matches the first entry tested,
    // since zero characters are compared.
    for (int step = 1; step <= count; ++step) {
        const int i = step % count;
        if (::strncasecmp(names[i].c_str(), chosen.c_str(), chosen.size()) == 0)
            return i;
    }
    return -1;
}

void CGroupTypeDlg::OnInitDialog() {
    m_list->clear();
    for (const std::string& name : m_groupNames)
        m_list->addItem(QString::fromStdString(name));
    const int index = PreselectIndex(m_groupNames, m_chosenGroup);
    if (index >= 0)
        m_list->setCurrentRow(index);
    m_prompt->setText(tr("Select Group:"));
    m_initialised = true;
}

void CGroupTypeDlg::showEvent(QShowEvent* event) {
    // The list is filled at the first show alone; names or a preselection set after that do not
    // reach it.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CGroupTypeDlg::accept() {
    // With nothing selected the text is empty, and m_chosenGroup leaves the dialog empty too.
    QString text;
    GetListBoxSelectedText(m_list, text);
    m_chosenGroup = text.toStdString();
    QDialog::accept();
}

// --- CProgressDlg -------------------------------------------------------------------------

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(Id(154));
    setWindowTitle(tr("Progress"));
    // The transfer animation: a moving bar while the transfer runs.
    auto* animation = new QProgressBar(this);
    animation->setObjectName(Id(1020));
    // An empty range from 0 to 0 turns a QProgressBar into a busy indicator without a percentage.
    animation->setRange(0, 0);
    animation->setTextVisible(false);
    animation->setMaximumHeight(8);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(Id(1133));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(animation);
    for (int id : {1147, 1148}) {
        auto* label = new QLabel(this);
        label->setObjectName(Id(id));
        layout->addWidget(label);
    }
    layout->addWidget(m_progress);
    auto* form = new QFormLayout;
    const std::pair<int, const char*> rows[] = {{1069, "Retries:"},
                                                {1115, "Bytes Transferred:"},
                                                {1155, "Total Bytes:"},
                                                {1113, "Message:"}};
    for (const auto& [labelId, caption] : rows) {
        auto* label = new QLabel(tr(caption), this);
        label->setObjectName(Id(labelId));
        auto* value = new QLabel(this);
        // A value's id is one below its caption's: "Retries:" is 1069 and its value 1068, the
        // number to pass to Text.
        value->setObjectName(Id(labelId - 1));
        form->addRow(label, value);
    }
    layout->addLayout(form);
    layout->addWidget(OkCancel(this, false));
    if (parent) {
        // The size must be settled before the move, because half of it is subtracted to centre the
        // dialog on its parent.
        adjustSize();
        move(parent->geometry().center() - rect().center());
    }
}

QLabel* CProgressDlg::Text(int id) const {
    return findChild<QLabel*>(Id(id));
}

// QDialog::reject is not called, which is what keeps the dialog open. The flag is set before the
// signal, so a slot already sees it.
void CProgressDlg::reject() {
    m_cancelRequested = 1;
    emit cancelRequested();
}

// --- CStringItemDlg -----------------------------------------------------------------------

CStringItemDlg::CStringItemDlg(const QString& caption, const QString& prompt, QWidget*)
    : QDialog(nullptr), m_prompt(prompt), m_caption(caption) {
    setObjectName(Id(185));
    setWindowTitle(caption);
    auto* label = new QLabel(prompt.isEmpty() ? tr("StringItem:") : prompt, this);
    label->setObjectName(Id(1151));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(Id(1150));
    m_edit->setMaxLength(kMaxValueLength);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this, true));
}

void CStringItemDlg::showEvent(QShowEvent* event) {
    // Title and text are taken from the fields at each show, so the owner may change them between
    // two uses; after a cancel the next show starts from the old value again.
    setWindowTitle(m_caption);
    m_edit->setText(m_value);
    m_edit->setFocus();
    QDialog::showEvent(event);
}

void CStringItemDlg::accept() {
    m_value = m_edit->text().left(kMaxValueLength);
    QDialog::accept();
}
