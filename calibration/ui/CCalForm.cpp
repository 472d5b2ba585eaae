/*
 * Shows one document's calibration data as a grid of samples by layers, with a comments line and
 * command buttons, and attaches the document to the job or log its trials come from. The values
 * live in the document's CalFormModel: the grid fetches and stores cell text through callbacks,
 * and the form repaints when the model reports a change. OnInitialUpdate prepares a form by
 * choosing the source, looking for an earlier form file, asking for trials and samples, and
 * rebuilding the grid. Keys and clicks go through the calformnav functions, with m_nLastKey and
 * m_bMouseDown carrying the cause of a move from one event to the next. Computing saves the
 * entries first and then opens a report, held weakly so that the next computation can close it.
 */
#include "calibration/ui/CCalForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "calibration/CCalFormDoc.h"
#include "calibration/CalFormModel.h"
#include "calibration/CalFormNavigation.h"
#include "calibration/ui/CCalDataView.h"
#include "calibration/ui/CCalTrialDlg.h"
#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/CLoXDoc.h"
#include "jobs/CWVXDoc.h"
#include "jobs/ui/CWVXFrame.h"
#include "platform/FileDialogFilter.h"
#include "platform/docview/CDocManager.h"
#include "platform/docview/ui/CDocFrame.h"
#include "platform/grid/GridKeys.h"
#include "platform/grid/ui/CGridCtrl.h"
#include "platform/ui/CVekFileDialog.h"
#include "settings/COptions.h"

