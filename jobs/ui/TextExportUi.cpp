/*
 * Sets two callbacks of an exporter, each of which opens a modal dialog over the captured parent;
 * the parent must therefore outlive their use.
 */
#include "jobs/ui/TextExportUi.h"

#include <QFileDialog>

#include "jobs/ui/DataExportDlg.h"

void InstallTextExportDialogs(CTextExport& exporter, QWidget* parent) {
    exporter.chooseFile = [parent](const std::string& folder, const std::string& name,
                                   const char* defaultExtension, const char*) -> std::string {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({"Log Files (*.prn)", "XML Files (*.xml)"});
        // Takes effect only for a name typed without an extension: "report" with "xml" becomes
        // "report.xml".
        dialog.setDefaultSuffix(defaultExtension);
        if (!folder.empty())
            dialog.setDirectory(QString::fromStdString(folder));
        dialog.selectFile(QString::fromStdString(name));
        // An empty string tells the exporter that no file was chosen.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first().toStdString();
    };
    exporter.askJobFields = [parent](XmlJobFields& fields) {
        return DataExportDlg::Ask(parent, fields);
    };
}
