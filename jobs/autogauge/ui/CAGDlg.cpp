/*
 * Builds the dialog's widgets once, hands user actions to a controller the dialog owns, and copies
 * the controller's state back into the widgets whenever it signals a change. Create makes, fills,
 * places and shows the window, in that order, because placing needs the final size. The controller
 * holds the run, source and threshold state; the stored options decide between the basic and the
 * advanced layout. Layout and page changes alter the window's height, and the resize handling then
 * keeps the grown part on the desktop. Buttons, Escape, the title bar and a switched-off option
 * all end in one Close, which runs once and defers deletion.
 */
#include "jobs/autogauge/ui/CAGDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/VekStringTable.h"
#include "jobs/CWVXDoc.h"
#include "platform/Cp1252Text.h"
#include "platform/FileDialogFilter.h"
#include "platform/FileSystemName.h"
#include "platform/RegistryStore.h"
#include "settings/COptions.h"

namespace {

// Control ids of the dialog's template.
enum ControlId {
    // Each number serves as the widget's object name and as the low part of its text's string id;
    // for buttons it is also the key in m_buttons. Changing one changes all of these together.
    kClose = 8,
    kAdd = 1001,
    kAdvanced = 1002,
    kAutogaugeAll = 1003,
    kBasic = 1004,
    kCalFile = 1005,
    kBrowse = 1006,
    kCalFileLabel = 1007,
    kOpen = 1008,
    kCalRecords = 1009,
    kCalRecordsLabel = 1010,
    kCloseAdvanced = 1011,
    kThreshold = 1012,
    kCurrent = 1013,
    kDefaults = 1014,
    kGroup = 1015,
    kRemove = 1016,
    kNext = 1017,
    kPanel = 1018,
    kPanelLabel = 1019,
    kSourceTabs = 1023,
    kGuideList = 1081,
    kProgress = 1170,
    kConfigs = 1217,
    // The two labels have no control of their own.
    kThresholdLabel = 65535,
    kConfigLabel = 65534,
};

// The characters the two choice boxes have room for; longer entries show whole in their lists.
constexpr int kChoiceCharacters = 16;

constexpr uint32_t kNameColumn = 9148;
constexpr uint32_t kGroupColumn = 9149;
constexpr uint32_t kAllStart = 9402;
constexpr uint32_t kAllStop = 9403;
constexpr uint32_t kStop = 9406;
constexpr uint32_t kCaFilter = 9509;
constexpr uint32_t kAllFilter = 9504;

QString Text(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}
// The string id is the dialog id times 100000 plus the control id, so control 1017 takes the
// dialog's base plus 1017 and control 0 gives the window title. Control ids must stay below 100000
// or they run into the next dialog's range.
QString DialogText(int control) {
    return Text(static_cast<uint32_t>(CAGDlg::kDialogId) * 100000u +
                static_cast<uint32_t>(control));
}
// Through the name's bytes: a calibration file whose name is not UTF-8 still opens.
QString FromPath(const std::string& path) {
    return FileNameFromBytes(path);
}
// The inverse of FromPath. Refresh compares paths in this byte form, so both directions must keep
// using the same pair of conversions.
std::string ToPath(const QString& path) {
    return FileNameToBytes(path);
}

// One set of hooks shared by all dialogs, made on the first call. Until SetHooks fills it the
// functions are empty, so callers test a hook before calling it.
CAGDlg::Hooks& TheHooks() {
    static CAGDlg::Hooks hooks;
    return hooks;
}

QLabel* Label(int control, QWidget* parent) {
    auto* label = new QLabel(DialogText(control), parent);
    label->setObjectName(QString::number(control));
    return label;
}

}  // namespace

// Replaces the whole set: a hook left empty in the argument is empty afterwards, even if it was
// set before.
void CAGDlg::SetHooks(Hooks hooks) {
    TheHooks() = std::move(hooks);
}

// Returns null while Autogauge is switched off, so the caller must check the result. The dialog it
// returns deletes itself after Close.
JobAutogaugeDialog* CAGDlg::Create(CWVXDoc& doc, bool batch) {
    COptions::GetInstance();
    // A dialog made now would close itself inside its own initialisation.
    if (!COptions::AutogaugeEnabled)
        return nullptr;
    JobAutogaugeView* view = doc.GetJobView();
    // Without a view or a frame the dialog gets no parent, and PositionBesideFrame then leaves its
    // place to the window system.
    QWidget* frame = view ? qobject_cast<QWidget*>(view->GetFrameWindow()) : nullptr;
    auto* dialog = new CAGDlg(doc, frame);
    dialog->Initialise();
    dialog->SetBatchMode(batch);
    dialog->PositionBesideFrame();
    dialog->show();
    return dialog;
}

