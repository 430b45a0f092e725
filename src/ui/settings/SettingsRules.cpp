/*
 * Pure functions the settings view calls to decide texts and states: whether defaults can be
 * restored, warning and rule texts, the closed-lid section's three states, splitting footnote text
 * into plain and code runs, and the command that opens the desktop's power settings.
 */
#include "ui/settings/SettingsRules.h"

#include "core/LidPolicy.h"

namespace tamb {

bool canRestoreDefaults(const PolicyConfig &inForce)
{
    // Relies on PolicyConfig's equality, so any difference in any field enables the button.
    return !(inForce == PolicyConfig::defaults());
}

std::string neverSleepTitle(bool onAC)
{
    return std::string("The system is set never to sleep on ") + (onAC ? "power adapter" : "battery");
}

std::string batteryRuleText()
{
    // std::to_string gives bare digits, so a threshold of 20 reads "above 20% on battery".
    return "It's plugged in, or above " + std::to_string(LidPolicy::minimumBatteryPercent)
        + "% on battery while you're away with remote control.";
}

LidSection lidSection(bool lidInstalled, bool installing)
{
    // Installed: the switch with no button title, the footnote in the past tense, and "Remove…"
    // shown.
    if (lidInstalled)
        return {LidSection::Control::toggle, true, "",
                "Setup added one admin rule that allows only `systemctl mask --runtime` of the sleep targets.", true};
    const std::string footnote =
        "Setup adds one admin rule that allows only `systemctl mask --runtime` of the sleep targets, and asks for "
        "your password.";
    // While installing, the button is disabled and reads "Waiting…"; the footnote is the same one
    // shown before setup.
    if (installing)
        return {LidSection::Control::waiting, false, "Waiting\u2026", footnote, false};
    return {LidSection::Control::setUp, true, "Set Up\u2026", footnote, false};
}

std::vector<TextRun> inlineCodeRuns(std::string_view text)
{
    std::vector<TextRun> runs;
    // Empty parts are dropped, and adjacent plain parts are merged. This joins a stray backtick
    // run with the text after it. Code runs are never merged, so two spans side by side stay two
    // runs.
    auto append = [&runs](std::string_view part, bool code) {
        if (part.empty())
            return;
        if (!runs.empty() && runs.back().code == code && !code)
            runs.back().text += part;
        else
            runs.push_back({std::string(part), code});
    };

    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('`', i);
        if (open == std::string_view::npos) {
            append(text.substr(i), false);
            break;
        }
        // A code span opens with a run of backticks and closes with a run of the same length.
        std::size_t ticks = open;
        while (ticks < text.size() && text[ticks] == '`')
            ++ticks;
        const std::size_t length = ticks - open;
        std::size_t close = ticks;
        std::size_t closeEnd = std::string_view::npos;
        // Closing runs of a different length are skipped whole. In "``a`b``" the single tick is
        // passed over, and the code run is "a`b".
        while ((close = text.find('`', close)) != std::string_view::npos) {
            std::size_t end = close;
            while (end < text.size() && text[end] == '`')
                ++end;
            if (end - close == length) {
                closeEnd = end;
                break;
            }
            close = end;
        }
        // No matching close: the text up to and including the opening ticks stays plain, and
        // scanning resumes after them. "a `b" becomes the plain runs "a `" and "b", merged into
        // one.
        if (closeEnd == std::string_view::npos) {
            append(text.substr(i, ticks - i), false);
            i = ticks;
            continue;
        }
        append(text.substr(i, open - i), false);
        // The span's content is taken as is, spaces included, without its delimiting ticks.
        append(text.substr(ticks, close - ticks), true);
        i = closeEnd;
    }
    return runs;
}

} // namespace tamb

namespace tamb {

std::vector<std::string> powerSettingsCommand(std::string_view currentDesktop)
{
    // Entries are tried left to right and the first known one wins. "ubuntu:GNOME" gives
    // gnome-control-center power. Empty entries, as in "::KDE", match nothing and are skipped.
    while (!currentDesktop.empty()) {
        const std::size_t colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        // With no colon left, the view becomes empty and the loop ends after this entry.
        currentDesktop = colon == std::string_view::npos ? std::string_view() : currentDesktop.substr(colon + 1);
        if (name == "GNOME" || name == "Unity" || name == "Budgie")
            return {"gnome-control-center", "power"};
        if (name == "KDE")
            return {"systemsettings", "kcm_powerdevilprofilesconfig"};
        if (name == "XFCE")
            return {"xfce4-power-manager-settings"};
    }
    return {};
}

} // namespace tamb
