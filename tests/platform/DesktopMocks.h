#pragma once

#include "TestBuses.h"

#include <memory>
#include <string>
#include <vector>

namespace tamb::testing {

// How a desktop service comes up: its methods added once its name is on the bus, or there before its
// name appears, as a real service's are (what a client that asks at once needs).
enum class Startup { methodsAfterName, methodsWithName };

// The inhibiting services of a desktop, mocked the way each one answers; a slow one grants an
// inhibitor only after answerAfterSeconds. The portal's request answers `response` (0 grants; none when
// negative).
std::unique_ptr<MockService> startPortal(int answerAfterSeconds = 0, Startup startup = Startup::methodsAfterName,
                                         int response = 0);
std::unique_ptr<MockService> startGnomeSession(int answerAfterSeconds = 0, Startup startup = Startup::methodsAfterName);
std::unique_ptr<MockService> startPowerManagement(int answerAfterSeconds = 0,
                                                  Startup startup = Startup::methodsAfterName);
std::unique_ptr<MockService> startLogind();
std::unique_ptr<MockService> startUPower();

// The portal's record of inhibitions and closed requests, in order: "inhibit FLAGS REASON PATH",
// "close PATH".
QStringList portalJournal(MockService &portal);

struct LogindEntry {
    std::string what, who, why, mode;
    friend bool operator==(const LogindEntry &, const LogindEntry &) = default;
};
std::vector<LogindEntry> logindInhibitors(MockService &logind);
// The same from whatever logind answers on `bus`.
std::vector<LogindEntry> logindInhibitorsOn(const QDBusConnection &bus);

} // namespace tamb::testing