// Registers the button in m_buttons, so a button must be made here before Button can find it.
QPushButton* CAGDlg::MakeButton(int id, QWidget* parent) {
    auto* button = new QPushButton(DialogText(id), parent);
    button->setObjectName(QString::number(id));
    // Qt makes a dialog's push buttons auto-default, which would let Enter press whichever has the
    // focus; this leaves Enter to the one default button.
    button->setAutoDefault(false);
    m_buttons[id] = button;
    return button;
}

// Gives null for an id that was not made. The callers here use the result unchecked, so they may
// pass only ids the constructor has made.
QPushButton* CAGDlg::Button(int id) const {
    const auto at = m_buttons.find(id);
    return at == m_buttons.end() ? nullptr : at->second;
}

CAGDlg::CAGDlg(CWVXDoc& doc, QWidget* parent)
    : QDialog(parent), m_doc(&doc), m_controller(std::make_unique<CAGRunController>(doc)) {
    setObjectName(QString::number(kDialogId));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Close schedules the deletion itself, after the controller and the document have been told;
    // Qt must not delete the window on its own.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QString::number(kSourceTabs));
    // One string holds the tab titles separated by line breaks. Their order matters: tab 0 stands
    // for the guide list and the next one for the calibration file.
    for (const QString& item : DialogText(kSourceTabs).split('\n'))
        m_tabs->addTab(item);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 60px; }"));

    m_guidePage = new QWidget(this);
    m_guideList = new QTreeWidget(m_guidePage);
    m_guideList->setObjectName(QString::number(kGuideList));
    m_guideList->setColumnCount(2);
    m_guideList->setHeaderLabels({Text(kNameColumn), Text(kGroupColumn)});
    m_guideList->setRootIsDecorated(false);
    m_guideList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_guideList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_panel = new QLineEdit(m_guidePage);
    m_panel->setObjectName(QString::number(kPanel));
    m_panel->setReadOnly(true);
    auto* guideLayout = new QGridLayout(m_guidePage);
    guideLayout->setContentsMargins(0, 0, 0, 0);
    guideLayout->addWidget(m_guideList, 0, 0, 1, 3);
    guideLayout->addWidget(MakeButton(kAdd, m_guidePage), 1, 0);
    guideLayout->addWidget(MakeButton(kRemove, m_guidePage), 1, 1);
    guideLayout->addWidget(MakeButton(kGroup, m_guidePage), 1, 2);
    guideLayout->addWidget(Label(kPanelLabel, m_guidePage), 2, 0, 1, 3);
    guideLayout->addWidget(m_panel, 3, 0, 1, 3);

    m_filePage = new QWidget(this);
    m_calFile = new QLineEdit(m_filePage);
    m_calFile->setObjectName(QString::number(kCalFile));
    m_calRecords = new QComboBox(m_filePage);
    m_calRecords->setObjectName(QString::number(kCalRecords));
    m_calRecords->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_calRecords->setMinimumContentsLength(kChoiceCharacters);
    auto* fileLayout = new QGridLayout(m_filePage);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(Label(kCalFileLabel, m_filePage), 0, 0, 1, 2);
    fileLayout->addWidget(m_calFile, 1, 0, 1, 2);
    fileLayout->addWidget(MakeButton(kBrowse, m_filePage), 2, 0);
    fileLayout->addWidget(MakeButton(kOpen, m_filePage), 2, 1);
    fileLayout->addWidget(Label(kCalRecordsLabel, m_filePage), 3, 0, 1, 2);
    fileLayout->addWidget(m_calRecords, 4, 0, 1, 2);
    fileLayout->setRowStretch(5, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(kProgress));
    m_progress->setTextVisible(false);

    auto* runRow = new QHBoxLayout;
    runRow->addWidget(MakeButton(kAdvanced, this));
    runRow->addWidget(MakeButton(kCurrent, this));
    runRow->addWidget(MakeButton(kClose, this));
    runRow->addWidget(MakeButton(kNext, this));
    // Enter presses this button in the basic layout. In the advanced layout it is hidden, and Qt
    // skips a default button that is not visible.
    Button(kClose)->setDefault(true);

    m_advanced = new QWidget(this);
    m_threshold = new QLineEdit(m_advanced);
    m_threshold->setObjectName(QString::number(kThreshold));
    // Lets through digits with an optional percent sign, such as "85%", and also an empty text. It
    // does not limit the value: "250%" passes here, and the controller limits it.
    m_threshold->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*%?")), m_threshold));
    m_configs = new QComboBox(m_advanced);
    m_configs->setObjectName(QString::number(kConfigs));
    // A parameter file's whole path shows in the drop-down list (Initialise widens it to the
    // longest); the box itself keeps its width, so a long path does not widen the dialog.
    m_configs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_configs->setMinimumContentsLength(kChoiceCharacters);
    auto* advancedLayout = new QGridLayout(m_advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    advancedLayout->addWidget(Label(kThresholdLabel, m_advanced), 0, 0);
    advancedLayout->addWidget(m_threshold, 0, 1);
    advancedLayout->addWidget(Label(kConfigLabel, m_advanced), 1, 0);
    advancedLayout->addWidget(m_configs, 1, 1);
    advancedLayout->addWidget(MakeButton(kDefaults, m_advanced), 2, 1);
    advancedLayout->addWidget(MakeButton(kBasic, m_advanced), 3, 0);
    advancedLayout->addWidget(MakeButton(kCloseAdvanced, m_advanced), 3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_guidePage);
    layout->addWidget(m_filePage);
    layout->addWidget(m_progress);
    layout->addWidget(MakeButton(kAutogaugeAll, this));
    layout->addLayout(runRow);
    layout->addWidget(m_advanced);
    // The window takes exactly the size its layout asks for and the user cannot resize it, so
    // showing or hiding a part is what changes its size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    CAGRunController& run = *m_controller;
    connect(&run, &CAGRunController::changed, this, &CAGDlg::Refresh);
    connect(&run, &CAGRunController::closeRequested, this, &CAGDlg::OnClose);
    connect(Button(kAdd), &QPushButton::clicked, this, [this] { OnAddGuideWave(); });
    connect(Button(kRemove), &QPushButton::clicked, this, [this] { OnRemoveGuideWave(); });
    connect(Button(kGroup), &QPushButton::clicked, this, &CAGDlg::OnGroup);
    connect(Button(kBrowse), &QPushButton::clicked, this, &CAGDlg::OnBrowse);
    connect(Button(kOpen), &QPushButton::clicked, this, &CAGDlg::OnOpen);
    connect(Button(kAutogaugeAll), &QPushButton::clicked, this, [this] { OnAutogaugeAll(); });
    connect(Button(kAdvanced), &QPushButton::clicked, this, &CAGDlg::OnAdvanced);
    connect(Button(kBasic), &QPushButton::clicked, this, &CAGDlg::OnBasic);
    connect(Button(kDefaults), &QPushButton::clicked, this, &CAGDlg::OnDefaults);
    connect(Button(kCurrent), &QPushButton::clicked, this, [this] { m_controller->OnCurrent(); });
    connect(Button(kNext), &QPushButton::clicked, this, [this] { OnNext(); });
    connect(Button(kClose), &QPushButton::clicked, this, &CAGDlg::OnClose);
    connect(Button(kCloseAdvanced), &QPushButton::clicked, this, &CAGDlg::OnClose);
    // Connected after the tabs were added, since adding the first one already changes the current
    // tab. Code that sets the tab blocks the signal, so what arrives here is the user's own
    // switch.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        ShowGroupFor(index != 0 ? CAGCalSource::kCalFilePage : CAGCalSource::kGuideListPage);
        m_controller->OnSourceTabChange(index);
    });
    // textEdited fires for typing but not for setText, so the texts that Refresh and the other
    // methods put in the field do not come back to the controller as edits.
    connect(m_calFile, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_controller->SetCalibrationFilePath(ToPath(text)); });
    // activated fires for the user's choice but not for setCurrentIndex, so Refresh can set the
    // selection without starting a command.
    connect(m_calRecords, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_controller->OnCalRecordChange(index); });
    connect(m_configs, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_controller->OnConfigChange(index); });
    connect(m_threshold, &QLineEdit::editingFinished, this, &CAGDlg::OnThresholdEdited);
    // Tells the source which row is selected, or -1 for none. RefreshGuideList blocks this signal
    // while it rebuilds the list.
    connect(m_guideList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = m_guideList->selectedItems();
        m_controller->Source().SelectRow(
            selected.isEmpty() ? -1 : m_guideList->indexOfTopLevelItem(selected.front()));
    });
    // A double click opens the group choice in the basic layout too, where the button may be
    // hidden.
    connect(m_guideList, &QTreeWidget::itemDoubleClicked, this, &CAGDlg::OnGroup);
}

