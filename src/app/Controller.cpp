#include "Controller.h"

#include "ClaudeSessionMonitor.h"
#include "Clock.h"
#include "LidGuard.h"
#include "PowerMonitor.h"
#include "VekMonitor.h"
#include "platform/Displays.h"
#include "platform/LastInput.h"
#include "platform/ProcessLiveness.h"
#include "platform/RootDomain.h"
#include "platform/SleepAssertion.h"
#include "platform/ThermalState.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tamb {

namespace {

constexpr int heartbeatMs = 30'000;
// A QTimer can't wait for the distant future; a pass a day later simply reschedules.
constexpr double longestTimerWait = 24 * 3600;

// A callback that reaches the controller through a guarded pointer: a report that arrives after the
// controller is gone does nothing.
template<typename... Args>
auto guarded(Controller *controller, void (Controller::*method)(Args...))
{
    return [self = QPointer<Controller>(controller), method](Args... args) {
        if (self)
            (self.data()->*method)(args...);
    };
}

} // namespace

Controller::Controller(ControllerParts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_config(m_parts.configPath),
      m_closedLid(*m_parts.lid, *m_parts.rootDomain, *m_parts.displays, *m_parts.systemSleep, *m_parts.idleSleep,
                  *m_parts.defaults),
      m_debugFiles(m_parts.debugDirectory),
      m_inhibitorReport(*m_parts.assertion, [this](const std::string &text) { note(text); })
{
    m_lidClosed = m_parts.rootDomain->rootDomainFlag(RootDomain::lidClosedFlag);
    m_externalDisplay = m_parts.displays->hasExternalDisplay();
    ProcessLiveness *liveness = m_parts.liveness.get();
    m_policy = Policy{PolicyConfig::defaults(), [liveness](int32_t pid) { return liveness->isProcessAlive(pid); }};

    m_deadlineTimer.setSingleShot(true);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &Controller::evaluate);

    m_closedLid.onLog = [this](const std::string &text) { note(text); };
    m_closedLid.evaluate = [this] { evaluate(); };
    m_closedLid.beforeSleep = [this] { flushDebugLog(); };
    // The state file shows each switch's outcome.
    m_closedLid.onSwitched = [this] { writeDebugState(); };
    connect(&m_closedLid, &LidCoordinator::modeEnabledChanged, this, &Controller::lidModeEnabledChanged);
    connect(&m_closedLid, &LidCoordinator::installedChanged, this, &Controller::lidInstalledChanged);
    connect(&m_closedLid, &LidCoordinator::systemNeverSleepsChanged, this, &Controller::systemNeverSleepsChanged);

    m_debugFiles.stateHeader = [this] { return StateReport::header(lastLocalInput(m_parts.clock->now())); };
    m_debugFiles.eventLog = [this]() -> const std::vector<std::string> & { return m_log; };

    m_heartbeat.setInterval(heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        m_parts.power->refresh();
        evaluate();
        refreshSleepSettings();
    });
}

Controller::~Controller() = default;

Date Controller::now() const
{
    return m_parts.clock->now();
}

// -- start and stop --

void Controller::start()
{
    m_parts.power->onChange = guarded(this, &Controller::onPowerChange);
    m_parts.vek->onLog = guarded(this, &Controller::note);
    m_parts.vek->onUpdate = guarded<const VekUpdate &>(this, &Controller::apply);
    m_parts.vek->onReturnSettled = guarded(this, &Controller::evaluate);
    m_parts.claude->onChange = guarded<const std::vector<ClaudeSession> &>(this, &Controller::apply);
    m_parts.claude->onLog = guarded(this, &Controller::note);
    m_parts.thermal->onChange = guarded(this, &Controller::onThermalChange);
    m_parts.thermal->start();
    // The idle time and the lid arrive after the pass that asked for them: a pass with the new
    // answer follows where the answer can change the decision. The idle time decides only for
    // remote-controlled sessions.
    m_parts.lastInput->onChange = [self = QPointer<Controller>(this)] {
        if (self && !self->remotePIDs().empty())
            self->evaluate();
    };
    m_parts.rootDomain->onChange = guarded(this, &Controller::evaluate);
    m_parts.assertion->onLost = guarded(this, &Controller::onInhibitorLost);
    // A service that appears while the hold is not held as wanted is asked at once, not at the
    // next heartbeat.
    m_parts.assertion->onServiceBack = guarded(this, &Controller::evaluate);
    // The services answer when they answer; no pass waits for them.
    m_parts.assertion->onAnswered = guarded(this, &Controller::onInhibitorAnswered);

    m_closedLid.start();
    reloadConfig();
    m_parts.power->start();
    m_parts.claude->start();
    m_parts.vek->connect();
    m_heartbeat.start();
    refreshSleepSettings();
    evaluate();
}

