// The event log, the state description and the two debug files.

#include "Controller.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "LidGuard.h"
#include "TimeText.h"
#include "VekMonitor.h"
#include "platform/SleepAssertion.h"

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
    // Built on every pass to see whether anything changed: one growing text, no line copies.
    std::string out;
    out.reserve(512 + 200 * (m_decision.verdicts.size() + m_claudeSessions.size()));
    out += "holding: ";
    out += word(m_decision.isHolding);
    out += "  assertion: ";
    out += summary(m_decision);
    // Only while the system refuses the hold, so the usual text stays as it always was.
    if (!m_parts.assertion->refusal().empty()) {
        out += "\ninhibitor: refused: ";
        out += TimeText::escapeControls(m_parts.assertion->refusal());
    }
    out += "\nonAC: ";
    out += word(m_onAC);
    out += "  battery: ";
    out += m_batteryPercent ? std::to_string(*m_batteryPercent) + "%" : std::string("-");
    out += "  thermal: ";
    out += text(m_thermal);
    out += "  lidClosed: ";
    out += word(m_lidClosed);
    out += "\nexternalDisplay: ";
    out += word(m_externalDisplay);
    out += "  systemNeverSleeps: ";
    out += word(m_systemNeverSleeps);
    out += "\nlid: ";
    out += m_lidVerdict.text();
    out += "  installed: ";
    out += word(m_lidInstalled);
    out += "  armed: ";
    out += word(m_parts.lid->isArmed());
    out += "\nvek: ";
    out += word(m_vekConnected);
    out += ' ';
    out += orDash(m_parts.vek->vekURL());
    out += "\nvek version: ";
    out += orDash(m_parts.vek->versionSummary());

    std::vector<int32_t> pids;
    for (int32_t pid : remotePIDs())
        pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    out += "\nremotePIDs: [";
    for (size_t i = 0; i < pids.size(); ++i) {
        if (i)
            out += ", ";
        out += std::to_string(pids[i]);
    }
    out += "]\nnextDeadline: ";
    out += m_decision.nextDeadline ? TimeText::utcDescription(*m_decision.nextDeadline) : std::string("-");
    out += "\nrecords:\n";
    for (const RecordVerdict &verdict : m_decision.verdicts) {
        const StatusRecord &r = verdict.record;
        out += "  ";
        out += r.source.text();
        out += " state=";
        out += rawValue(r.state);
        if (r.kind) {
            out += '/';
            out += TimeText::escapeControls(*r.kind);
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
        out += verdict.holdUntil ? TimeText::utcDescription(*verdict.holdUntil) : std::string("no");
        out += " reason=";
        out += verdict.reason;
        out += '\n';
    }
    out += "claude sessions:\n";
    for (const ClaudeSession &session : m_claudeSessions) {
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
    return out;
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
