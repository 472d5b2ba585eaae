/*
 * Shows one log record as a block of labelled fields above a list of layers. Create builds all
 * labels, cells and fonts once. SetDataProvider then measures the texts of the whole log, so that
 * the columns need not move from record to record, and Layout places everything for the current
 * width. ShowRecord formats a record and writes just the texts that differ. Without a provider
 * ShowRecord and Layout do nothing, so the order is Create, SetDataProvider, ShowRecord.
 */
#include "jobs/ui/CLogCtrl.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "core/VekCLocale.h"
#include "core/VekStringTable.h"
#include "jobs/JobWaveFilter.h"
#include "jobs/ui/CachedTextDelegate.h"
#include "platform/Cp1252Text.h"
#include "settings/CLogCtrlOptions.h"
#include "settings/COptions.h"

namespace {

// Place of a field in the header block: row counts from 0, column from 1, so array access by
// column subtracts 1. Fields of one column share the label and value widths.
struct FieldPlace {
    uint32_t labelId;
    int row;
    int column;  // 1 to 3
};

// Indexed by CLogCtrl::Field.
constexpr std::array<FieldPlace, CLogCtrl::kFieldCount> kFields = {{
    {9002, 2, 3},  // "Record #:"
    {9032, 3, 2},  // "Loc # / Placement #:"
    {9004, 2, 1},  // "Loc Name:"
    {9000, 0, 1},  // "Job #:"
    {9001, 0, 2},  // "Operator:"
    {9005, 1, 1},  // "Date:"
    {9008, 1, 2},  // "Time:"
    {9006, 0, 3},  // "Revision:"
    {9007, 3, 1},  // "Robot / Sensor:"
    {9031, 2, 2},  // "LPF:"
    {9010, 3, 3},  // "Temperature:"
    {9011, 1, 3},  // "Log:"
}};

// Strings needed by name outside kListColumns. The thickness title is replaced with each record
// shown, so its width is reckoned from 9108 and not from the 9107 in its column's entry.
constexpr uint32_t kStrLayer = 9100;
constexpr uint32_t kStrVelocity = 9104;
constexpr uint32_t kStrTime = 9106;
constexpr uint32_t kStrThicknessMils = 9108;
constexpr uint32_t kStrConfidence = 9105;
constexpr uint32_t kStrTooThin = 9462;

struct ColumnSpec {
    uint32_t titleId;
    Qt::Alignment alignment;
};
// Indexed by list column; the alignment serves the title and the cells below it.
constexpr std::array<ColumnSpec, CLogCtrl::kColumns> kListColumns = {{
    {9100, Qt::AlignHCenter},
    {9148, Qt::AlignLeft},
    {9102, Qt::AlignLeft},
    {9103, Qt::AlignLeft},
    {9104, Qt::AlignHCenter},
    {9106, Qt::AlignHCenter},
    {9107, Qt::AlignHCenter},
    {9105, Qt::AlignLeft},
}};

QString Str(uint32_t id) {
    return QString::fromStdString(VekLoadString(id));
}

// The record's own texts are Windows-1252 bytes; the table's own texts are UTF-8.
bool IsRecordTextField(CLogCtrl::Field f) {
    return f == CLogCtrl::kFieldPanel || f == CLogCtrl::kFieldJob ||
           f == CLogCtrl::kFieldOperator || f == CLogCtrl::kFieldDate || f == CLogCtrl::kFieldTime;
}
// Layer name, code and vendor, which come from the record itself.
bool IsRecordTextColumn(int column) {
    return column >= 1 && column <= 3;
}

QString FieldText(CLogCtrl::Field field, const std::string& text) {
    return IsRecordTextField(field) ? FromCp1252(text) : QString::fromStdString(text);
}

// A null text counts as empty; the rest is trimmed before it is measured.
std::string ProviderText(const char* text) {
    return TrimText(text ? std::string(text) : std::string());
}

// As "%*.*f" formats v with "." as the decimal point, without going through printf: the table
// is sized from every value of a job, hundreds of thousands of them.
std::string FixedText(double v, int width, int precision) {
    // Room for the largest double: 309 digits before the point, a sign, the point and the few
    // decimals asked for here.
    char digits[400];
    const auto r =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, precision);
    // A failed conversion gives an empty text, which is then padded like any other.
    std::string text(digits, r.ec == std::errc() ? r.ptr : digits);
    // The width is a minimum, as in printf: 12.5 with width 6 and precision 2 gives " 12.50",
    // while a longer text is never cut.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

// The sign is a marker and not part of the number: 0.87 gives " 87", and -0.87 gives " 87"
// followed by a space and string 9462.
std::string ConfidenceText(double confidence) {
    const double c = confidence * 100.0;
    return c < 0 ? FixedText(-c, 3, 0) + " " + VekLoadString(kStrTooThin) : FixedText(c, 3, 0);
}

// Passed on as the formatDate setting, so the same function serves for measuring and for showing.
// The second parameter exists for that signature and is not used.
std::string FormatDateSetting(const std::string& date, const void*) {
    // Before the settings have read a date format the date shows as the record holds it.
    const COptions* options = COptions::GetInstance();
    return options && !options->DateFormat.empty() ? options->FormatDate(date) : date;
}

// Widest of a set of texts; each distinct text is measured once.
class WidestText {
public:
    // cp1252 tells Measure how to decode the bytes: true for the record's own texts, false for
    // UTF-8. A wrong choice would measure other characters than those shown.
    explicit WidestText(bool cp1252) : m_cp1252(cp1252) {}
    // The set drops repeats, so a log with thousands of equal names costs one measurement for each
    // distinct name.
    void Add(std::string text) { m_texts.insert(std::move(text)); }
    // An empty set measures 0.
    int Measure(const QFontMetrics& fm) const {
        int widest = 0;
        for (const std::string& t : m_texts)
            widest = std::max(
                widest, fm.horizontalAdvance(m_cp1252 ? FromCp1252(t) : QString::fromStdString(t)));
        return widest;
    }

private:
    bool m_cp1252;
    std::unordered_set<std::string> m_texts;
};

}  // namespace

