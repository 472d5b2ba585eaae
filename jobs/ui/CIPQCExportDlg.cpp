/*
 * Lets the user complete the job, layer and coating values for an IPQC export, with the choices
 * read through the exporter. DoModal first runs OnInitDialog, which fills the combo boxes, puts
 * suggestions taken from the sample record into m_values and copies m_values to the controls; only
 * then does the dialog open. OK checks the texts and copies the controls back to m_values, while
 * Cancel leaves m_values as it was. Texts are Unicode in the controls and code page 1252 in
 * m_values and the item lists.
 */
#include "jobs/ui/CIPQCExportDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ShowMessageBox.h"
#include "core/VekStringTable.h"
#include "jobs/CIPQCExport.h"
#include "platform/Cp1252Text.h"

namespace {

enum : uint32_t {
    kMsgBaseColorsFailed = 9236,
    kMsgClearColorsFailed = 9237,
    kMsgPrimeColorsFailed = 9238,
    kMsgAborting = 9240,
};

QComboBox* NewCombo(int id) {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setObjectName(QString::number(id));
    return combo;
}

QSpinBox* NewLayerSpin(int id) {
    auto* spin = new QSpinBox;
    spin->setObjectName(QString::number(id));
    spin->setRange(1, 5);
    // The number changes through the arrows only.
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return spin;
}

void Message(uint32_t id) {
    ShowMessageBox(VekLoadString(id), kMbOk | kMbIconExclamation);
}

}  // namespace

// The fields are made without a parent. The form layouts hand them to their group boxes and the
// outer layout hands the boxes to the dialog, which then deletes them all.
CIPQCExportDlg::CIPQCExportDlg(CIPQCExport* exporter, QWidget* parent)
    : QDialog(parent), m_pExporter(exporter) {
    setWindowTitle(QStringLiteral("Export Data to IPQC"));
    m_vin = new QLineEdit;
    m_vin->setObjectName(QString::number(kVinEdit));
    m_model = NewCombo(kModelCombo);
    m_line = NewCombo(kLineCombo);
    m_clear = NewCombo(kClearCombo);
    m_base = NewCombo(kBaseCombo);
    m_prime = NewCombo(kPrimeCombo);
    m_clearLayer = NewLayerSpin(kClearLayerEdit);
    m_baseLayer = NewLayerSpin(kBaseLayerEdit);
    m_primeLayer = NewLayerSpin(kPrimeLayerEdit);

    auto* job = new QGroupBox(QStringLiteral("Job Information"));
    auto* jobForm = new QFormLayout(job);
    jobForm->addRow(QStringLiteral("VIN:"), m_vin);
    jobForm->addRow(QStringLiteral("Model ID:"), m_model);
    jobForm->addRow(QStringLiteral("Paint Line ID:"), m_line);

    auto* layers = new QGroupBox(QStringLiteral("TROV Layer #'s"));
    auto* layerForm = new QFormLayout(layers);
    layerForm->addRow(QStringLiteral("Clearcoat:"), m_clearLayer);
    layerForm->addRow(QStringLiteral("Basecoat:"), m_baseLayer);
    layerForm->addRow(QStringLiteral("Prime:"), m_primeLayer);

    auto* coatings = new QGroupBox(QStringLiteral("Coating ID's"));
    auto* coatingForm = new QFormLayout(coatings);
    coatingForm->addRow(QStringLiteral("Clearcoat ID:"), m_clear);
    coatingForm->addRow(QStringLiteral("Base Color ID:"), m_base);
    coatingForm->addRow(QStringLiteral("Prime Color ID:"), m_prime);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The database takes the job's code page: a text it cannot hold stays for correction.
        for (const QString& text :
             {m_vin->text(), m_model->currentText(), m_line->currentText(), m_prime->currentText(),
              m_clear->currentText(), m_base->currentText()})
            if (!CheckCp1252(text))
                return;
        // Reached only when all six texts have passed, so a refused text leaves m_values untouched
        // and the dialog open. The copy comes before accept(), so the values are in place when
        // DoModal returns.
        DoDataExchange(true);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(job);
    layout->addWidget(layers);
    layout->addWidget(coatings);
    layout->addWidget(buttons);
}