namespace {

QString Str(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

// Control texts stand in the string table at kDialogText plus the control id, so the comments
// label is entry kDialogText + 1054.
QString DialogText(int controlId) {
    return Str(CCalForm::kDialogText + static_cast<uint32_t>(controlId));
}

std::string Local(const QString& text) {
    return text.toStdString();
}

// PaintPicture is told to leave out this colour. That is why the pictures are painted without
// antialiasing: blended edge pixels would no longer be pure magenta and would show as a fringe.
constexpr QRgb kTransparent = 0xFF00FF;
constexpr int kStaticComments = 1054;

// An empty string means the user cancelled, and ChooseSource then gives up.
QString ChooseSourceInteractively(QWidget* parent) {
    CVekFileDialog dialog(parent, Str(CCalForm::kStrChooseTitle), QString(),
                          CCalForm::SourceFileFilters().join(QStringLiteral(";;")),
                          Str(CCalForm::kStrCalibrateButton));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

int RunTrialsInteractively(CCalTrialDlg& dialog) {
    return dialog.exec();
}

// One set shared by all forms. It starts empty, and an empty entry means the real dialog is shown.
CCalForm::Prompts& CurrentPrompts() {
    static CCalForm::Prompts prompts;
    return prompts;
}

// A picture on magenta (left out when drawn) of the given size.
QPixmap Canvas(int width, int height) {
    QPixmap picture(width, height);
    picture.fill(QColor(kTransparent));
    return picture;
}

}  // namespace

QStringList CCalForm::SourceFileFilters() {
    // Every kind of file the form calibrates from is listed at first; the older job form too,
    // which the form takes as well as the newer one.
    return QtFileDialogFilters(Str(kStrFilterJobsAndLogs) + Str(kStrFilterWave) +
                               Str(kStrFilterOlderWave) + Str(kStrFilterCsv));
}

// Swaps the whole set and returns the old one, so the caller can put it back later. Entries left
// empty in the new set fall back to the real dialogs.
CCalForm::Prompts CCalForm::SetPrompts(Prompts prompts) {
    Prompts before = CurrentPrompts();
    CurrentPrompts() = std::move(prompts);
    return before;
}

const QPixmap& CCalForm::CheckPicture() {
    // Painted at the first call and kept, because a QPixmap can only be made once the GUI
    // application exists. A constant at namespace level would come too early.
    static const QPixmap picture = [] {
        QPixmap p = Canvas(25, 26);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 160, 0), 3.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        QPainterPath tick;
        tick.moveTo(5, 13);
        tick.lineTo(10, 19);
        tick.lineTo(20, 6);
        painter.drawPath(tick);
        return p;
    }();
    return picture;
}

const QPixmap& CCalForm::CrossPicture() {
    static const QPixmap picture = [] {
        QPixmap p = Canvas(21, 21);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A red that stands out from a dark grid as from a light one.
        painter.setPen(QPen(QColor(230, 40, 40), 3.0, Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(5, 5, 15, 15);
        painter.drawLine(15, 5, 5, 15);
        return p;
    }();
    return picture;
}

CCalForm::CCalForm(CCalFormDoc& doc, QWidget* parent) : QWidget(parent), m_pDoc(&doc) {
    setObjectName(QStringLiteral("CalibrationDataForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(27, 20, 27, 16);
    layout->addWidget(new QLabel(DialogText(kStaticComments)));
    m_pComments = new QLineEdit;
    m_pComments->setObjectName(QStringLiteral("Comments"));
    layout->addWidget(m_pComments);
    layout->addSpacing(12);
    m_pUnits = new QLabel;
    m_pUnits->setObjectName(QStringLiteral("UnitsCaption"));
    layout->addWidget(m_pUnits);
    m_pGrid = new CGridCtrl;
    m_pGrid->setObjectName(QStringLiteral("SampleGrid"));
    layout->addWidget(m_pGrid, 1);
    layout->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](int id) {
        auto* b = new QPushButton(DialogText(id));
        b->setObjectName(QStringLiteral("Button%1").arg(id));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    m_pCompute = button(kComputeVelocities);
    m_pClearAll = button(kClearAll);
    m_pSave = button(kSave);
    m_pClose = button(kClose);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Buttons and command handlers lead to the same methods. Close is the exception: it has no
    // command handler here and only emits closeRequested, leaving the closing to whoever is
    // connected.
    connect(m_pCompute, &QPushButton::clicked, this, [this] { OnComputeVelocities(); });
    connect(m_pClearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pClose, &QPushButton::clicked, this, &CCalForm::closeRequested);
    SetCommandHandler(kComputeVelocities, [this] { OnComputeVelocities(); });
    SetCommandHandler(kClearAll, [this] { OnClearAll(); });
    SetCommandHandler(kSave, [this] { OnSave(); });

    // Unlike textChanged, textEdited comes only from the user's own typing, so the setText in
    // OnInitialUpdate is not written back into the model.
    connect(m_pComments, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (CalFormModel* form = Form())
            form->SetComments(text);
    });
    CalFormModel& form = doc.Form();
    connect(&form, &CalFormModel::dataChanged, this, &CCalForm::RefreshGrid);
    // The text typed in an open cell is a value in the units it was typed in: it is kept, and
    // converted with the others, rather than left standing over a converted cell.
    connect(&form, &CalFormModel::unitsChanging, this, &CCalForm::CommitEdit);
    // Covers a document that is deleted without documentClosing. When both signals come, the
    // second Detach only clears what is already clear.
    connect(&doc, &QObject::destroyed, this, &CCalForm::Detach);
    if (CDocManager* manager = doc.GetDocManager())
        connect(manager, &CDocManager::documentClosing, this, [this](CDocument* closing) {
            // The null test matters after a Detach, when m_pDoc is null and would equal a null
            // argument.
            if (closing && closing == m_pDoc.data())
                Detach();
        });
    // The callbacks go in before the grid gets its rows and columns, so the first cells shown
    // already have a source for their text.
    WireGrid();
    SetUpGrid();
}

CCalForm::~CCalForm() {
    // A report still open reads the document's data, which stays; it only loses its opener.
    Detach();
}

CCalDataView* CCalForm::Report() const {
    return m_pReport.data();
}

// Null after Detach or once the document is destroyed. Methods therefore ask here when they are
// called, and no pointer to the model is stored in the form.
CalFormModel* CCalForm::Form() const {
    return m_pDoc ? &m_pDoc->Form() : nullptr;
}

QPushButton* CCalForm::Button(int command) const {
    switch (command) {
        case kComputeVelocities:
            return m_pCompute;
        case kClearAll:
            return m_pClearAll;
        case kSave:
            return m_pSave;
        case kClose:
            return m_pClose;
        default:
            return nullptr;
    }
}

// Cuts the ways from the grid back into this form. The callbacks capture this, so they must be
// gone before the form is; the destructor calls this for that reason.
void CCalForm::Detach() {
    if (!m_pGrid)
        return;
    m_pDoc = nullptr;
    m_pGrid->Model().SetGetData({});
    m_pGrid->Model().SetSetData({});
    m_pGrid->GetEvents() = CGridCtrl::Events();
}

void CCalForm::WireGrid() {
    // The id handed over is the column's id, which SetUpGrid makes equal to its position, so it
    // can go straight to the model.
    m_pGrid->Model().SetGetData([this](int row, int id) {
        const CalFormModel* form = Form();
        return form ? form->CellText(row, id) : QStringLiteral(" ");
    });
    m_pGrid->Model().SetSetData(
        [this](int row, int id, const QString& text) { OnGridSetData(row, id, text); });
    CGridCtrl::Events& events = m_pGrid->GetEvents();
    events.keyDown = [this](short& key, short shift) { OnGridKeyDown(key, shift); };
    events.onSelect = [this](int row, int id) { OnGridSelect(row, id); };
    events.onEditCell = [](int, int, QString& progId) {
        progId = QString::fromLatin1(kEditorProgId);
    };
    // True means the next selection comes from a press. Any mouse move clears it, so that
    // OnGridSelect does not take dragging across cells for a click.
    events.mouseDown = [this](Qt::MouseButtons, short, const QPoint&) { m_bMouseDown = true; };
    events.mouseMove = [this](Qt::MouseButtons, short, const QPoint&) { m_bMouseDown = false; };
    events.onDraw = [this](QPainter& painter, int row, int id, const QRect& cell) {
        const CalFormModel* form = Form();
        // Rows past the last sample get no picture, and the same test keeps the index into samples
        // in range.
        if (!form || id != CalFormModel::kCheckColumn || row >= form->GetSampleCount())
            return;
        const bool enabled = form->Data().samples[static_cast<size_t>(row)].enabled != 0;
        CGridCtrl::PaintPicture(painter, cell, enabled ? CheckPicture() : CrossPicture(),
                                kTransparent);
    };
}

// Runs in the constructor and again at the end of OnInitialUpdate, because the row and column
// counts can change once the source and the samples are known.
void CCalForm::SetUpGrid() {
    const CalFormModel* form = Form();
    if (!form)
        return;
    const int columns = form->GetGridColumnCount();
    m_pGrid->SetRowCount(form->GetGridRowCount());
    m_pGrid->SetColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        GridColumn column;
        column.id = c;
        column.hAlignment = GridColumn::kCentre;
        if (c == CalFormModel::kCheckColumn) {
            column.ownerDraw = true;
            column.text = QStringLiteral(" ");
            column.width = 25;
        } else if (c == CalFormModel::kSampleColumn) {
            column.text = Str(kStrSample);
            column.width = 54;
        } else {
            // Column 2 is titled Layer 1, column 3 Layer 2 and so on.
            column.text = QStringLiteral("Layer %1").arg(c - 1);
            column.width = 82;
            column.editClassId = QString::fromLatin1(kEditorProgId);
        }
        m_pGrid->SetColumn(c, column);
    }
    m_pGrid->SetEditTabNavigate(true);
    // Room for eight rows and the layer columns of a common record, as the form was laid out.
    const int rowHeight = m_pGrid->verticalHeader()->defaultSectionSize();
    const int header = m_pGrid->horizontalHeader()->sizeHint().height();
    const int frame = 2 * m_pGrid->frameWidth();
    int width = 0;
    for (int c = 0; c < columns; ++c)
        width += m_pGrid->columnWidth(c);
    const int scrollBar = m_pGrid->verticalScrollBar()->sizeHint().width();
    // With four layer columns the widths add up to 25 + 54 + 4 * 82 = 407, so with a 17-pixel bar
    // and 2 pixels of frame the minimum stays 500. Six columns add up to 571, and then the columns
    // decide.
    m_pGrid->setMinimumSize(std::max(500, width + scrollBar + frame),
                            header + CalFormModel::kMinRows * rowHeight + frame);
    RefreshGrid();
}

void CCalForm::RefreshGrid() {
    m_pUnits->setText(CalFormModel::UnitsCaption(COptions::Units));
    // Cell texts come from the model through the callback set in WireGrid, so a repaint is enough
    // to show new values or units.
    m_pGrid->viewport()->update();
}

// --- grid events -------------------------------------------------------------------------------

namespace {

calformnav::Shape ShapeOf(const CalFormModel& form, CGridCtrl& grid) {
    // Filled by position: samples, grid rows, grid columns. A changed order could go unnoticed,
    // since all three are plain counts.
    return {form.GetSampleCount(), grid.Model().RowCount(), grid.Model().ColumnCount()};
}

}  // namespace

void CCalForm::OnGridKeyDown(short& keyCode, short) {
    // Kept as pressed, before the rewrite below, because OnGridSelect needs the key that caused
    // the move. The key code itself is also an output: the grid gets the rewritten key back.
    m_nLastKey = keyCode;
    const CalFormModel* form = Form();
    if (!form)
        return;
    const int row = m_pGrid->FocusRow(), column = m_pGrid->FocusColumn();
    const calformnav::KeyRewrite rewrite =
        calformnav::OnKeyDown(row, column, keyCode, ShapeOf(*form, *m_pGrid));
    if (rewrite.column != column)
        m_pGrid->SetFocusColumn(rewrite.column);
    if (rewrite.row != row)
        m_pGrid->SetFocusRow(rewrite.row);
    keyCode = rewrite.key;
}

void CCalForm::OnGridSelect(int row, int columnId) {
    CalFormModel* form = Form();
    if (!form)
        return;
    const calformnav::Landing landing =
        calformnav::OnSelect(row, columnId, m_nLastKey, m_bMouseDown, ShapeOf(*form, *m_pGrid));
    // Relies on the arrow key codes forming one block from kLeft to kDown.
    const bool arrow = m_nLastKey >= gridkeys::kLeft && m_nLastKey <= gridkeys::kDown;
    if (m_bMouseDown || arrow) {
        // A click or arrow explains one selection only. It is cleared after OnSelect has read it
        // and before the focus is moved below, so a further selection is not put down to the same
        // press. Other keys stay in m_nLastKey until the next key or click.
        m_bMouseDown = false;
        m_nLastKey = 0;
    }
    // When the landing is another cell, the focus is sent there and this cell neither toggles its
    // sample nor opens an editor.
    if (landing.row != row || landing.column != columnId) {
        m_pGrid->SetFocusColumn(landing.column);
        m_pGrid->SetFocusRow(landing.row);
        return;
    }
    // ToggleSample comes second in the test, so it runs only when the landing asks for it, and the
    // row is redrawn only when it reports success.
    if (landing.toggleSample && form->ToggleSample(row)) {
        m_pGrid->UpdateRow(row);
        m_pGrid->SetFocusRow(row);
    }
    if (landing.openEditor)
        m_pGrid->PressKey(gridkeys::kF2);
}

void CCalForm::OnGridSetData(int row, int columnId, const QString& text) {
    CalFormModel* form = Form();
    if (!form)
        return;
    // Stored before ShapeOf is read, so AfterCommit works with the counts as they stand after the
    // new text.
    form->SetCellText(row, columnId, text);
    const calformnav::Cell after = calformnav::AfterCommit(row, columnId, ShapeOf(*form, *m_pGrid));
    if (after.column != columnId)
        m_pGrid->SetFocusColumn(after.column);
    if (after.row != row)
        m_pGrid->SetFocusRow(after.row);
}

// --- attaching to a source --------------------------------------------------------------------

CDocFrame* CCalForm::PreviousActiveFrame() const {
    // A form that is a window of its own has no MDI window to look for, and the result is null.
    const QWidget* own = window() == this ? nullptr : parentWidget();
    while (own && !qobject_cast<const QMdiSubWindow*>(own))
        own = own->parentWidget();
    const auto* sub = qobject_cast<const QMdiSubWindow*>(own);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return nullptr;
    // This order puts the most recently activated window last, so walking backwards meets the
    // window that was active before the form first.
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Only that one window counts. If it is not a CDocFrame the result is null, and older windows
    // are not tried.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (*it != sub)
            return qobject_cast<CDocFrame*>(*it);
    return nullptr;
}

CDocFrame* CCalForm::FrameOf(const void* doc) const {
    const QWidget* own = parentWidget();
    while (own && !qobject_cast<const QMdiSubWindow*>(own))
        own = own->parentWidget();
    const auto* sub = qobject_cast<const QMdiSubWindow*>(own);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return nullptr;
    // Takes the first window that shows the document. The caller passes the result on when
    // attaching, null included.
    for (QMdiSubWindow* window : area->subWindowList()) {
        auto* frame = qobject_cast<CDocFrame*>(window);
        if (frame && frame->GetDocument() == doc)
            return frame;
    }
    return nullptr;
}

bool CCalForm::ChooseSource() {
    CalFormModel* form = Form();
    if (!form)
        return false;
    // The job that was active before the form is offered first. Yes attaches it, No goes on to
    // choosing a file, and Cancel ends the start of the form.
    if (auto* jobFrame = qobject_cast<CWVXFrame*>(PreviousActiveFrame())) {
        QString caption =
            jobFrame->GetDocument() ? jobFrame->GetDocument()->GetTitle() : jobFrame->windowTitle();
        // Takes the trailing space and asterisk off, so that the question names the bare title.
        if (caption.endsWith(QLatin1String(" *")))
            caption.chop(2);
        const int answer = ShowMessageBox(VekFormatString(kMsgCalibrateUsing, Local(caption)),
                                          kMbYesNoCancel | kMbIconQuestion);
        if (answer == kIdCancel)
            return false;
        if (answer == kIdYes) {
            auto* job = qobject_cast<CWVXDoc*>(jobFrame->GetDocument());
            if (!job) {
                ShowMessageBox(VekLoadString(kMsgCannotAttach), kMbOk | kMbIconExclamation);
                return false;
            }
            form->AttachJob(job, jobFrame);
            return true;
        }
    }
    if (ShowMessageBox(VekLoadString(kMsgSelectFile), kMbOkCancel | kMbIconQuestion) != kIdOk)
        return false;
    const Prompts& prompts = CurrentPrompts();
    const QString path =
        prompts.chooseSourceFile ? prompts.chooseSourceFile(this) : ChooseSourceInteractively(this);
    if (path.isEmpty())
        return false;
    // Only jobs and ".csv" logs hold trials; nothing else is opened for a form.
    const QString lower = path.toLower();
    // The path is in lower case by now, so a name ending in .WV3 counts as a job too.
    const bool isJob =
        lower.endsWith(QLatin1String(".wv2")) || lower.endsWith(QLatin1String(".wv3"));
    const bool isLog = lower.endsWith(QLatin1String(".csv"));
    if (!isJob && !isLog)
        return false;
    CDocManager* manager = m_pDoc ? m_pDoc->GetDocManager() : nullptr;
    CDocument* opened = manager ? manager->OpenDocumentFile(path) : nullptr;
    // Each cast is tried only for its own extension, so at most one of the two is set. A .csv path
    // that did not open as a CLoXDoc leaves both null and ends in the message below.
    auto* job = isJob ? qobject_cast<CWVXDoc*>(opened) : nullptr;
    auto* log = isLog ? qobject_cast<CLoXDoc*>(opened) : nullptr;
    if (!job && !log) {
        ShowMessageBox(VekFormatString(kMsgCannotOpen, QFile::encodeName(path).toStdString()),
                       kMbOk | kMbIconExclamation);
        return false;
    }
    if (!Form())  // the form's document went while the source opened
        return false;
    if (job)
        form->AttachJob(job, FrameOf(job));
    else
        form->AttachLog(log, FrameOf(log));
    return true;
}

bool CCalForm::OnInitialUpdate() {
    CalFormModel* form = Form();
    if (!form || !ChooseSource())
        return false;
    form->SetTrials(CalFormModel::kDefaultTrials);
    const CDocument* source = form->SourceDocument();
    // The form file goes by the stem of the source's path, so the source has to be attached before
    // this point.
    const QString stem = CCalData::StemOf(source ? source->GetPathName() : QString());
    // Finds out whether earlier data exists and brings its comments. The samples are loaded only
    // after the dialog, once BuildSamples has made room for them.
    const bool hadData = form->File().Open(stem);
    if (hadData)
        m_pComments->setText(form->GetComments());
    m_pDoc->TakeFormFile();

    CCalTrialDlg dialog([form] { return form->SourceRecordCount(); }, form->GetTrials(), this);
    const Prompts& prompts = CurrentPrompts();
    const int result =
        prompts.runTrials ? prompts.runTrials(dialog) : RunTrialsInteractively(dialog);
    // The document or the source may have gone while the dialog was open. Form() is asked before
    // form is used, since the pointer from the start of the method would then no longer be valid.
    if (result != QDialog::Accepted || !Form() || !form->IsSourceOpen())
        return false;
    form->SetTrials(dialog.GetTrials());
    form->BuildSamples(dialog.GetSampleCount());
    if (hadData) {
        // Load works on the samples just built. If it fails they are built again, so that nothing
        // half loaded stays in them.
        if (form->File().Load())
            form->UpdateCounts();
        else
            form->BuildSamples(dialog.GetSampleCount());
    }
    // The trials of this session are the dialog's, whatever the file held.
    form->SetTrials(dialog.GetTrials());
    // The constructor set the grid up before the source was attached, so rows and columns are made
    // again for the samples that now exist.
    SetUpGrid();
    m_pGrid->SetFocusColumn(CalFormModel::kFirstLayerColumn);
    m_pGrid->SetFocusRow(0);
    return true;
}

void CCalForm::FocusGrid() {
    if (!m_pGrid)
        return;
    m_pGrid->setFocus(Qt::OtherFocusReason);
    // The editor stands open on the first thickness, as after an arrow key, so the first digit
    // typed is not lost.
    m_pGrid->OpenEditor();
}

// --- commands --------------------------------------------------------------------------------

void CCalForm::CommitEdit() {
    // True keeps the typed text, which reaches the model through OnGridSetData. Save, Clear All
    // and Compute Velocities call this first, so they work on what the user sees.
    if (m_pGrid)
        m_pGrid->CloseEditor(true);
}

bool CCalForm::OnSave() {
    // What is typed in the open cell is part of what the user saves.
    CommitEdit();
    if (CalFormModel* form = Form())
        form->SetComments(m_pComments->text());
    return m_pDoc && m_pDoc->OnSave();
}

// The open cell is committed before the question is asked, so its text is kept when the user
// answers No.
void CCalForm::OnClearAll() {
    // No editor stays open over a cell that is about to be cleared.
    CommitEdit();
    CalFormModel* form = Form();
    if (!form)
        return;
    if (ShowMessageBox(VekLoadString(kMsgAreYouSure), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    form->ClearAll();
}

// Computes only: it neither commits the open cell nor opens a report, both of which
// OnComputeVelocities does around it.
bool CCalForm::ComputeVelocities() {
    CalFormModel* form = Form();
    return form && form->ComputeVelocities();
}

// Gives 0.0 when no document is left.
float CCalForm::GetStdDev(int layer) const {
    const CalFormModel* form = Form();
    return form ? form->GetStdDev(layer) : 0.0f;
}

void CCalForm::OnComputeVelocities() {
    CommitEdit();
    CalFormModel* form = Form();
    if (!form || !m_pDoc)
        return;
    // One report at a time: the older one goes before a new computation changes its data.
    if (m_pReport) {
        // MarkClosing only queues the closing, so the old window can still be there when the new
        // report opens. Its view already reads nothing, so the computation may change the data
        // under it.
        m_pReport->MarkClosing();
        m_pReport = nullptr;
    }
    // The entries are kept whatever comes next; the modified flag tells of the user's saves only.
    form->SetComments(m_pComments->text());
    form->Save();
    if (!form->IsSourceOpen()) {
        ShowMessageBox(VekLoadString(kMsgSourceClosed), kMbOk | kMbIconExclamation);
        return;
    }
    // A computation that fails opens no report, and the older one is already on its way out.
    if (!ComputeVelocities())
        return;
    CDocManager* manager = m_pDoc->GetDocManager();
    if (!manager)
        return;
    const QWidget* own = parentWidget();
    while (own && !qobject_cast<const QMdiSubWindow*>(own))
        own = own->parentWidget();
    const auto* sub = qobject_cast<const QMdiSubWindow*>(own);
    // The model itself is the report's source, so the report reads the document's data and not
    // this widget, and can stay open after the form has gone. View() goes into a weak pointer,
    // which becomes null when the user closes the report.
    if (CCalDataFrame* frame =
            CCalDataView::Open(*manager, *m_pDoc, *form, sub ? sub->mdiArea() : nullptr))
        m_pReport = frame->View();
}
