#include "LinuxIdleSleepSetting.h"

#include "LineProcess.h"
#include "platform/linux/DBusProperties.h"
#include "platform/linux/RegularFile.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStandardPaths>

#include <chrono>
#include <string>
#include <vector>

namespace tamb {

namespace {

using namespace IdleSleepReading;

const QString kXfconfService = QStringLiteral("org.xfce.Xfconf");

// `gsettings` reads the settings database and the compiled schemas from files: a run that takes
// longer than this is stuck.
constexpr std::chrono::milliseconds gsettingsTimeLimit{5000};
// KDE's power profiles are a few kilobytes.
constexpr std::size_t profilesMaxSize = 256 * 1024;

std::vector<std::string> toStd(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &item : list)
        out.push_back(item.toStdString());
    return out;
}

// xfconf's a{sv}: each value as text, or none when the reply is not that.
std::optional<Settings> xfconfProperties(const QDBusMessage &reply)
{
    // xfconfd tells a channel with nothing set under the base this way: every property has its
    // default.
    if (reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QStringLiteral("org.xfce.Xfconf.Error.PropertyNotFound")
            || reply.errorName() == QStringLiteral("org.xfce.Xfconf.Error.ChannelNotFound")))
        return Settings{};
    const std::optional<QVariantMap> map = allProperties(reply);
    if (!map)
        return std::nullopt;
    Settings properties;
    for (auto it = map->cbegin(); it != map->cend(); ++it) {
        QVariant value = it.value();
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Arrays and structures are of no property read here.
        if (value.metaType() != QMetaType::fromType<QDBusArgument>())
            properties.emplace(it.key().toStdString(), value.toString().toStdString());
    }
    return properties;
}

std::string fileText(const QString &path)
{
    return readRegularFile(path.toStdString(), profilesMaxSize).bytes.value_or(std::string());
}

} // namespace

IdleSleepPlaces IdleSleepPlaces::fromEnvironment()
{
    IdleSleepPlaces places;
    places.configDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    places.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    return places;
}

LinuxIdleSleepSetting::LinuxIdleSleepSetting(QDBusConnection sessionBus, std::shared_ptr<SystemBus> systemBus,
                                             IdleSleepPlaces places)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)), places_(std::move(places))
{
    for (const char *name : {gnomeBusName, cinnamonBusName, mateBusName, xfceBusName, kdeBusName, freedesktopBusName})
        powerManagers_.push_back(std::make_unique<BusName>(sessionBus_, QString::fromLatin1(name)));
}

std::optional<QStringList> LinuxIdleSleepSetting::ownedPowerManagerNames()
{
    // Without the session bus, nobody can tell whether a power manager runs: the call below says so.
    if (!sessionBus_.isConnected())
        return std::nullopt;
    QStringList owned;
    bool allKnown = true;
    for (const auto &name : powerManagers_) {
        name->catchUp();
        if (!name->owner().isEmpty()) {
            owned << name->name();
        } else if (!name->isOwnerKnown()) {
            // Asks the bus about it again, in the background. A name the bus could start on demand
            // but nobody owns is known: that power manager does not run.
            name->mayAnswer();
            allKnown = false;
        }
    }
    if (!allKnown)
        return std::nullopt;
    return owned;
}

void LinuxIdleSleepSetting::read(bool onAC, std::function<void(IdleSleep)> done)
{
    const auto readFor = [this, onAC, done](const QStringList &busNames) {
        readDesktop(busNames, onAC, [this, done](IdleSleep desktop) { withLogind(desktop, done); });
    };
    if (std::optional<QStringList> names = ownedPowerManagerNames()) {
        QMetaObject::invokeMethod(
            this, [readFor, names = std::move(*names)] { readFor(names); }, Qt::QueuedConnection);
        return;
    }
    // Until the bus has told about each name, it is asked for all of them.
    const QDBusMessage listNames =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    callLater(sessionBus_, listNames, this, [readFor, done](const QDBusMessage &reply) {
        // Without the session bus nobody can tell whether a power manager runs.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(IdleSleep::unknown);
            return;
        }
        readFor(reply.arguments().first().toStringList());
    });
}

