// The show commands, as the classic window system gives them. A minimised
// top-level is never the active one here: window managers give an iconified
// window no focus, so commands that would activate a minimised window
// (SW_SHOWMINIMIZED, SW_SHOW on an iconic one) show it without activating,
// and the window manager passes the focus on as it does for SW_MINIMIZE.
#include "winsys/core/show_plan.h"

#include "winsys/show_commands.h"

namespace winsys {

namespace {

// Restoring: a minimised top-level comes back as it was before, a maximised
// one goes back to its own size.
WindowState restored(ShowState const& now)
{
    if (now.state == WindowState::minimized && now.restore_maximized)
        return WindowState::maximized;
    return WindowState::normal;
}

} // namespace

ShowPlan plan_show(int cmd, ShowState const& now)
{
    ShowPlan plan{now, false};
    ShowState& next = plan.next;
    bool activate = false;
    switch (cmd) {
    case SW_HIDE:
        next.visible = false;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        next.visible = true;
        next.state = restored(now);
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        // Its most recent normal size and position, never maximised.
        next.visible = true;
        next.state = WindowState::normal;
        break;
    case SW_SHOW:
        next.visible = true;
        activate = true;
        break;
    case SW_SHOWNA:
        next.visible = true;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        next.visible = true;
        if (now.state != WindowState::minimized)
            next.restore_maximized = now.state == WindowState::maximized;
        next.state = WindowState::minimized;
        break;
    case SW_SHOWMAXIMIZED:
        next.visible = true;
        next.state = WindowState::maximized;
        activate = true;
        break;
    default:
        return plan;
    }
    if (next.state != WindowState::minimized)
        next.restore_maximized = false;
    plan.activate = activate && next.visible && next.state != WindowState::minimized;
    return plan;
}

} // namespace winsys