CAGDlg::~CAGDlg() {
    // Override cursors form a stack for the whole application. If the dialog goes while its wait
    // cursor is still pushed, it must be popped here or it would stay over every window.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    // The controller's signals must not reach a half-destroyed window.
    m_controller->disconnect(this);
}

void CAGDlg::Initialise() {
    setWindowTitle(DialogText(0) + " - " + (m_doc ? m_doc->GetTitle() : QString()));
    const int listWidth = m_guideList->viewport()->width();
    // The name column gets 60 percent of the width less 10 pixels; GetGroupColumnWidth works from
    // the same 10 and 0.6, so the two must be changed together.
    m_guideList->setColumnWidth(0, static_cast<int>((listWidth - 10) * 0.6));
    m_guideList->setColumnWidth(1, GetGroupColumnWidth());

    // From here on, an options change that switches Autogauge off closes the dialog. Close drops
    // the watcher again.
    m_watcher = std::make_unique<OptionsWatcher>(*this);
    m_watcher->Subscribe(COptions::GetInstance(), &OptionsWatcher::OnOptionsChanged, 0, 0);

    ShowThreshold();
    const std::vector<std::string>& files = COptions::GetAutogaugeIniFiles();
    int longest = 0;
    for (const std::string& file : files) {
        m_configs->addItem(FromPath(file));
        longest = std::max(longest, m_configs->fontMetrics().horizontalAdvance(FromPath(file)));
    }
    m_configs->view()->setMinimumWidth(longest + 20);
    // The stored index may not fit the list: with three files, 7 selects the last and -1 the
    // first. An empty list is skipped because clamp would get an upper bound of -1, below its
    // lower bound.
    if (!files.empty())
        m_configs->setCurrentIndex(
            std::clamp<int>(COptions::AutogaugeIniIndex, 0, static_cast<int>(files.size()) - 1));

    // Must come before the field is filled, because it loads the remembered calibration file and
    // page that the lines below show.
    m_controller->Initialise();
    m_calFile->setText(FromPath(m_controller->Source().GetFieldText()));
    m_calFile->setCursorPosition(m_calFile->text().size());
    {
        // Restoring the remembered tab is not a switch by the user; unblocked, it would run the
        // tab handler. The page is therefore shown by an explicit call below.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(COptions::AutogaugeSourceTab != 0 ? 1 : 0);
    }
    ShowSourcePage(m_tabs->currentIndex());
    Refresh();
}

