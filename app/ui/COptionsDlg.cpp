/*
 * Shows the program's options as one form and hands the edited set to
 * optionsdlg::ApplyOptionsDlgValues when the user accepts it. Values travel from the
 * COptionsDlgValues passed in, through OnInitDialog into the controls, and back through
 * ReadControls in accept. While the dialog is open the line edits hold the numbers: each
 * CSpinButton reads and rewrites its edit's text, and the change handlers correct that text as it
 * changes. The low-pass text and its checkbox together decide whether OK is enabled.
 */
#include "app/ui/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/DialogText.h"

namespace {

// Selects this dialog's entries in the text lookup and also serves as its object name.
constexpr int kDialogId = 101;

// Id 0 gives the window title. For the combo boxes 1074 and 1145 the text is a list of entries
// separated by newlines.
QString Text(int controlId) {
    return dialogtext::Text(kDialogId, controlId);
}

// Sets the decimal id as object name, so findChild can locate a control by "1142", and returns the
// same pointer so that creation and naming fit in one expression.
template <class Widget>
Widget* Named(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

// Keeps no number of its own: the position is whatever the buddy's text says. The buddy must
// therefore exist first and stay alive while the buttons can be used.
CSpinButton::CSpinButton(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    // Holding the button down repeats clicked, so the value keeps stepping.
    up->setAutoRepeat(true);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    for (QToolButton* button : {up, down}) {
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    // Lets the Up and Down keys step the value while the focus is in the edit.
    m_buddy->installEventFilter(this);
}

// A result below the minimum becomes 0, which equals the minimum for both spins of this dialog.
int CSpinButton::GetPos() const {
    const int position = optionsdlg::SpinPosition(m_buddy->text().toStdString(), m_maximum);
    return position < m_minimum ? 0 : position;
}

// Clamps before writing, so a stored or stepped value outside the range lands on the nearest
// limit. A changed text emits textChanged, which runs the dialog's change handler before setText
// returns.
void CSpinButton::SetPos(int position) {
    m_buddy->setText(QString::number(std::clamp(position, m_minimum, m_maximum)));
}

// Starts from the current text, so typed digits count. From position 0 a step down asks for -1 and
// SetPos brings it back to 0.
void CSpinButton::Step(int delta) {
    SetPos(GetPos() + delta);
}

bool CSpinButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key so that the line edit doesn't handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

COptionsDlg::COptionsDlg(const COptionsDlgValues& values, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(0));

    auto* units = Named(new QGroupBox(Text(1160), this), 1160);
    m_mils = Named(new QRadioButton(Text(1159), units), 1159);
    m_microns = Named(new QRadioButton(Text(1158), units), 1158);
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->addWidget(m_mils);
    unitsLayout->addWidget(m_microns);

    // The spin edits take digits; the letters of "Off" may stand in them until the change
    // handler removes them.
    const QRegularExpression spinChars(QStringLiteral("[0-9Of]*"));
    auto* exportGroup = Named(new QGroupBox(Text(1076), this), 1076);
    m_numberFormat = Named(new QComboBox(exportGroup), 1074);
    m_recordsToSkip = Named(new QLineEdit(exportGroup), 1142);
    m_minConfidence = Named(new QLineEdit(exportGroup), 1057);
    for (QLineEdit* edit : {m_recordsToSkip, m_minConfidence}) {
        edit->setAlignment(Qt::AlignRight);
        // The validator restrains user input only; setText bypasses it, so SetPos and the change
        // handlers can write freely.
        edit->setValidator(new QRegularExpressionValidator(spinChars, edit));
        edit->setMaximumWidth(60);
    }
    m_recordsToSkipSpin = Named(
        new CSpinButton(m_recordsToSkip, 0, optionsdlg::kMaxRecordsToSkip, exportGroup), 1144);
    m_minConfidenceSpin = Named(
        new CSpinButton(m_minConfidence, 0, optionsdlg::kMaxMinConfidence, exportGroup), 1058);
    auto* exportLayout = new QGridLayout(exportGroup);
    exportLayout->addWidget(Named(new QLabel(Text(1064), exportGroup), 1064), 0, 0);
    exportLayout->addWidget(m_numberFormat, 0, 1, 1, 2);
    exportLayout->addWidget(Named(new QLabel(Text(1143), exportGroup), 1143), 1, 0);
    exportLayout->addWidget(m_recordsToSkip, 1, 1);
    exportLayout->addWidget(m_recordsToSkipSpin, 1, 2);
    exportLayout->addWidget(Named(new QLabel(Text(1108), exportGroup), 1108), 2, 0);
    exportLayout->addWidget(m_minConfidence, 2, 1);
    exportLayout->addWidget(m_minConfidenceSpin, 2, 2);

    auto* wave = Named(new QGroupBox(Text(1212), this), 1212);
    m_autoBaseline = Named(new QCheckBox(Text(1029), wave), 1029);
    m_sortBy = Named(new QComboBox(wave), 1145);
    auto* waveLayout = new QGridLayout(wave);
    waveLayout->addWidget(m_autoBaseline, 0, 0, 1, 2);
    waveLayout->addWidget(Named(new QLabel(Text(1146), wave), 1146), 1, 0);
    waveLayout->addWidget(m_sortBy, 1, 1);

    auto* autogauge = Named(new QGroupBox(Text(1211), this), 1211);
    m_calLayerReadOnly = Named(new QCheckBox(Text(1035), autogauge), 1035);
    m_autogaugeEnabled = Named(new QCheckBox(Text(1066), autogauge), 1066);
    m_autoMarkVerified = Named(new QCheckBox(Text(1022), autogauge), 1022);
    m_showConfidence = Named(new QCheckBox(Text(1023), autogauge), 1023);
    m_showAdvanced = Named(new QCheckBox(Text(1036), autogauge), 1036);
    auto* autogaugeLayout = new QVBoxLayout(autogauge);
    for (QCheckBox* box : {m_calLayerReadOnly, m_autogaugeEnabled, m_autoMarkVerified,
                           m_showConfidence, m_showAdvanced})
        autogaugeLayout->addWidget(box);

    m_lowPassGroup = Named(new QGroupBox(Text(1210), this), 1210);
    m_useCustomLpf = Named(new QCheckBox(Text(1121), m_lowPassGroup), 1121);
    m_lowPassLabel = Named(new QLabel(Text(1104), m_lowPassGroup), 1104);
    m_lowPass = Named(new QLineEdit(m_lowPassGroup), 1103);
    m_lowPass->setAlignment(Qt::AlignRight);
    // Ten digits can exceed a 32-bit int, as 9999999999 does, so the entry is passed on as text
    // and LpfCutoffFromDialog judges it.
    m_lowPass->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_lowPass));
    auto* lowPassLayout = new QGridLayout(m_lowPassGroup);
    lowPassLayout->addWidget(m_useCustomLpf, 0, 0, 1, 2);
    lowPassLayout->addWidget(m_lowPassLabel, 1, 0);
    lowPassLayout->addWidget(m_lowPass, 1, 1);

