#include "LinuxSleepInhibitor.h"

#include "DBusProperties.h"
#include "gnome_session_manager_proxy.h"
#include "login1_manager_proxy.h"
#include "portal_inhibit_proxy.h"
#include "power_management_inhibit_proxy.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

} // namespace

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
    ~GrantedInhibition() override
    {
        QObject::disconnect(watch_);
        QObject::disconnect(busWatch_);
    }

    // From now on the inhibition is lost when its granter leaves `name`.
    void watch(BusName &name)
    {
        watch_ = QObject::connect(&name, &BusName::vanished, [this](const QString &owner) {
            if (owner == granter_)
                lose();
        });
        busWatch_ = QObject::connect(&name, &BusName::busLost, [this] { lose(); });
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
    QMetaObject::Connection busWatch_;
};

namespace {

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
        : GrantedInhibition(std::move(bus), service, granter), path_(std::move(path)), interface_(std::move(interface)),
          method_(std::move(method)), cookie_(cookie)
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

    // logind keeps the other end of the descriptor while the inhibitor stands: once that end is
    // closed, the descriptor reports an error for writing.
    bool stillHolds() const override
    {
        pollfd descriptor{fd_, POLLOUT, 0};
        return ::poll(&descriptor, 1, 0) >= 0 && !(descriptor.revents & (POLLERR | POLLHUP | POLLNVAL));
    }

private:
    int fd_;
};

// A service may grant an inhibitor after tamb has stopped waiting for it. The call itself stays open
// this long so that such a grant is seen and given back: a reply to a call that D-Bus has already
// timed out is dropped unseen, and its inhibitor would keep the machine awake until tamb exits.
constexpr int kLateGrantTimeoutMs = 5 * 60 * 1000;

// Takes in the Response of every portal request, for the portal inhibitor to match by path.
class ResponseReceiver : public QObject {
    Q_OBJECT

public:
    ResponseReceiver(QDBusConnection bus, std::function<void(const QString &, uint)> told) : told_(std::move(told))
    {
        if (bus.isConnected())
            bus.connect(QString(), QString(), QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
    }

private Q_SLOTS:
    void response(const QDBusMessage &message)
    {
        if (message.arguments().isEmpty())
            return;
        told_(message.path(), message.arguments().first().toUInt());
    }

private:
    std::function<void(const QString &, uint)> told_;
};

// At most this many answers kept for requests not yet known, the oldest dropped first. Besides a
// request's answer that overtook its reply, the late answers of requests given up on land here (their
// requests are closed already), and any that others send to tamb's connection: none of these ever
// matches, since each request has a path of its own (see requestToken).
constexpr size_t kEarlyResponsesKept = 16;

// The last element of a request's path. Without one the portal names every request alike ("t") and
// gives a closed request's path to the next, so the late answer of a request given up on would be
// taken for the answer to a later one. Numbered across the process: every inhibitor on a connection
// hears every answer sent to it.
QString requestToken()
{
    static uint64_t requests = 0;
    return QStringLiteral("tamb_%1").arg(++requests);
}

} // namespace

BusInhibitor::BusInhibitor(QDBusConnection bus, const QString &service) : bus_(std::move(bus))
{
    watchService(service);
}

BusInhibitor::~BusInhibitor() = default;

void BusInhibitor::watchService(const QString &service)
{
    service_ = std::make_unique<BusName>(bus_, service);
    QObject::connect(service_.get(), &BusName::appeared, [this] { serviceAppeared(); });
}

void BusInhibitor::follow(const std::shared_ptr<SystemBus> &bus)
{
    followed_ = bus;
    QObject::connect(bus.get(), &SystemBus::lost, &waiting_, [this] { Q_EMIT service_->busLost(); });
    QObject::connect(bus.get(), &SystemBus::replaced, &waiting_, [this] {
        bus_ = followed_->connection();
        watchService(service_->name());
        connected();
        // The service may be there already, announcing nothing; if not yet, its name appearing tells.
        serviceAppeared();
    });
}

void BusInhibitor::tell(const Answer &answer, std::unique_ptr<Inhibition> granted, const std::string &refusal)
{
    refusal_ = granted ? std::string() : refusal;
    answer(std::move(granted));
}

