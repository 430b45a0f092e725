/*
 * Defines the special members out of line, where every port and monitor type is complete, so each
 * unique_ptr can be built, moved and destroyed while the header only forward-declares them.
 */
#include "ControllerParts.h"

#include "ClaudeSessionMonitor.h"
#include "Clock.h"
#include "LidGuard.h"
#include "PowerMonitor.h"
#include "Updater.h"
#include "UserDefaults.h"
#include "VekMonitor.h"
#include "platform/Displays.h"
#include "platform/IdleSleepSetting.h"
#include "platform/LastInput.h"
#include "platform/PowerSource.h"
#include "platform/ProcessLiveness.h"
#include "platform/RootDomain.h"
#include "platform/SleepAssertion.h"
#include "platform/SleepInhibitor.h"
#include "platform/SystemSleep.h"
#include "platform/ThermalState.h"

namespace tamb {

ControllerParts::ControllerParts() = default;
ControllerParts::ControllerParts(ControllerParts &&) noexcept = default;
ControllerParts &ControllerParts::operator=(ControllerParts &&) noexcept = default;
// Members are destroyed in reverse order of declaration, so the monitors, assertion and lid guard
// go before the ports listed first.
ControllerParts::~ControllerParts() = default;

} // namespace tamb