void CAGDlg::SetBatchMode(bool batch) {
    m_controller->SetBatchMode(batch);
}

void CAGDlg::PositionBesideFrame() {
    // Must come before ApplyLayout: the run row is measured as a layout, which leaves out hidden
    // buttons, so all four count only while none has been hidden yet.
    KeepFullWidth();
    ApplyLayout();
    adjustSize();
    auto* frame = qobject_cast<QWidget*>(parent());
    if (!frame)
        return;
    // The border and title, where the window system knows them before the window shows; the
    // first show corrects for those it learns of only then.
    const QSize outer = frameGeometry().size();
    // mapToGlobal gives screen coordinates even if the frame is a child widget, whose own geometry
    // is relative to its parent.
    const QRect frameRect(frame->mapToGlobal(QPoint(0, 0)), frame->frameGeometry().size());
    const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect();
    int left = frameRect.right() + 1;
    int top = frameRect.top();
    if (!desktop.isEmpty()) {
        // QRect's right() is the last pixel inside, hence the + 1. With a desktop ending at 1919
        // and a frame ending at 1799, left is 1800 and 120 pixels remain; a dialog 300 wide moves
        // to 1620 and overlaps the frame.
        if (outer.width() > desktop.right() + 1 - left)
            left = desktop.right() + 1 - outer.width();
        // Opened in the advanced layout low on a short desktop, the dialog rises until its last
        // buttons can be reached.
        if (top + outer.height() > desktop.bottom() + 1)
            top = std::max(desktop.top(), desktop.bottom() + 1 - outer.height());
    }
    move(left, top);
    raise();
    // Switches on the corrections in showEvent and resizeEvent; resizes before this point belong
    // to the building of the window and are ignored.
    m_placed = true;
}

