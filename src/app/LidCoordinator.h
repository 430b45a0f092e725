#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamb {

class Displays;
class IdleSleepSetting;
class LidGuard;
class RootDomain;
class SystemSleep;
class UserDefaults;

// The closed lid, whole: the stored switch, the sudoers rule's setup and removal, the sleep
// settings read, the guard armed and disarmed as the verdict says, and the check, shortly after
// the guard lets go, whether a lid closed with no display should put the machine to sleep now.
// Main thread only.
class LidCoordinator : public QObject {
    Q_OBJECT

public:
    // The user-defaults key of the closed-lid switch.
    static constexpr const char *lidClosedModeKey = "lidClosedMode";

    LidCoordinator(LidGuard &guard, RootDomain &rootDomain, Displays &displays, SystemSleep &systemSleep,
                   IdleSleepSetting &idleSleep, UserDefaults &defaults, QObject *parent = nullptr);

    // Set by the owner: its event log, its decision pass (which follows every setting of the switch
    // and every setup or removal), what has to happen right before the machine sleeps, and what
    // follows each switch of the guard once its state is settled.
    std::function<void(const std::string &)> onLog;
    std::function<void()> evaluate;
    std::function<void()> beforeSleep;
    std::function<void()> onSwitched;

    // The user's switch, as stored.
    bool isModeEnabled() const { return m_modeEnabled; }
    // The sudoers rule, as the last refreshInstalled() found it.
    bool isInstalled() const { return m_installed; }
    // The guard takes the override to be on: it switched it on, or found the marker an earlier run
    // left behind.
    bool isArmed() const;
    // The settings read last say the system never sleeps by itself: the sleep timer of the settings
    // text where it tells one, the system's idle-sleep setting for the power source otherwise. False
    // until they say so.
    bool systemNeverSleeps() const { return m_systemNeverSleeps; }
    // The guard may be armed: the switch is on and the rule is there.
    bool mayArm() const { return m_modeEnabled && m_installed; }

    // Hooks the guard's reports up and switches off an override a previous run left on.
    void start();
    // Looks again whether the rule exists (a file test), for the pass that asks mayArm().
    void refreshInstalled();
    // Arms or disarms the guard; a release it reports later starts the sleep check.
    void arm(bool armed);
    // Stores and logs the switch, then asks for a pass.
    void setModeEnabled(bool enabled);
    // Reads the sleep settings, and the idle-sleep setting for mains (`onAC`) or battery, without
    // waiting; until they arrive the last answer stands. The guard switches a cleared override on
    // again from the same text itself.
    void refreshSleepSettings(bool onAC);
    // Both run behind the administrator prompt; `done`, when given, is called once afterwards on
    // the main thread, whatever the outcome. A request made while a prompt is open is ignored, and
    // its `done` waits for that prompt to end.
    void install(std::function<void()> done);
    void uninstall(std::function<void()> done);
    // At exit, once the event loop has ended: the override goes off, waiting a bounded time.
    void stop();

    const QTimer &sleepCheckTimer() const { return m_sleepCheck; }

Q_SIGNALS:
    void modeEnabledChanged();
    void installedChanged();
    void systemNeverSleepsChanged();

private:
    void note(const std::string &message) const;
    void pass() const;
    void promptEnded(std::function<void()> done);
    void scheduleSleepCheck();
    void sleepIfClosedWithNoDisplay();
    void finishSleepCheck();
    void readIdleSleep(bool onAC);
    void showNeverSleeps();

    LidGuard &m_guard;
    RootDomain &m_rootDomain;
    Displays &m_displays;
    SystemSleep &m_systemSleep;
    IdleSleepSetting &m_idleSleep;
    UserDefaults &m_defaults;
    QTimer m_sleepCheck;
    bool m_modeEnabled = false;
    bool m_installed = false;
    bool m_systemNeverSleeps = false;
    // The settings text's sleep timer, where it tells one.
    std::optional<int64_t> m_sleepMinutes;
    bool m_idleSleepNever = false;
    // One read of the idle-sleep setting at a time; the power source of the one asked for meanwhile.
    bool m_readingIdleSleep = false;
    std::optional<bool> m_nextIdleSleepRead;
    // The `done` of requests ignored while the prompt that is open runs.
    std::vector<std::function<void()>> m_waitingForPrompt;
};

} // namespace tamb
