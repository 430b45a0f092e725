#include "LinuxSleepInhibitor.h"

#include "DBusProperties.h"
#include "login1_manager_proxy.h"
#include "portal_inhibit_proxy.h"
#include "power_management_inhibit_proxy.h"
#include "gnome_session_manager_proxy.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tamb {

namespace {

// Inhibits suspending, in the numbering both the portal and GNOME use. Idle (8) is not asked for:
// it would keep the screen from dimming and locking.
constexpr uint kSuspendFlag = 4;
const QString kApplication = QStringLiteral("tamb");

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kGnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kPowerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");

// An inhibitor granted by one connection on the bus. Given back to that connection alone: a service
// that restarted under the same name never hears of it, so a cookie of the old one can never end
// an inhibitor of the new one.
class GrantedInhibition : public Inhibition {
public:
    GrantedInhibition(QDBusConnection bus, const QString &service, const QString &granter)
        : Inhibition(service.toStdString()), bus_(std::move(bus)), address_(granter.isEmpty() ? service : granter),
          granter_(granter)
    {
    }
    ~GrantedInhibition() override { QObject::disconnect(watch_); }

    // From now on the inhibition is lost when its granter leaves `name`.
    void watch(BusName &name)
    {
        watch_ = QObject::connect(&name, &BusName::vanished, [this](const QString &owner) {
            if (owner == granter_)
                lose();
        });
    }

protected:
    // Sent without waiting: the reply does not matter, and the engine must not wait for it.
    void release(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(address_, path, interface, method);
        call.setArguments(arguments);
        bus_.send(call);
    }

private:
    QDBusConnection bus_;
    QString address_;
    QString granter_;
    QMetaObject::Connection watch_;
};

class PortalInhibition : public GrantedInhibition {
public:
    PortalInhibition(QDBusConnection bus, const QString &granter, QDBusObjectPath request)
        : GrantedInhibition(std::move(bus), kPortalService, granter), request_(std::move(request))
    {
    }
    ~PortalInhibition() override
    {
        release(request_.path(), QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"), {});
    }

private:
    QDBusObjectPath request_;
};

class CookieInhibition : public GrantedInhibition {
public:
    CookieInhibition(QDBusConnection bus, const QString &service, const QString &granter, QString path,
                     QString interface, QString method, uint cookie)
        : GrantedInhibition(std::move(bus), service, granter), path_(std::move(path)),
          interface_(std::move(interface)), method_(std::move(method)), cookie_(cookie)
    {
    }
    ~CookieInhibition() override { release(path_, interface_, method_, {cookie_}); }

private:
    QString path_;
    QString interface_;
    QString method_;
    uint cookie_;
};

// Holds the only copy of logind's descriptor: logind keeps the inhibitor while any copy is open.
class DescriptorInhibition : public GrantedInhibition {
public:
    DescriptorInhibition(QDBusConnection bus, const QString &granter, int fd)
        : GrantedInhibition(std::move(bus), kLogindService, granter), fd_(fd)
    {
    }
    ~DescriptorInhibition() override { ::close(fd_); }

private:
    int fd_;
};

// A service may grant an inhibitor after tamb has stopped waiting for it. The call itself stays open
// this long so that such a grant is seen and given back: a reply to a call that D-Bus has already
// timed out is dropped unseen, and its inhibitor would keep the machine awake until tamb exits.
constexpr int kLateGrantTimeoutMs = 5 * 60 * 1000;

// Waits for the reply without an event loop, at most kBusTimeoutMs. The reply is taken in by the
// connection's own thread, so it shows up here while the main thread waits. The naps start short, as
// most services answer within a millisecond, and grow for one that is slow.
bool answeredInTime(const QDBusPendingCall &call)
{
    const QDeadlineTimer deadline(kBusTimeoutMs);
    unsigned long nap = 50;
    while (!call.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(nap);
        nap = std::min<unsigned long>(2 * nap, 2000);
    }
    return true;
}

// `hold` turns a granted reply and the connection that granted it into the inhibition that releases
// it, watched for its service going away. A reply too late to count is turned into one all the same
// and dropped at once, which gives the inhibitor back; the inhibition counts as failed, so the next
// service is asked. `refusal` says why none was granted.
template <typename T, typename Hold>
std::unique_ptr<Inhibition> holdWhenGranted(const QDBusPendingReply<T> &reply, BusName &service, std::string &refusal,
                                            Hold hold)
{
    refusal.clear();
    if (answeredInTime(reply)) {
        service.learn(reply.reply());
        if (reply.isValid()) {
            auto inhibition = hold(reply.value(), reply.reply().service());
            inhibition->watch(service);
            return inhibition;
        }
        refusal = reply.error().message().toStdString();
        return nullptr;
    }
    refusal = "no answer in time";
    auto *watcher = new QDBusPendingCallWatcher(reply);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [hold](QDBusPendingCallWatcher *late) {
        const QDBusPendingReply<T> answer = *late;
        if (answer.isValid())
            hold(answer.value(), answer.reply().service());
        late->deleteLater();
    });
    return nullptr;
}

} // namespace

BusInhibitor::BusInhibitor(QDBusConnection bus, const QString &service) : bus_(std::move(bus)), service_(bus_, service)
{
    QObject::connect(&service_, &BusName::appeared, [this] { serviceAppeared(); });
}

BusInhibitor::~BusInhibitor() = default;

