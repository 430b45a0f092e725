/*
 * Turns an AgentRow into the strings of the detail page's fact grid and of the clipboard summary.
 * holdingText, remoteText and sourceText serve both, so the copy says what the page shows.
 */
#include "ui/panel/AgentDetailTexts.h"

#include "app/TimeText.h"
#include "ui/look/Theme.h"

namespace tamb {

std::string remoteText(const AgentRow &row)
{
    // Remote control being off wins whatever isRemote says.
    if (!row.remoteControlEnabled)
        return "Remote control off";
    return row.isRemote ? "You're away; holding longer for phone replies" : "On; you're here, normal timeouts";
}

std::string holdingText(const AgentRow &row, Date now)
{
    // A dismissal is checked before any hold, so a dismissed row reads "No" even with a hold date.
    if (row.isDismissed)
        return "No, you let it sleep";
    if (!row.holdUntil)
        return "No (" + row.reason + ")";
    const Date until = *row.holdUntil;
    // A hold past the horizon reads as open-ended before the work case is even considered.
    if (Theme::endsNever(until, now))
        return "Until you stop it";
    if (row.isHoldingForWork())
        return std::string("While ") + (row.state == ProgramState::working ? "" : "subagents are ")
            + "working, at most until " + TimeText::shortTime(until);
    // An end 2700 s ahead ends in "45m from now".
    return "Until " + TimeText::shortTime(until) + ", " + Theme::duration(now, until).toStdString() + " from now";
}

std::string abbreviatedPath(const std::string &path, const std::string &home)
{
    // An empty or root home is never abbreviated.
    if (home.empty() || home == "/")
        return path;
    std::string base = home;
    // Trailing slashes are trimmed, so home "/home/u/" matches as "/home/u".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (path == base)
        return "~";
    // The next character must be '/', so "/home/user2" stays whole under home "/home/user".
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
        return "~" + path.substr(base.size());
    return path;
}

namespace {

std::string sourceText(const AgentRow &row, const char *pidSeparator)
{
    std::string text = row.origin.label();
    if (row.pid)
        text += pidSeparator + std::to_string(*row.pid);
    return text;
}

} // namespace

std::vector<DetailFact> detailFacts(const AgentRow &row, Date now, const std::string &home)
{
    std::vector<DetailFact> facts;
    facts.push_back(
        {"State",
         stateLabel(row.state, row.kind).toStdString() + " for " + Theme::duration(row.since, now).toStdString()});
    if (row.progress)
        facts.push_back({"Progress", std::to_string(*row.progress) + "%"});
    facts.push_back({"Holding", holdingText(row, now)});
    facts.push_back({"Remote", remoteText(row)});
    if (row.cwd)
        facts.push_back({"Project", abbreviatedPath(*row.cwd, home)});
    // The page joins source and pid with " · pid "; the copy uses a plain " pid ".
    facts.push_back({"Source", sourceText(row, " \u00b7 pid ")});
    return facts;
}

std::string childStateText(const AgentRow::Child &child)
{
    std::string text = stateLabel(child.state, std::nullopt).toStdString();
    if (child.progress)
        text += " \u00b7 " + std::to_string(*child.progress) + "%";
    return text;
}

std::string copyText(const AgentRow &row, Date now)
{
    std::string text = row.name + ": " + stateLabel(row.state, row.kind).toStdString();
    if (row.message)
        text += "\n" + *row.message;
    text += "\nholding: " + holdingText(row, now);
    text += "\nremote: " + remoteText(row);
    // The clipboard gets the full project path, unabbreviated.
    if (row.cwd)
        text += "\nproject: " + *row.cwd;
    text += "\nsource: " + sourceText(row, " pid ");
    for (const AgentRow::Child &child : row.children)
        text += "\n  " + child.title + ": " + std::string(rawValue(child.state));
    return text;
}

std::string letItSleepTooltip()
{
    return "Stop this agent holding the computer awake until its state changes";
}

} // namespace tamb
