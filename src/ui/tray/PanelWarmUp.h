#pragma once

namespace tamb {

class Controller;
class TambPanel;

// Readies what the first panel needs, once, as soon as nothing else waits to run: the font
// database, the fonts' glyphs, the symbols and the widgets' polish. So the first click on the icon
// opens the panel as fast as the later ones, instead of paying for all of it then. The panel window
// gets its native window then too (hidden until the first opening).
//
// Usage (after the engine's first decision, once the status item exists):
//     warmUpPanelWhenIdle(controller, panelWindow);
void warmUpPanelWhenIdle(Controller &controller, TambPanel *window);

// The warm-up itself: builds a panel for the controller's current state, lays it out and draws it
// into an image, then drops it.
void warmUpPanel(Controller &controller);

} // namespace tamb
