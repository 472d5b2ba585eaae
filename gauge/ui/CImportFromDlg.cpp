/*
 * Lists the files of a gauge and imports, opens or deletes the selected ones. Each exchange is
 * given to the GaugeTaskRunner as two lambdas: one connects, does the work and disconnects, the
 * other applies the shared Outcome to the widgets. m_entries holds the last good listing, m_shown
 * the indexes of the entries that pass the type filter, in sorted order, and each list row stores
 * its index. Selection, sorting, import and deletion go back to m_entries through that index, so
 * replacing m_entries has to be followed by FillList before the rows are read again.
 */
#include "gauge/ui/CImportFromDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <algorithm>
#include <filesystem>
#include <map>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "gauge/GaugeNames.h"
#include "gauge/ui/GaugeTaskRunner.h"
#include "platform/RegistryStore.h"
#include "platform/ui/CFrameLink.h"
#include "platform/ui/CVekListCtrl.h"

namespace fs = std::filesystem;

namespace {

// The order here gives the combo rows and m_typeEntries their order, and the row number is what
// goes to storeImportFileType. Reordering would make a saved number select another type.
constexpr uint32_t kStrFileTypes[] = {9510, 9500, 9505};
constexpr int kStrGettingDirectory = 9466;
constexpr int kStrImporting = 9468;
constexpr int kStrFileExists = 9241;
constexpr int kStrConfirmDelete = 9329;
constexpr int kStrDeleting = 9465;
constexpr int kStrDeleteError = 9328;
constexpr int kStrSelectFolder = 9471;
// Qt::UserRole itself holds the row's index into m_entries, so the icon number needs a role of its
// own.
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kStrKeptList = 9763;

QString Text(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

// The id becomes the object name, by which a widget can be looked up. With autoDefault left on,
// QDialog could take Enter, pressed in the destination field for example, as a click on one of
// these buttons.
QPushButton* Button(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

// The file icons, made once per process: a page with the colour of its kind.
QIcon FileIcon(int id) {
    // Keyed by icon id, so rows of one kind share one icon. The map has no lock and QPixmap
    // belongs to the GUI thread, so call this only from there.
    static std::map<int, QIcon> icons;
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    static const std::map<int, QColor> colours = {
        {129, QColor(40, 90, 180)},  {130, QColor(30, 120, 220)},  {132, QColor(160, 90, 20)},
        {133, QColor(200, 130, 30)}, {184, QColor(40, 140, 60)},   {191, QColor(120, 60, 160)},
        {192, QColor(190, 50, 50)},  {190, QColor(130, 130, 130)},
    };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // A one-pixel pen makes the outline one pixel larger than the given size: it covers columns 2
    // to 13 and rows 0 to 15, which just fits the 16-pixel height. The colour band below fills
    // columns 4 to 11 and rows 3 to 6, inside that outline.
    p.drawRect(2, 0, 11, 15);
    const auto colour = colours.find(id);
    p.fillRect(4, 3, 8, 4, colour == colours.end() ? QColor(Qt::gray) : colour->second);
    p.end();
    return icons[id] = QIcon(pixmap);
}

}  // namespace

// Builds the widgets and the connection object but does not connect; Start() does the first
// listing. context.deviceIni is dereferenced here and in AddTypeFilter, so it must not be null,
// while the context's callbacks are tested before use.
CImportFromDlg::CImportFromDlg(const GaugeCommandContext& context, const std::string& address,
                               QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("135"));
    setWindowTitle(QStringLiteral("Import files from uTROV-TS Device"));
    m_runner = std::make_unique<GaugeTaskRunner>(parent ? parent : this, context.frame);
    GaugeDeviceIni& ini = *context.deviceIni;
    // The connection reports through the runner's CommUi(), so the runner has to exist first.
    m_comm = std::make_unique<CuTROVComm>(m_runner->CommUi(), ini, context.ftp, context.dataFolder);
    m_comm->SetTimeouts(context.timeouts);
    m_comm->m_strAddress = address;

    m_list = new CVekListCtrl(this);
    m_list->setObjectName(QStringLiteral("1084"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({Text(9112), Text(9113), Text(9115)});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // A header emits sectionClicked only while its sections are clickable; without this
    // OnHeaderClick would not be reached.
    m_list->GetHeaderCtrl()->setSectionsClickable(true);
    connect(m_list->GetHeaderCtrl(), &QHeaderView::sectionClicked, this,
            &CImportFromDlg::OnHeaderClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenFile(); });

    m_types = new QComboBox(this);
    m_types->setObjectName(QStringLiteral("1172"));
    SizeListCtrlToRows(m_types, 5);
    for (uint32_t id : kStrFileTypes)
        AddTypeFilter(id);
    // The number of types is passed along with the saved setting, so the filters have to be added
    // before this. Without a reader the setting counts as 0.
    m_selectedType =
        gaugeimport::TypeIndexFromSetting(m_context.importFileType ? m_context.importFileType() : 0,
                                          static_cast<int>(m_typeEntries.size()));
    m_types->setCurrentIndex(m_selectedType);
    // activated comes only from a choice made by the user, so setting the index from code starts
    // no listing.
    connect(m_types, &QComboBox::activated, this, &CImportFromDlg::OnFileTypeChanged);

    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("1124"));

    auto* importButton = Button(this, 1082, tr("&Import"));
    auto* openButton = Button(this, 1085, tr("&Open"));
    auto* deleteButton = Button(this, 1083, tr("&Delete"));
    auto* refreshButton = Button(this, 1086, tr("&Refresh"));
    auto* browseButton = Button(this, 1141, tr("&Browse"));
    auto* closeButton = Button(this, 2, tr("&Close"));
    m_buttons = {importButton, openButton, deleteButton, refreshButton, browseButton, closeButton};
    connect(importButton, &QPushButton::clicked, this, &CImportFromDlg::OnImport);
    connect(openButton, &QPushButton::clicked, this, &CImportFromDlg::OnOpenFile);
    connect(deleteButton, &QPushButton::clicked, this, &CImportFromDlg::OnDeleteFile);
    connect(refreshButton, &QPushButton::clicked, this, &CImportFromDlg::OnRefresh);
    connect(browseButton, &QPushButton::clicked, this, &CImportFromDlg::OnBrowse);
    connect(closeButton, &QPushButton::clicked, this, &CImportFromDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Files of type:"), this), 0, 0);
    grid->addWidget(m_types, 0, 1, 1, 2);
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Import to:"), this), 2, 0);
    grid->addWidget(m_destination, 2, 1);
    grid->addWidget(browseButton, 2, 2);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {importButton, openButton, deleteButton, refreshButton})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(closeButton);
    grid->addLayout(row, 3, 0, 1, 3);

    const QFontMetrics fm(m_list->font());
    m_list->setColumnWidth(0, 222);
    m_list->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("123")) + 30);
    // The sample is wider than any "%m/%d/%y %H:%M" time, so the column is narrowed again.
    m_list->setColumnWidth(2,
                           fm.horizontalAdvance(QStringLiteral("00/00/0000 00:00 XM")) + 12 - 30);
    resize(520, 400);
}

