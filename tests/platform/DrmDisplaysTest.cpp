/*
 * Checks how DrmDisplays reads connector trees under the fixtures directory. It covers whether a
 * tree shows an external display, how a connector entry name yields its type and whether that type
 * counts as built in, and that sysfs::entries lists names in natural order.
 */
#include "platform/linux/DrmDisplays.h"
#include "platform/linux/Sysfs.h"

#include <gtest/gtest.h>

using namespace tamb;

namespace {
std::string fixture(const char *name)
{
    // Every tree lives under TAMB_FIXTURES/drm. A name with no tree there, as "does-not-exist",
    // still builds a DrmDisplays, which must then answer no external display.
    return std::string(TAMB_FIXTURES) + "/drm/" + name;
}
} // namespace

TEST(DrmDisplays, ExternalDisplayFromConnectorStatus)
{
    const struct {
        const char *tree;
        bool external;
    } cases[] = {
        {"builtin-only", false},     // eDP connected, HDMI and DP disconnected
        {"hdmi-connected", true},    // eDP and HDMI connected
        {"lid-closed-docked", true}, // eDP off, DP connected, a writeback connector "unknown"
        {"seventeen", false},        // 16 built-in panels, then an HDMI display never examined
        {"does-not-exist", false},
    };
    for (const auto &c : cases) {
        DrmDisplays displays(fixture(c.tree));
        EXPECT_EQ(displays.hasExternalDisplay(), c.external) << c.tree;
    }
}

TEST(DrmDisplays, ConnectorTypes)
{
    const struct {
        const char *entry;
        const char *type;
        bool builtIn;
    } cases[] = {
        {"card0-eDP-1", "eDP", true}, {"card1-LVDS-1", "LVDS", true},
        {"card0-DSI-1", "DSI", true}, {"card0-HDMI-A-2", "HDMI-A", false},
        {"card0-DP-3", "DP", false},  {"card2-DVI-D-1", "DVI-D", false},
        {"card0", "", false},         {"renderD128", "", false},
    };
    for (const auto &c : cases) {
        // Entries with no connector part, as card0 or renderD128, give an empty type, and an empty
        // type is not built in.
        const QString type = DrmDisplays::connectorType(QString::fromLatin1(c.entry));
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.entry;
        EXPECT_EQ(DrmDisplays::isBuiltIn(type), c.builtIn) << c.entry;
    }
}

TEST(Sysfs, EntriesComeInNaturalOrder)
{
    const QStringList names = sysfs::entries(QString::fromStdString(fixture("seventeen")), QStringLiteral("card*-*"));
    // Natural order compares the numbers inside names as numbers. card0-eDP-2 comes second and
    // card0-eDP-10 tenth, where a plain string sort would put eDP-10 before eDP-2; the HDMI
    // connector on card1 comes last.
    ASSERT_EQ(names.size(), 17);
    EXPECT_EQ(names[1], QStringLiteral("card0-eDP-2"));
    EXPECT_EQ(names[9], QStringLiteral("card0-eDP-10"));
    EXPECT_EQ(names[16], QStringLiteral("card1-HDMI-A-1"));
}
