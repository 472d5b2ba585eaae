#pragma once
// "Populate Export Elements" (dialog 9868): the three job fields an XML export writes that the
// measurement data does not hold. OK with an empty field says so (message 9305) and still
// accepts; the export then writes the empty fields as empty elements.

#include <QDialog>

#include "jobs/CXMLData.h"

class QLineEdit;

class DataExportDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 9868;
    static constexpr int kIdBooth = 1208;
    static constexpr int kIdBaseColor = 1209;
    static constexpr int kIdStyleNumber = 1211;
    static constexpr uint32_t kMsgRequiredFieldEmpty = 9305;

    explicit DataExportDlg(QWidget* parent = nullptr);

    // The fields as Windows-1252 bytes, as the export writes its texts.
    XmlJobFields Fields() const;

    // Asks modally; false for Cancel.
    static bool Ask(QWidget* parent, XmlJobFields& fields);

public slots:
    void accept() override;

private:
    QLineEdit* m_baseColor;
    QLineEdit* m_booth;
    QLineEdit* m_styleNumber;
};
