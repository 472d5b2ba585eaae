#include "app/ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/CommandIds.h"
#include "app/MenuTables.h"
#include "app/ui/TrovArt.h"
#include "core/VekStringTable.h"
#include "platform/FileSystemName.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"
#include "platform/docview/ui/FrontWindow.h"

namespace {

QString Id(int id) {
    return QString::number(id);
}

// The MDI area with the logo centred in its empty space.
class CLogoMdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* event) override {
        QMdiArea::paintEvent(event);
        if (m_logo.isNull())
            m_logo = trovart::Logo();
        if (m_logo.isNull())
            return;
        const QSize client = viewport()->size();
        const int x = m_logo.width() < client.width() ? (client.width() - m_logo.width()) / 2 : 0;
        const int y =
            m_logo.height() < client.height() ? (client.height() - m_logo.height()) / 2 : 0;
        QPainter painter(viewport());
        painter.drawPixmap(x, y, m_logo);
    }

private:
    QPixmap m_logo;
};

// Status and tooltip text of a command: the part of its string after the line break.
QString TipFromString(int id, const QString& fallback) {
    const QString text = QString::fromStdString(VekLoadString(static_cast<uint32_t>(id)));
    const qsizetype lineBreak = text.indexOf('\n');
    return lineBreak >= 0 ? text.mid(lineBreak + 1) : fallback;
}

}  // namespace

CMainFrame::CMainFrame(CDocManager& docManager, QWidget* parent)
    : QMainWindow(parent), m_docManager(docManager) {
    setObjectName(Id(128));
    setWindowIcon(trovart::ProgramIcon());
    setAcceptDrops(true);

    m_mdiArea = new CLogoMdiArea(this);
    m_mdiArea->setObjectName(Id(cmd::kMdiClient));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    m_docHost = std::make_unique<CMdiDocHost>(docManager, *m_mdiArea);
    m_docHost->InstallDefaultPrompts(this);

    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    InstallFrameCommands();

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow*) { OnCurrentWindowChanged(); });
    connect(&docManager, &CDocManager::recentFilesChanged, this,
            [this] { UpdateRecentFiles(m_docManager.RecentFiles().Entries()); });
    // The view that receives commands follows the focus; so do the states of its commands.
    connect(qApp, &QApplication::focusChanged, this, [this] { RefreshCommands(); });
    // A key's command is routed when the key is pressed, so a key works the moment its command
    // is enabled, however recently that happened.
    qApp->installEventFilter(this);

    // The frame's one timer: the periodic work, and the toolbar's buttons kept current.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (PollCallback)
            PollCallback();
        RefreshToolBar();
    });
    m_timer.start();
    OnCurrentWindowChanged();
}

CMainFrame::~CMainFrame() {
    m_timer.stop();
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // A frame destroyed without closing (the end of a failed start) asks nothing: the
    // documents go without questions, and their windows before the host that tracks them.
    m_docManager.CloseAllDocuments(false);
    m_mdiArea->closeAllSubWindows();
}

