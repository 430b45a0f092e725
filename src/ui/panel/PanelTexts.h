#pragma once

#include "core/AgentRow.h"
#include "core/Date.h"
#include "core/LidPolicy.h"

#include <optional>
#include <string>
#include <vector>

namespace tamb {

// The rows the agent list shows: every row but the manual hold's, in the controller's order.
std::vector<const AgentRow *> listedAgents(const std::vector<AgentRow> &rows);

// What the header's subtitle looks at besides the listed agents.
struct SubtitleFacts {
    bool manualHold = false;
    bool systemNeverSleeps = false;
    // Every service refused the hold that is wanted (holdRefused() in IconMood.h).
    bool holdRefused = false;
};

// The header's second line: why the computer is or is not being kept awake. A refused hold comes
// first: whatever the agents want, nothing keeps the computer awake then. A running manual hold
// is named before the latest agent deadline, because "Sleep allowed after …" would be false while
// the user's own hold runs longer than every agent.
// Given `now`, a deadline past the horizon from it falls through like the distant future: it has
// no time of day worth reading.
std::string headerSubtitle(const std::vector<const AgentRow *> &agents, SubtitleFacts facts,
                           std::optional<Date> now = std::nullopt);

// One of the header's small system glyphs, in the order they are shown.
struct SystemGlyph {
    enum class Tint { secondary, amber, red };
    std::string symbol;
    std::string text; // beside the symbol (the battery percentage); may be empty
    bool hasText = false;
    std::string tooltip;
    Tint tint = Tint::secondary;
    double opacity = 1.0;

    friend bool operator==(const SystemGlyph &, const SystemGlyph &) = default;
};

std::vector<SystemGlyph> systemGlyphs(ThermalLevel thermal, bool onAC, std::optional<int> batteryPercent,
                                      bool vekConnected);

// The list's one text when no agent reports.
std::string agentListEmptyText(bool vekConnected);

// A row's third line: its only child's title, or how many subagents it has; none without children.
std::optional<std::string> childrenLine(const AgentRow &row);

} // namespace tamb
