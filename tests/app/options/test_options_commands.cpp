/*
 * Checks that the options commands are added to the main frame's menus once and are enabled
 * correctly when no language manager exists.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "OptionsDialogTestSupport.h"
#include "app/CLanguageMgr.h"
#include "app/CommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/OptionsCommands.h"
#include "platform/docview/CDocManager.h"

namespace {

TEST(OptionsCommands, ChangeLanguageJoinsTheToolsMenuAndNeedsALanguageManager) {
    CDocManager manager;
    CMainFrame frame(manager);
    InstallOptionsCommands(frame);
    InstallOptionsCommands(frame);  // installing twice lists the command once
    QAction* changeLanguage = frame.Action(cmd::kChangeLanguage);
    ASSERT_NE(changeLanguage, nullptr);
    QMenu* tools = nullptr;
    // The Tools menu is found through a command already in it: the menu among the objects that
    // hold the Tools Options action is the one to inspect.
    for (QObject* owner : frame.Action(cmd::kToolsOptions)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            tools = menu;
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->actions().count(changeLanguage), 1);
    EXPECT_EQ(tools->actions().back(), changeLanguage);

    // The check below depends on this: without a program manager only Change Language is disabled,
    // and the other two commands stay usable.
    ASSERT_EQ(CLanguageMgr::ProgramManager(), nullptr);
    frame.RefreshCommands();
    EXPECT_FALSE(changeLanguage->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::kToolsOptions)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::kAutogaugeConfiguration)->isEnabled());
}

}  // namespace
