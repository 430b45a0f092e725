#include "LinuxRootDomain.h"

#include "DBusProperties.h"
#include "Sysfs.h"

#include <QCoreApplication>
#include <QStringList>

namespace tamb {

namespace {

bool isSleepAction(const QString &action)
{
    static const QStringList sleeping{QStringLiteral("suspend"), QStringLiteral("hibernate"),
                                      QStringLiteral("hybrid-sleep"), QStringLiteral("suspend-then-hibernate")};
    return sleeping.contains(action);
}

template<typename T>
std::optional<T> valueAs(const QVariantMap &properties, const QString &name)
{
    const QVariant value = properties.value(name);
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

// Whether closing the lid puts the machine to sleep, from logind's Manager properties.
std::optional<bool> closedLidSleepsFrom(const QVariantMap &manager)
{
    // A desktop that takes the lid switch over decides itself what closing the lid does.
    const std::optional<QString> blocked = valueAs<QString>(manager, QStringLiteral("BlockInhibited"));
    if (!blocked)
        return std::nullopt;
    if (blocked->split(QLatin1Char(':')).contains(QStringLiteral("handle-lid-switch")))
        return false;

    std::optional<QString> action;
    const std::optional<bool> docked = valueAs<bool>(manager, QStringLiteral("Docked"));
    if (!docked)
        return std::nullopt;
    if (*docked) {
        action = valueAs<QString>(manager, QStringLiteral("HandleLidSwitchDocked"));
    } else {
        // logind before version 246 has no OnExternalPower; its lid handling then ignores the
        // external-power action too.
        if (valueAs<bool>(manager, QStringLiteral("OnExternalPower")).value_or(false))
            action = valueAs<QString>(manager, QStringLiteral("HandleLidSwitchExternalPower"));
        // An empty external-power action means "as on battery".
        if (!action || action->isEmpty())
            action = valueAs<QString>(manager, QStringLiteral("HandleLidSwitch"));
    }
    if (!action)
        return std::nullopt;
    return isSleepAction(*action);
}

} // namespace

LinuxRootDomain::LinuxRootDomain(QDBusConnection systemBus, QString lidDir)
    : LinuxRootDomain(std::make_shared<SystemBus>(std::move(systemBus)), std::move(lidDir))
{
}

LinuxRootDomain::LinuxRootDomain(std::shared_ptr<SystemBus> systemBus, QString lidDir)
    : systemBus_(std::move(systemBus)), bus_(systemBus_->connection()), lidDir_(std::move(lidDir))
{
    listen();
    connect(systemBus_.get(), &SystemBus::replaced, this, &LinuxRootDomain::listen);
}

void LinuxRootDomain::listen()
{
    bus_ = systemBus_->connection();
    logind_ = std::make_unique<BusName>(bus_, logindManager.service);
    // Whatever logind said before it went or came back no longer holds.
    lidKnown_ = false;
    const auto forget = [this] { lidKnown_ = false; };
    connect(logind_.get(), &BusName::appeared, this, forget);
    connect(logind_.get(), &BusName::vanished, this, forget);
    // Matched by what it says rather than by who sends it: a hook on a well-known name makes the
    // connection ask the bus daemon for the name's owner and wait for the answer, up to 25 s from a
    // stopped daemon. The sender is weighed on arrival instead.
    if (bus_.isConnected())
        bus_.connect(QString(), logindManager.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), {logindManager.interface}, QString(), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
}

bool LinuxRootDomain::rootDomainFlag(const std::string &name)
{
    if (name == lidClosedFlag)
        return lidClosed();
    if (name == closedLidSleepsFlag)
        return closedLidSleeps_.value_or(false);
    return false;
}

void LinuxRootDomain::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                        const QStringList &invalidated, const QDBusMessage &message)
{
    if (interface != logindManager.interface)
        return;
    // Anyone on the bus may send this signal; from any but logind's known owner it only makes
    // logind be asked again.
    if (message.service().isEmpty() || message.service() != logind_->owner()) {
        lidKnown_ = false;
        return;
    }
    const QString lid = QStringLiteral("LidClosed");
    if (changed.contains(lid) && changed.value(lid).metaType() == QMetaType::fromType<bool>()) {
        lidKnown_ = true;
        lidAnnounced_ = true;
        lidFromLogind_ = changed.value(lid).toBool();
        ++lidAnnouncements_;
    } else if (changed.contains(lid) || invalidated.contains(lid)) {
        lidKnown_ = false;
        ++lidAnnouncements_;
    }
}

bool LinuxRootDomain::lidClosed()
{
    // Changes already received are taken in first, so a lid closed before this question is seen.
    logind_->catchUp();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!lidKnown_) {
        if (!logind_->mayAnswer())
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
    const uint64_t announced = lidAnnouncements_;
    readPropertyLater(bus_, logindManager, QStringLiteral("LidClosed"), this,
                      [this, announced](const PropertyReply &read) {
                          askingForLid_ = false;
                          const bool before = lidKnownNow();
                          logind_->learn(read.reply);
                          if (lidAnnouncements_ != announced) {
                              // logind announced the lid while this answer was on its way: the announcement is newer.
                              // One that only made the lid unknown is asked about again at the next question.
                          } else if (read.value && read.value->metaType() == QMetaType::fromType<bool>()) {
                              lidKnown_ = lidAnnounced_;
                              lidFromLogind_ = read.value->toBool();
                          } else if (read.answered() && logind_->mayAnswer()) {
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

void LinuxRootDomain::refreshFlags(std::function<void()> done)
{
    logind_->catchUp();
    if (!logind_->mayAnswer()) {
        closedLidSleeps_.reset();
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    // These properties announce no change (systemd 252): they are fetched when asked for, all in
    // one call.
    const uint64_t announced = lidAnnouncements_;
    readAllPropertiesLater(bus_, logindManager, this,
                           [this, announced, done = std::move(done)](const std::optional<QVariantMap> &manager) {
                               closedLidSleeps_ = manager ? closedLidSleepsFrom(*manager) : std::nullopt;
                               const QVariant lid = manager ? manager->value(QStringLiteral("LidClosed")) : QVariant();
                               if (lid.metaType() == QMetaType::fromType<bool>() && lidAnnouncements_ == announced)
                                   lidFromLogind_ = lid.toBool();
                               done();
                           });
}

} // namespace tamb
