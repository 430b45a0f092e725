#include "LinuxRootDomain.h"

#include "DBusProperties.h"
#include "Sysfs.h"

#include <QCoreApplication>
#include <QStringList>

namespace tamb {

namespace {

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
    : bus_(std::move(systemBus)), lidDir_(std::move(lidDir)), logind_(bus_, kLogind.service)
{
    // Whatever logind said before it went or came back no longer holds.
    const auto forget = [this] { lidKnown_ = false; };
    connect(&logind_, &BusName::appeared, this, forget);
    connect(&logind_, &BusName::vanished, this, forget);
    if (bus_.isConnected())
        bus_.connect(kLogind.service, kLogind.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

bool LinuxRootDomain::rootDomainFlag(const std::string &name)
{
    if (name == "AppleClamshellState")
        return lidClosed();
    if (name == "AppleClamshellCausesSleep")
        return closedLidSleeps().value_or(false);
    return false;
}

void LinuxRootDomain::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                        const QStringList &invalidated)
{
    if (interface != kLogind.interface)
        return;
    const QString lid = QStringLiteral("LidClosed");
    if (changed.contains(lid) && changed.value(lid).metaType() == QMetaType::fromType<bool>()) {
        lidKnown_ = true;
        lidAnnounced_ = true;
        lidFromLogind_ = changed.value(lid).toBool();
    } else if (changed.contains(lid) || invalidated.contains(lid)) {
        lidKnown_ = false;
    }
}

bool LinuxRootDomain::lidClosed()
{
    // Changes already received are taken in first, so a lid closed before this question is seen.
    logind_.catchUp();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!lidKnown_) {
        if (!logind_.mayAnswer())
            return lidClosedFromButton();
        askLogindForLid();
    }
    return lidKnownNow();
}

bool LinuxRootDomain::lidKnownNow()
{
    return lidFromLogind_ ? *lidFromLogind_ : lidClosedFromButton();
}

void LinuxRootDomain::askLogindForLid()
{
    if (askingForLid_)
        return;
    askingForLid_ = true;
    readPropertyLater(bus_, kLogind, QStringLiteral("LidClosed"), this, [this](const PropertyReply &read) {
        askingForLid_ = false;
        const bool before = lidKnownNow();
        logind_.learn(read.reply);
        if (read.value && read.value->metaType() == QMetaType::fromType<bool>()) {
            lidKnown_ = lidAnnounced_;
            lidFromLogind_ = read.value->toBool();
        } else if (read.answered() && logind_.mayAnswer()) {
            // A logind without the property (or a refusal): the lid button, until logind changes.
            lidKnown_ = true;
            lidFromLogind_.reset();
        } else {
            // No answer in time: the lid button until logind answers again.
            lidFromLogind_.reset();
        }
        if (lidKnownNow() != before && onChange)
            onChange();
    });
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

// These properties announce no change (systemd 252): each is fetched when asked for.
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
