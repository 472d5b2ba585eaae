/*
 * Connects the settings commands to modal dialogs on the main frame. The install function
 * registers a handler for each command and then puts Change Language into a menu. Each handler
 * builds its dialog on the stack, so the dialog lives exactly as long as its exec() call.
 */
#include "app/ui/OptionsCommands.h"

#include <QMenu>

#include "app/CLanguageMgr.h"
#include "app/CommandIds.h"
#include "app/ui/CAGConfigDlg.h"
#include "app/ui/CLanguageDlg.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/COptionsDlg.h"

namespace {

// The program's own menus carry no Change Language command; it joins the Tools menu after the
// Autogauge Configuration command so that a second language can be chosen at all.
void AddChangeLanguageToToolsMenu(CMainFrame& frame) {
    QAction* changeLanguage = frame.Action(cmd::kChangeLanguage);
    QAction* anchor = frame.Action(cmd::kAutogaugeConfiguration);
    if (!changeLanguage || !anchor)
        return;
    // An action's associated objects can include tool bars as well as menus; the cast skips
    // whatever is not a menu, and the search ends at the first menu found.
    for (QObject* owner : anchor->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            // The test keeps a repeated call from moving an action that the menu already holds.
            if (!menu->actions().contains(changeLanguage))
                menu->addAction(changeLanguage);
            return;
        }
    }
}

}  // namespace

void OnToolsOptions(CMainFrame* frame) {
    COptionsDlg dialog(COptionsDlgValues::FromSettings(), frame);
    dialog.exec();
}

void OnAutogaugeConfiguration(CMainFrame* frame) {
    CAGConfigDlg dialog(frame);
    dialog.exec();
}

void OnChangeLanguage(CMainFrame* frame) {
    CLanguageMgr* manager = CLanguageMgr::ProgramManager();
    // The dialog takes the manager by reference, so there must be one.
    if (!manager)
        return;
    CLanguageDlg dialog(
        *manager,
        [frame] {
            if (frame)
                frame->close();
        },
        frame);
    dialog.exec();
}

void InstallOptionsCommands(CMainFrame& frame) {
    CMainFrame* owner = &frame;
    frame.SetCommandHandler(cmd::kToolsOptions, [owner] { OnToolsOptions(owner); });
    frame.SetCommandHandler(cmd::kAutogaugeConfiguration,
                            [owner] { OnAutogaugeConfiguration(owner); });
    frame.SetCommandHandler(
        cmd::kChangeLanguage, [owner] { OnChangeLanguage(owner); },
        [] {
            // The manager is looked up at each call, so the answer follows its current state.
            const CLanguageMgr* manager = CLanguageMgr::ProgramManager();
            return manager && manager->IsLanguageModuleFound();
        });
    AddChangeLanguageToToolsMenu(frame);
}