QAction* CMainFrame::MakeAction(int id, const QString& text) {
    auto* action = new QAction(this);
    action->setObjectName(Id(id));
    const QIcon icon = trovart::CommandIcon(id);
    if (!icon.isNull())
        action->setIcon(icon);
    const QString plain = text.section('\t', 0, 0);
    const QString key = text.section('\t', 1);
    if (!key.isEmpty())
        m_keys[id] = QKeySequence::fromString(key, QKeySequence::PortableText);
    action->setText(text);
    QString tip = plain;
    tip.remove('&');
    if (tip.endsWith(QStringLiteral("...")))
        tip.chop(3);
    action->setIconText(tip);
    action->setToolTip(TipFromString(id, tip));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // Held by the window itself as well, so that its key works whatever menu bar is shown.
    addAction(action);
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::ActionFor(int id, const char* text) {
    if (QAction* action = Action(id))
        return action;
    return MakeAction(id, QString::fromUtf8(text));
}

void CMainFrame::BuildMenus() {
    menuBar()->setObjectName(Id(cmd::kMenuBar));
    for (int i = 0; i < 8; ++i) {
        QAction* recent = MakeAction(cmd::kFileMruFirst + i, QString());
        recent->setVisible(false);
        m_recentActions.push_back(recent);
    }
    const std::function<void(QMenu*, const std::vector<menus::Item>&, std::map<int, QString>&)>
        fill =
            [&](QMenu* menu, const std::vector<menus::Item>& items, std::map<int, QString>& texts) {
                for (const menus::Item& item : items) {
                    if (item.id == menus::kRecentFiles) {
                        // The separator before the recent files shows only with them.
                        if (!menu->actions().isEmpty() && menu->actions().back()->isSeparator())
                            m_recentSeparators.push_back(menu->actions().back());
                        for (QAction* recent : m_recentActions)
                            menu->addAction(recent);
                    } else if (item.id == 0 && !item.text) {
                        menu->addSeparator();
                    } else if (item.id == 0) {
                        fill(menu->addMenu(tr(item.text)), item.items, texts);
                    } else {
                        menu->addAction(ActionFor(item.id, item.text));
                        texts[item.id] = QString::fromUtf8(item.text);
                    }
                }
            };
    for (int barId : menus::MenuBarIds()) {
        std::vector<QMenu*>& bar = m_menuBars[barId];
        for (const menus::Menu& spec : menus::MenuBarFor(barId)) {
            auto* menu = new QMenu(tr(spec.title), this);
            fill(menu, spec.items, m_menuTexts[barId]);
            // The states are fresh whenever a menu opens.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommands);
            bar.push_back(menu);
        }
    }

    // The context menu "Edit" (menu 419) that views may show.
    auto* edit = new QMenu(QString::fromStdString(VekLoadString(9803)), this);
    for (const menus::Item& item : menus::EditPopup())
        edit->addAction(ActionFor(item.id, item.text));
    connect(edit, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommands);
    m_contextMenus[edit->title()] = edit;

    // Commands that only a language module's menus carry; handled when one sends them.
    ActionFor(cmd::kMenuFont, "Menu Font");
    ActionFor(cmd::kChangeLanguage, "Change Language");
}

void CMainFrame::ShowMenuBar(int menuBarId) {
    if (m_menuBars.find(menuBarId) == m_menuBars.end())
        menuBarId = menus::kMainMenu;
    if (menuBarId == m_menuBarId)
        return;
    m_menuBarId = menuBarId;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : m_menuBars[menuBarId])
        bar->addMenu(menu);
    // An item shared by several bars takes the text this bar gives it.
    for (const auto& [id, text] : m_menuTexts[menuBarId])
        if (QAction* action = Action(id))
            action->setText(text);
}

QMenu* CMainFrame::ContextMenu(const QString& name) const {
    auto it = m_contextMenus.find(name);
    return it == m_contextMenus.end() ? nullptr : it->second;
}