CLogCtrl::CLogCtrl(QWidget* parent) : QWidget(parent) {
    // The system's window colour behind the fields, its window-text colour on them; both follow
    // palette changes.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The subscription starts before Create has made the list, so the handler has to allow for its
    // absence.
    if (CLogCtrlOptions* options = CLogCtrlOptions::GetInstance())
        Subscribe(options, &CLogCtrl::OnLogOptionsChanged);
}

CLogCtrl::~CLogCtrl() = default;

// Builds the child widgets, fonts and fixed heights. The widths that depend on the log's contents
// stay open until SetDataProvider.
bool CLogCtrl::Create(const QString& name, int visibleRows) {
    setObjectName(name);
    m_nVisibleRows = std::max(0, visibleRows);
    // Three rows beyond the layer rows: 5 visible layers make a list of 8. A negative count is
    // taken as 0, so m_nRows is at least 3 and can be divided by below.
    m_nRows = m_nVisibleRows + 3;

    m_wndList = new QTableWidget(m_nRows, m_nColumns, this);
    m_wndList->setObjectName(QStringLiteral("0"));
    m_wndList->verticalHeader()->hide();
    m_wndList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndList->setSortingEnabled(false);
    m_wndList->horizontalHeader()->setSectionsClickable(false);
    m_wndList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With both scroll bars off, the height and column widths set by this class decide what can be
    // seen.
    m_wndList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wndList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_wndList->setWordWrap(false);
    // A table to read: it takes no focus and starts with no current cell.
    m_wndList->setFocusPolicy(Qt::NoFocus);
    // Each record shown repaints the cells whose texts changed: their laid-out texts are kept.
    m_wndList->setItemDelegate(new CachedTextDelegate(m_wndList));

    const CLogCtrlOptions* options = CLogCtrlOptions::GetInstance();
    for (int c = 0; c < m_nColumns; ++c) {
        const ColumnSpec& spec = kListColumns[static_cast<size_t>(c)];
        // Missing options count as confidence off. The column remains in either case and only its
        // title turns blank, so column numbers never shift.
        const bool confidenceOff = c == 7 && !(options && options->m_bShowConfidence);
        auto* title = new QTableWidgetItem(confidenceOff ? QStringLiteral(" ") : Str(spec.titleId));
        title->setTextAlignment(spec.alignment | Qt::AlignVCenter);
        m_wndList->setHorizontalHeaderItem(c, title);
        // Every cell gets its item now; SetCell changes texts only and skips a cell without an
        // item.
        for (int r = 0; r < m_nRows; ++r) {
            auto* cell = new QTableWidgetItem(QString());
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cell->setTextAlignment(spec.alignment | Qt::AlignVCenter);
            m_wndList->setItem(r, c, cell);
        }
    }

    const QString face = m_wndList->font().family();
    m_boldFont = QFont(face);
    // Set in pixels on purpose of the metrics below: pixelSize() returns -1 for a font sized in
    // points, and m_g would come out wrong.
    m_boldFont.setPixelSize(13);
    m_boldFont.setWeight(QFont::Bold);
    m_normalFont = QFont(face);
    m_normalFont.setPixelSize(13);
    m_normalFont.setWeight(QFont::Normal);

    for (int f = 0; f < kFieldCount; ++f) {
        auto* label = new QLabel(Str(kFields[static_cast<size_t>(f)].labelId), this);
        label->setFont(m_boldFont);
        label->setForegroundRole(QPalette::Text);
        m_labels[static_cast<size_t>(f)] = label;
        // This field is answered by a check box, created below, and gets no value label.
        if (f == kFieldLog)
            continue;
        auto* value = new QLabel(this);
        value->setFont(m_normalFont);
        value->setForegroundRole(QPalette::Text);
        // Without this QLabel would take a record text that looks like markup for rich text.
        value->setTextFormat(Qt::PlainText);
        m_values[static_cast<size_t>(f)] = value;
    }
    m_wndLogCheck = new QCheckBox(this);
    m_wndLogCheck->setObjectName(QString::number(kLogCheckId));
    // clicked comes from the user alone. ShowRecord's setChecked does not raise it, so showing a
    // record never writes a flag back.
    connect(m_wndLogCheck, &QCheckBox::clicked, this, &CLogCtrl::OnLogCheckClicked);
    // Where a field reaches into the list, the list is drawn on top.
    m_wndList->raise();
    m_wndList->setCurrentIndex(QModelIndex());

    const QFontMetrics bold(m_boldFont);
    // Height of one header line; a negative leading is not allowed to shrink it.
    m_h = bold.height() + std::max(0, bold.leading());
    // The font's internal leading: what its line takes beyond the character height.
    m_g = std::max(1, bold.height() - m_boldFont.pixelSize());

    const int rowHeight = m_wndList->verticalHeader()->defaultSectionSize();
    const int rowsBottom = rowHeight * m_nRows;
    const int headerBottom = m_wndList->horizontalHeader()->sizeHint().height();
    m_cyList = headerBottom + rowsBottom + 2 * m_wndList->frameWidth();
    // One list row less a pixel: 8 rows of 30 give 240 / 8 - 1 = 29.
    m_cyRowAllowance = rowsBottom / m_nRows - 1;
    // Each header line takes its height and a gap, with one more gap at the end; Layout sets the
    // fields on the same grid.
    m_cyHeader = (m_h + m_g) * kHeaderLines + m_g;

    m_labelSize = {};
    for (int f = 0; f < kFieldCount; ++f) {
        const size_t col = static_cast<size_t>(kFields[static_cast<size_t>(f)].column - 1);
        const QString text = m_labels[static_cast<size_t>(f)]->text();
        // Every column keeps the size of its widest label, so the values beside them line up.
        m_labelSize[col] =
            m_labelSize[col].expandedTo(QSize(bold.horizontalAdvance(text), bold.height()));
    }
    m_valueSize = {};
    m_cxWanted = m_cyWanted = 0;
    return true;
}

