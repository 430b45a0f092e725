#pragma once

#include "platform/SleepInhibitor.h"
#include "platform/linux/BusName.h"

#include <QDBusConnection>

#include <memory>
#include <vector>

class GnomeSessionManagerProxy;
class Login1ManagerProxy;
class PortalInhibitProxy;
class PowerManagementInhibitProxy;

namespace tamb {

// An inhibitor service on a bus. What it grants is lost when the connection that granted it leaves
// the service's name (the service stopped or restarted); its name appearing is told as
// onServiceAppeared.
class BusInhibitor : public SleepInhibitor {
public:
    BusInhibitor(QDBusConnection bus, const QString &service);
    ~BusInhibitor() override;

    bool mayAnswer() override { return service_.mayAnswer(); }

protected:
    QDBusConnection bus_;
    BusName service_;
};

// The desktop portal's suspend inhibitor (session bus).
class PortalInhibitor : public BusInhibitor {
public:
    explicit PortalInhibitor(QDBusConnection sessionBus);
    ~PortalInhibitor() override;
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    std::unique_ptr<PortalInhibitProxy> portal_;
};

// GNOME's session manager (session bus).
class GnomeSessionInhibitor : public BusInhibitor {
public:
    explicit GnomeSessionInhibitor(QDBusConnection sessionBus);
    ~GnomeSessionInhibitor() override;
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    std::unique_ptr<GnomeSessionManagerProxy> manager_;
};

// org.freedesktop.PowerManagement (session bus), as older and smaller desktops offer it.
class PowerManagementInhibitor : public BusInhibitor {
public:
    explicit PowerManagementInhibitor(QDBusConnection sessionBus);
    ~PowerManagementInhibitor() override;
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    std::unique_ptr<PowerManagementInhibitProxy> manager_;
};

// systemd-logind (system bus): a "sleep:idle" block inhibitor, held as long as its file descriptor.
class LogindInhibitor : public BusInhibitor {
public:
    explicit LogindInhibitor(QDBusConnection systemBus);
    ~LogindInhibitor() override;
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    std::unique_ptr<Login1ManagerProxy> manager_;
};

// Asks each candidate in turn; the first that grants an inhibitor holds it. The one that granted
// last is asked first: every candidate asked in vain before it costs a round trip with the main
// thread waiting, on every request. When it refuses, the others are asked in their order, those
// known not to be on their bus last. A candidate's service appearing is told as this one's.
class FirstAnsweringInhibitor : public SleepInhibitor {
public:
    explicit FirstAnsweringInhibitor(std::vector<std::unique_ptr<SleepInhibitor>> candidates);
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    std::vector<std::unique_ptr<SleepInhibitor>> candidates_;
    size_t lastGranted_ = 0;
};

// The desktop's inhibitors first, since they also tell the desktop's own idle handling; logind last,
// for sessions without a desktop service.
std::unique_ptr<SleepInhibitor> makeLinuxSleepInhibitor(QDBusConnection sessionBus, QDBusConnection systemBus);

} // namespace tamb
