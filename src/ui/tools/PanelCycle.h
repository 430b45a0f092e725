#pragma once

namespace tamb {

class Controller;
class Scheduler;
class StatusItemController;

// Opens, navigates and closes the real panel on a fixed schedule, for watching the panel's frames
// in the event log: "open" at 3 s, "detail" (the first row's page) at 5 s, "back" at 7 s, "close"
// at 9 s and "reopen" at 10 s, each followed 1 s later ("close": 0.9 s, before "reopen") by
// "panel <step>: (x, y, w, h) open=<bool>" with the frame in Qt's screen coordinates. Nothing
// cancels the steps.
void debugPanelCycle(StatusItemController &statusItem, Controller &controller, Scheduler &scheduler);

} // namespace tamb
