#pragma once

#include "TestBuses.h"

#include <memory>
#include <string>
#include <vector>

namespace tamb::testing {

// The inhibiting services of a desktop, mocked the way each one answers; a slow one grants an
// inhibitor only after answerAfterSeconds.
std::unique_ptr<MockService> startPortal(int answerAfterSeconds = 0);
std::unique_ptr<MockService> startGnomeSession(int answerAfterSeconds = 0);
std::unique_ptr<MockService> startPowerManagement(int answerAfterSeconds = 0);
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

} // namespace tamb::testing
