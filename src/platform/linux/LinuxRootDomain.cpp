#include "LinuxRootDomain.h"

#include "DBusProperties.h"
#include "Sysfs.h"

#include <QStringList>


namespace tamb {

namespace {

// logind's manager properties send no change signal, so each is fetched when asked for.
const DBusObject kLogind{QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager")};

bool isSleepAction(const QString &action)
{
    static const QStringList sleeping{QStringLiteral("suspend"), QStringLiteral("hibernate"),
                                      QStringLiteral("hybrid-sleep"), QStringLiteral("suspend-then-hibernate")};
    return sleeping.contains(action);
}

} // namespace

LinuxRootDomain::LinuxRootDomain(QDBusConnection systemBus, QString lidDir)
    : bus_(std::move(systemBus)), lidDir_(std::move(lidDir))
{
}

bool LinuxRootDomain::rootDomainFlag(const std::string &name)
{
    if (name == "AppleClamshellState")
        return lidClosed();
    if (name == "AppleClamshellCausesSleep")
        return closedLidSleeps().value_or(false);
    return false;
}

bool LinuxRootDomain::lidClosed()
{
    if (std::optional<bool> closed = getPropertyAs<bool>(bus_, kLogind, QStringLiteral("LidClosed")))
        return *closed;
    return lidClosedFromButton();
}

// Each lid button's state file reads "state:      open" or "state:      closed".
bool LinuxRootDomain::lidClosedFromButton()
{
    for (const QString &button : sysfs::entries(lidDir_, QStringLiteral("*"))) {
        const std::optional<QString> state = sysfs::readText(lidDir_ + '/' + button + QStringLiteral("/state"));
        if (!state || !state->startsWith(QLatin1String("state:")))
            continue;
        return state->mid(6).trimmed() == QLatin1String("closed");
    }
    return false;
}

std::optional<bool> LinuxRootDomain::closedLidSleeps()
{
    // A desktop that takes the lid switch over decides itself what closing the lid does.
    const std::optional<QString> blocked = getPropertyAs<QString>(bus_, kLogind, QStringLiteral("BlockInhibited"));
    if (!blocked)
        return std::nullopt;
    if (blocked->split(QLatin1Char(':')).contains(QStringLiteral("handle-lid-switch")))
        return false;

    std::optional<QString> action;
    const std::optional<bool> docked = getPropertyAs<bool>(bus_, kLogind, QStringLiteral("Docked"));
    if (!docked)
        return std::nullopt;
    if (*docked) {
        action = getPropertyAs<QString>(bus_, kLogind, QStringLiteral("HandleLidSwitchDocked"));
    } else {
        // logind before version 246 has no OnExternalPower; its lid handling then ignores the
        // external-power action too.
        if (getPropertyAs<bool>(bus_, kLogind, QStringLiteral("OnExternalPower")).value_or(false))
            action = getPropertyAs<QString>(bus_, kLogind, QStringLiteral("HandleLidSwitchExternalPower"));
        // An empty external-power action means "as on battery".
        if (!action || action->isEmpty())
            action = getPropertyAs<QString>(bus_, kLogind, QStringLiteral("HandleLidSwitch"));
    }
    if (!action)
        return std::nullopt;
    return isSleepAction(*action);
}

} // namespace tamb
