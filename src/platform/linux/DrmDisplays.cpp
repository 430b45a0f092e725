/*
 * Reports whether an external display is connected by scanning the DRM connector entries under the
 * root. Each entry's name gives the connector type, and its status file tells whether anything is
 * plugged in. The first connected connector that is not a built-in panel type answers yes.
 */
#include "platform/linux/DrmDisplays.h"

#include "platform/linux/Sysfs.h"

namespace tamb {

namespace {
constexpr int maxDisplaysExamined = 16;
}

DrmDisplays::DrmDisplays(const std::string &drmRoot) : m_root(QString::fromStdString(drmRoot)) {}

QString DrmDisplays::connectorType(const QString &entry)
{
    // "card<N>-<type>-<index>"; the type itself may hold a dash ("HDMI-A", "DVI-D").
    const auto first = entry.indexOf(u'-');
    const auto last = entry.lastIndexOf(u'-');
    // For example, "card1-HDMI-A-2" has first = 5 and last = 12, giving mid(6, 6) = "HDMI-A".
    // "card1" or "card1-eDP" (one dash) yields empty.
    if (!entry.startsWith(QLatin1String("card")) || first < 0 || last <= first)
        return {};
    return entry.mid(first + 1, last - first - 1);
}

bool DrmDisplays::isBuiltIn(const QString &connectorType)
{
    return connectorType == QLatin1String("eDP") || connectorType == QLatin1String("LVDS")
        || connectorType == QLatin1String("DSI");
}

bool DrmDisplays::hasExternalDisplay()
{
    int online = 0;
    for (const QString &entry : sysfs::entries(m_root, QStringLiteral("card*-*"))) {
        const QString type = connectorType(entry);
        if (type.isEmpty()
            || sysfs::readText(m_root + u'/' + entry + QStringLiteral("/status")) != QStringLiteral("connected"))
            continue;
        if (!isBuiltIn(type))
            return true;
        // Only connected built-in panels reach this count, since an external one returns at once.
        if (++online == maxDisplaysExamined)
            break;
    }
    return false;
}

} // namespace tamb