CImportFromDlg::~CImportFromDlg() {
    // The connection goes before the runner whose user interface it reports to.
    m_runner.reset();
    m_comm.reset();
}

// Adds one type to the combo and to m_typeEntries together, so that row n and entry n are the same
// type. BuildTypeEntry gets a lookup into the "Directory Mappings" section of the device ini for
// the keys it needs.
void CImportFromDlg::AddTypeFilter(uint32_t stringId) {
    GaugeDeviceIni& ini = *m_context.deviceIni;
    gaugeimport::TypeEntry entry = gaugeimport::BuildTypeEntry(
        VekLoadString(stringId),
        [&ini](const std::string& key) { return ini.GetValue("Directory Mappings", key); });
    m_types->addItem(QString::fromStdString(entry.description));
    m_typeEntries.push_back(std::move(entry));
}

void CImportFromDlg::Start() {
    if (m_context.frame)
        m_context.frame->SetStatusText(QStringLiteral("Attempting to connect to uTROV-TS"));
    RefreshList([this](bool listed) {
        if (!listed) {
            // Nothing has been shown yet; done() ends the dialog through finished() with this
            // result, and the return keeps the lines below from showing it.
            done(kNoConnection);
            return;
        }
        int32_t stored = m_context.importSortColumn ? m_context.importSortColumn() : 0;
        // The order must be set before FillList, which sorts by it. A stored 0, or no reader,
        // gives a state whose own SettingValue() is written back at once.
        m_sort = gaugeimport::SortState::FromSetting(stored);
        if (stored == 0 && m_context.storeImportSortColumn)
            m_context.storeImportSortColumn(m_sort.SettingValue());
        FillList();
        LoadImportFolder();
        if (m_context.frame)
            m_context.frame->SetStatusText(QString());
        // Qt applies a change of modality only when a window is next shown, so this comes before
        // show().
        setWindowModality(Qt::ApplicationModal);
        show();
    });
}

