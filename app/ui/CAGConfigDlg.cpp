/*
 * Edits a list of parameter files held in m_model, with the list widget as a mere picture of it.
 * The constructor loads the model from the settings; Browse and Forget change the model and then
 * have ShowRows rebuild the widget. OK calls the model's Apply before closing, while Cancel closes
 * without that call.
 */
#include "app/ui/CAGConfigDlg.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>

#include "app/ui/DialogText.h"
#include "core/ProgramConstants.h"
#include "platform/FileDialogFilter.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CVekListCtrl.h"

namespace {

constexpr int kDialogId = 433;
constexpr uint32_t kIdsIniFilter = 9512;
constexpr uint32_t kIdsFileDialogTitle = 43390004;

// The control number becomes the object name, so a button can be found by number whatever its
// translated text.
QPushButton* Button(int dialogControlId, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(dialogControlId));
    return button;
}

QStringList OpenIniFiles(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, QString::fromStdString(VekLoadString(kIdsFileDialogTitle)), folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(
        QtFileDialogFilters(QString::fromStdString(VekLoadString(kIdsIniFilter))));
    // Cancel gives an empty list, which OnBrowse takes as nothing to add.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

}  // namespace

CAGConfigDlg::CAGConfigDlg(QWidget* parent) : QDialog(parent), m_model(g_strAutogaugeIniPath) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(dialogtext::Text(kDialogId, 0));
    m_list = new CVekListCtrl(this);
    m_list->setObjectName(QStringLiteral("1216"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({dialogtext::Text(kDialogId, 1216)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* browse = Button(1204, dialogtext::Text(kDialogId, 1204), this);
    auto* forget = Button(1215, dialogtext::Text(kDialogId, 1215), this);
    auto* ok = Button(1, QString::fromStdString(VekLoadString(1)), this);
    ok->setDefault(true);
    auto* cancel = Button(2, QString::fromStdString(VekLoadString(2)), this);
    connect(browse, &QPushButton::clicked, this, &CAGConfigDlg::OnBrowse);
    connect(forget, &QPushButton::clicked, this, &CAGConfigDlg::OnForget);
    connect(ok, &QPushButton::clicked, this, &CAGConfigDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAGConfigDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 1, 5);
    grid->addWidget(browse, 1, 0);
    grid->addWidget(forget, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(cancel, 1, 3);
    grid->addWidget(ok, 1, 4);
    resize(560, 260);

    // Set as a member so that it can be replaced after construction; OnBrowse treats an empty
    // function like a cancelled dialog.
    ChooseFiles = [this](const QString& folder) { return OpenIniFiles(this, folder); };
    // OnInitDialog: the stored list, each entry checked as Browse checks it.
    m_model.LoadFromSettings();
    ShowRows();
}

// Adds one top-level item per model row, in the model's order, so an item's index is its row in
// the model. OnForget depends on this, so the widget must not be sorted or filtered on its own.
// Rebuilding also drops the selection.
void CAGConfigDlg::ShowRows() {
    m_list->clear();
    for (const std::string& path : m_model.Rows())
        new QTreeWidgetItem(m_list, {QFile::decodeName(path.c_str())});
}

void CAGConfigDlg::OnBrowse() {
    const QString folder = QFile::decodeName(ReadRememberedFolder(kFolderAutogaugeIni).c_str());
    const QStringList paths = ChooseFiles ? ChooseFiles(folder) : QStringList();
    // The model holds paths as bytes in the file system's encoding; encodeName here is the
    // counterpart of decodeName in ShowRows.
    for (const QString& path : paths)
        m_model.AddIniFile(QFile::encodeName(path).toStdString());
    // The last file chosen decides the folder the next Browse starts in; after a cancel the
    // remembered folder stays.
    if (!paths.isEmpty())
        RememberFolderOf(kFolderAutogaugeIni, QFile::encodeName(paths.back()).toStdString());
    ShowRows();
}

void CAGConfigDlg::OnForget() {
    std::vector<int> rows;
    // All row numbers are collected before anything is removed and go to the model in one call.
    // Removing row 0 by itself would turn a selected row 2 into row 1.
    for (QTreeWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->indexOfTopLevelItem(item));
    m_model.Forget(rows);
    ShowRows();
}

void CAGConfigDlg::accept() {
    m_model.Apply();
    QDialog::accept();
}
