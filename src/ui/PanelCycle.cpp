/*
 * Runs a scripted tour of the status item's panel for debugging. It opens the panel, selects the
 * first agent row, goes back, closes the panel and opens it again, each at a fixed delay. One unit
 * after each step, it notes the panel's geometry and whether it is open through the controller.
 */
#include "PanelCycle.h"

#include "PanelPlacement.h"
#include "StatusItemController.h"
#include "TambPanel.h"
#include "app/Controller.h"
#include "app/Scheduler.h"

#include <QPointer>

#include <functional>
#include <string>

namespace tamb {

void debugPanelCycle(StatusItemController &statusItem, Controller &controller, Scheduler &scheduler)
{
    // Guarded, so steps that come due after the status item is deleted do nothing.
    const QPointer<StatusItemController> item(&statusItem);
    // The scheduler and controller are captured by reference and must outlive every step scheduled
    // here, the last note coming at 11.
    const auto step = [&scheduler, &controller, item](Duration delay, const char *name, std::function<void()> action) {
        scheduler.schedule(delay, [&scheduler, &controller, item, name, action = std::move(action)] {
            if (!item)
                return;
            action();
            // Each note comes 1.0 after its step, e.g. "panel open: <rect> open=true".
            scheduler.schedule(1.0, [&controller, item, name] {
                if (!item)
                    return;
                const TambPanel &panel = item->panel();
                controller.note(std::string("panel ") + name + ": " + rectText(QRectF(panel.geometry())).toStdString()
                                + " open=" + (panel.isVisible() ? "true" : "false"));
            });
        });
    };
    step(3.0, "open", [item] { item->openPanel(); });
    step(5.0, "detail", [item, &controller] {
        const std::vector<AgentRow> &rows = controller.rows();
        // With no agent rows, the selection is cleared instead, and the step notes the list view.
        item->navigation().setSelected(rows.empty() ? std::nullopt : std::optional<std::string>(rows.front().id));
    });
    step(7.0, "back", [item] { item->navigation().setSelected(std::nullopt); });
    step(9.0, "close", [item] { item->closePanel(); });
    step(10.0, "reopen", [item] { item->openPanel(); });
}

} // namespace tamb
