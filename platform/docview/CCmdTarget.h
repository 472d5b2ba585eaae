#pragma once
// A receiver of the commands that menus, toolbar buttons and keys send. The main frame offers
// each command along one route: the active view of the active document window, that view's
// document, the document window, the main frame, then the application. The first target that
// handles the command decides whether it is enabled and runs it; those further along the route are
// not asked. A command that nobody handles is disabled.
//
// To give a window, document or view a command, register it where it belongs:
//
//     SetCommandHandler(cmd, [this] { OnFileSaveAs(); });                       // always enabled
//     SetCommandHandler(cmd, [this] { OnEditUndo(); }, [this] { return CanUndo(); });
//
// The menu item and toolbar button of the command then follow by themselves. A class whose
// commands depend on its state in a way a table cannot hold overrides OnCommand and
// OnUpdateCommand instead (and falls back to the base for what it does not handle).
#include <functional>
#include <map>

// The document commands every document family shares.
namespace docviewcmd {
inline constexpr int kFileClose = 57602;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
}  // namespace docviewcmd

class CCmdTarget {
public:
    CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // Registers (or replaces) the handler of a command. enabled decides whether it can run (none:
    // always); checked whether its menu item and button show a check mark (none: never).
    void SetCommandHandler(int commandId, std::function<void()> run,
                           std::function<bool()> enabled = {}, std::function<bool()> checked = {});
    void RemoveCommandHandler(int commandId);
    bool HasCommandHandler(int commandId) const;

    // Runs the command when this target handles it, and tells so. A handled command that is
    // disabled is not run, and still counts as handled.
    virtual bool OnCommand(int commandId);
    // When this target handles the command: sets enabled and returns true.
    virtual bool OnUpdateCommand(int commandId, bool& enabled) const;
    // Whether a command this target handles shows a check mark.
    virtual bool IsCommandChecked(int commandId) const;

private:
    struct Handler {
        std::function<void()> run;
        std::function<bool()> enabled;
        std::function<bool()> checked;
    };
    std::map<int, Handler> m_handlers;
};