CIPQCExportDlg::~CIPQCExportDlg() = default;

QComboBox* CIPQCExportDlg::Combo(int id) const {
    switch (id) {
        case kModelCombo:
            return m_model;
        case kLineCombo:
            return m_line;
        case kPrimeCombo:
            return m_prime;
        case kClearCombo:
            return m_clear;
        case kBaseCombo:
            return m_base;
        default:
            return nullptr;
    }
}

QSpinBox* CIPQCExportDlg::Spin(int editId) const {
    switch (editId) {
        case kClearLayerEdit:
            return m_clearLayer;
        case kBaseLayerEdit:
            return m_baseLayer;
        case kPrimeLayerEdit:
            return m_primeLayer;
        default:
            return nullptr;
    }
}

// Gives -1 when the lists could not be prepared, in which case the dialog is never shown.
// Otherwise the result is kIdOk or kIdCancel.
int CIPQCExportDlg::DoModal() {
    if (!OnInitDialog())
        return -1;
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

// The guard for reads from the sample record: it needs an exporter, a job, a record at that index
// and a layer from 0 to the layer count less one. With a count of 3, layers 0 to 2 pass and 3 does
// not.
bool CIPQCExportDlg::HasSampleLayer(int layer) const {
    const IPQCJobSource* job = m_pExporter ? m_pExporter->GetJob() : nullptr;
    return job && job->GetRecordCount() > kIPQCSampleRecord && layer >= 0 &&
           layer < job->GetLayerCount(kIPQCSampleRecord);
}

// The check comes first because it also proves that m_pExporter and its job are not null. A
// missing layer gives an empty string, as in SampleLayerCode.
std::string CIPQCExportDlg::SampleLayerName(int layer) const {
    return HasSampleLayer(layer) ? m_pExporter->GetJob()->GetLayerName(kIPQCSampleRecord, layer)
                                 : std::string();
}

std::string CIPQCExportDlg::SampleLayerCode(int layer) const {
    return HasSampleLayer(layer) ? m_pExporter->GetJob()->GetLayerCode(kIPQCSampleRecord, layer)
                                 : std::string();
}

// The layer defaults must be set before the lists are filled, because the suggestions look up
// sample layers by these numbers. Suggestions go into m_values only; the final
// DoDataExchange(false) makes them visible.
bool CIPQCExportDlg::OnInitDialog() {
    m_values.clearLayer = 1;
    m_values.baseLayer = 2;
    m_values.primeLayer = 3;

    // Stores the whole text of the item found, not the search text. Without a sample layer, or
    // without a match, the member keeps its value and the field gets no suggestion.
    const auto preselect = [](QComboBox* combo, std::string& member, const std::string& search,
                              bool haveLayer) {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(ToCp1252(combo->itemText(i)));
        const int found = haveLayer ? IPQCFindItemContaining(items, search) : -1;
        if (found >= 0)
            member = items[found];
    };

    bool ok = false;
    // A loop that runs once, so that the first failed list can break out to the common abort
    // message. A base or prime color failure shows its own message first, and so does the
    // clearcoat list inside FillClearColorList; a model or line failure adds none here.
    do {
        if (!FillColorList(kBaseCombo, kBaseCoat)) {
            Message(kMsgBaseColorsFailed);
            break;
        }
        preselect(m_base, m_values.baseColor,
                  IPQCBaseColorSearch(SampleLayerCode(m_values.baseLayer)),
                  HasSampleLayer(m_values.baseLayer));
        if (!FillModelList() || !FillLineList() || !FillClearColorList())
            break;
        if (!FillColorList(kPrimeCombo, kPrime)) {
            Message(kMsgPrimeColorsFailed);
            break;
        }
        preselect(m_prime, m_values.primeColor, SampleLayerName(m_values.primeLayer),
                  HasSampleLayer(m_values.primeLayer));
        ok = true;
    } while (false);

    if (!ok) {
        Message(kMsgAborting);
        setResult(-1);
        return false;
    }
    DoDataExchange(false);
    return true;
}

// With save true the controls are copied to m_values, otherwise m_values to the controls. The
// table pairs each combo with its member, so both directions use the same pairs.
void CIPQCExportDlg::DoDataExchange(bool save) {
    using Text = std::string IPQCDialogValues::*;
    struct ComboMember {
        QComboBox* combo;
        Text member;
    };
    const ComboMember combos[] = {
        {m_model, &IPQCDialogValues::model},      {m_line, &IPQCDialogValues::paintLine},
        {m_prime, &IPQCDialogValues::primeColor}, {m_clear, &IPQCDialogValues::clearColor},
        {m_base, &IPQCDialogValues::baseColor},
    };
    if (save) {
        m_values.vin = ToCp1252(m_vin->text());
        for (const ComboMember& c : combos)
            m_values.*c.member = ToCp1252(c.combo->currentText());
        m_values.clearLayer = m_clearLayer->value();
        m_values.baseLayer = m_baseLayer->value();
        m_values.primeLayer = m_primeLayer->value();
        return;
    }
    m_vin->setText(FromCp1252(m_values.vin));
    for (const ComboMember& c : combos) {
        const QString text = FromCp1252(m_values.*c.member);
        // The stored text selects the first item that begins with it; a text no item begins
        // with (or none) is shown as typed.
        const int index = text.isEmpty() ? -1 : c.combo->findText(text, Qt::MatchStartsWith);
        // Index -1 also undoes Qt's own selection of the first item added to an empty combo. It
        // clears the edit, so the typed text has to be set afterwards.
        c.combo->setCurrentIndex(index);
        if (index < 0)
            c.combo->setEditText(text);
    }
    m_clearLayer->setValue(m_values.clearLayer);
    m_baseLayer->setValue(m_values.baseLayer);
    m_primeLayer->setValue(m_values.primeLayer);
}

// Passes ok through unchanged, so a caller can add the items and return the outcome of the read in
// one step.
bool CIPQCExportDlg::Fill(QComboBox* combo, const std::vector<std::string>& items, bool ok) {
    // Items read before a failure stay in the list.
    for (const std::string& item : items)
        combo->addItem(FromCp1252(item));
    return ok;
}

// comboId must be one that Combo() knows, since Fill uses the pointer unchecked. Without an
// exporter the list stays empty and the result is false, which ends the initialisation.
bool CIPQCExportDlg::FillColorList(int comboId, int32_t colorType) {
    std::vector<std::string> items;
    const bool ok = m_pExporter && m_pExporter->ReadColorItems(colorType, items);
    return Fill(Combo(comboId), items, ok);
}

bool CIPQCExportDlg::FillModelList() {
    std::vector<std::string> items;
    const bool ok = m_pExporter && m_pExporter->ReadIdNameItems("Model", items);
    return Fill(m_model, items, ok);
}

bool CIPQCExportDlg::FillLineList() {
    std::vector<std::string> items;
    const bool ok = m_pExporter && m_pExporter->ReadIdNameItems("Line", items);
    return Fill(m_line, items, ok);
}

// Only a failed read makes this false. When there is no search text, no sample layer or no
// matching item, the list is still good and clearColor just stays as it was.
bool CIPQCExportDlg::FillClearColorList() {
    if (!FillColorList(kClearCombo, kClearCoat)) {
        Message(kMsgClearColorsFailed);
        return false;
    }
    const auto search = IPQCClearColorSearch(SampleLayerName(m_values.clearLayer));
    if (!search || !HasSampleLayer(m_values.clearLayer))
        return true;
    // The items are read back in code page 1252 so that they compare with the search text byte for
    // byte, and the match can go into m_values without another conversion.
    std::vector<std::string> items;
    for (int i = 0; i < m_clear->count(); ++i)
        items.push_back(ToCp1252(m_clear->itemText(i)));
    const int found = IPQCFindItemContaining(items, *search);
    if (found >= 0)
        m_values.clearColor = items[found];
    return true;
}