bool BusInhibitor::refusedUnconnected(const Answer &answer)
{
    if (bus_.isConnected())
        return false;
    // A call on a connection that is gone might never be answered.
    tell(answer, nullptr, "Not connected");
    return true;
}

template<typename T>
void BusInhibitor::answerWhenReplied(const QDBusPendingReply<T> &reply, Answer answer, Hold<T> hold)
{
    // Shared by the reply and the deadline: whichever comes first answers.
    auto answered = std::make_shared<bool>(false);
    auto *watcher = new QDBusPendingCallWatcher(reply, &waiting_);
    // The watcher's child: still there when the reply comes to stop it, and gone with the watcher.
    auto *deadline = new QTimer(watcher);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, watcher, [this, answered, answer] {
        *answered = true;
        tell(answer, nullptr, "no answer in time");
    });
    deadline->start(kBusTimeoutMs);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [this, answered, deadline, answer = std::move(answer), hold = std::move(hold)](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            const QDBusPendingReply<T> replied = *done;
            std::string refusal;
            if (*answered) {
                // Too late to count: what it granted is given back at once, as `givenBack` ends.
                if (replied.isValid()) {
                    const std::unique_ptr<GrantedInhibition> givenBack = hold(replied, refusal);
                }
                return;
            }
            *answered = true;
            deadline->stop();
            service_->learn(replied.reply());
            if (!replied.isValid()) {
                tell(answer, nullptr, replied.error().message().toStdString());
                return;
            }
            std::unique_ptr<GrantedInhibition> inhibition = hold(replied, refusal);
            if (inhibition)
                inhibition->watch(*service_);
            tell(answer, std::move(inhibition), refusal);
        });
}

struct PortalInhibitor::Question {
    Answer answer;
    bool answered = false;
    QString granter;
    QDBusObjectPath request;
};

PortalInhibitor::PortalInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kPortalService),
      portal_(std::make_unique<PortalInhibitProxy>(kPortalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                   bus_)),
      // Listening before the first request is made, as its answer may come before its reply.
      responses_(std::make_unique<ResponseReceiver>(
          bus_, [this](const QString &request, uint response) { responded(request, response); }))
{
    portal_->setTimeout(kLateGrantTimeoutMs);
}

PortalInhibitor::~PortalInhibitor() = default;

void PortalInhibitor::inhibit(const std::string &name, Answer answer)
{
    if (refusedUnconnected(answer))
        return;
    auto question = std::make_shared<Question>();
    question->answer = std::move(answer);
    auto *watcher =
        new QDBusPendingCallWatcher(portal_->Inhibit(QString(), kSuspendFlag,
                                                     {{QStringLiteral("reason"), QString::fromStdString(name)},
                                                      {QStringLiteral("handle_token"), requestToken()}}),
                                    &waiting_);
    auto *deadline = new QTimer(&waiting_);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, deadline, [this, question, deadline] {
        deadline->deleteLater();
        if (question->answered)
            return;
        question->answered = true;
        if (!question->request.path().isEmpty()) {
            unanswered_.erase(question->request.path());
            // A grant that might still come is given back now.
            closeRequest(*question);
        }
        tell(question->answer, nullptr, "no answer in time");
    });
    deadline->start(kBusTimeoutMs);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, question](QDBusPendingCallWatcher *done) {
                         done->deleteLater();
                         const QDBusPendingReply<QDBusObjectPath> replied = *done;
                         if (!question->answered)
                             service_->learn(replied.reply());
                         if (!replied.isValid()) {
                             if (!question->answered) {
                                 question->answered = true;
                                 tell(question->answer, nullptr, replied.error().message().toStdString());
                             }
                             return;
                         }
                         question->request = replied.value();
                         question->granter = replied.reply().service();
                         const QString path = question->request.path();
                         // Taken even for a request given up on, so that its answer is not kept.
                         const std::optional<uint> early = takeEarly(path);
                         if (question->answered) {
                             closeRequest(*question);
                             return;
                         }
                         if (early) {
                             settle(question, *early);
                             return;
                         }
                         unanswered_[path] = question;
                     });
}

void PortalInhibitor::closeRequest(const Question &question)
{
    // The inhibition closes its request as it ends, here: that gives back what the request granted
    // and withdraws a grant still to come.
    const PortalInhibition givenBack(bus_, question.granter, question.request);
}

