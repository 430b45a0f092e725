#include "ui/tools/PanelCycle.h"

#include "app/Controller.h"
#include "app/Scheduler.h"
#include "ui/tray/PanelPlacement.h"
#include "ui/tray/StatusItemController.h"
#include "ui/tray/TambPanel.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tamb {

void debugPanelCycle(StatusItemController &statusItem, Controller &controller, Scheduler &scheduler)
{
    const QPointer<StatusItemController> item(&statusItem);
    struct Step {
        Duration at;
        const char *name;
        std::function<void()> action;
    };
    const std::vector<Step> steps{
        {3.0, "open", [item] { item->openPanel(); }},
        {5.0, "detail",
         [item, &controller] {
             const std::vector<AgentRow> &rows = controller.rows();
             item->navigation().setSelected(rows.empty() ? std::nullopt : std::optional<std::string>(rows.front().id));
         }},
        {7.0, "back", [item] { item->navigation().setSelected(std::nullopt); }},
        {9.0, "close", [item] { item->closePanel(); }},
        {10.0, "reopen", [item] { item->openPanel(); }},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // A line is written 1 s after its step, once the window has settled, but before the next
        // step: "close" and "reopen" are 1 s apart, and a tie would report the reopened panel.
        const Duration lineDelay = i + 1 < steps.size() ? std::min(1.0, steps[i + 1].at - steps[i].at - 0.1) : 1.0;
        scheduler.schedule(steps[i].at, [item, step = steps[i]] {
            if (item)
                step.action();
        });
        // Timed from the call like the steps, not from when its step ran: a step held up by a busy
        // event loop would otherwise push its line past the next step ("close" would read the
        // reopened panel).
        scheduler.schedule(steps[i].at + lineDelay, [&controller, item, name = steps[i].name] {
            if (!item)
                return;
            const TambPanel &panel = item->panel();
            controller.note(std::string("panel ") + name + ": " + rectText(QRectF(panel.geometry())).toStdString()
                            + " open=" + (panel.isVisible() ? "true" : "false"));
            // The file copy of the log is otherwise rewritten only when the state changes,
            // which an idle machine may not do for hours: these lines are for reading now.
            controller.flushDebugLog();
        });
    }
}

} // namespace tamb