void LinuxIdleSleepSetting::readDesktop(const QStringList &busNames, bool onAC, Done done)
{
    switch (powerManagerFrom(toStd(busNames))) {
    case PowerManager::gnome: readGSettings(gnomeSchema, &gnome, onAC, std::move(done)); return;
    case PowerManager::cinnamon: readGSettings(cinnamonSchema, &gnome, onAC, std::move(done)); return;
    case PowerManager::mate: readGSettings(mateSchema, &mate, onAC, std::move(done)); return;
    case PowerManager::xfce: readXfconf(onAC, std::move(done)); return;
    case PowerManager::kde: done(readPlasma(onAC)); return;
    case PowerManager::other: done(IdleSleep::unknown); return;
    case PowerManager::none:
        // Nothing on the desktop's side suspends, unless its power manager is still starting.
        done(desktopBringsPowerManager(places_.currentDesktop.toStdString()) ? IdleSleep::unknown : IdleSleep::never);
        return;
    }
}

void LinuxIdleSleepSetting::readGSettings(const char *schema,
                                          IdleSleep (*reader)(const IdleSleepReading::Settings &, bool), bool onAC,
                                          Done done)
{
    runProcess(
        places_.gsettings, {QStringLiteral("list-recursively"), QString::fromLatin1(schema)}, this,
        [schema, reader, onAC, done = std::move(done)](const ProcessResult &result) {
            // A schema that is not installed: its power manager cannot be read.
            if (result.status != 0) {
                done(IdleSleep::unknown);
                return;
            }
            done(reader(gsettingsListing(result.output, schema), onAC));
        },
        gsettingsTimeLimit);
}

void LinuxIdleSleepSetting::readXfconf(bool onAC, Done done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kXfconfService, QStringLiteral("/org/xfce/Xfconf"),
                                                       kXfconfService, QStringLiteral("GetAllProperties"));
    call << QString::fromLatin1(xfceChannel) << QString::fromLatin1(xfcePropertyBase);
    callLater(sessionBus_, call, this, [onAC, done = std::move(done)](const QDBusMessage &reply) {
        const std::optional<Settings> properties = xfconfProperties(reply);
        done(properties ? xfce(*properties, onAC) : IdleSleep::unknown);
    });
}

IdleSleep LinuxIdleSleepSetting::readPlasma(bool onAC) const
{
    if (places_.configDirectory.isEmpty())
        return IdleSleep::unknown;
    return plasma(fileText(places_.configDirectory + QStringLiteral("/powermanagementprofilesrc")),
                  fileText(places_.configDirectory + QStringLiteral("/powerdevilrc")), onAC);
}

void LinuxIdleSleepSetting::withLogind(IdleSleep desktop, Done done)
{
    if (desktop != IdleSleep::never) {
        done(desktop);
        return;
    }
    if (logindAnswer_ && !logindAnswerAge_.hasExpired(std::chrono::milliseconds(logindRecheck).count())) {
        done(both(IdleSleep::never, *logindAnswer_));
        return;
    }
    readPropertyLater(systemBus_->connection(), logindManager, QStringLiteral("IdleAction"), this,
                      [this, done = std::move(done)](const PropertyReply &read) {
                          const bool text = read.value && read.value->metaType() == QMetaType::fromType<QString>();
                          const IdleSleep answer =
                              text ? logind(read.value->toString().toStdString()) : IdleSleep::unknown;
                          // A call that timed out or found no bus says nothing of the setting: asked again next time.
                          if (read.answered()) {
                              logindAnswer_ = answer;
                              logindAnswerAge_.start();
                          } else {
                              logindAnswer_.reset();
                          }
                          done(both(IdleSleep::never, answer));
                      });
}

} // namespace tamb
