/*
 * Builds the state file's text and the log's lines from the facts, the decision and the Claude
 * sessions. describe() writes fixed labelled lines, then one line per record verdict and per
 * session, cutting each list to listedInFull entries followed by a "+N more" line. Outside strings
 * go through shown(), which shortens them and escapes controls so each stays on one line.
 * rebuilt() skips describe() when the facts equal the last ones and markStale() has not been
 * called since. The decision and the sessions are never compared, so callers must mark the report
 * stale whenever either changes.
 */
#include "StateReport.h"

#include "TimeText.h"
#include "platform/SleepAssertion.h"

#include <algorithm>
#include <span>

namespace tamb {

namespace {

const char *word(bool value)
{
    return value ? "true" : "false";
}

std::string orDash(const std::optional<std::string> &text)
{
    // An absent text shows as "-"; a present one, even an empty one, goes through shown().
    return text ? StateReport::shown(*text) : std::string("-");
}

// A storm of records or sessions would make the state file megabytes long and each rewrite of it
// cost as much: long lists show their first entries and how many more there are.
template<typename T>
std::span<const T> firstOf(const std::vector<T> &list)
{
    // Takes the smaller of the size and listedInFull: a list of 25 gives a view of its first 20,
    // and an empty list an empty view.
    return std::span<const T>(list).first(std::min(list.size(), StateReport::listedInFull));
}

} // namespace

std::string StateReport::more(size_t count)
{
    // Callers use it only when count exceeds listedInFull: 25 entries give "+5 more".
    return "+" + std::to_string(count - listedInFull) + " more";
}

// Cut before it is escaped too, so that a megabyte is not escaped only to be dropped.
std::string StateReport::shown(const std::string &text, size_t maxBytes)
{
    // Escaping can lengthen the cut text (a newline becomes two bytes), so the text is shortened
    // once more afterwards.
    return DisplayText::shortened(TimeText::escapeControls(DisplayText::shortened(text, maxBytes)), maxBytes);
}

std::string StateReport::summary(const Decision &decision)
{
    const RecordVerdict *first = nullptr;
    size_t holding = 0;
    // Counts every verdict that has a hold deadline and keeps the first one, in the decision's
    // order.
    for (const RecordVerdict &verdict : decision.verdicts) {
        if (!verdict.holdUntil)
            continue;
        if (!first)
            first = &verdict;
        ++holding;
    }
    if (!first)
        return "idle";
    // A record without an app name shows as "program".
    std::string text = DisplayText::shortened(first->record.app.value_or("program")) + " " + first->reason;
    // With three holding records the line reads "app reason (+2)".
    if (holding > 1)
        text += " (+" + std::to_string(holding - 1) + ")";
    return TimeText::escapeControls(text);
}

std::string StateReport::sessionList(const std::vector<ClaudeSession> &sessions)
{
    // Thousands of sessions would make each line, and the log file of 500 of them, huge.
    std::string entries;
    for (size_t i = 0; i < std::min(sessions.size(), listedInFull); ++i) {
        const ClaudeSession &session = sessions[i];
        if (i > 0)
            entries += ' ';
        entries += std::to_string(session.pid) + ":" + DisplayText::shortened(session.rawStatus.value_or("?"));
        // +rc marks a remote session and +parked one with a parked job; a session can carry both.
        if (session.isRemote)
            entries += "+rc";
        if (session.parkedJobID)
            entries += "+parked";
    }
    if (sessions.size() > listedInFull)
        entries += " " + more(sessions.size());
    return entries;
}

std::string StateReport::inhibitorText(const SleepAssertion &assertion, bool wanted)
{
    // Read on every pass: the usual cases copy nothing.
    if (!wanted && !assertion.isAsking() && !assertion.stands())
        return {};
    // Held as decided, with the wanted reason and no refusal: again there is nothing to add.
    if (wanted && assertion.isHeld() && !assertion.isAsking() && assertion.refusal().empty()
        && assertion.reason() == assertion.wantedReason())
        return {};
    const std::optional<SleepAssertion::Standing> standing = assertion.standing();
    const auto named = [](const std::string &reason) { return "\"tamb: " + shown(reason) + "\""; };
    std::string text;
    // standing describes what actually holds; an empty service name shows as "unknown service".
    if (standing) {
        text = (standing->service.empty() ? std::string("unknown service") : shown(standing->service)) + " "
            + named(standing->reason);
        if (!wanted)
            text += "  kept while the companion's watcher restarts";
        if (standing->keptOpen)
            text += "  kept open while its service is out of sight";
    } else {
        text = "none";
    }
    // An ask that was refused as wanted is reported as its refusal, not as a pending ask; the
    // refusal names the wanted reason only while something else still stands.
    if (assertion.isAsking() && !assertion.isRefusedAsWanted())
        text += "  asking for " + named(assertion.wantedReason());
    else if (!assertion.refusal().empty())
        text += (standing ? "  refused for " + named(assertion.wantedReason()) + ": " : std::string("  refused: "))
            + shown(assertion.refusal());
    return text;
}

std::string StateReport::header(Date lastLocalInput)
{
    return "lastLocalInput: " + TimeText::utcDescription(lastLocalInput) + "\n";
}

// Reads nothing but its arguments: whatever the text shows must come in through them, which is
// what lets an unchanged pass skip building it.
std::string StateReport::describe(const StateFacts &facts, const Decision &decision,
                                  const std::vector<ClaudeSession> &sessions)
{
    // One growing text, no line copies.
    std::string out;
    // Room for the fixed lines plus about 200 bytes per listed record and session, so the string
    // seldom reallocates.
    out.reserve(512
                + 200 * (std::min(decision.verdicts.size(), listedInFull) + std::min(sessions.size(), listedInFull)));
    out += "holding: ";
    out += word(decision.isHolding);
    out += "  assertion: ";
    out += summary(decision);
    // Only while what holds is not what the line above says, so the usual text stays as it always was.
    if (!facts.inhibitor.empty()) {
        out += "\ninhibitor: ";
        out += facts.inhibitor;
    }
    out += "\nonAC: ";
    out += word(facts.onAC);
    out += "  battery: ";
    out += facts.batteryPercent ? std::to_string(*facts.batteryPercent) + "%" : std::string("-");
    out += "  thermal: ";
    out += text(facts.thermal);
    out += "  lidClosed: ";
    out += word(facts.lidClosed);
    out += "\nexternalDisplay: ";
    out += word(facts.externalDisplay);
    out += "  systemNeverSleeps: ";
    out += word(facts.systemNeverSleeps);
    out += "\nlid: ";
    out += facts.lidVerdict.text();
    out += "  installed: ";
    out += word(facts.lidInstalled);
    out += "  armed: ";
    out += word(facts.lidArmed);
    out += "\nvek: ";
    out += word(facts.vekConnected);
    out += ' ';
    out += orDash(facts.vekPath);
    out += "\nvek version: ";
    out += orDash(facts.vekVersion);

    // Sorted because a set's order is unspecified: the same pids then always print alike, and
    // equal passes give equal text.
    const std::unordered_set<int32_t> remote = ClaudeSession::remotePIDs(sessions);
    std::vector<int32_t> pids(remote.begin(), remote.end());
    std::sort(pids.begin(), pids.end());
    out += "\nremotePIDs: [";
    for (size_t i = 0; i < std::min(pids.size(), listedInFull); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(pids[i]);
    }
    if (pids.size() > listedInFull)
        out += ", " + more(pids.size());
    out += "]\nnextDeadline: ";
    out += decision.nextDeadline ? TimeText::utcDescription(*decision.nextDeadline) : std::string("-");
    out += "\nrecords:\n";
    for (const RecordVerdict &verdict : firstOf(decision.verdicts)) {
        const StatusRecord &r = verdict.record;
        out += "  ";
        // Two ids from outside, shown cleaned as titles are.
        const RecordSource::Vek *vek = r.source.asVek();
        // Vek ids are sanitized before text() builds the source's name; any other source is used
        // as it is.
        const RecordSource source = vek
            ? RecordSource::vek(DisplayText::sanitize(vek->blockID), DisplayText::sanitize(vek->recordID))
            : r.source;
        // The source gets twice the usual byte limit.
        out += DisplayText::shortened(source.text(), 2 * DisplayText::shownBytes);
        out += " state=";
        out += rawValue(r.state);
        if (r.kind) {
            out += '/';
            out += shown(*r.kind);
        }
        out += " app=";
        out += orDash(r.app);
        out += " pid=";
        out += r.ownerPID ? std::to_string(*r.ownerPID) : std::string("-");
        out += " since=";
        out += TimeText::utcDescription(r.stateSince);
        out += " remote=";
        out += word(verdict.isRemote);
        out += " hold=";
        // A verdict without a hold deadline shows "no".
        out += verdict.holdUntil ? TimeText::utcDescription(*verdict.holdUntil) : std::string("no");
        out += " reason=";
        out += verdict.reason;
        out += '\n';
    }
    if (decision.verdicts.size() > listedInFull)
        out += "  " + more(decision.verdicts.size()) + "\n";
    out += "claude sessions:\n";
    for (const ClaudeSession &session : firstOf(sessions)) {
        out += "  pid=";
        out += std::to_string(session.pid);
        out += " status=";
        out += orDash(session.rawStatus);
        out += " remote=";
        out += word(session.isRemote);
        out += " cwd=";
        out += orDash(session.cwd);
        out += '\n';
    }
    if (sessions.size() > listedInFull)
        out += "  " + more(sessions.size()) + "\n";
    return out;
}

std::optional<std::string> StateReport::rebuilt(StateFacts facts, const Decision &decision,
                                                const std::vector<ClaudeSession> &sessions)
{
    // The first call always builds, because m_stale starts true.
    if (!m_stale && m_lastFacts == facts)
        return std::nullopt;
    std::string text = describe(facts, decision, sessions);
    // facts comes by value so it can be moved into m_lastFacts without another copy.
    m_lastFacts = std::move(facts);
    m_stale = false;
    return text;
}

} // namespace tamb
