#pragma once

#include "platform/SleepInhibitor.h"
#include "platform/linux/BusName.h"
#include "platform/linux/SystemBus.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class GnomeSessionManagerProxy;
class Login1ManagerProxy;
class PortalInhibitProxy;
class PowerManagementInhibitProxy;

namespace tamb {

class GrantedInhibition;

// An inhibitor service on a bus. What it grants is lost when the connection that granted it leaves
// the service's name (the service stopped or restarted); its name appearing is told as
// onServiceAppeared.
class BusInhibitor : public SleepInhibitor {
public:
    BusInhibitor(QDBusConnection bus, const QString &service);
    ~BusInhibitor() override;

    bool mayAnswer() override { return service_->mayAnswer(); }

    // For a bus that can restart (the system bus, with its daemon): once its connection is gone,
    // what was granted over it is lost; once it has a new one, the service is asked again there.
    void follow(const std::shared_ptr<SystemBus> &bus);

protected:
    // A new connection replaced the old one: whatever was made for the old one is made anew.
    virtual void connected() {}

    // Turns a granting reply into the inhibition that gives it back; none, with `refusal` said,
    // when the reply holds nothing that can be kept.
    template<typename T>
    using Hold = std::function<std::unique_ptr<GrantedInhibition>(const QDBusPendingReply<T> &, std::string &refusal)>;

    // Answers with what `reply` grants once it comes. A reply not in within kBusTimeoutMs is a
    // refusal; when it grants after all, what it granted is given back at once.
    template<typename T>
    void answerWhenReplied(const QDBusPendingReply<T> &reply, Answer answer, Hold<T> hold);
    // Without a connection to the bus, refuses at once and says so.
    bool refusedUnconnected(const Answer &answer);
    // Tells `answer` the outcome, with `refusal` as this service's word when nothing was granted.
    void tell(const Answer &answer, std::unique_ptr<Inhibition> granted, const std::string &refusal);

    QDBusConnection bus_;
    std::unique_ptr<BusName> service_;
    // Parent of everything that waits for this service's answers: it ends with the inhibitor.
    QObject waiting_;

private:
    void watchService(const QString &service);

    std::shared_ptr<SystemBus> followed_;
};

// The desktop portal's suspend inhibitor (session bus). The portal returns a request at once and
// says later, through the request's Response, whether it holds: only 0 is a grant.
class PortalInhibitor : public BusInhibitor {
public:
    explicit PortalInhibitor(QDBusConnection sessionBus);
    ~PortalInhibitor() override;
    void inhibit(const std::string &name, Answer answer) override;

private:
    struct Question;
    void responded(const QString &request, uint response);
    void settle(const std::shared_ptr<Question> &question, uint response);
    // Gives back what the request holds or may still grant.
    void closeRequest(const Question &question);
    // The answer that came for `request` before the reply naming it, if one did.
    std::optional<uint> takeEarly(const QString &request);

    std::unique_ptr<PortalInhibitProxy> portal_;
    std::unique_ptr<QObject> responses_;
    // Requests whose Response is still to come, by path.
    std::map<QString, std::shared_ptr<Question>> unanswered_;
    // Responses that came before the reply naming their request, by path, oldest first; a few at most.
    std::deque<std::pair<QString, uint>> early_;
};

// GNOME's session manager (session bus).
class GnomeSessionInhibitor : public BusInhibitor {
public:
    explicit GnomeSessionInhibitor(QDBusConnection sessionBus);
    ~GnomeSessionInhibitor() override;
    void inhibit(const std::string &name, Answer answer) override;

private:
    std::unique_ptr<GnomeSessionManagerProxy> manager_;
};

// org.freedesktop.PowerManagement (session bus), as older and smaller desktops offer it.
class PowerManagementInhibitor : public BusInhibitor {
public:
    explicit PowerManagementInhibitor(QDBusConnection sessionBus);
    ~PowerManagementInhibitor() override;
    void inhibit(const std::string &name, Answer answer) override;

private:
    std::unique_ptr<PowerManagementInhibitProxy> manager_;
};

// systemd-logind (system bus): a "sleep:idle" block inhibitor, held as long as its file descriptor.
class LogindInhibitor : public BusInhibitor {
public:
    explicit LogindInhibitor(QDBusConnection systemBus);
    ~LogindInhibitor() override;
    void inhibit(const std::string &name, Answer answer) override;

protected:
    void connected() override;

private:
    std::unique_ptr<Login1ManagerProxy> manager_;
};

// Asks each candidate in turn, the next once the one before has refused; the first that grants an
// inhibitor holds it. The one that granted last is asked first: every candidate asked in vain
// before it costs a round trip on every request. When it refuses, the others are asked in their
// order, those known not to be on their bus last (as known when each next one is chosen). A
// candidate's service appearing is told as this one's.
class FirstAnsweringInhibitor : public SleepInhibitor {
public:
    explicit FirstAnsweringInhibitor(std::vector<std::unique_ptr<SleepInhibitor>> candidates);
    void inhibit(const std::string &name, Answer answer) override;
    void withdraw() override { withdrawnUpTo_ = rounds_; }

private:
    struct Round;
    void askNext(const std::shared_ptr<Round> &round);
    std::optional<size_t> nextToAsk(const Round &round);

    std::vector<std::unique_ptr<SleepInhibitor>> candidates_;
    size_t lastGranted_ = 0;
    // Rounds are numbered from 1; those up to `withdrawnUpTo_` ask no further service.
    uint64_t rounds_ = 0;
    uint64_t withdrawnUpTo_ = 0;
};

// The desktop's inhibitors first, since they also tell the desktop's own idle handling; logind last,
// for sessions without a desktop service. logind is asked on `systemBus`'s connection, whichever it
// is at the time (see BusInhibitor::follow).
std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus,
                                                        std::shared_ptr<SystemBus> systemBus);
std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus);

} // namespace tamb
