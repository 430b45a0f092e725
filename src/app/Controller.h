#pragma once

#include "ConfigStore.h"
#include "ControllerParts.h"
#include "DebugFileWriter.h"
#include "InhibitorReporter.h"
#include "LidCoordinator.h"
#include "StateReport.h"
#include "VekMonitor.h"

#include "core/AgentRow.h"
#include "core/ClaudeSession.h"
#include "core/Date.h"
#include "core/LidPolicy.h"
#include "core/Policy.h"
#include "core/RecordStore.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tamb {

// The one observable state object of the running application. Every change of the model ends in
// evaluate(), the decision pass. Observed properties notify through their change signals only when
// the value really changed; the store, the policy and the log notify on every change.
class Controller : public QObject {
    Q_OBJECT

public:
    // Whether the hold the decision wants stands: an inhibitor keeps the machine awake, the
    // services are still being asked, or every one of them refused.
    enum class HoldStanding { notWanted, held, asking, refused };

    struct ManualHoldSpan {
        Date since;
        Date until;
        friend bool operator==(const ManualHoldSpan &, const ManualHoldSpan &) = default;
    };

    // The longest message the log keeps whole, in bytes: the 500 lines it keeps stay under a
    // megabyte whatever they carry.
    static constexpr size_t longestLogMessage = 1800;

    explicit Controller(ControllerParts parts, QObject *parent = nullptr);
    ~Controller() override;

    // Observed state.
    const RecordStore &store() const { return m_store; }
    const std::vector<ClaudeSession> &claudeSessions() const { return m_claudeSessions; }
    const Decision &decision() const { return m_decision; }
    HoldStanding holdStanding() const { return m_holdStanding; }
    const std::vector<AgentRow> &rows() const { return m_rows; }
    const LidVerdict &lidVerdict() const { return m_lidVerdict; }
    bool lidClosed() const { return m_lidClosed; }
    bool externalDisplay() const { return m_externalDisplay; }
    bool systemNeverSleeps() const { return m_closedLid.systemNeverSleeps(); }
    ThermalLevel thermal() const { return m_thermal; }
    bool onAC() const { return m_onAC; }
    std::optional<int> batteryPercent() const { return m_batteryPercent; }
    const std::vector<std::string> &log() const { return m_log; }
    bool lidInstalled() const { return m_closedLid.isInstalled(); }
    bool vekConnected() const { return m_vekConnected; }
    bool lidModeEnabled() const { return m_closedLid.isModeEnabled(); }
    void setLidModeEnabled(bool enabled);
    const Policy &policy() const { return m_policy; }
    std::optional<ManualHoldSpan> manualHold() const;
    // The controller's clock, so the interface's time texts agree with its decisions.
    Date now() const;

    const Clock &clock() const { return *m_parts.clock; }
    const std::string &configPath() const { return m_config.path(); }
    const std::string &debugDirectory() const { return m_parts.debugDirectory; }

    // The interface dismisses records through this; it notifies like every store change.
    void dismiss(const std::vector<RecordSource> &sources);
    // Asks the companion to show a block; `done` gets the outcome, later on the main thread.
    void showInVek(const std::string &blockID, std::function<void(VekMonitor::ShowOutcome)> done);
    // The interface's own small preferences, kept with the user's other ones.
    int preference(const char *key, int fallback) const;
    void setPreference(const char *key, int value);

    std::unordered_set<int32_t> remotePIDs() const;

    void start();
    void stop();
    void evaluate();
    void refreshSleepSettings();
    void reloadConfig();

    void holdManually(std::optional<Duration> duration);
    void extendManualHold(Duration by);
    void cancelManualHold();
    void save(const PolicyConfig &config);
    // Both run behind the administrator prompt without blocking; `done`, when given, is called once
    // afterwards on the main thread, whatever the outcome. One made while a prompt is open is
    // ignored and ends when that prompt ends.
    void installLidSupport(std::function<void()> done = {});
    void uninstallLidSupport(std::function<void()> done = {});

    void note(const std::string &message);
    std::string stateDescription() const;
    void flushDebugLog();

    // For tests: the pending deadline and sleep-check timers.
    const QTimer &deadlineTimer() const { return m_deadlineTimer; }
    const QTimer &sleepCheckTimer() const { return m_closedLid.sleepCheckTimer(); }
    const QTimer &heartbeatTimer() const { return m_heartbeat; }

Q_SIGNALS:
    void storeChanged();
    void claudeSessionsChanged();
    void decisionChanged();
    void holdStandingChanged();
    void rowsChanged();
    void lidVerdictChanged();
    void lidClosedChanged();
    void externalDisplayChanged();
    void systemNeverSleepsChanged();
    void thermalChanged();
    void onACChanged();
    void batteryPercentChanged();
    void logChanged();
    void lidInstalledChanged();
    void vekConnectedChanged();
    void lidModeEnabledChanged();
    void policyChanged();

private:
    void onPowerChange(bool onAC);
    void onThermalChange(ThermalLevel level);
    void onInhibitorLost(const std::string &service);
    void onInhibitorAnswered();
    void capManualHoldForPower();
    void apply(const VekUpdate &update);
    void apply(const std::vector<ClaudeSession> &sessions);
    void evaluateAtEndOfTurn();
    // The steps of a pass, in its order.
    void refreshFacts();
    void decide(Date now);
    void rebuildRows();
    // Holds or releases the inhibitor as the decision says; `wasHolding`: the decision before.
    void holdOrRelease(bool wasHolding);
    void armClosedLid();
    // After the assertion was set or answered: the hold's standing, told when it changed.
    void followHoldStanding();
    void scheduleDeadline(std::optional<Date> deadline);
    StateFacts stateFacts() const;
    void writeDebugState();
    // Asked at most once a pass: the pass and the state file it writes then share the answer.
    Date lastLocalInput(Date now);
    void storeManualRecord(Date now, Date expiry);

    // True when the value differed and was stored (and told).
    template<typename T, typename V>
    bool assign(T &field, V &&value, void (Controller::*changed)())
    {
        if (field == value)
            return false;
        field = std::forward<V>(value);
        Q_EMIT(this->*changed)();
        return true;
    }

    ControllerParts m_parts;
    ConfigStore m_config;
    LidCoordinator m_closedLid;

    RecordStore m_store;
    std::vector<ClaudeSession> m_claudeSessions;
    Decision m_decision = Decision::empty();
    HoldStanding m_holdStanding = HoldStanding::notWanted;
    std::vector<AgentRow> m_rows;
    LidVerdict m_lidVerdict = LidVerdict::disarmed(LidVerdict::Reason::off);
    bool m_lidClosed = false;
    bool m_externalDisplay = false;
    ThermalLevel m_thermal = ThermalLevel::nominal;
    bool m_onAC = true;
    std::optional<int> m_batteryPercent;
    std::vector<std::string> m_log;
    bool m_vekConnected = false;
    Policy m_policy;

    QTimer m_deadlineTimer;
    QTimer m_heartbeat;
    DebugFileWriter m_debugFiles;
    StateReport m_stateReport;
    InhibitorReporter m_inhibitorReport;
    std::optional<Date> m_passLastInput;
    // The rows follow from the decision and the sessions alone: rebuilt only when one of them changed.
    bool m_rowsStale = true;
    bool m_passQueued = false;
    // A pass at the end of a turn that took in a burst of companion lines defers the file writes.
    bool m_writesDeferred = false;

    bool m_evaluating = false;
    bool m_evaluateAgain = false;
};

} // namespace tamb
