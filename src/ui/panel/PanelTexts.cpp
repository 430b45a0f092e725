/*
 * Pure text and glyph rules for the panel's header and agent list. They derive the subtitle, the
 * system glyphs, the empty-list text and a row's children line from agent rows and a few facts,
 * and keep no state.
 */
#include "ui/panel/PanelTexts.h"

#include "app/TimeText.h"
#include "ui/look/Theme.h"

namespace tamb {

std::vector<const AgentRow *> listedAgents(const std::vector<AgentRow> &rows)
{
    std::vector<const AgentRow *> agents;
    agents.reserve(rows.size());
    // The result points into rows, so it is valid only while that vector stays unchanged.
    for (const AgentRow &row : rows)
        if (!row.isManual())
            agents.push_back(&row);
    return agents;
}

std::string headerSubtitle(const std::vector<const AgentRow *> &agents, SubtitleFacts facts, std::optional<Date> now)
{
    const AgentRow *firstBlocked = nullptr;
    int blocked = 0;
    int working = 0;
    std::optional<Date> latest;
    // One pass gathers the first blocked row that has a deadline, the counts of blocked and
    // working rows, and the latest deadline of any row.
    for (const AgentRow *row : agents) {
        if (row->state == ProgramState::blocked && row->holdUntil) {
            if (!firstBlocked)
                firstBlocked = row;
            ++blocked;
        }
        if (row->isHoldingForWork())
            ++working;
        if (row->holdUntil && (!latest || *latest < *row->holdUntil))
            latest = row->holdUntil;
    }

    if (facts.holdRefused)
        return "The system refused to stay awake";
    if (firstBlocked) {
        std::string text =
            firstBlocked->name + ": " + stateLabel(firstBlocked->state, firstBlocked->kind).toLower().toStdString();
        // Three blocked rows with deadlines give "<first name>: <label> +2", where the first name
        // comes from the first such row in list order.
        if (blocked >= 2)
            text += " +" + std::to_string(blocked - 1);
        return text;
    }
    if (working == 1)
        return "1 agent working";
    if (working >= 2)
        return std::to_string(working) + " agents working";
    if (facts.manualHold)
        return "Kept awake by you";
    if (latest && !latest->isDistantFuture() && !(now && Theme::endsNever(*latest, *now)))
        return "Sleep allowed after " + TimeText::shortTime(*latest);
    if (facts.systemNeverSleeps)
        return "Not holding; the system is set never to sleep";
    return "Sleep works as usual";
}

std::vector<SystemGlyph> systemGlyphs(ThermalLevel thermal, bool onAC, std::optional<int> batteryPercent,
                                      bool vekConnected)
{
    std::vector<SystemGlyph> glyphs;
    // Warm shows amber and serious or critical shows red; nominal adds nothing, so the result
    // holds two or three glyphs.
    if (thermal != ThermalLevel::nominal) {
        const bool hot = thermal == ThermalLevel::serious || thermal == ThermalLevel::critical;
        glyphs.push_back({"thermometer.medium", "", false, hot ? "Running hot" : "Running warm",
                          hot ? SystemGlyph::Tint::red : SystemGlyph::Tint::amber, 1.0});
    }
    if (onAC)
        glyphs.push_back({"powerplug.portrait", "", false, "On AC power", SystemGlyph::Tint::secondary, 1.0});
    else
        glyphs.push_back({"battery.75percent", batteryPercent ? std::to_string(*batteryPercent) + "%" : "", true,
                          "On battery", SystemGlyph::Tint::secondary, 1.0});
    // The terminal glyph is always present, dimmed to 0.35 opacity while not connected.
    glyphs.push_back({"terminal", "", false, vekConnected ? "Vek connected" : "Vek not connected",
                      SystemGlyph::Tint::secondary, vekConnected ? 1.0 : 0.35});
    return glyphs;
}

std::string agentListEmptyText(bool vekConnected)
{
    return vekConnected ? "No agents reporting." : "Waiting for Vek\u2026";
}

std::optional<std::string> childrenLine(const AgentRow &row)
{
    if (row.children.empty())
        return std::nullopt;
    if (row.children.size() == 1)
        return row.children.front().title;
    // Three children give "3 subagents".
    return std::to_string(row.children.size()) + " subagents";
}

} // namespace tamb