// Binds the source of the records and sizes the control for all of them. Null only unbinds: the
// texts on screen stay, but nothing is read any more. Expects Create to have run, since the fonts
// and label sizes come from there.
void CLogCtrl::SetDataProvider(DataProvider* provider) {
    m_pDataProvider = provider;
    if (!provider || !m_wndList)
        return;

    // Header values are measured in the bold font though shown in the normal one, which usually
    // leaves them a little spare width.
    const QFontMetrics bold(m_boldFont);
    // One set for each header column. The flag follows the encoding: columns 1 and 2 measure
    // record texts, column 3 the revision number formatted here.
    std::array<WidestText, 3> values = {WidestText(true), WidestText(true), WidestText(false)};
    std::array<WidestText, kColumns> cells = {
        WidestText(false), WidestText(true),  WidestText(true),  WidestText(true),
        WidestText(false), WidestText(false), WidestText(false), WidestText(false)};
    const LogRecordSettings settings = Settings();
    // A negative count is read as an empty log, as is a negative layer count below.
    const int count = std::max<int>(0, provider->GetRecordCount());
    int maxLayers = 0;
    for (int r = 0; r < count; ++r) {
        values[0].Add(ProviderText(provider->GetJobNumber(r)));
        values[0].Add(ProviderText(provider->GetPanelName(r)));
        // Measured in the user's date format, which can be wider than the stored date.
        values[0].Add(settings.formatDate(ProviderText(provider->GetDate(r)), nullptr));
        values[1].Add(ProviderText(provider->GetOperator(r)));
        values[1].Add(ProviderText(provider->GetTime(r)));
        values[2].Add(FixedText(provider->GetRevision(r), 10, 2));
        const int layers = std::max<int>(0, provider->GetLayerCount(r));
        maxLayers = std::max(maxLayers, layers);
        for (int j = 0; j < layers; ++j) {
            cells[0].Add(std::to_string(j));
            cells[1].Add(ProviderText(provider->GetLayerName(r, j)));
            cells[2].Add(ProviderText(provider->GetLayerCode(r, j)));
            cells[3].Add(ProviderText(provider->GetLayerVendor(r, j)));
            cells[4].Add(FixedText(provider->GetLayerVelocity(r, j), 6, 0));
            cells[5].Add(FixedText(provider->GetLayerTime(r, j), 6, 2));
            // The width is taken from the value times 25.4, whatever unit the settings name: 4.0
            // is measured as "101.600", which exceeds the minimum of 6 characters and so gets no
            // padding.
            cells[6].Add(
                FixedText(static_cast<double>(provider->GetLayerThickness(r, j)) * 25.4, 6, 3));
            // Measured with the extra string of a negative confidence, so that the wanted width
            // has room for it.
            cells[7].Add(ConfidenceText(provider->GetLayerConfidence(r, j)));
        }
    }
    for (size_t c = 0; c < 3; ++c)
        m_valueSize[c] = QSize(values[c].Measure(bold), count > 0 ? bold.height() : 0);

    const QFontMetrics list = m_wndList->fontMetrics();
    // Added to the wider of title and contents; the two outer columns get half the padding of the
    // others.
    static constexpr std::array<int, kColumns> kPadding = {12, 24, 24, 24, 24, 24, 24, 12};
    for (int c = 0; c < kColumns; ++c) {
        const uint32_t titleId =
            c == 6 ? kStrThicknessMils : kListColumns[static_cast<size_t>(c)].titleId;
        const int title = list.horizontalAdvance(Str(titleId));
        m_minColumnWidth[static_cast<size_t>(c)] =
            std::max(title, cells[static_cast<size_t>(c)].Measure(list)) +
            kPadding[static_cast<size_t>(c)];
    }

    // Wanted width of the field block: three label widths, three value widths and 11 gaps between
    // and around them.
    int header = 11 * m_g;
    for (size_t c = 0; c < 3; ++c)
        header += m_labelSize[c].width() + m_valueSize[c].width();
    int columns = 0;
    for (int w : m_minColumnWidth)
        columns += w;
    // The block and the list share one width, so the wider decides.
    m_cxWanted = std::max(header, columns);
    // Tall enough for every layer row of the largest record and its total row (no more than the
    // list's rows): the list's rows here are taller than their text, so taking whole row
    // allowances off the full list would cut the total row of the largest record.
    const int shownRows = std::min(m_nRows, maxLayers + 1);
    // With a list of 8 rows, a log of at most 4 layers asks for 5 rows, while 9 layers would need
    // 10 and are held to 8.
    m_cyWanted = m_cyHeader + m_g + m_wndList->horizontalHeader()->sizeHint().height() +
                 shownRows * m_wndList->verticalHeader()->defaultSectionSize() +
                 2 * m_wndList->frameWidth();
    updateGeometry();
    // The measured sizes are new, and a resize event may not follow, so the children are placed at
    // the present width now.
    Layout(width());
}

