#pragma once

#include <functional>
#include <string>

namespace tamb {

class SleepAssertion;

// The event log's account of the sleep inhibitor: a refusal once when it starts, the grant that
// follows a refusal or a loss, a service passed over for the one that granted, and a loss.
class InhibitorReporter {
public:
    InhibitorReporter(const SleepAssertion &assertion, std::function<void(const std::string &)> log);

    // After every set() and every answer that came after it.
    void noteAnswer();
    // The service that granted the inhibitor went away.
    void noteLost(const std::string &service);

private:
    void notePassedOver();

    const SleepAssertion &m_assertion;
    std::function<void(const std::string &)> m_log;
    bool m_refused = false;
    bool m_lost = false;
    std::string m_passedOverNoted;
};

} // namespace tamb
