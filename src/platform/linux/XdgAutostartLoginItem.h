#pragma once

#include "platform/LoginItem.h"

#include <string>
#include <string_view>

namespace tamb {

// Launch at login through the XDG autostart convention: an entry "tamb.desktop" in
// $XDG_CONFIG_HOME/autostart that starts this executable. An entry that the desktop's own
// session settings switched off (Hidden=true) counts as not registered.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // entryPath: the autostart file; executable: the absolute path written as its Exec line.
    XdgAutostartLoginItem(std::string entryPath, std::string executable);

    bool isEnabled() const override;
    std::string setEnabled(bool enabled) override;

    // The text of the autostart entry that starts `executable`.
    static std::string entryText(std::string_view executable);
    // Whether an entry's text switches it off (Hidden=true in its desktop entry group).
    static bool isHidden(std::string_view text);

private:
    std::string m_entryPath;
    std::string m_executable;
};

} // namespace tamb