// Collects what formatting needs afresh at each call, so a changed option takes effect the next
// time a record is shown. Without an options object the units and the confidence switch keep the
// defaults of LogRecordSettings.
LogRecordSettings CLogCtrl::Settings() const {
    LogRecordSettings s;
    s.lpfSetting = jobwave::LpfSetting();
    if (const CLogCtrlOptions* options = CLogCtrlOptions::GetInstance()) {
        // Units not yet connected count as 0.
        s.units = options->m_pUnits ? *options->m_pUnits : 0;
        s.showConfidence = options->m_bShowConfidence != 0;
    }
    s.formatDate = &FormatDateSetting;
    return s;
}

// Reads the record through the provider, turns it into texts and compares these with what is on
// screen. Also used to refresh the current record after an option or its flag has changed.
void CLogCtrl::ShowRecord(int record) {
    if (!m_pDataProvider || !m_wndList)
        return;
    // A number out of range leaves the former record on screen and m_nCurRecord unchanged.
    if (record < 0 || record >= m_pDataProvider->GetRecordCount())
        return;
    m_nCurRecord = record;
    // Two steps: ReadLogRecord gathers the values from the provider, and FormatLogRecord turns
    // them into texts for the visible layer rows.
    const LogRecordText text = FormatLogRecord(
        ReadLogRecord(*m_pDataProvider, record, m_nFamily, Settings()), m_nVisibleRows);

    SetValue(kFieldPanel, FieldText(kFieldPanel, text.panel));
    SetValue(kFieldJob, FieldText(kFieldJob, text.job));
    SetValue(kFieldOperator, FieldText(kFieldOperator, text.operatorName));
    SetValue(kFieldDate, FieldText(kFieldDate, text.date));
    SetValue(kFieldTime, FieldText(kFieldTime, text.time));
    SetValue(kFieldRevision, FieldText(kFieldRevision, text.revision));
    SetValue(kFieldRecord, FieldText(kFieldRecord, text.record));
    // Only the labels are hidden; what the value beside one shows rests on its text alone.
    for (Field f : {kFieldLocation, kFieldRobot, kFieldTemperature})
        m_labels[f]->setVisible(text.robotFieldsShown);
    SetValue(kFieldLocation, FieldText(kFieldLocation, text.location));
    SetValue(kFieldRobot, FieldText(kFieldRobot, text.robot));
    SetValue(kFieldTemperature, FieldText(kFieldTemperature, text.temperature));
    m_labels[kFieldLpf]->setVisible(text.lpfShown);
    SetValue(kFieldLpf, FieldText(kFieldLpf, text.lpf));

    if (m_wndLogCheck->isEnabled() != text.checkEnabled)
        m_wndLogCheck->setEnabled(text.checkEnabled);
    // A negative state leaves the box as it stands; otherwise 1 checks it and any other value
    // clears it.
    if (text.checkState >= 0 && m_wndLogCheck->isChecked() != (text.checkState == 1))
        m_wndLogCheck->setChecked(text.checkState == 1);

    // Set for each record, as the title belongs to the formatted thickness texts.
    SetColumnTitle(6, QString::fromStdString(text.thicknessTitle));
    // Bounded by both the list and the formatted rows; list rows beyond the formatted ones are not
    // touched.
    for (int r = 0; r < m_nRows && r < static_cast<int>(text.rows.size()); ++r)
        for (int c = 0; c < m_nColumns; ++c) {
            const std::string& cell = text.rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
            // Decoded as in SetDataProvider, so the shown characters are those that were measured.
            SetCell(r, c, IsRecordTextColumn(c) ? FromCp1252(cell) : QString::fromStdString(cell));
        }
}