// The folders are copied before the task starts, so the work lambda does not depend on
// m_selectedType. When the task ends, then gets true or false, after a message about a failure has
// been closed.
void CImportFromDlg::RefreshList(std::function<void(bool)> then) {
    const std::string folders =
        m_typeEntries.empty() ? std::string() : m_typeEntries[m_selectedType].folders;
    struct Outcome {
        bool connected = false;
        bool listed = false;
        std::string failure;
    };
    // Both lambdas hold this pointer, so what the work lambda writes is still there when the
    // completion lambda reads it.
    auto outcome = std::make_shared<Outcome>();
    SetButtonsEnabled(false);
    const bool started = m_runner->Start(
        VekLoadString(kStrGettingDirectory),
        [this, folders, outcome] {
            if (!m_comm->Connect()) {
                outcome->failure = m_comm->GetResultText(1);
                m_comm->Disconnect();
                return;
            }
            // Set before getDir, so that a failure after this point is reported as a failed
            // listing and not as a failed connection.
            outcome->connected = true;
            outcome->listed = m_comm->getDir(folders);
            outcome->failure = m_comm->DirFailureText();
            m_comm->Disconnect();
        },
        [this, then = std::move(then), outcome] {
            SetButtonsEnabled(true);
            // A failed listing leaves m_entries as it was. After a good one the rows still carry
            // indexes into the old listing, which is why each callback given to this method calls
            // FillList on success.
            if (outcome->listed)
                m_entries = m_comm->m_dirList;
            else
                ShowMessageBox(ListFailureMessage(outcome->connected, outcome->failure),
                               kMbIconExclamation);
            then(outcome->listed);
        });
    if (!started)
        SetButtonsEnabled(true);
}

std::string CImportFromDlg::ListFailureMessage(bool connected, const std::string& reason) const {
    // The dialog shows only what a whole listing gave: before its first one it has nothing to
    // show and closes; afterwards it keeps the last good list and says so.
    if (!connected || !isVisible())
        return gaugeimport::ConnectFailureText(reason);
    return reason + "\n\n" + VekLoadString(kStrKeptList);
}

void CImportFromDlg::FillList() {
    m_shown.clear();
    const std::string patterns =
        m_typeEntries.empty() ? std::string() : m_typeEntries[m_selectedType].patterns;
    // Collects indexes, not copies: if the first and third of three entries match, m_shown becomes
    // {0, 2}.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (gaugeimport::MatchesFilter(m_entries[i].m_strName, patterns))
            m_shown.push_back(static_cast<int>(i));
    // The old rows may hold indexes into a previous listing. Clearing them here makes Resort find
    // no selection; otherwise a selected row with index 2 would select whatever file now stands at
    // 2.
    m_list->clear();
    Resort();
}

