/*
 * Answers for commands from a table of callbacks keyed by id; the result of running or updating
 * tells whether the id is registered here, not whether anything ran.
 */
#include "platform/docview/CCmdTarget.h"

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::SetCommandHandler(int commandId, std::function<void()> run,
                                   std::function<bool()> enabled, std::function<bool()> checked) {
    // Replaces all three callbacks together: registering again without enabled drops the earlier
    // condition.
    m_handlers[commandId] = {std::move(run), std::move(enabled), std::move(checked)};
}

void CCmdTarget::RemoveCommandHandler(int commandId) {
    m_handlers.erase(commandId);
}

bool CCmdTarget::HasCommandHandler(int commandId) const {
    return m_handlers.count(commandId) != 0;
}

bool CCmdTarget::OnCommand(int commandId) {
    auto it = m_handlers.find(commandId);
    if (it == m_handlers.end())
        return false;
    // Copied: the handler may replace or remove itself while it runs.
    const Handler handler = it->second;
    // Calling an empty std::function throws, so run is tested too; enabled is asked afresh just
    // before running.
    if ((!handler.enabled || handler.enabled()) && handler.run)
        handler.run();
    return true;
}

bool CCmdTarget::OnUpdateCommand(int commandId, bool& enabled) const {
    auto it = m_handlers.find(commandId);
    if (it == m_handlers.end())
        return false;
    // Without a run callback the command is handled but reported disabled.
    enabled = it->second.run && (!it->second.enabled || it->second.enabled());
    return true;
}

bool CCmdTarget::IsCommandChecked(int commandId) const {
    auto it = m_handlers.find(commandId);
    return it != m_handlers.end() && it->second.checked && it->second.checked();
}