void CLogCtrl::SetValue(Field field, const QString& text) {
    QLabel* value = m_values[static_cast<size_t>(field)];
    // The null test covers the check box field, which has no value label; the comparison spares an
    // update when consecutive records share a text.
    if (value && value->text() != text)
        value->setText(text);
}

void CLogCtrl::SetCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = m_wndList->item(row, column);
    // ShowRecord passes over the whole list each time, and this test keeps unchanged cells from
    // being set again.
    if (item && item->text() != text)
        item->setText(text);
}

void CLogCtrl::SetColumnTitle(int column, const QString& text) {
    QTableWidgetItem* title = m_wndList->horizontalHeaderItem(column);
    if (title && title->text() != text)
        title->setText(text);
}

// Stores the user's choice in the log through the provider; does nothing until a record has been
// shown.
void CLogCtrl::OnLogCheckClicked(bool checked) {
    if (!m_pDataProvider || m_nCurRecord < 0)
        return;
    // Checked is stored as -1, not 1, and unchecked as 0.
    m_pDataProvider->SetLogFlag(m_nCurRecord, checked ? -1 : 0);
    // The record is read again, so the table follows what the provider now holds.
    ShowRecord(m_nCurRecord);
}

// Static, as the subject calls back with the observer it was given. Handles the confidence switch;
// a new number format is handled by CLoXDataView, which shows the record again.
void CLogCtrl::OnLogOptionsChanged(CVekObserver* observer, CVekSubject* subject, uint32_t) {
    auto* self = static_cast<CLogCtrl*>(observer);
    const auto* options = static_cast<CLogCtrlOptions*>(subject);
    if (!self || !options || !(options->m_dwChanged & CLogCtrlOptions::kConfidenceDisplayChanged))
        return;
    if (!self->m_wndList)
        return;
    // Has to agree with the title chosen in Create: a single space while confidence is off.
    self->SetColumnTitle(7, options->m_bShowConfidence ? Str(kStrConfidence) : QStringLiteral(" "));
    if (self->m_nCurRecord >= 0)
        self->ShowRecord(self->m_nCurRecord);
}

