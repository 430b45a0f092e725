#include "LinuxSleepInhibitor.h"

#include "DBusProperties.h"
#include "login1_manager_proxy.h"
#include "portal_inhibit_proxy.h"
#include "portal_request_proxy.h"
#include "power_management_inhibit_proxy.h"
#include "gnome_session_manager_proxy.h"

#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <functional>
#include <utility>

namespace tamb {

namespace {

// Inhibits suspending, in the numbering both the portal and GNOME use. Idle (8) is not asked for:
// it would keep the screen from dimming and locking.
constexpr uint kSuspendFlag = 4;
const QString kApplication = QStringLiteral("tamb");

// Releases asynchronously: the reply does not matter, and the engine must not wait for it.
class PortalInhibition : public Inhibition {
public:
    PortalInhibition(QDBusConnection bus, QDBusObjectPath request) : bus_(std::move(bus)), request_(std::move(request)) {}
    ~PortalInhibition() override
    {
        PortalRequestProxy request(QStringLiteral("org.freedesktop.portal.Desktop"), request_.path(), bus_);
        request.setTimeout(kBusTimeoutMs);
        request.Close();
    }

private:
    QDBusConnection bus_;
    QDBusObjectPath request_;
};

class CookieInhibition : public Inhibition {
public:
    using Release = std::function<void(uint)>;
    CookieInhibition(uint cookie, Release release) : cookie_(cookie), release_(std::move(release)) {}
    ~CookieInhibition() override { release_(cookie_); }

private:
    uint cookie_;
    Release release_;
};

// Holds the only copy of logind's descriptor: logind keeps the inhibitor while any copy is open.
class DescriptorInhibition : public Inhibition {
public:
    explicit DescriptorInhibition(int fd) : fd_(fd) {}
    ~DescriptorInhibition() override { ::close(fd_); }

private:
    int fd_;
};

// A service may grant an inhibitor after tamb has stopped waiting for it. The call itself stays open
// this long so that such a grant is seen and given back: a reply to a call that D-Bus has already
// timed out is dropped unseen, and its inhibitor would keep the machine awake until tamb exits.
constexpr int kLateGrantTimeoutMs = 5 * 60 * 1000;

// Waits for the reply without an event loop, at most kBusTimeoutMs. The reply is taken in by the
// connection's own thread, so it shows up here while the main thread waits.
bool answeredInTime(const QDBusPendingCall &call)
{
    const QDeadlineTimer deadline(kBusTimeoutMs);
    while (!call.isFinished()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// `hold` turns a granted reply into the inhibition that releases it. A reply too late to count is
// turned into one all the same and dropped at once, which gives the inhibitor back; the inhibition
// counts as failed, so the next service is asked. `refusal` says why none was granted.
template <typename T, typename Hold>
std::unique_ptr<Inhibition> holdWhenGranted(const QDBusPendingReply<T> &reply, std::string &refusal, Hold hold)
{
    refusal.clear();
    if (answeredInTime(reply)) {
        if (reply.isValid())
            return hold(reply.value());
        refusal = reply.error().message().toStdString();
        return nullptr;
    }
    refusal = "no answer in time";
    auto *watcher = new QDBusPendingCallWatcher(reply);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [hold](QDBusPendingCallWatcher *late) {
        const QDBusPendingReply<T> answer = *late;
        if (answer.isValid())
            hold(answer.value());
        late->deleteLater();
    });
    return nullptr;
}

const QString kGnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kPowerManagementService = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");

} // namespace

PortalInhibitor::PortalInhibitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

std::unique_ptr<Inhibition> PortalInhibitor::inhibit(const std::string &name)
{
    PortalInhibitProxy portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                              QStringLiteral("/org/freedesktop/portal/desktop"), bus_);
    portal.setTimeout(kLateGrantTimeoutMs);
    return holdWhenGranted(
        portal.Inhibit(QString(), kSuspendFlag, {{QStringLiteral("reason"), QString::fromStdString(name)}}), refusal_,
        [bus = bus_](const QDBusObjectPath &request) { return std::make_unique<PortalInhibition>(bus, request); });
}

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

std::unique_ptr<Inhibition> GnomeSessionInhibitor::inhibit(const std::string &name)
{
    GnomeSessionManagerProxy manager(kGnomeService, kGnomePath, bus_);
    manager.setTimeout(kLateGrantTimeoutMs);
    return holdWhenGranted(
        manager.Inhibit(kApplication, 0, QString::fromStdString(name), kSuspendFlag), refusal_, [bus = bus_](uint cookie) {
            return std::make_unique<CookieInhibition>(cookie, [bus](uint granted) {
                GnomeSessionManagerProxy manager(kGnomeService, kGnomePath, bus);
                manager.setTimeout(kBusTimeoutMs);
                manager.Uninhibit(granted);
            });
        });
}

PowerManagementInhibitor::PowerManagementInhibitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

std::unique_ptr<Inhibition> PowerManagementInhibitor::inhibit(const std::string &name)
{
    PowerManagementInhibitProxy inhibitor(kPowerManagementService, kPowerManagementPath, bus_);
    inhibitor.setTimeout(kLateGrantTimeoutMs);
    return holdWhenGranted(inhibitor.Inhibit(kApplication, QString::fromStdString(name)), refusal_,
                           [bus = bus_](uint cookie) {
        return std::make_unique<CookieInhibition>(cookie, [bus](uint granted) {
            PowerManagementInhibitProxy inhibitor(kPowerManagementService, kPowerManagementPath, bus);
            inhibitor.setTimeout(kBusTimeoutMs);
            inhibitor.UnInhibit(granted);
        });
    });
}

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

std::unique_ptr<Inhibition> LogindInhibitor::inhibit(const std::string &name)
{
    int fd = -1;
    int dupError = 0;
    {
        Login1ManagerProxy manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                   bus_);
        // A reply that comes after this timeout is dropped by D-Bus with its descriptor, which
        // closes it and ends the late inhibitor: nothing to give back by hand.
        manager.setTimeout(kBusTimeoutMs);
        QDBusPendingReply<QDBusUnixFileDescriptor> reply =
            manager.Inhibit(QStringLiteral("sleep:idle"), kApplication, QString::fromStdString(name),
                            QStringLiteral("block"));
        reply.waitForFinished();
        if (!reply.isValid() || !reply.value().isValid()) {
            refusal_ = reply.isError() ? reply.error().message().toStdString() : std::string("no descriptor given");
            return nullptr;
        }
        // Close-on-exec, so that no child process keeps the machine awake after tamb lets go.
        fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        dupError = errno; // closing the reply's copies below may change errno
    } // The reply's own copies close here, leaving ours the only one.
    if (fd < 0) {
        refusal_ = std::string("cannot keep the descriptor: ") + std::strerror(dupError);
        return nullptr;
    }
    refusal_.clear();
    return std::make_unique<DescriptorInhibition>(fd);
}

FirstAnsweringInhibitor::FirstAnsweringInhibitor(std::vector<std::unique_ptr<SleepInhibitor>> candidates)
    : candidates_(std::move(candidates))
{
}

std::unique_ptr<Inhibition> FirstAnsweringInhibitor::inhibit(const std::string &name)
{
    // The last to grant first, then the others in their order; the refusals are told in the
    // candidates' own order whatever the order they were asked in.
    std::vector<size_t> order{lastGranted_};
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (i != lastGranted_)
            order.push_back(i);
    }
    std::vector<std::string> refusals(candidates_.size());
    for (size_t i : order) {
        if (i >= candidates_.size())
            continue;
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