void CMainFrame::BuildToolBar() {
    m_toolBar = new QToolBar(tr("Standard"), this);
    m_toolBar->setObjectName(Id(cmd::kMainToolbar));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    const int layout[] = {cmd::kFileNew,
                          cmd::kFileOpen,
                          cmd::kFileSave,
                          cmd::kExportMeasurementData,
                          0,
                          cmd::kEditCut,
                          cmd::kEditCopy,
                          cmd::kEditPaste,
                          cmd::kEditUndo,
                          0,
                          cmd::kMarkVerified,
                          0,
                          cmd::kToolsOptions,
                          cmd::kToolsCalibrate,
                          cmd::kToolsAutogauge,
                          0,
                          cmd::kGaugeImport,
                          cmd::kGaugeExport,
                          cmd::kGaugeCalRecords,
                          0,
                          cmd::kPreviousDocument,
                          cmd::kNextDocument,
                          0,
                          cmd::kFilePrint,
                          cmd::kAppAbout};
    for (int id : layout) {
        if (id == 0)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(ActionFor(id, ""));
    }
    // The last button sits at the right end of the toolbar.
    auto* spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_toolBar->addAction(MakeAction(cmd::kAboutButton, tr("About")));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::BuildStatusBar() {
    statusBar()->setObjectName(Id(cmd::kStatusBar));
    m_statusText = new QLabel(tr("Ready"), this);
    m_statusText->setObjectName(Id(0));
    statusBar()->addWidget(m_statusText, 1);
}

void CMainFrame::InstallFrameCommands() {
    CCmdTarget& c = m_frameCommands;
    c.SetCommandHandler(
        cmd::kNextDocument, [this] { OnWindowNext(); },
        [this] { return IsWindowNextPreviousEnabled(); });
    c.SetCommandHandler(
        cmd::kPreviousDocument, [this] { OnWindowPrevious(); },
        [this] { return IsWindowNextPreviousEnabled(); });
    c.SetCommandHandler(cmd::kWindowsDialog, [this] { OnWindowsDialog(); });
    c.SetCommandHandler(cmd::kMenuFont, [this] { OnMenuFont(); });
    c.SetCommandHandler(cmd::kAppExit, [this] { close(); });
    c.SetCommandHandler(
        cmd::kViewToolbar, [this] { m_toolBar->setVisible(m_toolBar->isHidden()); }, {},
        [this] { return !m_toolBar->isHidden(); });
    c.SetCommandHandler(
        cmd::kViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); }, {},
        [this] { return !statusBar()->isHidden(); });
    for (int i = 0; i < 8; ++i) {
        const int id = cmd::kFileMruFirst + i;
        c.SetCommandHandler(id, [this, id] {
            const QString path = Action(id)->data().toString();
            if (!path.isEmpty() && OpenRecentFile)
                OpenRecentFile(path);
        });
    }
}

QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler,
                                   std::function<bool()> enabled) {
    m_appCommands.SetCommandHandler(id, std::move(handler), std::move(enabled));
    RefreshCommands();
}

CDocFrame* CMainFrame::CurrentDocFrame() const {
    return qobject_cast<CDocFrame*>(m_mdiArea->currentSubWindow());
}

std::vector<CCmdTarget*> CMainFrame::CommandRoute() const {
    std::vector<CCmdTarget*> route;
    if (CDocFrame* frame = CurrentDocFrame())
        route = frame->CommandRoute();
    route.push_back(const_cast<CCmdTarget*>(&m_frameCommands));
    route.push_back(const_cast<CCmdTarget*>(&m_appCommands));
    return route;
}

CCmdTarget* CMainFrame::CommandTarget(int id) const {
    for (CCmdTarget* target : CommandRoute()) {
        bool enabled = false;
        if (target->OnUpdateCommand(id, enabled))
            return target;
    }
    return nullptr;
}

bool CMainFrame::IsCommandEnabled(int id) const {
    bool enabled = false;
    if (CCmdTarget* target = CommandTarget(id))
        target->OnUpdateCommand(id, enabled);
    return enabled;
}

