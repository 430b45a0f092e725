#pragma once

#include "core/AgentRow.h"
#include "core/Date.h"

#include <string>
#include <vector>

namespace tamb {

// The texts of an agent's detail page and of the summary its "Copy" puts on the clipboard; the
// page and the summary share them so that the copy says what the page shows.

// Whether the agent has remote control on and whether the user counts as away.
std::string remoteText(const AgentRow &row);

// Whether and how long the agent keeps the computer awake, as of `now`.
std::string holdingText(const AgentRow &row, Date now);

// A path with the home directory written as "~"; other paths unchanged.
std::string abbreviatedPath(const std::string &path, const std::string &home);

struct DetailFact {
    std::string label;
    std::string value;
    friend bool operator==(const DetailFact &, const DetailFact &) = default;
};

// The page's grid, in order; `home` abbreviates the project directory.
std::vector<DetailFact> detailFacts(const AgentRow &row, Date now, const std::string &home);

// A subagent's state text: its label and, with a progress, " · " and the percentage.
std::string childStateText(const AgentRow::Child &child);

// The plain-text summary for the clipboard: one fact a line, no line feed after the last.
std::string copyText(const AgentRow &row, Date now);

// The tooltip of "Let it sleep".
std::string letItSleepTooltip();

} // namespace tamb