void Controller::stop()
{
    // A pass still waiting for the last lines of a storm, and what a storm left for the deferred
    // write, so the file does not stay behind the last state.
    if (m_passQueued)
        evaluate();
    m_debugFiles.writePending();
    m_parts.vek->stop();
    m_parts.lastInput->onChange = nullptr;
    m_parts.rootDomain->onChange = nullptr;
    m_closedLid.stop();
    // Also after a loss or a refusal, when nothing is held: a service that comes back after stop
    // must not be asked for a new hold.
    m_parts.assertion->onLost = nullptr;
    m_parts.assertion->onServiceBack = nullptr;
    m_parts.assertion->onAnswered = nullptr;
    m_parts.assertion->set(false, std::string());
}

// -- handlers --

void Controller::onPowerChange(bool onAC)
{
    note(std::string("power: ") + (onAC ? "AC" : "battery"));
    capManualHoldForPower();
    refreshSleepSettings();
    evaluate();
}

void Controller::onThermalChange(ThermalLevel level)
{
    note(std::string("thermal: ") + std::string(text(level)));
    evaluate();
}

void Controller::onInhibitorLost(const std::string &service)
{
    m_inhibitorReport.noteLost(service);
    evaluate();
}

void Controller::onInhibitorAnswered()
{
    const std::string lastLine = m_log.empty() ? std::string() : m_log.back();
    m_inhibitorReport.noteAnswer();
    followHoldStanding();
    writeDebugState();
    // What the answer noted reaches the file now, though the state it shows may be unchanged.
    if (!m_log.empty() && m_log.back() != lastLine)
        flushDebugLog();
}

// -- timeouts file --

void Controller::reloadConfig()
{
    ConfigStore::Loaded loaded = m_config.load();
    if (loaded.policy) {
        m_policy.config = std::move(*loaded.policy);
        Q_EMIT policyChanged();
        note("config loaded from " + m_config.path());
    } else {
        note("config error, keeping previous: " + loaded.error);
    }
    evaluate();
}

// -- monitor updates --

void Controller::apply(const VekUpdate &update)
{
    const Date now = m_parts.clock->now();
    std::visit(
        [&](const auto &u) {
            using U = std::decay_t<decltype(u)>;
            if constexpr (std::is_same_v<U, VekUpdate::Status>) {
                m_store.apply(u.status.record(u.blockID, now));
                Q_EMIT storeChanged();
            } else if constexpr (std::is_same_v<U, VekUpdate::Removed>) {
                for (const std::string &recordID : u.recordIDs) {
                    m_store.removeVekRecord(u.blockID, recordID);
                    Q_EMIT storeChanged();
                }
            } else if constexpr (std::is_same_v<U, VekUpdate::BlockGone>) {
                m_store.removeBlock(u.blockID);
                Q_EMIT storeChanged();
            } else if constexpr (std::is_same_v<U, VekUpdate::Disconnected>) {
                m_store.removeAll([](const RecordSource &source) { return source.asVek() != nullptr; });
                Q_EMIT storeChanged();
            }
        },
        update.value);
    // A tool that spawns thousands of subagents prints thousands of lines at once: they all wait
    // in the event loop already, so one pass after them stands for a pass after each, and the
    // files and the views follow once rather than once a line.
    if (m_parts.vek->isDeliveringLine())
        evaluateAtEndOfTurn();
    else
        evaluate();
}

void Controller::evaluateAtEndOfTurn()
{
    if (m_passQueued)
        return;
    m_passQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_passQueued)
                return;
            m_writesDeferred = true;
            evaluate();
            m_writesDeferred = false;
        },
        Qt::QueuedConnection);
}

void Controller::apply(const std::vector<ClaudeSession> &sessions)
{
    const Date now = m_parts.clock->now();
    std::unordered_set<int32_t> pids;
    for (const ClaudeSession &session : sessions)
        pids.insert(session.pid);
    m_store.removeAll([&pids](const RecordSource &source) {
        const auto *claude = source.asClaudeSession();
        return claude && !pids.count(claude->pid);
    });
    Q_EMIT storeChanged();

    for (const ClaudeSession &session : sessions) {
        if (std::optional<StatusRecord> record = session.record(now))
            m_store.apply(*record);
        else
            m_store.remove(RecordSource::claudeSession(session.pid));
        Q_EMIT storeChanged();
    }
    note("claude sessions: " + StateReport::sessionList(sessions));
    if (assign(m_claudeSessions, sessions, &Controller::claudeSessionsChanged)) {
        m_stateReport.markStale();
        m_rowsStale = true;
    }
    evaluate();
}

// -- the decision pass --

Date Controller::lastLocalInput(Date now)
{
    if (m_passLastInput)
        return *m_passLastInput;
    const Date lastInput = now - m_parts.lastInput->secondsSinceLastInput();
    if (m_evaluating)
        m_passLastInput = lastInput;
    return lastInput;
}

