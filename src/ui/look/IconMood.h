#pragma once

#include "ui/look/EyeGlyph.h"

#include <vector>

// The icon's mood at a glance: whether the computer is kept awake and whether an agent waits for
// its user. The tray icon and the panel header follow it on every decisionChanged / rowsChanged.
//
// Usage:
//     trayIcon->setIcon(EyeGlyph::menuBarIcon(mood(controller), hostProbe.tints()));
namespace tamb {

class Controller;
struct AgentRow;
struct Decision;

// Resting when nothing holds; attention when a row (the manual one included) is blocked and has a
// deadline; otherwise awake. Stops at the first such row.
EyeGlyph::Mood mood(const Decision &decision, const std::vector<AgentRow> &rows);
EyeGlyph::Mood mood(const Controller &controller);

} // namespace tamb
