#pragma once

#include <functional>
#include <string>

namespace tamb {

class SleepAssertion;

// The event log's account of the sleep inhibitor: its release or its keeping when a hold ends, a
// refusal once when it starts, the grant that follows a refusal or a loss, a service passed over
// for the one that granted, and a loss.
class InhibitorReporter {
public:
    // What a decision pass did with the inhibitor.
    struct Pass {
        // The decision holds.
        bool holding = false;
        // The decision before it held and this one does not.
        bool holdEnded = false;
        // An inhibitor stood before the pass set it.
        bool stoodBefore = false;
        // Kept, though nothing holds, while the companion's watcher restarts.
        bool keptForWatcher = false;
    };

    InhibitorReporter(const SleepAssertion &assertion, std::function<void(const std::string &)> log);

    // After the pass's set(): a release only when an inhibitor goes, then the answer.
    void notePass(const Pass &pass);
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
