#include "app/ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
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
#include "app/ui/TrovArt.h"
#include "core/VekStringTable.h"
#include "jobs/CWVXDoc.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/docview/ui/CMdiDocHost.h"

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
    setWindowTitle(QStringLiteral("TROV Manager"));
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

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        const QString title = sub ? sub->windowTitle().remove(QStringLiteral("[*]")) : QString();
        setWindowTitle(title.isEmpty() ? QStringLiteral("TROV Manager")
                                       : QStringLiteral("TROV Manager - ") + title);
        RefreshCommands();
    });
    connect(&docManager, &CDocManager::recentFilesChanged, this,
            [this] { UpdateRecentFiles(m_docManager.RecentFiles().Entries()); });

    // The frame's one timer: the periodic work, and the update pass of menus and toolbar.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (PollCallback)
            PollCallback();
        RefreshCommands();
    });
    m_timer.start();
    RefreshCommands();
}

CMainFrame::~CMainFrame() {
    m_timer.stop();
    // A frame destroyed without closing (the end of a failed start) asks nothing: the
    // documents go without questions, and their windows before the host that tracks them.
    m_docManager.CloseAllDocuments(false);
    m_mdiArea->closeAllSubWindows();
}

QAction* CMainFrame::MakeAction(int id, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setObjectName(Id(id));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    const QIcon icon = trovart::CommandIcon(id);
    if (!icon.isNull())
        action->setIcon(icon);
    QString tip = text;
    tip.remove('&');
    tip = tip.section('\t', 0, 0);
    if (tip.endsWith(QStringLiteral("...")))
        tip.chop(3);
    action->setToolTip(TipFromString(id, tip));
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(Id(cmd::kMenuBar));

    m_fileMenu = bar->addMenu(tr("&File"));
    m_fileMenu->addAction(MakeAction(cmd::kFileNew, tr("&New\tCtrl+N"), QKeySequence::New));
    m_fileMenu->addAction(MakeAction(cmd::kFileOpen, tr("&Open...\tCtrl+O"), QKeySequence::Open));
    m_fileMenu->addAction(MakeAction(cmd::kFileClose, tr("&Close")));
    m_fileMenu->addAction(MakeAction(cmd::kFileSave, tr("&Save\tCtrl+S"), QKeySequence::Save));
    m_fileMenu->addAction(MakeAction(cmd::kFileSaveAs, tr("Save &As...")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(
        MakeAction(cmd::kExportMeasurementData, tr("E&xport Measurement Data...")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(
        MakeAction(cmd::kFilePrint, tr("&Print...\tCtrl+P"), QKeySequence::Print));
    m_fileMenu->addAction(MakeAction(cmd::kFilePrintPreview, tr("Print Pre&view")));
    m_fileMenu->addAction(MakeAction(cmd::kPrintGuideWave, tr("Print &Guide Wave\tCtrl+G"),
                                     QKeySequence(Qt::CTRL | Qt::Key_G)));
    m_fileMenu->addAction(MakeAction(cmd::kFilePrintSetup, tr("P&rint Setup...")));
    m_recentSeparator = m_fileMenu->addSeparator();
    for (int i = 0; i < 8; ++i) {
        QAction* recent = MakeAction(cmd::kFileMruFirst + i, QString());
        recent->setVisible(false);
        m_fileMenu->addAction(recent);
        m_recentActions.push_back(recent);
    }
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(MakeAction(cmd::kAppExit, tr("E&xit")));

    QMenu* tools = bar->addMenu(tr("&Tools"));
    tools->addAction(MakeAction(cmd::kToolsCalibrate, tr("&Calibrate")));
    tools->addAction(MakeAction(cmd::kToolsOptions, tr("&Options")));
    tools->addAction(MakeAction(cmd::kAutogaugeConfiguration, tr("Autogauge Configuration")));

    QMenu* gauge = bar->addMenu(tr("&Gauge"));
    gauge->addAction(MakeAction(cmd::kGaugeImport, tr("&Import from Gauge...")));
    gauge->addAction(MakeAction(cmd::kGaugeExport, tr("&Export to Gauge...")));
    gauge->addAction(MakeAction(cmd::kGaugeCalRecords, tr("&Cal Records Transfer...")));
    gauge->addAction(MakeAction(cmd::kGaugeFirmware, tr("&Update Gauge Firmware...")));

    QMenu* window = bar->addMenu(tr("&Window"));
    window->addAction(MakeAction(cmd::kNextDocument, tr("Ne&xt Document")));
    window->addAction(MakeAction(cmd::kPreviousDocument, tr("&Previous Document")));
    window->addSeparator();
    window->addAction(MakeAction(cmd::kWindowsDialog,
                                 QString::fromStdString(VekLoadString(cmd::kWindowsDialog))));

    QMenu* help = bar->addMenu(tr("&Help"));
    help->addAction(MakeAction(cmd::kAppAbout, tr("&About TROV Manager")));

    // Commands that only a language module's menus carry; handled when one sends them.
    addAction(MakeAction(cmd::kMenuFont, tr("Menu Font")));
    addAction(MakeAction(cmd::kChangeLanguage, tr("Change Language")));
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
    const std::map<int, QString> buttonTexts = {
        {cmd::kExportMeasurementData, tr("Export Measurement Data")},
        {cmd::kEditCut, tr("Cut")},
        {cmd::kEditCopy, tr("Copy")},
        {cmd::kEditPaste, tr("Paste")},
        {cmd::kEditUndo, tr("Undo")},
        {cmd::kMarkVerified, tr("Mark as Verified")},
        {cmd::kToolsAutogauge, tr("Autogauge")},
    };
    for (int id : layout) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (!action)
            action = MakeAction(id, buttonTexts.count(id) ? buttonTexts.at(id) : Id(id));
        m_toolBar->addAction(action);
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

QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler,
                                   std::function<bool()> enabled) {
    m_handlers[id] = {std::move(handler), std::move(enabled)};
    RefreshCommands();
}

bool CMainFrame::IsCommandEnabled(int id) const {
    auto handler = m_handlers.find(id);
    if (handler != m_handlers.end())
        return handler->second.enabled ? handler->second.enabled() : true;
    if (auto* frame = qobject_cast<CDocFrame*>(m_mdiArea->activeSubWindow())) {
        bool enabled = false;
        if (frame->OnUpdateCommand(id, enabled))
            return enabled;
    }
    const bool hasDocument = m_docHost->ActiveDocument() != nullptr;
    switch (id) {
        case cmd::kFileClose:
        case cmd::kFileSave:
        case cmd::kFileSaveAs:
            return hasDocument;
        case cmd::kExportMeasurementData:
            return qobject_cast<CWVXDoc*>(m_docHost->ActiveDocument()) != nullptr;
        case cmd::kNextDocument:
        case cmd::kPreviousDocument:
            return IsWindowNextPreviousEnabled();
        case cmd::kWindowsDialog:
        case cmd::kAppExit:
        case cmd::kMenuFont:
            return true;
        default:
            return id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + 8;
    }
}

void CMainFrame::RefreshCommands() {
    auto* frame = qobject_cast<CDocFrame*>(m_mdiArea->activeSubWindow());
    for (auto& [id, action] : m_actions) {
        action->setEnabled(IsCommandEnabled(id));
        // A check mark only where the active window gives one (Mark as Verified).
        const bool checked =
            frame && m_handlers.find(id) == m_handlers.end() && frame->IsCommandChecked(id);
        if (checked || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
    }
}

void CMainFrame::RunCommand(int id) {
    if (!IsCommandEnabled(id))
        return;
    auto handler = m_handlers.find(id);
    if (handler != m_handlers.end()) {
        handler->second.run();
        RefreshCommands();
        return;
    }
    if (auto* frame = qobject_cast<CDocFrame*>(m_mdiArea->activeSubWindow())) {
        if (frame->OnCommand(id)) {
            RefreshCommands();
            return;
        }
    }
    CDocument* doc = m_docHost->ActiveDocument();
    switch (id) {
        case cmd::kFileSave:
            if (doc)
                m_docManager.DoSave(*doc, false);
            break;
        case cmd::kFileSaveAs:
            // A job is saved only when its records are verified (or the user agrees).
            if (auto* job = qobject_cast<CWVXDoc*>(doc))
                job->OnFileSaveAs(m_docManager);
            else if (doc)
                m_docManager.DoSave(*doc, true);
            break;
        case cmd::kFileClose:
            if (doc)
                m_docManager.CloseDocument(doc);
            break;
        case cmd::kExportMeasurementData:
            if (auto* job = qobject_cast<CWVXDoc*>(doc))
                job->OnExportMeasurementData();
            break;
        case cmd::kNextDocument:
            OnWindowNext();
            break;
        case cmd::kPreviousDocument:
            OnWindowPrevious();
            break;
        case cmd::kWindowsDialog:
            OnWindowsDialog();
            break;
        case cmd::kMenuFont:
            OnMenuFont();
            break;
        case cmd::kAppExit:
            close();
            break;
        default:
            if (id >= cmd::kFileMruFirst && id < cmd::kFileMruFirst + 8 && OpenRecentFile) {
                const QString path = Action(id)->data().toString();
                if (!path.isEmpty())
                    OpenRecentFile(path);
            }
            break;
    }
    RefreshCommands();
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
    m_statusText->setText(text);
    m_statusText->repaint();
}

void CMainFrame::RestoreWindowPlacement(const windowplacement::ValueReader& read) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Without stored values the frame opens at three quarters of the screen, centred.
    windowplacement::Rect defaults{area.width() / 8, area.height() / 8, area.width() * 3 / 4,
                                   area.height() * 3 / 4};
    const auto r = windowplacement::Restore(defaults, read, area.width(), area.height());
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
    m_recentSeparator->setVisible(!paths.isEmpty());
}

bool CMainFrame::IsWindowNextPreviousEnabled() const {
    return m_mdiArea->activeSubWindow() && m_mdiArea->subWindowList().size() > 1;
}

void CMainFrame::OnWindowNext() {
    if (m_mdiArea->activeSubWindow())
        m_mdiArea->activateNextSubWindow();
}

void CMainFrame::OnWindowPrevious() {
    if (m_mdiArea->activeSubWindow())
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
        list->addItem(sub->windowTitle().remove(QStringLiteral("[*]")));
        if (sub == m_mdiArea->activeSubWindow())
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
            m_mdiArea->setActiveSubWindow(windows[row]);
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
            OpenDroppedFile(url.toLocalFile());
    }
    event->acceptProposedAction();
}
