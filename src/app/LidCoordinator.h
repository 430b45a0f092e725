#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace tamb {

class Displays;
class LidGuard;
class RootDomain;
class SystemSleep;
class UserDefaults;

// The closed-lid guard as the decisions drive it: the stored switch, the guard armed and disarmed
// as the verdict says, and the check, shortly after the guard lets go, whether a lid closed with
// no display should put the machine to sleep now. Main thread only.
class LidCoordinator : public QObject {
    Q_OBJECT

public:
    // The user-defaults key of the closed-lid switch.
    static constexpr const char *lidClosedModeKey = "lidClosedMode";

    LidCoordinator(LidGuard &guard, RootDomain &rootDomain, Displays &displays, SystemSleep &systemSleep,
                   UserDefaults &defaults, QObject *parent = nullptr);

    // Set by the owner: its event log, what has to happen right before the machine sleeps, and
    // what follows each switch of the guard once its state is settled.
    std::function<void(const std::string &)> onLog;
    std::function<void()> beforeSleep;
    std::function<void()> onSwitched;

    bool storedModeEnabled() const;
    void storeModeEnabled(bool enabled);

    // Hooks the guard's reports up and switches off an override a previous run left on.
    void start();
    // Arms or disarms the guard; a release it reports later starts the sleep check.
    void arm(bool armed);
    // At exit, once the event loop has ended: the override goes off, waiting a bounded time.
    void stop();

    const QTimer &sleepCheckTimer() const { return m_sleepCheck; }

private:
    void note(const std::string &message) const;
    void scheduleSleepCheck();
    void sleepIfClosedWithNoDisplay();
    void finishSleepCheck();

    LidGuard &m_guard;
    RootDomain &m_rootDomain;
    Displays &m_displays;
    SystemSleep &m_systemSleep;
    UserDefaults &m_defaults;
    QTimer m_sleepCheck;
};

} // namespace tamb
