// The event log, the state description and the two debug files.

#include "Controller.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "LidGuard.h"
#include "TimeText.h"
#include "VekMonitor.h"

#include <QDir>

#include <algorithm>

namespace tamb {

namespace {

constexpr size_t logCapacity = 500;

const char *word(bool value)
{
    return value ? "true" : "false";
}

std::string orDash(const std::optional<std::string> &text)
{
    return text ? TimeText::escapeControls(*text) : std::string("-");
}

} // namespace

std::unordered_set<int32_t> Controller::remotePIDs() const
{
    std::unordered_set<int32_t> pids;
    for (const ClaudeSession &session : m_claudeSessions) {
        if (session.isRemote)
            pids.insert(session.pid);
    }
    return pids;
}

std::string Controller::summary(const Decision &decision)
{
    const RecordVerdict *first = nullptr;
    size_t holding = 0;
    for (const RecordVerdict &verdict : decision.verdicts) {
        if (!verdict.holdUntil)
            continue;
        if (!first)
            first = &verdict;
        ++holding;
    }
    if (!first)
        return "idle";
    std::string text = first->record.app.value_or("program") + " " + first->reason;
    if (holding > 1)
        text += " (+" + std::to_string(holding - 1) + ")";
    return TimeText::escapeControls(text);
}

void Controller::note(const std::string &message)
{
    // One message is one line of the log, whatever outside text it carries.
    m_log.push_back(TimeText::logClock(m_parts.clock->now()) + " " + TimeText::escapeControls(message));
    Q_EMIT logChanged();
    if (m_log.size() > logCapacity) {
        m_log.erase(m_log.begin(), m_log.end() - static_cast<std::ptrdiff_t>(logCapacity));
        Q_EMIT logChanged();
    }
}

std::string Controller::stateDescription() const
{
    std::vector<std::string> lines;
    lines.push_back(std::string("holding: ") + word(m_decision.isHolding) + "  assertion: " + summary(m_decision));
    lines.push_back(std::string("onAC: ") + word(m_onAC) + "  battery: "
                    + (m_batteryPercent ? std::to_string(*m_batteryPercent) + "%" : std::string("-"))
                    + "  thermal: " + std::string(text(m_thermal)) + "  lidClosed: " + word(m_lidClosed));
    lines.push_back(std::string("externalDisplay: ") + word(m_externalDisplay)
                    + "  systemNeverSleeps: " + word(m_systemNeverSleeps));
    lines.push_back("lid: " + m_lidVerdict.text() + "  installed: " + word(m_lidInstalled)
                    + "  armed: " + word(m_parts.lid->isArmed()));
    lines.push_back(std::string("vek: ") + word(m_vekConnected) + " " + orDash(m_parts.vek->vekURL()));
    lines.push_back("vek version: " + orDash(m_parts.vek->versionSummary()));

    std::vector<int32_t> pids;
    for (int32_t pid : remotePIDs())
        pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    std::string pidList = "[";
    for (size_t i = 0; i < pids.size(); ++i)
        pidList += (i ? ", " : "") + std::to_string(pids[i]);
    lines.push_back("remotePIDs: " + pidList + "]");

    lines.push_back("nextDeadline: "
                    + (m_decision.nextDeadline ? TimeText::utcDescription(*m_decision.nextDeadline) : std::string("-")));
    lines.push_back("records:");
    for (const RecordVerdict &verdict : m_decision.verdicts) {
        const StatusRecord &r = verdict.record;
        std::string line = "  " + r.source.text() + " state=" + std::string(rawValue(r.state));
        if (r.kind)
            line += "/" + TimeText::escapeControls(*r.kind);
        line += " app=" + orDash(r.app);
        line += " pid=" + (r.ownerPID ? std::to_string(*r.ownerPID) : std::string("-"));
        line += " since=" + TimeText::utcDescription(r.stateSince);
        line += std::string(" remote=") + word(verdict.isRemote);
        line += " hold=" + (verdict.holdUntil ? TimeText::utcDescription(*verdict.holdUntil) : std::string("no"));
        line += " reason=" + verdict.reason;
        lines.push_back(line);
    }
    lines.push_back("claude sessions:");
    for (const ClaudeSession &session : m_claudeSessions) {
        lines.push_back("  pid=" + std::to_string(session.pid) + " status=" + orDash(session.rawStatus)
                        + " remote=" + word(session.isRemote) + " cwd=" + orDash(session.cwd));
    }

    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

void Controller::writeDebugState()
{
    const std::string description = stateDescription();
    if (description == m_lastStateText)
        return;
    m_lastStateText = description;

    const QString directory = QString::fromStdString(m_parts.debugDirectory);
    QDir().mkpath(directory);
    const Date now = m_parts.clock->now();
    writeFileAtomically(directory + QStringLiteral("/state.txt"),
                    "lastLocalInput: " + TimeText::utcDescription(lastLocalInput(now)) + "\n" + description);
    writeEventLog();
}

void Controller::flushDebugLog()
{
    QDir().mkpath(QString::fromStdString(m_parts.debugDirectory));
    writeEventLog();
}

void Controller::writeEventLog()
{
    std::string text;
    for (size_t i = 0; i < m_log.size(); ++i) {
        if (i)
            text += '\n';
        text += m_log[i];
    }
    writeFileAtomically(QString::fromStdString(m_parts.debugDirectory) + QStringLiteral("/events.log"), text);
}

} // namespace tamb