QString CLogCtrl::LabelText(Field field) const {
    const QLabel* label = m_labels[static_cast<size_t>(field)];
    return label ? label->text() : QString();
}

// Empty for the check box field, which has no value label.
QString CLogCtrl::ValueText(Field field) const {
    const QLabel* value = m_values[static_cast<size_t>(field)];
    return value ? value->text() : QString();
}

bool CLogCtrl::IsLabelShown(Field field) const {
    const QLabel* label = m_labels[static_cast<size_t>(field)];
    // isHidden looks at the label's own state, so the answer holds even while the window itself is
    // not on screen.
    return label && !label->isHidden();
}

QString CLogCtrl::CellText(int row, int column) const {
    // An item outside the table is null and gives an empty text, as does a call before Create.
    const QTableWidgetItem* item = m_wndList ? m_wndList->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

QString CLogCtrl::ColumnTitle(int column) const {
    const QTableWidgetItem* title = m_wndList ? m_wndList->horizontalHeaderItem(column) : nullptr;
    return title ? title->text() : QString();
}

void CLogCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout(width());
}

// Places the fields in three columns and spreads the list over the width cx. Needs the sizes
// measured by SetDataProvider, so it waits for a provider.
void CLogCtrl::Layout(int cx) {
    if (!m_pDataProvider || !m_wndList)
        return;
    const int g = m_g;
    const auto L = [this](int c) { return m_labelSize[static_cast<size_t>(c - 1)]; };
    const auto V = [this](int c) { return m_valueSize[static_cast<size_t>(c - 1)]; };
    // The third column is pushed to the right edge and the second is centred in the space between.
    // With cx 800, a gap of 3, labels of 80, 90 and 100 and values of 120, 100 and 60: x3 = 637,
    // left = 203 and x2 = (637 - 203 - 100 - 90) / 2 + 203 = 325.
    const int x3 = cx - V(3).width() - L(3).width() - g;
    const int left = g + L(1).width() + V(1).width();
    const int x2 = (x3 - left - V(2).width() - L(2).width()) / 2 + left;
    const std::array<int, 3> labelX = {g, x2, x3};
    const std::array<int, 3> valueX = {3 * g + L(1).width(), x2 + 2 * g + L(2).width(),
                                       x3 + 2 * g + L(3).width()};

    for (int f = 0; f < kFieldCount; ++f) {
        const FieldPlace& place = kFields[static_cast<size_t>(f)];
        // With a line height of 16 and a gap of 3, row 2 starts at 3 + 2 * 19 = 41.
        const int y = g + place.row * (m_h + g);
        const size_t col = static_cast<size_t>(place.column - 1);
        m_labels[static_cast<size_t>(f)]->setGeometry(
            QRect(QPoint(labelX[col], y), m_labelSize[col]));
        // The check box takes the position a value label would have.
        QWidget* value = f == kFieldLog ? static_cast<QWidget*>(m_wndLogCheck)
                                        : m_values[static_cast<size_t>(f)];
        value->setGeometry(QRect(QPoint(valueX[col], y), m_valueSize[col]));
    }

    // The list keeps its full height for all its rows; a lower window cuts it off at the bottom.
    m_wndList->setGeometry(0, m_cyHeader, cx, m_cyList);
    const QFontMetrics list = m_wndList->fontMetrics();
    const auto titleWidth = [&](uint32_t id) { return list.horizontalAdvance(Str(id)) + 24; };
    std::array<int, kColumns> widths{};
    // The layer, velocity, time and thickness columns get the width of their titles plus 24,
    // whatever their contents.
    widths[0] = titleWidth(kStrLayer);
    widths[4] = titleWidth(kStrVelocity);
    widths[5] = titleWidth(kStrTime);
    widths[6] = titleWidth(kStrThicknessMils);
    // What the name, code and vendor columns may share, after room for the confidence title is set
    // aside; 0 when the window is too narrow.
    const int rest = std::max(
        0, cx - widths[0] - widths[4] - widths[5] - widths[6] - titleWidth(kStrConfidence));
    // Shared in proportion to the measured widths: 400 over minimums of 100, 60 and 40 gives 200,
    // 120 and 80. The 64-bit product cannot overflow, and a base of 0 would otherwise divide by
    // zero.
    const long long shareBase =
        static_cast<long long>(m_minColumnWidth[1]) + m_minColumnWidth[2] + m_minColumnWidth[3];
    for (size_t c = 1; c <= 3; ++c)
        widths[c] =
            shareBase > 0
                ? static_cast<int>(static_cast<long long>(rest) * m_minColumnWidth[c] / shareBase)
                : 0;
    // The last column takes all that remains, including the pixels lost to rounding down in the
    // shares above.
    int used = 0;
    for (size_t c = 0; c < 7; ++c)
        used += widths[c];
    // The list's frame takes its share of the width the columns could fill.
    widths[7] = std::max(0, cx - 2 * m_wndList->frameWidth() - used);
    // Setting just the widths that changed spares the list needless relayout during a resize.
    for (int c = 0; c < kColumns; ++c)
        if (m_wndList->columnWidth(c) != widths[static_cast<size_t>(c)])
            m_wndList->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}
