#pragma once

#include "ui/look/EyeGlyph.h"

#include <vector>

// The icon's mood at a glance: whether the computer is kept awake and whether an agent waits for
// its user. The tray icon and the panel header follow it on every decisionChanged / rowsChanged /
// holdStandingChanged.
//
// Usage:
//     trayIcon->setIcon(EyeGlyph::menuBarIcon(mood(controller), hostProbe.tints()));
namespace tamb {

class Controller;
struct AgentRow;
struct Decision;

// Resting when nothing holds, also when the hold is wanted but every service refused it
// (`holdRefused`): an open eye would claim a hold that does not stand, and hosts that tint the icon
// to their text colour show the attention eye as the awake one. Attention when a row (the manual
// one included) is blocked and has a deadline; otherwise awake. Stops at the first such row.
EyeGlyph::Mood mood(const Decision &decision, const std::vector<AgentRow> &rows, bool holdRefused = false);
EyeGlyph::Mood mood(const Controller &controller);

// tamb wants to hold and no service holds, the services having answered. While they are still
// being asked, the hold counts as standing.
bool holdRefused(const Controller &controller);

} // namespace tamb
