#include "InhibitorReporter.h"

#include "platform/SleepAssertion.h"

namespace tamb {

InhibitorReporter::InhibitorReporter(const SleepAssertion &assertion, std::function<void(const std::string &)> log)
    : m_assertion(assertion), m_log(std::move(log))
{
}

void InhibitorReporter::notePass(const Pass &pass)
{
    if (pass.keptForWatcher) {
        if (pass.holdEnded)
            m_log("inhibitor kept while the companion's watcher restarts: " + m_assertion.service()
                  + " \"tamb: " + m_assertion.reason() + "\"");
    } else if (!pass.holding && pass.stoodBefore) {
        m_log("released");
    } else if (pass.holdEnded) {
        m_log("hold ended; no inhibitor was held");
    }
    noteAnswer();
}

void InhibitorReporter::noteAnswer()
{
    // Told once when it starts, not on every pass that asks again; a hold that ends forgets it.
    const std::string &refusal = m_assertion.refusal();
    if (!refusal.empty() && !m_refused) {
        // A refused new reason keeps the inhibitor held under the old one: refused, though held.
        if (const auto standing = m_assertion.standing())
            m_log("inhibitor refused for \"tamb: " + m_assertion.wantedReason() + "\": " + refusal + "; still held by "
                  + standing->service + " as \"tamb: " + standing->reason + "\"");
        else
            m_log("inhibitor refused: " + refusal);
    } else if ((m_refused || m_lost) && refusal.empty() && m_assertion.isHeld())
        m_log("inhibitor granted");
    m_refused = !refusal.empty();
    m_lost = false;
    notePassedOver();
}

void InhibitorReporter::notePassedOver()
{
    // A service that refuses while another grants is told with the grant, which is rare: the one
    // that granted is asked first from then on.
    if (m_assertion.isHeld() && !m_assertion.passedOver().empty() && m_assertion.passedOver() != m_passedOverNoted)
        m_log("inhibitor held by " + m_assertion.service() + "; refused before: " + m_assertion.passedOver());
    m_passedOverNoted = m_assertion.passedOver();
}

void InhibitorReporter::noteLost(const std::string &service)
{
    // The next pass takes the inhibitor again from the first service that answers, and says so.
    // One that still stands (logind's descriptor, open across a restart of the bus) is kept until
    // the new one is granted.
    if (const auto standing = m_assertion.standing(); standing && standing->keptOpen)
        m_log("inhibitor kept: " + service + " is out of sight, but its descriptor is still open");
    else
        m_log("inhibitor lost: " + service + " went away");
    m_lost = true;
}

} // namespace tamb
