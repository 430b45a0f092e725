#pragma once

#include "core/ClaudeSession.h"
#include "core/Date.h"
#include "core/DisplayText.h"
#include "core/LidPolicy.h"
#include "core/Policy.h"

#include <optional>
#include <string>
#include <vector>

namespace tamb {

class SleepAssertion;

// Everything the state text shows besides the decision and the Claude sessions.
struct StateFacts {
    bool onAC = true;
    std::optional<int> batteryPercent;
    ThermalLevel thermal = ThermalLevel::nominal;
    bool lidClosed = false;
    bool externalDisplay = false;
    bool systemNeverSleeps = false;
    LidVerdict lidVerdict = LidVerdict::disarmed(LidVerdict::Reason::off);
    bool lidInstalled = false;
    bool lidArmed = false;
    bool vekConnected = false;
    std::optional<std::string> vekPath;
    std::optional<std::string> vekVersion;
    // The inhibitor's line, or empty when the decision's line says it all.
    std::string inhibitor;

    friend bool operator==(const StateFacts &, const StateFacts &) = default;
};

// The state text of state.txt, built from the facts, the decision and the Claude sessions alone.
// The facts are compared with those it was last built from, so a pass that finds all three as they
// were skips building it.
class StateReport {
public:
    // Lists longer than this are shortened in the log and the state file: the first entries and
    // how many more there are.
    static constexpr size_t listedInFull = 20;

    // The entries of a list of `count` past the first listedInFull: "+N more".
    static std::string more(size_t count);
    // An outside text as the log and the state file show it: on one line, and of maxBytes at most.
    static std::string shown(const std::string &text, size_t maxBytes = DisplayText::shownBytes);

    // The decision in a line: the first holding record's app and reason, and how many more hold.
    // Also the inhibitor's reason, which the system shows to anyone who lists them.
    static std::string summary(const Decision &decision);
    // A new list of Claude sessions as the log tells it: pid:status, and +rc and +parked where they are.
    static std::string sessionList(const std::vector<ClaudeSession> &sessions);
    // The inhibitor's line: what keeps the machine awake and what is asked for, or nothing when the
    // decision's line says it all (held as decided, or nothing wanted and held).
    static std::string inhibitorText(const SleepAssertion &assertion, bool wanted);
    static std::string describe(const StateFacts &facts, const Decision &decision,
                                const std::vector<ClaudeSession> &sessions);
    // The file's first line, which is not part of the text compared.
    static std::string header(Date lastLocalInput);

    // The decision or the sessions changed: the next rebuilt() builds the text.
    void markStale() { m_stale = true; }
    // A new text, or none when the facts are those it was last built from and nothing is stale.
    std::optional<std::string> rebuilt(StateFacts facts, const Decision &decision,
                                       const std::vector<ClaudeSession> &sessions);

private:
    // The decision and the sessions mark the text stale when they change, so an unchanged pass
    // neither copies nor compares them again.
    std::optional<StateFacts> m_lastFacts;
    bool m_stale = true;
};

} // namespace tamb