void CMainFrame::RefreshAction(int id, QAction* action) {
    CCmdTarget* target = CommandTarget(id);
    bool enabled = false;
    if (target)
        target->OnUpdateCommand(id, enabled);
    action->setEnabled(enabled);
    auto key = m_keys.find(id);
    if (key != m_keys.end() && action->shortcut() != (enabled ? key->second : QKeySequence()))
        action->setShortcut(enabled ? key->second : QKeySequence());
    // A check mark only where the deciding target gives one (Mark as Verified, Sort By).
    const bool checked = target && target->IsCommandChecked(id);
    if (checked || action->isCheckable()) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void CMainFrame::RefreshCommands() {
    for (auto& [id, action] : m_actions)
        RefreshAction(id, action);
    UpdateTitle();
}

void CMainFrame::RefreshToolBar() {
    for (QAction* action : m_toolBar->actions()) {
        bool isCommand = false;
        const int id = action->objectName().toInt(&isCommand);
        if (isCommand && Action(id) == action)
            RefreshAction(id, action);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Qt offers a key to the focused window as a shortcut override before it looks for a
    // shortcut: the commands bound to the key take their state from the route now, so the key
    // runs a command that became enabled a moment ago and is left to the focused window when
    // its command is disabled.
    // The override goes to the focus widget first (or to the window without one) and then up
    // through its parents: the key's commands are routed once, at the first of these.
    // The filter sees every event of the program: only these two types are looked at further.
    if (event->type() == QEvent::ShortcutOverride && !m_keys.empty()) {
        const QWidget* focus = QApplication::focusWidget();
        if (focus ? watched == focus : watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(
                QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
            for (const auto& [id, sequence] : m_keys)
                if (sequence == pressed)
                    if (QAction* action = Action(id))
                        RefreshAction(id, action);
        }
    } else if (event->type() == QEvent::Hide) {
        TakeBackKeyboardAfter(watched);
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::TakeBackKeyboardAfter(QObject* watched) {
    // A dialog that had the keyboard closes: the window system gives the keyboard back to the
    // window the dialog stood over, or (on a desktop without a window manager) to nobody, and
    // then no key of the program works until a click. The main window takes it back when nobody
    // else did, as a window manager would.
    auto* dialog = qobject_cast<QWidget*>(watched);
    if (!dialog || !dialog->isWindow() || dialog == this || dialog->windowType() != Qt::Dialog ||
        !dialog->isModal())
        return;
    // On some desktops the program has let go of the keyboard by the time the dialog hides.
    if (QApplication::activeWindow() && QApplication::activeWindow() != dialog)
        return;
    QTimer::singleShot(0, this, [this] {
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget() && isVisible() &&
            !isMinimized())
            activateWindow();
    });
}

void CMainFrame::RunCommand(int id) {
    // The state is decided afresh: the route may have changed since the last update pass.
    if (CCmdTarget* target = CommandTarget(id)) {
        bool enabled = false;
        target->OnUpdateCommand(id, enabled);
        if (enabled)
            target->OnCommand(id);
    }
    RefreshCommands();
}

void CMainFrame::OnCurrentWindowChanged() {
    CDocFrame* frame = CurrentDocFrame();
    ShowMenuBar(menus::MenuBarId(frame ? frame->MenuFamily() : 0));
    disconnect(m_titleConnection);
    if (frame)
        m_titleConnection =
            connect(frame, &CDocFrame::titleUpdated, this, &CMainFrame::UpdateTitle);
    RefreshCommands();
}

void CMainFrame::UpdateTitle() {
    // The program's name once, after the caption of the window in front (" *" while modified).
    const QString program = QStringLiteral("TROV Manager");
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    const QString title = sub ? sub->windowTitle() : QString();
    const QString wanted = title.isEmpty() ? program : title + QStringLiteral(" - ") + program;
    if (windowTitle() != wanted)
        setWindowTitle(wanted);
}

int CMainFrame::OnViewStatus(int, long) {
    return 2;
}

void CMainFrame::OnShowMainToolbar(int* changed) {
    const bool change = m_toolBar->isHidden();
    if (change)
        m_toolBar->show();
    if (changed)
        *changed = change ? 1 : 0;
}

void CMainFrame::OnHideMainToolbar(int* changed) {
    const bool change = !m_toolBar->isHidden();
    if (change)
        m_toolBar->hide();
    if (changed)
        *changed = change ? 1 : 0;
}

void CMainFrame::SetStatusText(const QString& text) {
    // The pane is one line high: a message of several lines shows its first, and a server's text
    // is shown as it is, never read as markup.
    m_statusText->setTextFormat(Qt::PlainText);
    QString line;
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        line = QString(part).remove(QLatin1Char('\r'));
        if (!line.trimmed().isEmpty())
            break;
    }
    m_statusText->setText(line);
    m_statusText->repaint();
}

void CMainFrame::RestoreWindowPlacement(const windowplacement::ValueReader& read) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = screen ? screen->availableGeometry() : whole;
    // Without stored values the frame opens inside the room the desktop leaves it.
    const windowplacement::Rect defaults = windowplacement::FirstRect(
        {available.x(), available.y(), available.width(), available.height()});
    const auto r = windowplacement::Restore(defaults, read, whole.width(), whole.height());
    setGeometry(r.x, r.y, r.width, r.height);
}

windowplacement::Rect CMainFrame::NormalRect() const {
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

int CMainFrame::ShowCmd() const {
    if (isMinimized())
        return windowplacement::kShowMinimized;
    if (isMaximized())
        return windowplacement::kShowMaximized;
    return windowplacement::kShowNormal;
}

void CMainFrame::OnApplicationLook(int look) {
    // Qt draws the program in the desktop's own style; the look is only kept.
    m_look = look;
    if (SaveApplicationLook)
        SaveApplicationLook(look);
}

void CMainFrame::UpdateRecentFiles(const QStringList& paths) {
    for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
        QAction* action = m_recentActions[i];
        if (i < paths.size()) {
            const QString shown = QFileInfo(paths[i]).fileName();
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            action->setToolTip(paths[i]);
            action->setData(paths[i]);
            action->setVisible(true);
        } else {
            action->setData(QString());
            action->setVisible(false);
        }
    }
    for (QAction* separator : m_recentSeparators)
        separator->setVisible(!paths.isEmpty());
}

bool CMainFrame::IsWindowNextPreviousEnabled() const {
    return m_mdiArea->currentSubWindow() && m_mdiArea->subWindowList().size() > 1;
}

void CMainFrame::OnWindowNext() {
    if (m_mdiArea->currentSubWindow())
        m_mdiArea->activateNextSubWindow();
}

void CMainFrame::OnWindowPrevious() {
    if (m_mdiArea->currentSubWindow())
        m_mdiArea->activatePreviousSubWindow();
}

void CMainFrame::OnMenuFont() {
    QFont initial(QStringLiteral("Microsoft Sans Serif"));
    initial.setPixelSize(12);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, this);
    if (ok)
        menuBar()->setFont(font);
}

// The list of document windows: activate one, or close those chosen.
void CMainFrame::OnWindowsDialog() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Windows"));
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto windows = m_mdiArea->subWindowList();
    for (QMdiSubWindow* sub : windows) {
        list->addItem(sub->windowTitle());
        if (sub == m_mdiArea->currentSubWindow())
            list->setCurrentRow(list->count() - 1);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* activate = buttons->addButton(tr("&Activate"), QDialogButtonBox::AcceptRole);
    QPushButton* closeWindows =
        buttons->addButton(tr("&Close Window(s)"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(activate, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row >= 0 && row < windows.size())
            docframe::BringToFront(*windows[row]);
        dialog.accept();
    });
    connect(closeWindows, &QPushButton::clicked, &dialog, [&] {
        for (QListWidgetItem* item : list->selectedItems()) {
            const int row = list->row(item);
            if (row >= 0 && row < windows.size())
                windows[row]->close();
        }
        dialog.accept();
    });
    dialog.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    m_timer.stop();
    if (!m_docManager.CloseAllDocuments()) {
        // The user kept a document open: the program goes on, and so does its periodic work.
        m_timer.start();
        event->ignore();
        return;
    }
    if (SavePlacement)
        SavePlacement(NormalRect(), ShowCmd());
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && OpenDroppedFile)
            OpenDroppedFile(FileNameFromUrl(url));
    }
    event->acceptProposedAction();
}
