#pragma once

#include "platform/Displays.h"

#include <QString>

#include <string>

namespace tamb {

// Displays from the kernel's DRM connectors: a connector whose "status" reads "connected" is an
// online display; eDP, LVDS and DSI connectors are the built-in panel.
class DrmDisplays : public Displays {
public:
    explicit DrmDisplays(const std::string &drmRoot = "/sys/class/drm");

    bool hasExternalDisplay() override;

    // The connector type of an entry such as "card1-HDMI-A-2" ("HDMI-A"); empty for other entries.
    static QString connectorType(const QString &entry);
    static bool isBuiltIn(const QString &connectorType);

private:
    QString m_root;
};

} // namespace tamb
