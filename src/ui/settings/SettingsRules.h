#pragma once

#include "core/Policy.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamb {

// The rules the settings window draws, as plain functions.

// "Restore Defaults" is offered only while some duration in force differs from the defaults, by
// however little.
bool canRestoreDefaults(const PolicyConfig &inForce);

// The never-sleep warning's title for the power source in use.
std::string neverSleepTitle(bool onAC);

// The closed-lid condition about power: the battery threshold written in, with no blank before "%".
std::string batteryRuleText();

// The closed-lid section in its three states: the control at the right of the explanation, the
// footnote under the conditions and whether "Remove…" stands beside it.
struct LidSection {
    enum class Control { setUp, waiting, toggle };
    Control control;
    bool controlEnabled;
    std::string title; // the button's title; empty for the switch
    std::string footnote;
    bool showsRemove;
    friend bool operator==(const LidSection &, const LidSection &) = default;
};
LidSection lidSection(bool lidInstalled, bool installing);

// A footnote's inline markdown: the text in runs, code spans (between backticks) marked and shown
// without their backticks. A backtick with no partner is kept as a plain character.
struct TextRun {
    std::string text;
    bool code = false;
    friend bool operator==(const TextRun &, const TextRun &) = default;
};
std::vector<TextRun> inlineCodeRuns(std::string_view text);

} // namespace tamb

namespace tamb {

// The command that opens the desktop's power settings, by the desktop's name as
// XDG_CURRENT_DESKTOP gives it (a colon-separated list); empty when none is known, and then the
// never-sleep warning has no button.
std::vector<std::string> powerSettingsCommand(std::string_view currentDesktop);

} // namespace tamb