void Controller::evaluate()
{
    // Nothing under the pass may start another one inside it; a request that arrives meanwhile
    // (a slot connected to one of the change signals, say) runs right after it instead.
    if (m_evaluating) {
        m_evaluateAgain = true;
        return;
    }
    m_evaluating = true;
    do {
        m_evaluateAgain = false;
        m_passQueued = false;
        m_passLastInput.reset();

        const Date now = m_parts.clock->now();
        refreshFacts();
        const bool wasHolding = m_decision.isHolding;
        decide(now);
        rebuildRows();
        holdOrRelease(wasHolding);
        armClosedLid();
        scheduleDeadline(m_decision.nextDeadline);
        writeDebugState();
    } while (m_evaluateAgain);
    m_evaluating = false;
    m_passLastInput.reset();
}

void Controller::refreshFacts()
{
    assign(m_onAC, m_parts.power->onAC(), &Controller::onACChanged);
    assign(m_batteryPercent, m_parts.power->batteryPercent(), &Controller::batteryPercentChanged);
    assign(m_lidClosed, m_parts.rootDomain->rootDomainFlag(RootDomain::lidClosedFlag), &Controller::lidClosedChanged);
    assign(m_externalDisplay, m_parts.displays->hasExternalDisplay(), &Controller::externalDisplayChanged);
    m_closedLid.refreshInstalled();
    assign(m_vekConnected, m_parts.vek->isConnected(), &Controller::vekConnectedChanged);
    assign(m_thermal, m_parts.thermal->level(), &Controller::thermalChanged);
}

void Controller::decide(Date now)
{
    const Policy policy = m_policy;
    PolicyInput input;
    input.records = m_store.merged();
    input.onAC = m_onAC;
    input.remotePIDs = remotePIDs();
    // Only a record of a remote-controlled session can be held as remote: without one, the idle
    // time decides nothing and the pass does not ask for it. The state file's first line asks
    // only when the file is written, and shares the pass's answer; a write left to the short
    // timer after a burst asks when it runs.
    if (!input.remotePIDs.empty())
        input.lastLocalInput = lastLocalInput(now);
    input.now = now;
    Decision candidate = policy.evaluate(std::move(input));

    if (candidate.isHolding && !m_decision.isHolding)
        note("holding: " + StateReport::summary(candidate));
    if (assign(m_decision, std::move(candidate), &Controller::decisionChanged)) {
        m_stateReport.markStale();
        m_rowsStale = true;
    }
}

void Controller::rebuildRows()
{
    if (!m_rowsStale)
        return;
    m_rowsStale = false;
    assign(m_rows, AgentRow::build(m_decision, m_claudeSessions), &Controller::rowsChanged);
}

void Controller::holdOrRelease(bool wasHolding)
{
    // A companion watcher that ended took its records with it; the inhibitor they held stays
    // until its first retry has answered, so that one that comes straight back leaves no moment
    // to fall asleep in.
    SleepAssertion &assertion = *m_parts.assertion;
    const bool keptForVek = !m_decision.isHolding && assertion.isHeld() && m_parts.vek->isReturning();
    const bool stoodBefore = assertion.stands();
    assertion.set(m_decision.isHolding || keptForVek,
                  keptForVek ? std::string(assertion.reason()) : StateReport::summary(m_decision));
    m_inhibitorReport.notePass({.holding = m_decision.isHolding,
                                .holdEnded = wasHolding && !m_decision.isHolding,
                                .stoodBefore = stoodBefore,
                                .keptForWatcher = keptForVek});
    followHoldStanding();
}

void Controller::armClosedLid()
{
    LidContext context;
    context.enabled = m_closedLid.mayArm();
    context.onAC = m_onAC;
    context.batteryPercent = m_batteryPercent;
    context.thermal = m_thermal;
    assign(m_lidVerdict, LidPolicy::evaluate(m_decision, context), &Controller::lidVerdictChanged);
    m_closedLid.arm(m_lidVerdict.isArmed());
}

void Controller::followHoldStanding()
{
    const SleepAssertion &assertion = *m_parts.assertion;
    HoldStanding standing = HoldStanding::refused;
    if (!m_decision.isHolding)
        standing = HoldStanding::notWanted;
    else if (assertion.stands())
        standing = HoldStanding::held;
    else if (assertion.isAsking() && !assertion.isRefusedAsWanted())
        // Asking again after every service refused stays refused until one grants: each pass asks
        // anew, and the icon must not flash awake for the length of every round.
        standing = HoldStanding::asking;
    assign(m_holdStanding, standing, &Controller::holdStandingChanged);
}

void Controller::refreshSleepSettings()
{
    m_closedLid.refreshSleepSettings(m_parts.power->onAC());
}

// -- timers --

void Controller::scheduleDeadline(std::optional<Date> deadline)
{
    m_deadlineTimer.stop();
    if (!deadline)
        return;
    const double wait = std::clamp(*deadline + 0.5 - m_parts.clock->now(), 0.0, longestTimerWait);
    m_deadlineTimer.start(static_cast<int>(std::llround(wait * 1000.0)));
}

} // namespace tamb
