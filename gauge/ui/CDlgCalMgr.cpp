/*
 * Lets the user compare the computer's calibration records with the gauge's and drag them between
 * two lists and a bin, while the model decides what a drop does, which records match and how cells
 * are coloured. m_selected holds the selected entry index of each side and drives everything shown
 * below the lists; OnItemSelected updates it, the pair sign, the record box and, for a matched
 * record, the other side. A drag runs from OnDragBegins through OnDragMoved to OnDragEnded, which
 * acts on the place of release. After a drop has changed the model, FillBoth rebuilds the rows and
 * the selection is restored by entry index.
 */
#include "gauge/ui/CDlgCalMgr.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ShowMessageBox.h"
#include "gauge/ui/CCa2RecListCtrl.h"
#include "gauge/ui/CalMgrArt.h"
#include "platform/Cp1252Text.h"
#include "platform/ui/TextShade.h"

using namespace calmgr;

namespace {

constexpr int kTimerMs = 100;
// Ids of the record boxes' fields: Record ID, Group, Serial #, Exp. Date, # of Layers, Filename.
constexpr int kFieldIds[2][5] = {{1186, 1187, 1189, 1190, 1191}, {1194, 1195, 1197, 1198, 1199}};
constexpr int kFileNameIds[2] = {1188, 1196};
// A field is fitted to texts of at most this many average characters; a longer file name scrolls
// in its field rather than widening the dialog past the screen.
constexpr int kWidestFittedText = 32;

QString Id(int id) {
    return QString::number(id);
}

// A Side also indexes two-element arrays such as kFieldIds and m_selected, so its two values have
// to stay 0 and 1.
Side Other(Side side) {
    return side == kComputer ? kGauge : kComputer;
}

// The width an edit needs to show a text of that width whole: with the edit's frame and its text
// margins.
int EditWidth(const QLineEdit* edit, int text) {
    // A text of 100 pixels in an edit without text margins and with a 2-pixel frame needs 100 + 4
    // + 4 + 1 = 109 pixels.
    const QMargins margins = edit->textMargins();
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // QLineEdit keeps 2 pixels on each side of its text, and a pixel for the cursor.
    return text + margins.left() + margins.right() + 2 * frame + 2 * 2 + 1;
}

// The width an edit needs to show any time stamp of the C library's date form whole: the widest
// day and month names with their digits.
int WidestDateWidth(const QLineEdit* edit) {
    const QFontMetrics metrics(edit->font());
    // Which names are widest depends on the font, so all 84 pairs of 7 days and 12 months are
    // measured with the same digits, as in "Wed Sep 28 08:58:58 2088".
    int text = 0;
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
        for (const char* month :
             {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
            text = std::max(text, metrics.horizontalAdvance(
                                      QStringLiteral("%1 %2 28 08:58:58 2088").arg(day, month)));
    return EditWidth(edit, text);
}

// QLineEdit::setText drops the selection and moves the cursor to the end, so an unchanged text is
// left alone and the user keeps the place in it.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

// A field of a fixed text colour shows the dialog through it; the colour is shaded to read there.
void ShowColouredText(QPalette& palette, const QColor& text) {
    palette.setColor(QPalette::Text, TextShade(text, palette, QPalette::Window));
    palette.setColor(QPalette::Base, Qt::transparent);
}

}  // namespace

// The order of the steps matters: the controls must exist before anything is filled, the entries
// are marked before their flags are read, and the pairs are computed before FillBoth asks the
// model for rows and images.
CDlgCalMgr::CDlgCalMgr(CalRecList& computer, CalRecList& gauge, int32_t layerLimit, QWidget* parent)
    : QDialog(parent), m_model(computer, gauge, layerLimit) {
    setObjectName("9838");
    setWindowTitle(kTitle);
    BuildControls();
    m_timer = startTimer(kTimerMs);
    m_model.MarkEntries();
    // The search stops at the first computer record flagged kNoLayers, because one is enough for
    // exec() to refuse to open the dialog.
    for (int32_t i = 0; i < computer.GetCount() && !m_computerListFailed; ++i)
        m_computerListFailed = (computer.GetEntry(i)->stateFlags & kNoLayers) != 0;
    m_model.ComputePairs();
    SetBinPicture(kPictureBin);
    FillBoth();
    SetStatus(kFirstStatus, 0);
}

CDlgCalMgr::~CDlgCalMgr() {
    // The lists outlive this part of the dialog while its base destroys them.
    for (CCa2RecListCtrl* list : {m_lists[0], m_lists[1], m_layers[0], m_layers[1]}) {
        // The provider captures this and reads m_model and m_selected, which no longer exist when
        // the base class deletes its child widgets.
        list->SetColourProvider({});
        list->disconnect(this);
    }
    // The override cursor belongs to the application, not to the dialog, and would stay on screen
    // if the dialog went away in the middle of a drag.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    if (m_timer)
        killTimer(m_timer);
}

// Creates the controls with their decimal ids as object names, which is how Field() finds an edit
// again. The colour providers look up m_selected and m_pairShown when they are called, not when
// they are installed, so a change of selection needs a repaint but no new provider.
void CDlgCalMgr::BuildControls() {
    auto* top = new QVBoxLayout(this);

    // The two record lists with the recycle bin between them, each under its icon.
    auto* lists = new QHBoxLayout();
    const QStringList recordColumns = {"Color Name", "Substrate", "Ca2 Filename", "#", "Exp Date"};
    const QStringList layerColumns = {"#", "Color", "Code", "Vendor", "Velocity"};
    for (Side side : {kComputer, kGauge}) {
        auto* column = new QVBoxLayout();
        auto* icon = new QLabel(this);
        icon->setObjectName(Id(side == kComputer ? 1207 : 1208));
        icon->setPixmap(calmgrart::Picture(side == kComputer ? 9860 : 9861));
        icon->setAlignment(Qt::AlignHCenter);
        column->addWidget(icon);
        auto* list = new CCa2RecListCtrl(this);
        list->setObjectName(Id(side == kComputer ? kComputerList : kGaugeList));
        list->SetColumns(recordColumns);
        list->setMinimumSize(390, 170);
        // 29 + 17 + 25 + 8 + 18 gives 97 hundredths of the list's width, before any column is
        // widened to its texts.
        list->SetColumnShares({29, 17, 25, 8, 18});
        list->SetColourProvider([this, side](int entry, int, bool selected) {
            return m_model.RecordRowColour(side, entry, selected);
        });
        connect(list, &CCa2RecListCtrl::itemSelected, this,
                [this, side](QTreeWidgetItem* item) { OnItemSelected(side, item); });
        connect(list, &CCa2RecListCtrl::dragBegins, this,
                [this, side](QTreeWidgetItem* item, QPoint) { OnDragBegins(side, item); });
        connect(list, &CCa2RecListCtrl::dragMoved, this, &CDlgCalMgr::OnDragMoved);
        connect(list, &CCa2RecListCtrl::dragEnded, this, &CDlgCalMgr::OnDragEnded);
        m_lists[side] = list;
        column->addWidget(list);
        lists->addLayout(column, 1);
        // Added in the first pass, right after the computer's column, the bin lands between the
        // two lists. The pair sign below is placed between the boxes in the same way.
        if (side == kComputer) {
            m_bin = new QLabel(this);
            m_bin->setObjectName(Id(kRecycleBin));
            m_bin->setFixedSize(32, 32);
            m_bin->setAlignment(Qt::AlignCenter);
            m_bin->setToolTip("Drag a uTROV-ts Cal Record here to delete it from the uTROV-ts");
            lists->addWidget(m_bin, 0, Qt::AlignVCenter);
        }
    }
    top->addLayout(lists, 1);

    // The record boxes with the pair sign between them.
    auto* boxes = new QHBoxLayout();
    for (Side side : {kComputer, kGauge}) {
        auto* box = new QGroupBox(side == kComputer ? "Cal Record Info on Selected Cal from PC"
                                                    : "Cal Record Info on Selected Cal from Gauge",
                                  this);
        box->setObjectName(Id(side == kComputer ? 1185 : 1193));
        auto* grid = new QGridLayout(box);
        const char* labels[] = {"Record ID:", "Group:", "Serial #:", "Exp. Date:", "# of Layers:"};
        // Each label stands at its row and column with its edit one column to the right: Serial #
        // (index 2) has its label in row 0, column 2 and its edit in column 3. Row 2, columns 0
        // and 1 stay free for the file name.
        const int rows[] = {0, 1, 0, 1, 2};
        const int cols[] = {0, 0, 2, 2, 2};
        // The index f fixes the meaning of a field everywhere: FieldTexts, FitFields, accept and
        // the model's FieldColour count in this same order, so a new field must be added to all of
        // them.
        for (int f = 0; f < 5; ++f) {
            auto* edit = new QLineEdit(box);
            edit->setObjectName(Id(kFieldIds[side][f]));
            edit->setReadOnly(true);
            grid->addWidget(new QLabel(labels[f], box), rows[f], cols[f]);
            grid->addWidget(edit, rows[f], cols[f] + 1);
            m_fields[side][f] = edit;
        }
        m_fileName[side] = new QLineEdit(box);
        m_fileName[side]->setObjectName(Id(kFileNameIds[side]));
        m_fileName[side]->setReadOnly(true);
        grid->addWidget(new QLabel("Filename:", box), 2, 0);
        grid->addWidget(m_fileName[side], 2, 1);
        if (side == kGauge) {
            m_timeStamp = new QLineEdit(box);
            m_timeStamp->setObjectName(Id(kTimeStamp));
            m_timeStamp->setReadOnly(true);
            // The whole date, "Wed Sep 30 23:59:59 2099", fits: the box is never narrower.
            m_timeStamp->setMinimumWidth(WidestDateWidth(m_timeStamp));
            grid->addWidget(m_timeStamp, 3, 2, 1, 2);
        }
        auto* layers = new CCa2RecListCtrl(box);
        layers->setObjectName(Id(side == kComputer ? kComputerLayers : kGaugeLayers));
        layers->SetColumns(layerColumns);
        layers->SetColumnShares({5, 24, 24, 20, 20});
        layers->setMinimumHeight(130);
        layers->SetColourProvider([this, side](int row, int column, bool) {
            // The row is the layer's position as FillLayerList stored it, so the colours stay with
            // their layers after a sort. Both selected entries are passed because a cell's colour
            // may depend on the record opposite.
            return m_model.LayerCellColour(side, m_selected[side], row, column,
                                           m_selected[Other(side)], m_pairShown);
        });
        m_layers[side] = layers;
        grid->addWidget(layers, 4, 0, 1, 4);
        boxes->addWidget(box, 1);
        if (side == kComputer) {
            m_pairSign = new QLabel(this);
            m_pairSign->setObjectName(Id(kPairSign));
            m_pairSign->setFixedSize(32, 32);
            m_pairSign->setAlignment(Qt::AlignCenter);
            boxes->addWidget(m_pairSign, 0, Qt::AlignVCenter);
        }
    }
    top->addLayout(boxes, 1);

    auto* bottom = new QHBoxLayout();
    m_status = new QLineEdit(this);
    m_status->setObjectName(Id(kStatusLine));
    m_status->setReadOnly(true);
    m_status->setFrame(false);
    bottom->addWidget(m_status, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    top->addLayout(bottom);
}

CCa2RecListCtrl* CDlgCalMgr::List(int controlId) const {
    switch (controlId) {
        case kComputerList:
            return m_lists[kComputer];
        case kGaugeList:
            return m_lists[kGauge];
        case kComputerLayers:
            return m_layers[kComputer];
        case kGaugeLayers:
            return m_layers[kGauge];
        default:
            return nullptr;
    }
}

// Searches the children by object name and gives null when no edit has that id.
QLineEdit* CDlgCalMgr::Field(int controlId) const {
    return findChild<QLineEdit*>(Id(controlId));
}

int CDlgCalMgr::SelectedEntry(Side side) const {
    return m_selected[side];
}

int CDlgCalMgr::exec() {
    // A computer record without layers keeps the dialog from opening. The caller sees the same
    // result as after Cancel, so it needs no case of its own.
    if (m_computerListFailed) {
        ShowMessageBox(kTextLoadFailed, kMbOk);
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

// Checks the texts first and the layer counts after them, and stops at the first one that fails:
// the dialog stays open with that field focused and its text selected for retyping.
void CDlgCalMgr::accept() {
    // The record boxes only show the selected records: a limit is checked only where the user can
    // type, so that no shown value the user cannot change keeps OK from closing the dialog.
    auto editable = [](const QLineEdit* edit) { return edit && !edit->isReadOnly(); };
    struct Limit {
        QLineEdit* edit;
        int most;
    };
    // Record ID and Serial # on both sides, Group on the gauge side, Exp. Date on the computer
    // side, Filename on both, the time stamp text.
    const Limit limits[] = {
        {m_fields[kComputer][0], 16}, {m_fields[kComputer][2], 16}, {m_fields[kComputer][3], 16},
        {m_fileName[kComputer], 64},  {m_fields[kGauge][0], 16},    {m_fields[kGauge][1], 16},
        {m_fields[kGauge][2], 16},    {m_fileName[kGauge], 64},     {m_timeStamp, 32},
    };
    for (const Limit& limit : limits) {
        // A limit itself is still allowed: 16 characters pass where the limit is 16, and 17 are
        // refused.
        if (editable(limit.edit) && limit.edit->text().size() > limit.most) {
            ShowMessageBox(
                "Please enter no more than " + std::to_string(limit.most) + " characters.",
                kMbOk | kMbIconExclamation);
            limit.edit->setFocus();
            limit.edit->selectAll();
            return;
        }
    }
    for (Side side : {kComputer, kGauge}) {
        QLineEdit* count = m_fields[side][4];
        if (!editable(count))
            continue;
        // An empty count stands for 0 and leaves number false, which is why the test below looks
        // at emptiness as well. 255 passes, while 256, -1 and "12a" are refused.
        bool number = false;
        const int layers = count->text().isEmpty() ? 0 : count->text().toInt(&number);
        if ((!count->text().isEmpty() && !number) || layers < 0 || layers > 255) {
            ShowMessageBox("Please enter an integer between 0 and 255.",
                           kMbOk | kMbIconExclamation);
            count->setFocus();
            count->selectAll();
            return;
        }
    }
    QDialog::accept();
}

// Runs every 100 ms and empties the status line when the countdown says its time is up. Timers
// other than this one are passed on to QDialog.
void CDlgCalMgr::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer)
        return QDialog::timerEvent(event);
    if (m_countdown.Tick())
        SetText(m_status, QString());
}

// The ticks are counted by timerEvent, one for each run of the 100 ms timer. The colour is set on
// every call, so a plain message that follows a warning loses the dark red.
void CDlgCalMgr::SetStatus(const std::string& text, int ticks) {
    m_countdown.Show(text, ticks);
    const QString shown = FromCp1252(text);
    SetText(m_status, shown);
    QPalette palette = m_status->palette();
    const bool warning = shown.startsWith("Warning:");
    ShowColouredText(palette, warning ? QColor(kDarkRed.r, kDarkRed.g, kDarkRed.b)
                                      : QApplication::palette().color(QPalette::Text));
    m_status->setPalette(palette);
}

// Asking for the picture already shown does nothing, so callers can ask for the plain bin without
// knowing whether it was changed.
void CDlgCalMgr::SetBinPicture(int id) {
    if (m_binPicture == id)
        return;
    m_binPicture = id;
    m_bin->setPixmap(calmgrart::Picture(id));
}

void CDlgCalMgr::SetPairPicture(int id) {
    m_pairPicture = id;
    m_pairSign->setPixmap(calmgrart::Picture(id));
}

// ---- lists ------------------------------------------------------------------------------------

void CDlgCalMgr::FillRecordList(Side side) {
    CCa2RecListCtrl* list = m_lists[side];
    // The old row items end here, so no item pointer may be kept across a refill; a row is found
    // again through its entry index.
    list->RemoveAll();
    const CalRecList& records = m_model.List(side);
    // A gauge record without layers is marked unusable and shown, so the records after it stay
    // visible and can still be binned (a computer record without layers keeps the dialog shut).
    for (int32_t i = 0; i < records.GetCount(); ++i)
        list->AddRow(m_model.RecordRow(side, i), i, calmgrart::RecordIcon(m_model.Image(side, i)));
    // The rows were added in record order, so the user's last sort is applied again.
    list->Resort();
    list->FitColumns();
}

void CDlgCalMgr::FillLayerList(Side side, int entry) {
    CCa2RecListCtrl* list = m_layers[side];
    list->RemoveAll();
    // A layer row carries its position j as its entry index, and the colour provider gets that
    // number back.
    const auto rows = m_model.LayerRows(side, entry);
    for (size_t j = 0; j < rows.size(); ++j)
        list->AddRow(rows[j], static_cast<int>(j));
    list->FitColumns();
}

void CDlgCalMgr::FillBoth() {
    FillRecordList(kComputer);
    FillRecordList(kGauge);
    FitFields();
}

// Gives the texts in the order of m_fields, indexes 0 to 4, with the file name last at 5. The
// result is empty when there is no such entry or it has no record, so callers must test for that
// before they index it.
std::vector<QString> CDlgCalMgr::FieldTexts(Side side, int entry) const {
    const CalRecList::Entry* e = m_model.List(side).GetEntry(entry);
    if (!e || !e->record)
        return {};
    const VekCa2Record& rec = *e->record;
    return {FromCp1252(rec.GetRecordId()),
            FromCp1252(rec.GetGroup()),
            FromCp1252(rec.GetSerialNumber()),
            FromCp1252(rec.GetExpirationDate()),
            QString::fromStdString(CalMgrModel::LayerCountText(rec.GetLayerCount())),
            FromCp1252(e->name)};
}

// Measures the texts of all records of a side, not just the selected one, so that changing the
// selection does not change the layout.
void CDlgCalMgr::FitFields() {
    for (Side side : {kComputer, kGauge}) {
        QLineEdit* edits[] = {m_fields[side][0], m_fields[side][1], m_fields[side][2],
                              m_fields[side][3], m_fields[side][4], m_fileName[side]};
        int widest[6] = {};
        for (int32_t i = 0; i < m_model.List(side).GetCount(); ++i) {
            const std::vector<QString> texts = FieldTexts(side, i);
            for (size_t f = 0; f < texts.size() && f < 6; ++f) {
                const QFontMetrics metrics(edits[f]->font());
                // With an average character of 7 pixels the cap is 32 * 7 = 224: a text of 300
                // pixels counts as 224, one of 150 as 150. EditWidth adds the frame and margins
                // afterwards.
                widest[f] =
                    std::max(widest[f], std::min(metrics.horizontalAdvance(texts[f]),
                                                 metrics.averageCharWidth() * kWidestFittedText));
            }
        }
        // The fields only grow, so the boxes do not jump as records come and go.
        for (int f = 0; f < 6; ++f)
            edits[f]->setMinimumWidth(
                std::max(edits[f]->minimumWidth(), EditWidth(edits[f], widest[f])));
    }
}

// Runs for a user's choice and, through SelectEntry, for a choice made by the program. A null item
// is ignored, so the last selection stays in force while a list has no current row.
void CDlgCalMgr::OnItemSelected(Side side, QTreeWidgetItem* item) {
    if (!item)
        return;
    m_selected[side] = CCa2RecListCtrl::EntryOf(item);
    // m_selected has to be set before this call, which compares the entries selected on both
    // sides. The answer tells whether the other side must be painted again.
    const bool changed = UpdatePairState();
    ShowRecord(side);
    if (changed)
        RepaintSide(Other(side));
    // Comes last because ShowRecord may have moved the selection on the other side, and the field
    // colours depend on both.
    RefreshFieldColours();
}

// Compares the two selected records and returns true only when the pair sign appears or
// disappears. A change from one sign to another swaps the picture but returns false, and with
// nothing selected on one side the sign stays as it is.
bool CDlgCalMgr::UpdatePairState() {
    const int pc = m_selected[kComputer];
    const int gauge = m_selected[kGauge];
    if (pc < 0 || gauge < 0)
        return false;
    const int picture = m_model.PairPicture(pc, gauge);
    // Picture 0 means the two records are no pair: the sign is cleared if one was shown, otherwise
    // there is nothing to do.
    if (picture == 0) {
        if (!m_pairShown)
            return false;
        m_pairShown = false;
        SetPairPicture(0);
        return true;
    }
    if (m_pairShown) {
        // Still alike; the sign follows the records now compared.
        if (picture != m_pairPicture)
            SetPairPicture(picture);
        return false;
    }
    m_pairShown = true;
    SetPairPicture(picture);
    return true;
}

// Shows the selected record of one side in its box and layer list, then takes the other side along
// to the matching record.
void CDlgCalMgr::ShowRecord(Side side) {
    const int entry = m_selected[side];
    CCa2RecListCtrl* list = m_lists[side];
    // SelectOnly does not signal back to the dialog, so this does not call OnItemSelected again.
    list->SelectOnly(list->FindItemByEntry(entry));
    const CalRecList::Entry* e = m_model.List(side).GetEntry(entry);
    const std::vector<QString> texts = FieldTexts(side, entry);
    if (!texts.empty()) {
        for (int f = 0; f < 5; ++f)
            SetText(m_fields[side][f], texts[static_cast<size_t>(f)]);
        SetText(m_fileName[side], texts[5]);
        // Reading e needs no test here: FieldTexts returns texts only for an entry that exists.
        if (side == kGauge)
            SetText(m_timeStamp, QString::fromStdString(CalMgrModel::TimeStampText(e->timeStamp)));
    }
    FillLayerList(side, entry);
    // The matching record usually points back at this one, so without m_updating the two sides
    // would select each other without end. With the flag set, the inner ShowRecord fills its own
    // box and stops. DropOnGaugeList and DropInBin set it too, to choose both sides themselves.
    if (!m_updating && e && e->matchIndex >= 0) {
        m_updating = true;
        SelectEntry(Other(side), e->matchIndex);
        m_updating = false;
    }
}

// Does by hand what a click would do, because SelectOnly keeps quiet towards the dialog. An entry
// without a row, such as -1, changes nothing.
void CDlgCalMgr::SelectEntry(Side side, int entry) {
    QTreeWidgetItem* item = m_lists[side]->FindItemByEntry(entry);
    if (!item)
        return;
    m_lists[side]->SelectOnly(item);
    OnItemSelected(side, item);
}

// Only asks for painting; no text changes. The layer list then fetches its cell colours again with
// the current pair state.
void CDlgCalMgr::RepaintSide(Side side) {
    for (QLineEdit* edit : m_fields[side])
        edit->update();
    m_layers[side]->viewport()->update();
}

// Colours the fields of both sides, since each is judged against the record selected opposite. The
// file name and the time stamp have no such colour and are left out.
void CDlgCalMgr::RefreshFieldColours() {
    for (Side side : {kComputer, kGauge}) {
        for (int f = 0; f < 5; ++f) {
            const CellColour c =
                m_model.FieldColour(side, m_selected[side], f, m_selected[Other(side)]);
            // Starting from the application's palette each time removes the colour of the record
            // shown before when the new one uses the default.
            QPalette palette = QApplication::palette();
            if (!c.useDefault)
                ShowColouredText(palette, QColor(c.text.r, c.text.g, c.text.b));
            m_fields[side][f]->setPalette(palette);
        }
        m_layers[side]->viewport()->update();
        m_lists[side]->viewport()->update();
    }
}

// ---- drag and drop ----------------------------------------------------------------------------

void CDlgCalMgr::OnDragBegins(Side source, QTreeWidgetItem* item) {
    // 1 stands for the computer's list and 2 for the gauge's, because 0 has to mean that no drag
    // is running.
    m_dragSource = source == kComputer ? 1 : 2;
    m_dragEntry = CCa2RecListCtrl::EntryOf(item);
    const std::string status = m_model.DragStartStatus(source, m_dragEntry);
    if (!status.empty())
        SetStatus(status, kStatusTicks);
    m_dragState = kNoDrag;
    // Called directly, without a comparison of states, so the drag has its cursor before the first
    // move.
    SetDragState(kOverNothing);
}

// Each control's own rectangle decides, in its own coordinates. The gaps, the record boxes and the
// layer lists all count as kOverNothing.
DragState CDlgCalMgr::StateAt(QPoint global) const {
    const auto inside = [global](const QWidget* w) {
        return w->rect().contains(w->mapFromGlobal(global));
    };
    if (inside(m_lists[kComputer]))
        return kOverComputer;
    if (inside(m_lists[kGauge]))
        return kOverGauge;
    if (inside(m_bin))
        return kOverBin;
    return kOverNothing;
}

void CDlgCalMgr::OnDragMoved(QPoint global) {
    if (m_dragSource == 0)
        return;
    // The list ends the drag and reports it as not dropped, so OnDragEnded does the clearing up
    // and no drop is carried out.
    if (!rect().contains(mapFromGlobal(global))) {
        // Leaving the dialog cancels the drag.
        m_lists[m_dragSource == 1 ? kComputer : kGauge]->CancelDrag();
        return;
    }
    const DragState state = StateAt(global);
    // Only a change of place is handled; otherwise each mouse move would restart the warning's
    // countdown in the status line.
    if (state != m_dragState)
        SetDragState(state);
}

// Takes the drag to a new place and shows the model's answer for it: a warning, the bin's picture
// and the cursor. The bin gets its plain picture back before m_dragState is overwritten, since the
// old state is what tells that the drag is leaving it.
void CDlgCalMgr::SetDragState(DragState state) {
    if (m_dragState == kOverBin && state != kOverBin)
        SetBinPicture(kPictureBin);
    m_dragState = state;
    const Side source = m_dragSource == 1 ? kComputer : kGauge;
    const CalMgrModel::DragFeedback f = m_model.Feedback(source, m_dragEntry, state);
    if (!f.warning.empty())
        SetStatus(f.warning, kStatusTicks);
    if (state == kOverBin)
        SetBinPicture(f.binPicture);
    SetCursor(f.cursor);
}

void CDlgCalMgr::SetCursor(int id) {
    m_cursor = id;
    // Override cursors form a stack: the first one of a drag is pushed and later ones replace it,
    // so the single restore in EndDrag brings the normal cursor back.
    if (m_cursorSet) {
        QApplication::changeOverrideCursor(calmgrart::Cursor(id));
    } else {
        QApplication::setOverrideCursor(calmgrart::Cursor(id));
        m_cursorSet = true;
    }
}

// Ends the drag and carries out the drop. Only three cases act: computer to gauge copies, gauge to
// computer explains in a box, and gauge to bin marks the record. A cancelled drag keeps kNoDrag
// and matches none of them.
void CDlgCalMgr::OnDragEnded(QPoint global, bool dropped) {
    if (m_dragSource == 0)
        return;
    const int source = m_dragSource;
    DragState state = kNoDrag;
    if (dropped && rect().contains(mapFromGlobal(global))) {
        // The place is worked out again from the point of release, which may differ from the last
        // move reported.
        state = StateAt(global);
        if (state != m_dragState)
            SetDragState(state);
    }
    // Copied first, because EndDrag sets m_dragEntry to -1.
    const int entry = m_dragEntry;
    // The drag is over before any box shows.
    EndDrag();
    if (source == 1 && state == kOverGauge)
        DropOnGaugeList(entry);
    else if (source == 2 && state == kOverComputer)
        ShowMessageBox(kTextGaugeToPc, kMbOk);
    else if (source == 2 && state == kOverBin)
        DropInBin(entry);
}

// Puts the bin, the cursor and the drag fields back to rest. With m_dragSource at 0, a late move
// or end of the same drag is ignored.
void CDlgCalMgr::EndDrag() {
    if (m_dragState == kOverBin)
        SetBinPicture(kPictureBin);
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_cursor = 0;
    m_dragState = kNoDrag;
    m_dragSource = 0;
    m_dragEntry = -1;
}

// Copies a computer record into the gauge's list through the model and selects the copy together
// with its source.
void CDlgCalMgr::DropOnGaugeList(int entry) {
    const CalRecList::Entry* e = m_model.List(kComputer).GetEntry(entry);
    if (!e)
        return;
    if (e->stateFlags & kUnusableBits) {
        ShowMessageBox(CalMgrModel::DropRefusalText(m_model.DropOnGaugeList(entry)), kMbOk);
        return;
    }
    SetStatus(
        "Dropped PC cal '" + m_model.List(kComputer).GetDisplayName(entry) + "' on Gauge List",
        kStatusTicks);
    // Receives the index of the new gauge entry, which is used only after the result Copied.
    int32_t copy = -1;
    const CalMgrModel::Drop result = m_model.DropOnGaugeList(entry, &copy);
    if (result != CalMgrModel::Drop::Copied) {
        if (const char* text = CalMgrModel::DropRefusalText(result))
            ShowMessageBox(text, kMbOk);
        return;
    }
    FillBoth();
    // The flag keeps ShowRecord from jumping to a matching record, so exactly these two entries
    // end up selected: the copy and the record it came from.
    m_updating = true;
    SelectEntry(kGauge, copy);
    SelectEntry(kComputer, entry);
    m_updating = false;
}

// Lets the model handle the dropped gauge record, then rebuilds both lists and selects the same
// entries as before the drop.
void CDlgCalMgr::DropInBin(int entry) {
    // Taken before the refill and the gauge's selection, so the computer's side returns to the
    // record the user was looking at. If none was selected, SelectEntry finds no row and does
    // nothing.
    const int pcSelected = m_selected[kComputer];
    SetStatus("Marking Cal Record '" + m_model.List(kGauge).GetDisplayName(entry) +
                  "' for deletion from the uTROV-ts",
              kStatusTicks);
    m_model.DropInBin(entry);
    FillBoth();
    m_updating = true;
    SelectEntry(kGauge, entry);
    SelectEntry(kComputer, pcSelected);
    m_updating = false;
    SetBinPicture(kPictureBin);
}
