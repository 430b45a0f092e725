#include "LidCoordinator.h"

#include "LidGuard.h"
#include "UserDefaults.h"
#include "core/LidPolicy.h"
#include "platform/Displays.h"
#include "platform/IdleSleepSetting.h"
#include "platform/RootDomain.h"
#include "platform/SystemSleep.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <utility>

namespace tamb {

namespace {

constexpr int sleepCheckMs = 5'000;

} // namespace

LidCoordinator::LidCoordinator(LidGuard &guard, RootDomain &rootDomain, Displays &displays, SystemSleep &systemSleep,
                               IdleSleepSetting &idleSleep, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_guard(guard), m_rootDomain(rootDomain), m_displays(displays), m_systemSleep(systemSleep),
      m_idleSleep(idleSleep), m_defaults(defaults), m_modeEnabled(defaults.boolValue(lidClosedModeKey))
{
    m_sleepCheck.setSingleShot(true);
    m_sleepCheck.setTimerType(Qt::PreciseTimer);
    connect(&m_sleepCheck, &QTimer::timeout, this, &LidCoordinator::sleepIfClosedWithNoDisplay);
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

bool LidCoordinator::isArmed() const
{
    return m_guard.isArmed();
}

void LidCoordinator::refreshInstalled()
{
    const bool installed = m_guard.isInstalled();
    if (installed == m_installed)
        return;
    m_installed = installed;
    Q_EMIT installedChanged();
}

void LidCoordinator::arm(bool armed)
{
    m_guard.set(armed);
}

void LidCoordinator::setModeEnabled(bool enabled)
{
    if (enabled != m_modeEnabled) {
        m_modeEnabled = enabled;
        Q_EMIT modeEnabledChanged();
    }
    m_defaults.setBool(lidClosedModeKey, enabled);
    note(std::string("stay awake when closed: ") + (enabled ? "on" : "off"));
    pass();
}

void LidCoordinator::refreshSleepSettings(bool onAC)
{
    QPointer<LidCoordinator> self(this);
    m_guard.readSleepSettings([self](std::optional<std::string> settings) {
        if (!self || !settings)
            return;
        self->m_sleepMinutes = self->m_guard.commands().systemSleepMinutes(*settings);
        self->showNeverSleeps();
    });
    readIdleSleep(onAC);
}

void LidCoordinator::readIdleSleep(bool onAC)
{
    if (m_readingIdleSleep) {
        m_nextIdleSleepRead = onAC;
        return;
    }
    m_readingIdleSleep = true;
    QPointer<LidCoordinator> self(this);
    m_idleSleep.read(onAC, [self, onAC](IdleSleep setting) {
        if (!self)
            return;
        self->m_readingIdleSleep = false;
        const std::optional<bool> next = std::exchange(self->m_nextIdleSleepRead, std::nullopt);
        // The setting of a power source left while it was read is not shown even for a moment.
        if (!next || *next == onAC) {
            self->m_idleSleepNever = setting == IdleSleep::never;
            self->showNeverSleeps();
        }
        if (next)
            self->readIdleSleep(*next);
    });
}

void LidCoordinator::showNeverSleeps()
{
    const bool neverSleeps = m_sleepMinutes ? *m_sleepMinutes == 0 : m_idleSleepNever;
    if (neverSleeps == m_systemNeverSleeps)
        return;
    m_systemNeverSleeps = neverSleeps;
    Q_EMIT systemNeverSleepsChanged();
}

void LidCoordinator::install(std::function<void()> done)
{
    // One administrator prompt at a time: a second request while one is open is ignored.
    if (m_guard.isPrivilegedRunning()) {
        m_waitingForPrompt.push_back(std::move(done));
        return;
    }
    note("lid: installing sudoers rule");
    QPointer<LidCoordinator> self(this);
    m_guard.install([self, done = std::move(done)](bool succeeded) {
        if (self) {
            self->note(std::string("lid: install ") + (succeeded ? "succeeded" : "failed or cancelled"));
            if (succeeded)
                self->setModeEnabled(true);
            else
                self->pass();
            self->promptEnded(done);
        } else if (done) {
            done();
        }
    });
}

void LidCoordinator::uninstall(std::function<void()> done)
{
    if (m_guard.isPrivilegedRunning()) {
        m_waitingForPrompt.push_back(std::move(done));
        return;
    }
    // The removal switches the override off as root; no closed-lid sleep check follows it.
    m_guard.disarmQuietly();
    QPointer<LidCoordinator> self(this);
    m_guard.uninstall([self, done = std::move(done)](bool succeeded) {
        if (self) {
            self->note(std::string("lid: uninstall ") + (succeeded ? "succeeded" : "failed or cancelled"));
            self->setModeEnabled(false);
            self->promptEnded(done);
        } else if (done) {
            done();
        }
    });
}

// The requests ignored while the prompt was open end with it: the prompt decided what they asked.
void LidCoordinator::promptEnded(std::function<void()> done)
{
    auto waiting = std::exchange(m_waitingForPrompt, {});
    if (done)
        done();
    for (const auto &ignored : waiting) {
        if (ignored)
            ignored();
    }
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

void LidCoordinator::pass() const
{
    if (evaluate)
        evaluate();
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
    const bool closed = m_rootDomain.rootDomainFlag(RootDomain::lidClosedFlag);
    const bool closedLidSleeps = m_rootDomain.rootDomainFlag(RootDomain::closedLidSleepsFlag);
    const bool external = m_displays.hasExternalDisplay();
    if (LidPolicy::shouldSleepAfterDisarm(closed, closedLidSleeps, external)) {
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
