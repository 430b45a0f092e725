#include "LidCoordinator.h"

#include "LidGuard.h"
#include "UserDefaults.h"
#include "platform/Displays.h"
#include "platform/RootDomain.h"
#include "platform/SystemSleep.h"

#include <QPointer>

namespace tamb {

namespace {

constexpr int sleepCheckMs = 5'000;

} // namespace

LidCoordinator::LidCoordinator(LidGuard &guard, RootDomain &rootDomain, Displays &displays, SystemSleep &systemSleep,
                               UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_guard(guard), m_rootDomain(rootDomain), m_displays(displays), m_systemSleep(systemSleep),
      m_defaults(defaults)
{
    m_sleepCheck.setSingleShot(true);
    m_sleepCheck.setTimerType(Qt::PreciseTimer);
    connect(&m_sleepCheck, &QTimer::timeout, this, &LidCoordinator::sleepIfClosedWithNoDisplay);
}

bool LidCoordinator::storedModeEnabled() const
{
    return m_defaults.boolValue(lidClosedModeKey);
}

void LidCoordinator::storeModeEnabled(bool enabled)
{
    m_defaults.setBool(lidClosedModeKey, enabled);
}

void LidCoordinator::start()
{
    // The guard reports through a guarded pointer: a report that arrives after the coordinator is
    // gone does nothing.
    QPointer<LidCoordinator> self(this);
    m_guard.onLog = [self](const std::string &text) {
        if (self)
            self->note(text);
    };
    // A switch ends after the pass that asked for it: the owner shows its outcome, and a release
    // is followed by the closed-lid sleep check.
    m_guard.onSwitched = [self](bool released) {
        if (!self)
            return;
        if (released)
            self->scheduleSleepCheck();
        if (self->onSwitched)
            self->onSwitched();
    };
    m_guard.recover();
}

void LidCoordinator::arm(bool armed)
{
    m_guard.set(armed);
}

void LidCoordinator::stop()
{
    m_guard.disarmAtExit();
}

void LidCoordinator::note(const std::string &message) const
{
    if (onLog)
        onLog(message);
}

void LidCoordinator::scheduleSleepCheck()
{
    m_sleepCheck.start(sleepCheckMs);
}

void LidCoordinator::sleepIfClosedWithNoDisplay()
{
    if (m_guard.isArmed())
        return;
    // What closing the lid does is asked of logind without waiting; the check goes on with its answer.
    QPointer<LidCoordinator> self(this);
    m_rootDomain.refreshFlags([self] {
        if (self)
            self->finishSleepCheck();
    });
}

void LidCoordinator::finishSleepCheck()
{
    // Armed again while logind was asked: the lid keeps the machine awake now.
    if (m_guard.isArmed())
        return;
    const bool closed = m_rootDomain.rootDomainFlag("AppleClamshellState");
    const bool closedLidSleeps = m_rootDomain.rootDomainFlag("AppleClamshellCausesSleep");
    const bool external = m_displays.hasExternalDisplay();
    if (closed && closedLidSleeps && !external) {
        note("lid: released with the lid closed and no display; sleeping");
        if (beforeSleep)
            beforeSleep();
        m_systemSleep.sleepNow();
        return;
    }
    const auto word = [](bool value) { return value ? "true" : "false"; };
    note(std::string("lid: released; staying awake (closed: ") + word(closed)
         + ", closed lid sleeps: " + word(closedLidSleeps) + ", external display: " + word(external) + ")");
}

} // namespace tamb
