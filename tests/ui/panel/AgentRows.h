/*
 * Inline builders for AgentRow values tied to the fixed instant testNow. agentRow makes a
 * companion row whose state began 12 minutes before testNow, with a holding time or else a
 * not-holding reason. manualRow makes the manual hold's row with a given end, and child makes a
 * subagent entry that can hold for ten minutes past testNow.
 */
#pragma once

// Agent rows built by hand for the interface's tests, starting from a plain companion block.

#include "core/AgentRow.h"

#include <string>

namespace tamb::test {

// A fixed instant keeps texts like "for 12m" and the expected clock times the same on every run.
inline constexpr Date testNow{1'800'000'000.0};

inline AgentRow agentRow(const std::string &name, ProgramState state, std::optional<Duration> holdsFor = std::nullopt)
{
    AgentRow row;
    row.id = "vek:" + name;
    row.name = name;
    row.origin = AgentRow::Origin::vek(name);
    row.state = state;
    row.since = testNow - 720;
    // Exactly one of holdUntil or reason is set, matching a row that holds or one that says why it
    // does not.
    if (holdsFor)
        row.holdUntil = testNow + *holdsFor;
    else
        row.reason = "finished a while ago";
    row.sources = {RecordSource::vek(name, "main")};
    return row;
}

inline AgentRow manualRow(Date until)
{
    AgentRow row;
    row.id = "manual";
    row.name = "Manual hold";
    row.origin = AgentRow::Origin::manual();
    row.state = ProgramState::working;
    row.since = testNow - 60;
    row.holdUntil = until;
    row.sources = {RecordSource::manual()};
    return row;
}

inline AgentRow::Child child(const std::string &title, ProgramState state,
                             std::optional<int64_t> progress = std::nullopt, bool holds = false)
{
    AgentRow::Child c;
    c.id = title;
    c.title = title;
    c.state = state;
    c.progress = progress;
    if (holds)
        c.holdUntil = testNow + 600;
    return c;
}

} // namespace tamb::test