void CAGDlg::KeepFullWidth() {
    // The widest of what the layouts and pages show, measured whether shown or not: the dialog
    // then keeps one width, and showing more of it only makes it taller.
    int width = 0;
    for (int i = 0; i < layout()->count(); ++i) {
        QLayoutItem* item = layout()->itemAt(i);
        const QWidget* part = item->widget();
        // A layout item reports no size for a hidden widget, so the widget itself is asked. A
        // nested row has no widget, which leaves the item's own hint.
        width = std::max(width, part ? part->sizeHint().expandedTo(part->minimumSizeHint()).width()
                                     : item->sizeHint().width());
    }
    // The progress bar carries the width because it is shown in both layouts and on both pages: if
    // the widest part needs 412 pixels, the bar's minimum holds the dialog at 412 or more.
    m_progress->setMinimumWidth(width);
}

void CAGDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The correction belongs to the first show after placing; later shows leave the dialog where
    // the user put it.
    if (!m_placed || m_shown)
        return;
    m_shown = true;
    // Once the window system has put the window up with its border, the dialog placed against
    // the desktop's edge is brought inside it.
    QTimer::singleShot(0, this, [this] {
        const QSize size = frameGeometry().size();
        // The full size as the limit lets the dialog move as far as it needs, unlike after a
        // resize, where only the growth counts.
        ShiftOntoDesktop(size.width(), size.height());
    });
}

void CAGDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A valid m_sizeBeforeChange means a correction is already waiting; further resizes are
    // skipped so that the first old size is kept. A height going from 300 through 700 to 450 thus
    // counts as a growth of 150.
    if (!m_placed || !isVisible() || !event->oldSize().isValid() || m_sizeBeforeChange.isValid())
        return;
    // A dialog that grows (the advanced layout, the other page) keeps its new part on the
    // desktop: it moves back by as much as it grew past the desktop's right or bottom edge, and
    // no further, so a place the user chose stays as near as it can. One change can pass through
    // larger sizes on its way (the new page shows before the old one hides), so the growth is
    // measured once the layout has settled, from the size the dialog had before the change.
    m_sizeBeforeChange = event->oldSize();
    QTimer::singleShot(0, this, [this] {
        // Taking the size also clears it, so the next resize starts a new measurement.
        const QSize before = std::exchange(m_sizeBeforeChange, QSize());
        ShiftOntoDesktop(width() - before.width(), height() - before.height());
    });
}

// The arguments are the most pixels the dialog may move left and up. Zero or less, as after
// shrinking, means no move in that direction.
void CAGDlg::ShiftOntoDesktop(int mostLeft, int mostUp) {
    const QScreen* desktopScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!desktopScreen)
        return;
    const QRect desktop = desktopScreen->availableGeometry();
    const QRect outer = frameGeometry();
    QPoint shift;
    // Takes the smallest of the allowance, the overhang and the room on the left. With the desktop
    // ending at 1919, the dialog at 1989 and 100 allowed, it moves 70; with 40 allowed, it moves
    // 40.
    if (mostLeft > 0 && outer.right() > desktop.right())
        shift.rx() = -std::min({mostLeft, outer.right() - desktop.right(),
                                std::max(0, outer.left() - desktop.left())});
    // The room above limits the move as well, so a dialog taller than the desktop does not lose
    // its title bar over the top edge.
    if (mostUp > 0 && outer.bottom() > desktop.bottom())
        shift.ry() = -std::min(
            {mostUp, outer.bottom() - desktop.bottom(), std::max(0, outer.top() - desktop.top())});
    if (!shift.isNull())
        move(pos() + shift);
}

