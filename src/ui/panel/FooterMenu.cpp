/*
 * Builds the footer menu's items in display order, with separators as entries of their own, and
 * joins the event log's file name onto the debug directory.
 */
#include "ui/panel/FooterMenu.h"

#include "app/DebugFileWriter.h"

namespace tamb {

std::vector<FooterMenuItem> footerMenuItems(bool hasUpdateController, const std::string &versionDescription)
{
    using Kind = FooterMenuItem::Kind;
    std::vector<FooterMenuItem> items = {
        {Kind::openEventLog, "Open Event Log", true},
        {Kind::copyState, "Copy State", true},
        {Kind::separator, "", true},
    };
    if (hasUpdateController)
        items.push_back({Kind::checkForUpdates, "Check for Updates\u2026", true});
    // The version entry is the only one made disabled; its title is the application name and the
    // given description.
    items.push_back({Kind::version, "tamb " + versionDescription, false});
    items.push_back({Kind::separator, "", true});
    items.push_back({Kind::quit, "Quit tamb", true});
    return items;
}

std::string eventLogPath(const std::string &debugDirectory)
{
    return debugDirectory + "/" + DebugFileWriter::eventLogFileName;
}

} // namespace tamb
