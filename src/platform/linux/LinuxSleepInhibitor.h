#pragma once

#include "platform/SleepInhibitor.h"

#include <QDBusConnection>

#include <memory>
#include <vector>

namespace tamb {

// The desktop portal's suspend inhibitor (session bus).
class PortalInhibitor : public SleepInhibitor {
public:
    explicit PortalInhibitor(QDBusConnection sessionBus);
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    QDBusConnection bus_;
};

// GNOME's session manager (session bus).
class GnomeSessionInhibitor : public SleepInhibitor {
public:
    explicit GnomeSessionInhibitor(QDBusConnection sessionBus);
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    QDBusConnection bus_;
};

// org.freedesktop.PowerManagement (session bus), as older and smaller desktops offer it.
class PowerManagementInhibitor : public SleepInhibitor {
public:
    explicit PowerManagementInhibitor(QDBusConnection sessionBus);
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    QDBusConnection bus_;
};

// systemd-logind (system bus): a "sleep:idle" block inhibitor, held as long as its file descriptor.
class LogindInhibitor : public SleepInhibitor {
public:
    explicit LogindInhibitor(QDBusConnection systemBus);
    std::unique_ptr<Inhibition> inhibit(const std::string &name) override;

private:
    QDBusConnection bus_;
};

// Asks each candidate in turn; the first that grants an inhibitor holds it. The one that granted
// last is asked first: every candidate asked in vain before it costs a round trip with the main
// thread waiting, on every request. When it refuses, the others are asked in their order.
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