// Reads the stored option, so callers must store a new value first. The advanced part brings its
// own "Close" and "Basic" buttons, which is why the row's "Close" and "Advanced" are hidden with
// it.
void CAGDlg::ApplyLayout() {
    const bool advanced = COptions::AutogaugeAdvancedLayout != 0;
    m_advanced->setVisible(advanced);
    Button(kAdvanced)->setVisible(!advanced);
    Button(kClose)->setVisible(!advanced);
    Button(kCurrent)->setVisible(advanced);
    Button(kNext)->setVisible(advanced);
    Button(kGroup)->setVisible(advanced &&
                               m_controller->Source().GetPage() == CAGCalSource::kGuideListPage);
    adjustSize();
    update();
}

// ---------------------------------------------------------------------------------------------

void CAGDlg::Refresh() {
    // Runs on each change the controller signals, possibly many times in one run, so the costlier
    // or disturbing updates below are made only on a difference.
    const CAGRunController& run = *m_controller;
    Button(kAutogaugeAll)->setText(Text(run.IsAutogaugeAllRunning() ? kAllStop : kAllStart));
    // The same button stops a run: while one is in progress, the controller takes OnNext as the
    // request to stop.
    Button(kNext)->setText(run.IsRunning() ? Text(kStop) : DialogText(kNext));
    // The basic layout leaves these two states stale; OnAdvanced refreshes after switching so that
    // they are right when the buttons appear.
    if (COptions::AutogaugeAdvancedLayout) {
        Button(kCurrent)->setEnabled(run.IsCurrentEnabled());
        Button(kNext)->setEnabled(run.IsNextEnabled());
    }
    m_progress->setRange(0, run.GetProgressMax());
    m_progress->setValue(run.GetProgressPos());
    // m_waitCursor remembers whether this dialog has pushed its cursor. Pushing on every refresh
    // of a run would stack cursors that a single restore could not remove.
    if (run.IsRunning() != m_waitCursor) {
        m_waitCursor = run.IsRunning();
        if (m_waitCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    const CAGCalSource& source = run.Source();
    const bool filePage = source.GetPage() == CAGCalSource::kCalFilePage;
    m_guidePage->setVisible(!filePage);
    m_filePage->setVisible(filePage);
    if (const QString panel = FromCp1252(run.GetPanelName()); m_panel->text() != panel)
        m_panel->setText(panel);
    QStringList entries;
    for (const std::string& entry : source.GetChoiceEntries())
        entries << FromCp1252(entry);
    QStringList shown;
    for (int i = 0; i < m_calRecords->count(); ++i)
        shown << m_calRecords->itemText(i);
    if (shown != entries) {
        m_calRecords->clear();
        m_calRecords->addItems(entries);
        // The list opens as tall as its entries, within 1 to 10 rows: 3 entries show 3, 25 show 10
        // with scrolling, and none still gives a valid 1.
        m_calRecords->setMaxVisibleItems(std::clamp<int>(static_cast<int>(entries.size()), 1, 10));
    }
    // Set on every refresh, because refilling the box moves its selection to the first entry.
    m_calRecords->setCurrentIndex(source.GetChoiceSelection());
    // While field and source agree the text is left alone, since setText and the line after it
    // would throw the cursor to the end as the user types in the middle.
    if (ToPath(m_calFile->text()) != source.GetFieldText()) {
        m_calFile->setText(FromPath(source.GetFieldText()));
        m_calFile->setCursorPosition(m_calFile->text().size());
    }
    RefreshGuideList();
}

void CAGDlg::RefreshGuideList() {
    const CAGCalSource& source = m_controller->Source();
    const auto& rows = source.GetRows();
    // Clearing and selecting below would otherwise report passing states, such as no selection, to
    // the source and overwrite the very row being shown.
    const QSignalBlocker block(m_guideList);
    // Items are rebuilt when the number of rows differs; with an equal number they are reused and
    // just their contents are updated.
    if (m_guideList->topLevelItemCount() != static_cast<int>(rows.size())) {
        m_guideList->clear();
        for (size_t i = 0; i < rows.size(); ++i)
            m_guideList->addTopLevelItem(new QTreeWidgetItem);
    }
    // Only what changed, so that a refresh that changes nothing repaints nothing.
    const auto set = [](QTreeWidgetItem* item, int column, int role, const QVariant& value) {
        if (item->data(column, role) != value)
            item->setData(column, role, value);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = m_guideList->topLevelItem(static_cast<int>(i));
        set(item, 0, Qt::DisplayRole, FromCp1252(rows[i].name));
        set(item, 1, Qt::DisplayRole, FromCp1252(rows[i].group));
        set(item, 0, Qt::UserRole, QVariant::fromValue(rows[i].data));
    }
    // Qt gives null for an index outside the list, so -1 means that no row is to be selected.
    QTreeWidgetItem* selected = m_guideList->topLevelItem(source.GetSelectedRow());
    const QList<QTreeWidgetItem*> shown = m_guideList->selectedItems();
    // True unless the list already shows exactly this one row as selected, or nothing when there
    // is no row.
    if (!(selected ? shown.size() == 1 && shown.front() == selected : shown.isEmpty())) {
        m_guideList->clearSelection();
        if (selected)
            selected->setSelected(true);
    }
    if (selected) {
        // The current item, where the keyboard continues, is separate from the selection and has
        // to follow it.
        if (m_guideList->currentItem() != selected)
            m_guideList->setCurrentItem(selected);
        m_guideList->scrollToItem(selected);
    }
    // The width depends on the number of rows, which may just have changed.
    m_guideList->setColumnWidth(1, GetGroupColumnWidth());
}

// For a viewport of 210 pixels, w is 200 and the column gets 200 - 120 = 80. Up to four rows it
// also takes the 10 pixels held back, giving 90.
int CAGDlg::GetGroupColumnWidth() const {
    const int w = m_guideList->viewport()->width() - 10;
    return w - static_cast<int>(w * 0.6) + (m_guideList->topLevelItemCount() <= 4 ? 10 : 0);
}

// ---------------------------------------------------------------------------------------------
// The commands

void CAGDlg::OnAutogaugeAll() {
    m_controller->OnAutogaugeAll();
}
bool CAGDlg::IsAutogaugeAllRunning() const {
    return m_controller->IsAutogaugeAllRunning();
}
void CAGDlg::StopAutogaugeAll() {
    m_controller->StopAutogaugeAll();
}
void CAGDlg::OnNext() {
    m_controller->OnNext();
}
void CAGDlg::OnAddGuideWave() {
    m_controller->OnAddGuideWave();
}
void CAGDlg::OnRemoveGuideWave() {
    m_controller->OnRemoveGuideWave();
}
void CAGDlg::SyncToCurrentRecord() {
    m_controller->SyncToCurrentRecord();
}
bool CAGDlg::IsSelectingRecord() const {
    return m_controller->IsSelectingRecord();
}
bool CAGDlg::IsWrapped() const {
    return m_controller->IsWrapped();
}
void CAGDlg::ClearWrapped() {
    m_controller->ClearWrapped();
}
bool CAGDlg::GuideListContains(const std::string& text) const {
    return m_controller->GuideListContains(text);
}
bool CAGDlg::IsCurrentRecordInGuideList() const {
    return m_controller->IsCurrentRecordInGuideList();
}
std::vector<JobAutogaugeMessage> CAGDlg::TakeBatchMessages() {
    return m_controller->TakeBatchMessages();
}

void CAGDlg::ShowSourcePage(int32_t page) {
    // Any value other than the calibration-file page counts as the guide list. The page number is
    // used directly as the tab index, so the two must stay equal.
    page = page == CAGCalSource::kCalFilePage ? CAGCalSource::kCalFilePage
                                              : CAGCalSource::kGuideListPage;
    {
        // Keeps a page chosen by code from being handled, and remembered, as the user's own
        // switch.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(page);
    }
    m_controller->ShowSourcePage(page);
    ShowGroupFor(page);
}

void CAGDlg::ShowGroupFor(int32_t page) {
    // Choosing the guide list brings "Group" back whatever the layout; the basic layout hides it
    // only when it is applied.
    Button(kGroup)->setVisible(page == CAGCalSource::kGuideListPage);
}

void CAGDlg::SetCalibrationFilePath(const std::string& path) {
    // setText does not raise textEdited, so the controller is told separately below.
    m_calFile->setText(FromPath(path));
    m_calFile->setCursorPosition(m_calFile->text().size());
    m_controller->SetCalibrationFilePath(path);
}

bool CAGDlg::IsCalibrationFileRead() const {
    return m_controller->Source().IsFileReadWhole();
}

void CAGDlg::OnBrowse() {
    const QString filter = Text(kCaFilter) + Text(kAllFilter);
    QFileDialog dialog(this, QString(), FromPath(ReadRememberedFolder(kFolderCalibration)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtFileDialogFilters(filter));
    // Cancelling leaves the field, the remembered folder and the controller untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToPath(FindShownFile(dialog.selectedFiles().front()));
    RememberFolderOf(kFolderCalibration, path);
    m_calFile->setText(FromPath(path));
    m_calFile->setCursorPosition(m_calFile->text().size());
    m_controller->OnBrowsed(path);
}

void CAGDlg::OnOpen() {
    // Takes the path as it stands in the field, whether or not that file has been loaded. An empty
    // field or an unset hook makes the button do nothing.
    const std::string path = ToPath(m_calFile->text());
    if (!path.empty() && TheHooks().openDocument)
        TheHooks().openDocument(path);
}

void CAGDlg::OnGroup() {
    // The reference stays valid because the hooks live in a function's static variable. Without a
    // chooser the command ends before the controller is asked.
    const auto& choose = TheHooks().chooseGroup;
    if (!choose)
        return;
    m_controller->OnGroup(
        [this, &choose](const std::vector<std::string>& names, const std::string& current) {
            return choose(this, names, current);
        });
}

void CAGDlg::OnAdvanced() {
    // Stored first, because both ApplyLayout and Refresh read the option. The final Refresh
    // carries the newly worked-out button states to the buttons.
    COptions::StoreAutogaugeAdvancedLayout(1);
    ApplyLayout();
    m_controller->EnableRunButtons();
    Refresh();
}

void CAGDlg::OnBasic() {
    // No refresh is needed here: the buttons whose state depends on it are hidden in the basic
    // layout.
    COptions::StoreAutogaugeAdvancedLayout(0);
    ApplyLayout();
}

void CAGDlg::OnDefaults() {
    m_controller->OnDefaults();
    // Refresh does not write the threshold field, so it has to be updated by hand after the
    // controller's value changes.
    ShowThreshold();
}

void CAGDlg::OnThresholdEdited() {
    QString text = m_threshold->text();
    // The controller expects a bare number: "250%" goes in as "250", is limited to 100, and the
    // field then shows "100%".
    text.remove('%');
    m_controller->SetThresholdText(text.toStdString());
    ShowThreshold();
}

void CAGDlg::ShowThreshold() {
    m_threshold->setText(QString::number(m_controller->GetThreshold()) + "%");
}

// ---------------------------------------------------------------------------------------------
// Closing

void CAGDlg::OnCancel() {
    // Finishes a run in progress and keeps its results, in contrast to OnClose, which stops it
    // with nothing written.
    Close(true);
}

void CAGDlg::OnClose() {
    Close(false);
}

void CAGDlg::Close(bool finishRun) {
    // Closing can be asked for again before the deferred deletion happens, by a second click or by
    // a signal raised during the steps below; the later calls must do nothing.
    if (m_closing)
        return;
    m_closing = true;
    // Must precede the controller's Close, which stores a path that was typed but not loaded.
    m_controller->SetCalibrationFilePath(ToPath(m_calFile->text()));
    m_controller->Close(finishRun);
    if (m_doc)
        m_doc->OnAutogaugeDialogGone();
    // The document has been told that the dialog is gone, so the dialog must not use it between
    // here and its deletion.
    m_doc = nullptr;
    m_watcher.reset();
    hide();
    // The call may come from a signal of one of the dialog's own buttons or of its controller, so
    // the object has to outlive the current handler.
    deleteLater();
}

// Escape arrives here. QDialog's own version would merely hide the window, leaving the controller
// and the document uninformed.
void CAGDlg::reject() {
    OnClose();
}

void CAGDlg::closeEvent(QCloseEvent* event) {
    // Close hides and deletes the window itself, so Qt must not go on with its own closing.
    event->ignore();
    OnClose();
}

void CAGDlg::OptionsWatcher::OnOptionsChanged(CVekObserver* observer, CVekSubject*, uint32_t) {
    // The cast holds because Initialise subscribes this function with an OptionsWatcher. OnClose
    // destroys that watcher through m_watcher, so nothing may use it after the call.
    auto* watcher = static_cast<OptionsWatcher*>(observer);
    if (!COptions::AutogaugeEnabled)
        watcher->m_dialog.OnClose();
}
