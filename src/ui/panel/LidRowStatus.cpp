/*
 * Maps the closed-lid facts to one status line and its tone, checking in a fixed order so that the
 * first match wins, and supplies the row's help text.
 */
#include "ui/panel/LidRowStatus.h"

namespace tamb {

namespace {

LidRowStatus status(std::string_view text, LidTone tone)
{
    return {std::string(text), tone};
}

} // namespace

LidRowStatus lidRowStatus(bool installed, const LidVerdict &verdict, bool lidClosed, bool externalDisplay)
{
    if (!installed)
        return status("One-time setup; asks for your password", LidTone::quiet);
    // Any reason from the verdict means the mode is not holding now; lowBattery, for one, builds
    // its text from LidPolicy's minimum percentage and takes the caution tone.
    if (const std::optional<LidVerdict::Reason> reason = verdict.reason()) {
        switch (*reason) {
        case LidVerdict::Reason::off: return status("Off; with no display on, the computer sleeps", LidTone::quiet);
        case LidVerdict::Reason::nothingToHold: return status("Ready when an agent is working", LidTone::quiet);
        case LidVerdict::Reason::tooWarm: return status("Paused while the computer is hot", LidTone::caution);
        case LidVerdict::Reason::lowBattery:
            return status("Paused: battery below " + std::to_string(LidPolicy::minimumBatteryPercent) + "%",
                          LidTone::caution);
        case LidVerdict::Reason::batteryNotRemote: return status("On battery: only while you're away", LidTone::quiet);
        }
    }
    // With no reason left the mode is armed; the lid and the display only pick which active text
    // shows.
    if (!lidClosed)
        return status("Close it anytime; agents keep running", LidTone::active);
    if (externalDisplay)
        return status("Closed; awake even if the display goes off", LidTone::active);
    return status("Closed; awake for your agents", LidTone::active);
}

std::string lidRowHelp()
{
    return "With the lid closed and no display on, the system sleeps right away. This keeps the computer awake "
           "while agents need it, then lets it sleep. More in Settings.";
}

} // namespace tamb
