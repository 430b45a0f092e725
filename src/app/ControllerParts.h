#pragma once

#include <memory>
#include <string>

namespace tamb {

class ClaudeSessionMonitor;
class Clock;
class Displays;
class IdleSleepSetting;
class LastInput;
class LidGuard;
class PowerMonitor;
class PowerSource;
class ProcessLiveness;
class RootDomain;
class SleepAssertion;
class SleepInhibitor;
class SystemSleep;
class ThermalState;
class Updater;
class UserDefaults;
class VekMonitor;

// Everything the controller talks to, built by the application (real ports) or by a test (fakes).
// The controller owns all of it for its whole life; the ports come first so that they outlive the
// monitors built on them.
struct ControllerParts {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<RootDomain> rootDomain;
    std::unique_ptr<Displays> displays;
    std::unique_ptr<LastInput> lastInput;
    std::unique_ptr<ThermalState> thermal;
    std::unique_ptr<ProcessLiveness> liveness;
    std::unique_ptr<SystemSleep> systemSleep;
    std::unique_ptr<PowerSource> powerSource;
    std::unique_ptr<IdleSleepSetting> idleSleep;
    std::unique_ptr<SleepInhibitor> inhibitor;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PowerMonitor> power;
    std::unique_ptr<VekMonitor> vek;
    std::unique_ptr<ClaudeSessionMonitor> claude;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<SleepAssertion> assertion;
    std::unique_ptr<LidGuard> lid;
    std::string configPath;     // the timeouts file
    std::string debugDirectory; // state.txt, events.log and the closed-lid marker

    ControllerParts();
    ControllerParts(ControllerParts &&) noexcept;
    ControllerParts &operator=(ControllerParts &&) noexcept;
    ~ControllerParts();
};

} // namespace tamb