std::optional<uint> PortalInhibitor::takeEarly(const QString &request)
{
    const auto early = std::find_if(early_.begin(), early_.end(),
                                    [&](const std::pair<QString, uint> &kept) { return kept.first == request; });
    if (early == early_.end())
        return std::nullopt;
    const uint response = early->second;
    early_.erase(early);
    return response;
}

void PortalInhibitor::responded(const QString &request, uint response)
{
    const auto waiting = unanswered_.find(request);
    if (waiting == unanswered_.end()) {
        // A second answer under one path replaces the first.
        takeEarly(request);
        if (early_.size() >= kEarlyResponsesKept)
            early_.pop_front();
        early_.emplace_back(request, response);
        return;
    }
    const std::shared_ptr<Question> question = waiting->second;
    unanswered_.erase(waiting);
    settle(question, response);
}

void PortalInhibitor::settle(const std::shared_ptr<Question> &question, uint response)
{
    // Closed when dropped: a refused request is closed too, and a grant that came too late is
    // given back.
    auto inhibition = std::make_unique<PortalInhibition>(bus_, question->granter, question->request);
    if (question->answered)
        return;
    question->answered = true;
    if (response != 0) {
        tell(question->answer, nullptr,
             kPortalService.toStdString() + ": request answered " + std::to_string(response) + ", not granted");
        return;
    }
    inhibition->watch(*service_);
    tell(question->answer, std::move(inhibition), std::string());
}

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kGnomeService),
      manager_(std::make_unique<GnomeSessionManagerProxy>(kGnomeService, kGnomePath, bus_))
{
    manager_->setTimeout(kLateGrantTimeoutMs);
}

GnomeSessionInhibitor::~GnomeSessionInhibitor() = default;

void GnomeSessionInhibitor::inhibit(const std::string &name, Answer answer)
{
    if (refusedUnconnected(answer))
        return;
    answerWhenReplied<uint>(manager_->Inhibit(kApplication, 0, QString::fromStdString(name), kSuspendFlag),
                            std::move(answer), [bus = bus_](const QDBusPendingReply<uint> &reply, std::string &) {
                                return std::make_unique<CookieInhibition>(bus, kGnomeService, reply.reply().service(),
                                                                          kGnomePath, kGnomeService,
                                                                          QStringLiteral("Uninhibit"), reply.value());
                            });
}

PowerManagementInhibitor::PowerManagementInhibitor(QDBusConnection sessionBus)
    : BusInhibitor(std::move(sessionBus), kPowerManagementService),
      manager_(std::make_unique<PowerManagementInhibitProxy>(kPowerManagementService, kPowerManagementPath, bus_))
{
    manager_->setTimeout(kLateGrantTimeoutMs);
}

PowerManagementInhibitor::~PowerManagementInhibitor() = default;

void PowerManagementInhibitor::inhibit(const std::string &name, Answer answer)
{
    if (refusedUnconnected(answer))
        return;
    answerWhenReplied<uint>(manager_->Inhibit(kApplication, QString::fromStdString(name)), std::move(answer),
                            [bus = bus_](const QDBusPendingReply<uint> &reply, std::string &) {
                                return std::make_unique<CookieInhibition>(
                                    bus, kPowerManagementService, reply.reply().service(), kPowerManagementPath,
                                    QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                                    QStringLiteral("UnInhibit"), reply.value());
                            });
}

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus) : BusInhibitor(std::move(systemBus), kLogindService)
{
    connected();
}

void LogindInhibitor::connected()
{
    manager_ = std::make_unique<Login1ManagerProxy>(kLogindService, QStringLiteral("/org/freedesktop/login1"), bus_);
    manager_->setTimeout(kLateGrantTimeoutMs);
}

LogindInhibitor::~LogindInhibitor() = default;