// Sorts the indexes in m_shown and rebuilds the rows, leaving m_entries untouched. If entry 2
// belongs before entry 0, {0, 2} becomes {2, 0} and both numbers still name the same files, so the
// selection, read before the rows go, can be restored by index. The sort is stable: entries that
// compare equal keep the order of the previous sort.
void CImportFromDlg::Resort() {
    std::vector<int> selected = SelectedEntries();
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](int a, int b) {
        return m_sort.Compare(m_entries[a], m_entries[b]) < 0;
    });
    m_list->clear();
    for (int index : m_shown) {
        const uTROVDir& e = m_entries[index];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(e.m_strName));
        const int icon = gaugeimport::IconIdForName(e.m_strName);
        item->setIcon(0, FileIcon(icon));
        item->setData(0, kIconRole, icon);
        item->setText(1, QString::fromStdString(gaugeimport::SizeText(e.m_nSize)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromStdString(gaugeimport::ModifiedText(e.m_tTime)));
        item->setData(0, Qt::UserRole, index);
        if (std::find(selected.begin(), selected.end(), index) != selected.end())
            item->setSelected(true);
    }
    m_list->GetHeaderCtrl()->SetSortColumn(m_sort.column, m_sort.direction > 0);
}

// Walks the rows from top to bottom, so the indexes come in displayed order, and Import and
// OnDeleteFile work through the files in that order. No selection gives an empty vector.
std::vector<int> CImportFromDlg::SelectedEntries() const {
    std::vector<int> indexes;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->isSelected())
            indexes.push_back(item->data(0, Qt::UserRole).toInt());
    }
    return indexes;
}

void CImportFromDlg::SetButtonsEnabled(bool enabled) {
    for (QPushButton* b : m_buttons)
        b->setEnabled(enabled);
}

// Reorders the entries already listed, without connecting, and keeps the selection. Column and
// direction are saved together as one number.
void CImportFromDlg::OnHeaderClick(int column) {
    m_sort.OnHeaderClick(column);
    Resort();
    if (m_context.storeImportSortColumn)
        m_context.storeImportSortColumn(m_sort.SettingValue());
}

// The remembered import folder comes first, then the jobs folder; with neither the field is
// emptied. Text typed into the field is replaced.
void CImportFromDlg::LoadImportFolder() {
    std::string folder = ReadRememberedFolder(kFolderGaugeImport);
    if (folder.empty() && m_context.jobsFolder)
        folder = m_context.jobsFolder();
    m_destination->setText(QString::fromStdString(folder));
}