    m_ok = Named(new QPushButton(QString::fromStdString(VekLoadString(1)), this), 1);
    m_ok->setDefault(true);
    auto* cancel = Named(new QPushButton(QString::fromStdString(VekLoadString(2)), this), 2);
    connect(m_ok, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(units, 0, 0);
    grid->addWidget(exportGroup, 1, 0, 2, 1);
    grid->addWidget(wave, 0, 1);
    grid->addWidget(autogauge, 1, 1);
    grid->addWidget(m_lowPassGroup, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // textChanged also fires for setText, so the initial fill passes through these handlers. The
    // checkboxes use clicked, which setChecked does not emit, so OnInitDialog has to call their
    // handlers itself.
    connect(m_recordsToSkip, &QLineEdit::textChanged, this, &COptionsDlg::OnChangeRecordsToSkip);
    connect(m_minConfidence, &QLineEdit::textChanged, this, &COptionsDlg::OnChangeMinConfidence);
    connect(m_useCustomLpf, &QCheckBox::clicked, this, &COptionsDlg::OnUseCustomLpf);
    connect(m_showAdvanced, &QCheckBox::clicked, this, &COptionsDlg::OnShowAdvanced);
    connect(m_lowPass, &QLineEdit::textChanged, this, &COptionsDlg::UpdateOkButton);
    // Must stay last: it uses the controls created above and relies on the connections.
    OnInitDialog();
}

void COptionsDlg::OnInitDialog() {
    // Entries go in before the index is set, because an empty combo box cannot select one.
    for (const QString& entry : Text(1074).split('\n'))
        m_numberFormat->addItem(entry);
    m_numberFormat->setCurrentIndex(m_values.decimalComma == 1 ? 1 : 0);
    m_recordsToSkipSpin->SetPos(m_values.recordsToSkip);
    m_minConfidenceSpin->SetPos(m_values.minExportConfidence);
    (m_values.units == 1 ? m_microns : m_mils)->setChecked(true);
    m_calLayerReadOnly->setChecked(m_values.calLayerReadOnly != 0);
    m_autogaugeEnabled->setChecked(m_values.autogaugeEnabled != 0);
    m_autoMarkVerified->setChecked(m_values.autoMarkVerified != 0);
    m_showConfidence->setChecked(m_values.showAutogaugeConfidence != 0);
    // Setting the text can run UpdateOkButton while the checkbox is still unchecked. The
    // OnUseCustomLpf call below settles the OK button once both inputs are in place.
    m_lowPass->setText(QString::fromStdString(m_values.lowPassText));
    m_useCustomLpf->setChecked(m_values.useCustomLpf);
    // The advanced state has no value of its own: the group starts open exactly when a custom
    // cutoff is in use.
    m_showAdvanced->setChecked(m_values.useCustomLpf);
    OnShowAdvanced();
    OnUseCustomLpf();
    for (const QString& entry : Text(1145).split('\n'))
        m_sortBy->addItem(entry);
    // Only 1 to 4 select themselves; a stored 7 or -1 shows entry 0.
    m_sortBy->setCurrentIndex(m_values.sortWaveRecordsBy >= 1 && m_values.sortWaveRecordsBy <= 4
                                  ? m_values.sortWaveRecordsBy
                                  : 0);
    m_autoBaseline->setChecked(m_values.autoBaseline != 0);
}

namespace {

// Replaces the edit's text with the form SpinEditText returns and puts the cursor at the end. No
// result means the text is left alone, cursor included.
void FollowSpinEdit(QLineEdit* edit, int maximum) {
    const std::optional<std::string> text =
        optionsdlg::SpinEditText(edit->text().toStdString(), maximum);
    if (!text)
        return;
    const QString newText = QString::fromStdString(*text);
    // setText re-enters this function through textChanged. Writing only a differing text ends that
    // recursion once the text is already in its corrected form.
    if (newText != edit->text())
        edit->setText(newText);
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

}  // namespace

void COptionsDlg::OnChangeRecordsToSkip() {
    FollowSpinEdit(m_recordsToSkip, optionsdlg::kMaxRecordsToSkip);
}

void COptionsDlg::OnChangeMinConfidence() {
    FollowSpinEdit(m_minConfidence, optionsdlg::kMaxMinConfidence);
}

// Disabling the field keeps its text, so ReadControls still returns it.
void COptionsDlg::OnUseCustomLpf() {
    m_lowPass->setEnabled(m_useCustomLpf->isChecked());
    UpdateOkButton();
}

// Changes visibility only. The hidden checkbox and cutoff keep their state and are still read on
// OK.
void COptionsDlg::OnShowAdvanced() {
    const bool show = m_showAdvanced->isChecked();
    // The casts give the braced list a single element type, which the loop needs.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_lowPassGroup), static_cast<QWidget*>(m_useCustomLpf),
          static_cast<QWidget*>(m_lowPass), static_cast<QWidget*>(m_lowPassLabel)})
        widget->setVisible(show);
}

void COptionsDlg::UpdateOkButton() {
    // A custom cutoff must be a number of at least 1 MHz before OK can store it.
    m_ok->setEnabled(optionsdlg::LpfCutoffFromDialog(m_useCustomLpf->isChecked(),
                                                     m_lowPass->text().toStdString())
                         .has_value());
}

// Starts from the values passed in, so a field without a control here is carried through
// unchanged, apart from those assigned below.
COptionsDlgValues COptionsDlg::ReadControls() const {
    COptionsDlgValues values = m_values;
    values.units = m_microns->isChecked() ? 1 : 0;
    values.decimalComma = m_numberFormat->currentIndex() == 1 ? 1 : 0;
    values.lowPassText = m_lowPass->text().toStdString();
    values.useCustomLpf = m_useCustomLpf->isChecked();
    // No control sets this: 0 goes out whatever came in.
    values.exportToIpqc = 0;
    values.recordsToSkip = m_recordsToSkipSpin->GetPos();
    values.minExportConfidence = m_minConfidenceSpin->GetPos();
    values.calLayerReadOnly = m_calLayerReadOnly->isChecked() ? 1 : 0;
    values.autogaugeEnabled = m_autogaugeEnabled->isChecked() ? 1 : 0;
    values.autoMarkVerified = m_autoMarkVerified->isChecked() ? 1 : 0;
    values.showAutogaugeConfidence = m_showConfidence->isChecked() ? 1 : 0;
    // The index is -1 when nothing is selected; that and anything above 4 are stored as 0.
    const int sort = m_sortBy->currentIndex();
    values.sortWaveRecordsBy = sort >= 1 && sort <= 4 ? sort : 0;
    values.autoBaseline = m_autoBaseline->isChecked() ? 1 : 0;
    return values;
}

// The dialog closes only if the values were applied. Otherwise it stays open with the entries
// intact and the focus moves to the cutoff field.
void COptionsDlg::accept() {
    if (!optionsdlg::ApplyOptionsDlgValues(ReadControls())) {
        m_lowPass->setFocus();
        return;
    }
    QDialog::accept();
}
