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
class LidCoordinator : public QObject
{
    Q_OBJECT

public:
    // The user-defaults key of the closed-lid switch.
    static constexpr const char *lidClosedModeKey = "lidClosedMode";

    LidCoordinator(LidGuard &guard, RootDomain &rootDomain, Displays &displays, SystemSleep &systemSleep,
                   UserDefaults &defaults, QObject *parent = nullptr);

    // Set by the owner: its event log, and what has to happen right before the machine sleeps.
    std::function<void(const std::string &)> onLog;
    std::function<void()> beforeSleep;

    bool storedModeEnabled() const;
    void storeModeEnabled(bool enabled);

    // Arms or disarms the guard; letting go of it starts the sleep check.
    void arm(bool armed);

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