void LogindInhibitor::inhibit(const std::string &name, Answer answer)
{
    if (refusedUnconnected(answer))
        return;
    answerWhenReplied<QDBusUnixFileDescriptor>(
        manager_->Inhibit(QStringLiteral("sleep:idle"), kApplication, QString::fromStdString(name),
                          QStringLiteral("block")),
        std::move(answer),
        [bus = bus_](const QDBusPendingReply<QDBusUnixFileDescriptor> &reply,
                     std::string &refusal) -> std::unique_ptr<GrantedInhibition> {
            if (!reply.value().isValid()) {
                refusal = "no descriptor given";
                return nullptr;
            }
            // Close-on-exec, so that no child process keeps the machine awake after tamb lets go. The
            // reply's own copies close with the reply, leaving this one the only one.
            const int fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
            if (fd < 0) {
                refusal = std::string("cannot keep the descriptor: ") + std::strerror(errno);
                return nullptr;
            }
            return std::make_unique<DescriptorInhibition>(bus, reply.reply().service(), fd);
        });
}

FirstAnsweringInhibitor::FirstAnsweringInhibitor(std::vector<std::unique_ptr<SleepInhibitor>> candidates)
    : candidates_(std::move(candidates))
{
    for (const std::unique_ptr<SleepInhibitor> &candidate : candidates_)
        candidate->onServiceAppeared = [this] { serviceAppeared(); };
}

struct FirstAnsweringInhibitor::Round {
    std::string name;
    Answer answer;
    std::vector<bool> asked;
    std::vector<std::string> refusals;
    uint64_t number = 0;
};

void FirstAnsweringInhibitor::inhibit(const std::string &name, Answer answer)
{
    auto round = std::make_shared<Round>();
    round->name = name;
    round->answer = std::move(answer);
    round->number = ++rounds_;
    round->asked.resize(candidates_.size());
    round->refusals.resize(candidates_.size());
    askNext(round);
}

std::optional<size_t> FirstAnsweringInhibitor::nextToAsk(const Round &round)
{
    // The last to grant first, then the others in their order, those known to be absent last. Each
    // is chosen once the one before has refused, with what is known by then: the bus daemon's word
    // on a name may come in while the round goes on.
    const bool first = std::none_of(round.asked.begin(), round.asked.end(), [](bool asked) { return asked; });
    if (first && lastGranted_ < candidates_.size() && candidates_[lastGranted_]->mayAnswer())
        return lastGranted_;
    std::optional<size_t> absent;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        if (round.asked[i])
            continue;
        if (candidates_[i]->mayAnswer())
            return i;
        if (!absent)
            absent = i;
    }
    return absent;
}

void FirstAnsweringInhibitor::askNext(const std::shared_ptr<Round> &round)
{
    if (round->number <= withdrawnUpTo_) {
        // Nobody waits for this answer: a service asked now would grant an inhibitor only to have it
        // given back. The refusal told is left to the rounds still wanted.
        round->answer(nullptr);
        return;
    }
    const std::optional<size_t> next = nextToAsk(*round);
    if (!next) {
        refusal_.clear();
        for (const std::string &refusal : round->refusals) {
            if (!refusal_.empty())
                refusal_ += "; ";
            refusal_ += refusal;
        }
        round->answer(nullptr);
        return;
    }
    const size_t i = *next;
    round->asked[i] = true;
    candidates_[i]->inhibit(round->name, [this, round, i](std::unique_ptr<Inhibition> granted) {
        if (granted) {
            lastGranted_ = i;
            refusal_.clear();
            passedOver_.clear();
            for (const std::string &refusal : round->refusals) {
                if (refusal.empty())
                    continue;
                if (!passedOver_.empty())
                    passedOver_ += "; ";
                passedOver_ += refusal;
            }
            round->answer(std::move(granted));
            return;
        }
        round->refusals[i] = candidates_[i]->refusal();
        askNext(round);
    });
}

std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus)
{
    return makeLinuxSleepInhibitor(std::move(sessionBus), std::make_shared<SystemBus>(std::move(systemBus)));
}

std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus,
                                                        std::shared_ptr<SystemBus> systemBus)
{
    std::vector<std::unique_ptr<SleepInhibitor>> candidates;
    candidates.push_back(std::make_unique<PortalInhibitor>(sessionBus));
    candidates.push_back(std::make_unique<GnomeSessionInhibitor>(sessionBus));
    candidates.push_back(std::make_unique<PowerManagementInhibitor>(sessionBus));
    auto logind = std::make_unique<LogindInhibitor>(systemBus->connection());
    logind->follow(systemBus);
    candidates.push_back(std::move(logind));
    return std::make_unique<FirstAnsweringInhibitor>(std::move(candidates));
}

} // namespace tamb

#include "LinuxSleepInhibitor.moc"
