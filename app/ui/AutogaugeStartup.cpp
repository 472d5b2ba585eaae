/*
 * Plugs the Autogauge engine, its dialogs and the application's way of opening documents into
 * CWVXDoc and CAGDlg through their static setters; no dialog is opened here.
 */
#include "app/ui/AutogaugeStartup.h"

#include "app/CTrovConnectApp.h"
#include "jobs/CWVXDoc.h"
#include "jobs/VekAGJobEngine.h"
#include "jobs/autogauge/ui/CAGDlg.h"
#include "jobs/autogauge/ui/CAGRecDlg.h"
#include "jobs/ui/CConfListDlg.h"
#include "platform/FileSystemName.h"
#include "platform/ui/SharedDialogs.h"

void InstallAutogauge(CTrovConnectApp& app) {
    // Holds app by reference and is copied into the hooks, so app must outlive their last use.
    const auto openDocument = [&app](const std::string& path) {
        app.OpenDocumentFile(FileNameFromBytes(path));
    };
    CWVXDoc::SetEngineFactory(
        MakeVekAGJobEngineFactory(MakeInteractiveCalRecordChooser(openDocument)));

    CAGDlg::Hooks hooks;
    hooks.openDocument = openDocument;
    hooks.chooseGroup = [](QWidget* parent, const std::vector<std::string>& names,
                           const std::string& current) -> std::optional<std::string> {
        CGroupTypeDlg dialog(parent);
        dialog.m_groupNames = names;
        dialog.m_chosenGroup = current;
        // Cancel gives no value, which the caller can tell apart from a chosen group with an empty
        // name.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.m_chosenGroup;
    };
    CAGDlg::SetHooks(std::move(hooks));
    CWVXDoc::SetDialogFactory(&CAGDlg::Create);
    CWVXDoc::SetConfidenceListFactory(&CConfListDlg::Make);
}