PortalInhibitor::PortalInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kPortalService),
      portal_(std::make_unique<PortalInhibitProxy>(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"), bus_))
{
    portal_->setTimeout(kLateGrantTimeoutMs);
}

PortalInhibitor::~PortalInhibitor() = default;

std::unique_ptr<Inhibition> PortalInhibitor::inhibit(const std::string &name)
{
    return holdWhenGranted(
        portal_->Inhibit(QString(), kSuspendFlag, {{QStringLiteral("reason"), QString::fromStdString(name)}}), service_,
        refusal_, [bus = bus_](const QDBusObjectPath &request, const QString &granter) {
            return std::make_unique<PortalInhibition>(bus, granter, request);
        });
}

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kGnomeService),
      manager_(std::make_unique<GnomeSessionManagerProxy>(kGnomeService, kGnomePath, bus_))
{
    manager_->setTimeout(kLateGrantTimeoutMs);
}

GnomeSessionInhibitor::~GnomeSessionInhibitor() = default;

std::unique_ptr<Inhibition> GnomeSessionInhibitor::inhibit(const std::string &name)
{
    return holdWhenGranted(manager_->Inhibit(kApplication, 0, QString::fromStdString(name), kSuspendFlag), service_,
                           refusal_, [bus = bus_](uint cookie, const QString &granter) {
        return std::make_unique<CookieInhibition>(bus, kGnomeService, granter, kGnomePath, kGnomeService,
                                                  QStringLiteral("Uninhibit"), cookie);
    });
}

PowerManagementInhibitor::PowerManagementInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kPowerManagementService),
      manager_(std::make_unique<PowerManagementInhibitProxy>(kPowerManagementService, kPowerManagementPath, bus_))
{
    manager_->setTimeout(kLateGrantTimeoutMs);
}

PowerManagementInhibitor::~PowerManagementInhibitor() = default;

std::unique_ptr<Inhibition> PowerManagementInhibitor::inhibit(const std::string &name)
{
    return holdWhenGranted(manager_->Inhibit(kApplication, QString::fromStdString(name)), service_, refusal_,
                           [bus = bus_](uint cookie, const QString &granter) {
        return std::make_unique<CookieInhibition>(bus, kPowerManagementService, granter, kPowerManagementPath,
                                                  QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                                                  QStringLiteral("UnInhibit"), cookie);
    });
}

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus)
    : BusInhibitor(std::move(systemBus), kLogindService),
      manager_(std::make_unique<Login1ManagerProxy>(kLogindService, QStringLiteral("/org/freedesktop/login1"), bus_))
{
    // A reply that comes after this timeout is dropped by D-Bus with its descriptor, which closes it
    // and ends the late inhibitor: nothing to give back by hand.
    manager_->setTimeout(kBusTimeoutMs);
}

LogindInhibitor::~LogindInhibitor() = default;

std::unique_ptr<Inhibition> LogindInhibitor::inhibit(const std::string &name)
{
    int fd = -1;
    int dupError = 0;
    QString granter;
    {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = manager_->Inhibit(
            QStringLiteral("sleep:idle"), kApplication, QString::fromStdString(name), QStringLiteral("block"));
        reply.waitForFinished();
        service_.learn(reply.reply());
        if (!reply.isValid() || !reply.value().isValid()) {
            refusal_ = reply.isError() ? reply.error().message().toStdString() : std::string("no descriptor given");
            return nullptr;
        }
        granter = reply.reply().service();
        // Close-on-exec, so that no child process keeps the machine awake after tamb lets go.
        fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        dupError = errno; // closing the reply's copies below may change errno
    } // The reply's own copies close here, leaving ours the only one.
    if (fd < 0) {
        refusal_ = std::string("cannot keep the descriptor: ") + std::strerror(dupError);
        return nullptr;
    }
    refusal_.clear();
    auto inhibition = std::make_unique<DescriptorInhibition>(bus_, granter, fd);
    inhibition->watch(service_);
    return inhibition;
}

FirstAnsweringInhibitor::FirstAnsweringInhibitor(std::vector<std::unique_ptr<SleepInhibitor>> candidates)
    : candidates_(std::move(candidates))
{
    for (const std::unique_ptr<SleepInhibitor> &candidate : candidates_)
        candidate->onServiceAppeared = [this] { serviceAppeared(); };
}

std::unique_ptr<Inhibition> FirstAnsweringInhibitor::inhibit(const std::string &name)
{
    // The last to grant first, then the others in their order, those known to be absent last; the
    // refusals are told in the candidates' own order whatever the order they were asked in.
    std::vector<size_t> order;
    std::vector<size_t> absentOnes;
    const bool lastFirst = lastGranted_ < candidates_.size() && candidates_[lastGranted_]->mayAnswer();
    if (lastFirst)
        order.push_back(lastGranted_);
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (i == lastGranted_ && lastFirst)
            continue;
        (candidates_[i]->mayAnswer() ? order : absentOnes).push_back(i);
    }
    order.insert(order.end(), absentOnes.begin(), absentOnes.end());
    std::vector<std::string> refusals(candidates_.size());
    for (size_t i : order) {
        if (std::unique_ptr<Inhibition> inhibition = candidates_[i]->inhibit(name)) {
            lastGranted_ = i;
            refusal_.clear();
            return inhibition;
        }
        refusals[i] = candidates_[i]->refusal();
    }
    refusal_.clear();
    for (const std::string &refusal : refusals) {
        if (!refusal_.empty())
            refusal_ += "; ";
        refusal_ += refusal;
    }
    return nullptr;
}

std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus)
{
    std::vector<std::unique_ptr<SleepInhibitor>> candidates;
    candidates.push_back(std::make_unique<PortalInhibitor>(sessionBus));
    candidates.push_back(std::make_unique<GnomeSessionInhibitor>(sessionBus));
    candidates.push_back(std::make_unique<PowerManagementInhibitor>(sessionBus));
    candidates.push_back(std::make_unique<LogindInhibitor>(systemBus));
    return std::make_unique<FirstAnsweringInhibitor>(std::move(candidates));
}

} // namespace tamb