void CImportFromDlg::Import(std::function<void()> then) {
    const std::vector<int> selected = SelectedEntries();
    // The busy test is needed besides the disabled buttons: a double click on a row gets here
    // through OnOpenFile without a button. On this early return then is not called.
    if (selected.empty() || m_runner->IsBusy())
        return;
    uint64_t total = 0;
    std::vector<uTROVDir> items;
    for (int index : selected) {
        items.push_back(m_entries[index]);
        // A negative size counts as 0, because the cast to unsigned would turn it into a huge
        // total: sizes 500, -1 and 300 give 800.
        total += static_cast<uint64_t>(std::max<int64_t>(m_entries[index].m_nSize, 0));
    }
    const std::string typed = m_destination->text().toStdString();
    // The jobs folder gets the text as typed; the download uses what DestinationFolder makes of
    // it.
    if (m_context.jobsFolder && m_context.setJobsFolder && typed != m_context.jobsFolder())
        m_context.setJobsFolder(typed);
    const std::string destination = gaugeimport::DestinationFolder(typed);

    struct Outcome {
        std::vector<std::string> imported;
        std::vector<int> declined;  // entry indexes answered No
        std::string connectFailure;
        bool connected = false;
    };
    auto outcome = std::make_shared<Outcome>();
    SetButtonsEnabled(false);
    m_runner->Start(
        VekLoadString(kStrImporting),
        [this, items, selected, total, destination, outcome] {
            if (!m_comm->Connect()) {
                // m_pFtp can be null after a failed connect; the reason is then left empty.
                outcome->connectFailure = m_comm->m_pFtp ? m_comm->m_pFtp->m_strMessage : "";
                m_comm->Disconnect();
                return;
            }
            outcome->connected = true;
            m_comm->StartProgress(kStrImporting, total);
            for (size_t i = 0; i < items.size(); ++i) {
                if (m_runner->IsCancelled())
                    break;
                const uTROVDir& entry = items[i];
                // The one local-name rule of the gauge file operations: a listed name never
                // leads outside the destination.
                const auto localName = gaugenames::LocalNameFromRemote(entry.m_strName);
                // An entry without a usable local name is passed over without a message. It counts
                // neither as imported nor as declined, so its row stays selected.
                if (!localName)
                    continue;
                const std::string localPath = (fs::path(destination) / *localName).string();
                std::error_code ec;
                // symlink_status looks at the link itself, so a link whose target is gone also
                // counts as existing and brings up the question. With ec the call reports errors
                // without throwing.
                if (fs::exists(fs::symlink_status(localPath, ec))) {
                    // No skips this file, Yes downloads over it, and any other answer ends the
                    // loop. With No, Yes and Cancel for three existing files, the first is
                    // declined, the second is downloaded and the third is left alone.
                    const int answer = ShowMessageBox(VekFormatString(kStrFileExists, localPath),
                                                      kMbYesNoCancel | kMbIconExclamation);
                    if (answer == kIdNo) {
                        // items and selected were filled in the same order, so position i names
                        // the same file in both.
                        outcome->declined.push_back(selected[i]);
                        continue;
                    }
                    if (answer != kIdYes)
                        break;
                }
                // A file that fails while the connection stays up is only left out of imported,
                // and the loop goes on to the next one.
                if (m_comm->DownloadFile(gaugeimport::RemotePath(entry), destination, entry.m_nSize,
                                         entry.m_tTime))
                    outcome->imported.push_back(localPath);
                else if (!m_comm->m_pFtp || !m_comm->m_pFtp->m_bConnected)
                    break;  // the gauge has gone: the other files would fail the same way
                if (m_runner->IsCancelled())
                    break;
            }
            m_comm->Disconnect();
        },
        [this, outcome, then = std::move(then)] {
            SetButtonsEnabled(true);
            if (m_context.frame)
                m_context.frame->SetStatusText(QString());
            // Takes declined files out of the selection, so that the next import does not ask
            // about them again. Rows are found by their stored index, so their order does not
            // matter.
            for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = m_list->topLevelItem(row);
                const int index = item->data(0, Qt::UserRole).toInt();
                if (std::find(outcome->declined.begin(), outcome->declined.end(), index) !=
                    outcome->declined.end())
                    item->setSelected(false);
            }
            // Must be set before then runs, because the callback of OnOpenFile reads it. After a
            // failed connect it is empty.
            m_lastImported = outcome->imported;
            if (!outcome->connected)
                ShowMessageBox(gaugeimport::ConnectFailureText(outcome->connectFailure),
                               kMbIconExclamation);
            if (then)
                then();
        });
}

void CImportFromDlg::OnImport() {
    Import({});
}

void CImportFromDlg::OnOpenFile() {
    Import([this] {
        // Only what arrived in this import opens: never an older copy of a file that failed.
        int opened = 0;
        for (const std::string& path : m_lastImported)
            if (m_context.openDocument && m_context.openDocument(QString::fromStdString(path)))
                ++opened;
        // One opened document is enough to close the dialog; if none opens, it stays with its
        // list.
        if (opened > 0)
            done(0);
    });
}

