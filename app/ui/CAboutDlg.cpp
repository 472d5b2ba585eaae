/*
 * Builds the box with placeholder texts and then replaces those for which a lookup succeeds. The
 * constructor calls OnInitDialog itself, so the texts are settled before the box is shown. The
 * probe record is shared by every About box in the program and is cleared before each probe.
 */
#include "app/ui/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/ui/TrovArt.h"
#include "core/CModuleVersion.h"
#include "gauge/GaugeUsb.h"

namespace {
// The About box keeps its own probe record.
GaugeUsbInfo g_aboutGaugeUsbInfo;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("150"));
    setWindowTitle(tr("About TROV Manager"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("9815"));
    icon->setPixmap(trovart::ProgramIcon().pixmap(48, 48));
    auto* product = new QLabel(tr("TROV Manager"), this);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    auto* versionLabel = new QLabel(tr("Version"), this);
    m_version = new QLabel(QStringLiteral("0.0.0.0"), this);
    m_version->setObjectName(QStringLiteral("1173"));
    auto* empty = new QLabel(this);
    empty->setObjectName(QStringLiteral("1030"));
    m_gauge = new QLabel(QStringLiteral("uTROV-TS Not Connected"), this);
    m_gauge->setObjectName(QStringLiteral("1056"));
    auto* owner = new QLabel(tr("Copyright (C) ZOM. All rights reserved."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The icon spans rows 0 to 3 of the first column, beside the product, version and gauge texts.
    grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1, 1, 2);
    grid->addWidget(versionLabel, 1, 1);
    grid->addWidget(m_version, 1, 2);
    grid->addWidget(empty, 2, 1, 1, 2);
    grid->addWidget(m_gauge, 3, 1, 1, 2);
    grid->addWidget(owner, 4, 1, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    // Must come after the labels are created, since it writes to m_version and m_gauge.
    OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
    CModuleVersion version;
    if (version.GetFileVersionInfo(""))
        m_version->setText(QString::fromStdString(version.GetValue("ProductVersion")));
    // The record outlives the box, so what an earlier probe left is dropped first.
    g_aboutGaugeUsbInfo.Clear();
    FindGaugeOnUsb(&g_aboutGaugeUsbInfo);
    if (g_aboutGaugeUsbInfo.deviceCount < 1)
        return;
    // A device may be counted and still yield no text; the label then keeps its "Not Connected"
    // wording.
    if (auto text = gaugeusb::AboutGaugeText(g_aboutGaugeUsbInfo.productText))
        m_gauge->setText(QString::fromLatin1(text->c_str()));
}

QString CAboutDlg::VersionText() const {
    return m_version->text();
}
QString CAboutDlg::GaugeText() const {
    return m_gauge->text();
}
