// The event log and the state file.

#include "Controller.h"

#include "Clock.h"
#include "TimeText.h"
#include "VekMonitor.h"

namespace tamb {

namespace {

constexpr size_t logCapacity = 500;

} // namespace

std::unordered_set<int32_t> Controller::remotePIDs() const
{
    return ClaudeSession::remotePIDs(m_claudeSessions);
}

void Controller::note(const std::string &message)
{
    // One message is one line of the log, whatever outside text it carries, and a bounded one: each
    // outside text in it is shortened already, this bounds what a message would hold of many.
    m_log.push_back(TimeText::logClock(m_parts.clock->now()) + " " + StateReport::shown(message, longestLogMessage));
    Q_EMIT logChanged();
    if (m_log.size() > logCapacity) {
        m_log.erase(m_log.begin(), m_log.end() - static_cast<std::ptrdiff_t>(logCapacity));
        Q_EMIT logChanged();
    }
}

StateFacts Controller::stateFacts() const
{
    StateFacts facts;
    facts.onAC = m_onAC;
    facts.batteryPercent = m_batteryPercent;
    facts.thermal = m_thermal;
    facts.lidClosed = m_lidClosed;
    facts.externalDisplay = m_externalDisplay;
    facts.systemNeverSleeps = systemNeverSleeps();
    facts.lidVerdict = m_lidVerdict;
    facts.lidInstalled = lidInstalled();
    facts.lidArmed = m_closedLid.isArmed();
    facts.vekConnected = m_vekConnected;
    facts.vekPath = m_parts.vek->vekPath();
    facts.vekVersion = m_parts.vek->versionSummary();
    facts.inhibitor = StateReport::inhibitorText(*m_parts.assertion, m_decision.isHolding);
    return facts;
}

std::string Controller::stateDescription() const
{
    return StateReport::describe(stateFacts(), m_decision, m_claudeSessions);
}

void Controller::writeDebugState()
{
    if (std::optional<std::string> text = m_stateReport.rebuilt(stateFacts(), m_decision, m_claudeSessions))
        m_debugFiles.setStateText(std::move(*text));
    m_debugFiles.write(m_writesDeferred);
}

void Controller::flushDebugLog()
{
    m_debugFiles.flushDebugLog();
}

} // namespace tamb