// Deletes the selected files one by one and lists the folders again on the same connection, so the
// rows come from the gauge's answer and not from guessing which deletions worked.
void CImportFromDlg::OnDeleteFile() {
    if (m_runner->IsBusy())
        return;
    if (ShowMessageBox(VekLoadString(kStrConfirmDelete), kMbYesNo | kMbIconExclamation) != kIdYes)
        return;
    const std::vector<int> selected = SelectedEntries();
    if (selected.empty())
        return;
    std::vector<uTROVDir> items;
    for (int index : selected)
        items.push_back(m_entries[index]);
    const std::string folders = m_typeEntries[m_selectedType].folders;
    struct Outcome {
        std::string connectFailure;
        bool connected = false;
        bool listed = false;
        std::string listFailure;
    };
    auto outcome = std::make_shared<Outcome>();
    SetButtonsEnabled(false);
    m_runner->Start(
        VekLoadString(kStrGettingDirectory),
        [this, items, folders, outcome] {
            if (!m_comm->Connect()) {
                outcome->connectFailure = m_comm->m_pFtp ? m_comm->m_pFtp->m_strMessage : "";
                m_comm->Disconnect();
                return;
            }
            outcome->connected = true;
            for (const uTROVDir& entry : items) {
                if (m_runner->IsCancelled())
                    break;
                const std::string remote = gaugeimport::RemotePath(entry);
                m_runner->CommUi().SetStatusText(VekFormatString(kStrDeleting, remote));
                if (m_comm->DeleteRemoteFile(remote)) {
                    m_runner->CommUi().SetStatusText("");
                    continue;
                }
                // With the connection gone, the flag is taken back: that skips the new listing and
                // makes the completion lambda show the connection message.
                if (!m_comm->m_pFtp || !m_comm->m_pFtp->m_bConnected) {
                    outcome->connectFailure = m_comm->GetResultText(1);
                    outcome->connected = false;
                    break;
                }
                // The connection still works, so only this file failed. OK goes on with the next
                // file, anything else stops deleting.
                const int answer = ShowMessageBox(
                    VekFormatString(kStrDeleteError, entry.m_strName, m_comm->GetResultText(1)),
                    kMbOkCancel | kMbIconExclamation);
                if (answer != kIdOk)
                    break;
            }
            // Also reached after a cancel or a stop at a failed file, so files deleted before that
            // leave the list.
            if (outcome->connected) {
                outcome->listed = m_comm->getDir(folders);
                outcome->listFailure = m_comm->DirFailureText();
            }
            m_comm->Disconnect();
        },
        [this, outcome] {
            SetButtonsEnabled(true);
            if (m_context.frame)
                m_context.frame->SetStatusText(QString());
            if (!outcome->connected)
                ShowMessageBox(gaugeimport::ConnectFailureText(outcome->connectFailure),
                               kMbIconExclamation);
            if (outcome->listed) {
                // FillList has to follow directly, since the rows still hold indexes into the old
                // entries. When there is no new listing, m_entries and the rows stay as they were.
                m_entries = m_comm->m_dirList;
                FillList();
            } else if (outcome->connected) {
                ShowMessageBox(ListFailureMessage(true, outcome->listFailure), kMbIconExclamation);
            }
        });
}

// Goes back to column 0 with direction 1, but only after a good listing; a failed one leaves order
// and rows alone. The reset is not passed to storeImportSortColumn, so the saved order stays.
void CImportFromDlg::OnRefresh() {
    RefreshList([this](bool listed) {
        if (!listed)
            return;
        m_sort.column = 0;
        m_sort.direction = 1;
        FillList();
    });
}

void CImportFromDlg::OnFileTypeChanged(int index) {
    if (index < 0 || index >= static_cast<int>(m_typeEntries.size()))
        return;
    // Must be set before RefreshList, which takes the folders from the selected type. The choice
    // is saved whether or not the listing works.
    m_selectedType = index;
    if (m_context.storeImportFileType)
        m_context.storeImportFileType(index);
    // A failed listing keeps the previous one, shown through the new type's patterns.
    RefreshList([this](bool) { FillList(); });
}

void CImportFromDlg::OnBrowse() {
    const QString start = QString::fromStdString(ReadRememberedFolder(kFolderGaugeImport));
    const QString chosen = QFileDialog::getExistingDirectory(this, Text(kStrSelectFolder), start);
    // An empty result means the folder dialog was cancelled, and the remembered folder stays. The
    // field is reloaded in both cases.
    if (!chosen.isEmpty())
        RememberFolder(kFolderGaugeImport, chosen.toStdString());
    LoadImportFolder();
}

// QDialog sends Escape and the window's close button through reject() too, so this one test covers
// them along with Close. done() does not pass through here.
void CImportFromDlg::reject() {
    // Closing waits for a running task: its progress dialog has the only live Cancel.
    if (m_runner->IsBusy())
        return;
    QDialog::reject();
}
