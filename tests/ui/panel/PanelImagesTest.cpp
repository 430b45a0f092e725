// The panel rendered for the states a user meets, written where a person can look at them after
// the tests (build/ui-images), and the snapshot files the TAMB_SNAPSHOT switch writes.

#include "ui/look/Theme.h"
#include "ui/panel/PanelRig.h"
#include "ui/tools/Snapshot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using test::PanelRig;

// Renders the panel as the snapshot does and keeps the image under `name`.
QImage keep(PanelRig &rig, const QString &name)
{
    const QImage image = renderPanelImage(rig.controller(), rig.navigation);
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(test::uiImagePath(name))) << name.toStdString();
    return image;
}

void blockedWithSubagents(PanelRig &rig)
{
    rig.report("B1", "", ProgramState::blocked, "deploy", "Approve the migration of the orders table on production?",
               "approval");
    rig.report("B1", "task/1", ProgramState::working, "Explore the schema", std::nullopt, std::nullopt, 40);
    rig.report("B1", "task/2", ProgramState::done, "Run the tests");
}

// Whether a column of the image (in logical pixels) holds the amber of agents that need their user.
bool amberInColumn(const QImage &image, double x)
{
    const int column = static_cast<int>(x * image.devicePixelRatio());
    const QColor amber = Theme::amber();
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(column, y);
        if (std::abs(c.red() - amber.red()) < 12 && std::abs(c.green() - amber.green()) < 12
            && std::abs(c.blue() - amber.blue()) < 12)
            return true;
    }
    return false;
}

TEST(PanelImages, TheMessageOfABlockedAgentHasAnAmberBar)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    rig.report("B1", "", ProgramState::blocked, "deploy", "Approve the migration?");
    rig.report("B2", "", ProgramState::working, "api", "Reading the build log");
    // The bar lies at the message box's leading edge, 16 px in from the panel's.
    const double bar = 16.5;
    rig.navigation.setSelected(rig.row("deploy")->id);
    EXPECT_TRUE(amberInColumn(renderPanelImage(rig.controller(), rig.navigation), bar));
    rig.navigation.setSelected(rig.row("api")->id);
    EXPECT_FALSE(amberInColumn(renderPanelImage(rig.controller(), rig.navigation), bar));
}

// Every service refused the hold a busy session wants: the panel as the tray opens it, at the scales
// of common screens. The eye is closed, and the header's subtitle says why in amber.
TEST(PanelImages, AHoldEveryServiceRefused)
{
    PanelRig rig;
    rig.rig.inhibitor->fails = true;
    rig.claudeSession(4242, "busy", "fix the parser");
    ASSERT_EQ(rig.controller().holdStanding(), Controller::HoldStanding::refused);
    auto panel = test::openPanel(rig);
    QCoreApplication::processEvents();
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        QImage image((QSizeF(panel->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Theme::panelBackground());
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(image.save(test::uiImagePath(QStringLiteral("09-hold-refused-at-%1x").arg(scale))));
        QImage header = image.copy(0, 0, image.width(), static_cast<int>(64 * scale));
        header.setDevicePixelRatio(scale);
        // The eye's pupil (16 px of margin and half the 26 px eye) is not drawn; the subtitle is amber.
        EXPECT_FALSE(amberInColumn(header, 29)) << scale;
        bool amberText = false;
        for (double x = 53; x < 200 && !amberText; x += 0.5)
            amberText = amberInColumn(header, x);
        EXPECT_TRUE(amberText) << scale;
    }
}

TEST(PanelImages, StatesAUserMeets)
{
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        const QImage image = keep(rig, "01-nothing-reporting");
        // 340 logical pixels at two pixels each.
        EXPECT_EQ(image.width(), 680);
        EXPECT_EQ(image.devicePixelRatio(), 2);
    }
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        rig.claudeSession(4242, "busy", "fix the parser");
        ASSERT_EQ(rig.controller().rows().size(), 1u);
        keep(rig, "02-one-busy-claude-session");
    }
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        blockedWithSubagents(rig);
        keep(rig, "03-blocked-with-message-and-two-subagents");
        rig.navigation.setSelected(rig.controller().rows().front().id);
        const QImage page = keep(rig, "06-detail-page");
        const QImage list = renderPanelImage(rig.controller(), *std::make_unique<PanelNavigation>());
        EXPECT_GT(page.height(), list.height());
    }
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        rig.report("B1", "", ProgramState::working, "api");
        rig.controller().holdManually(5400);
        keep(rig, "04-manual-hold-with-strip");
    }
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        rig.navigation.setKeepAwakeOpen(true);
        keep(rig, "05-drawer-open");
    }
    {
        PanelRig rig(true);
        ASSERT_TRUE(rig.connected());
        const ProgramState states[] = {ProgramState::working, ProgramState::blocked, ProgramState::done,
                                       ProgramState::idle, ProgramState::error};
        // On battery and running warm: the header shows all three glyphs.
        rig.rig.powerSource->onAC = false;
        rig.rig.powerSource->batteryPercent = 42;
        rig.rig.powerSource->notify();
        rig.rig.thermal->change(ThermalLevel::fair);
        for (int i = 0; i < 9; ++i)
            rig.report("B" + std::to_string(i), "", states[i % 5], "agent " + std::to_string(i + 1),
                       i % 3 == 0 ? std::optional<std::string>("Reading the build log") : std::nullopt);
        keep(rig, "07-nine-agents");
        // The panel as the tray opens it: from 8 agents on, the list scrolls in 360 px.
        auto panel = test::openPanel(rig);
        QCoreApplication::processEvents(); // the scroll area places its bar
        QImage image(panel->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Theme::panelBackground());
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(image.save(test::uiImagePath(QStringLiteral("08-nine-agents-scrolling"))));
    }
}

TEST(Snapshot, FileNamesNextToTheOutputPath)
{
    struct Case {
        QString path;
        QString light;
        QString dark;
        QString glyphs;
    };
    const std::vector<Case> cases = {
        {"/tmp/shot.png", "/tmp/shot.light.png", "/tmp/shot.dark.png", "/tmp/shot.glyphs.png"},
        {"/tmp/shot", "/tmp/shot.light.png", "/tmp/shot.dark.png", "/tmp/shot.glyphs.png"},
        {"/tmp/a.b.png", "/tmp/a.b.light.png", "/tmp/a.b.dark.png", "/tmp/a.b.glyphs.png"},
        {"/tmp/x.d/shot", "/tmp/x.d/shot.light.png", "/tmp/x.d/shot.dark.png", "/tmp/x.d/shot.glyphs.png"},
        {"/tmp/.shot", "/tmp/.shot.light.png", "/tmp/.shot.dark.png", "/tmp/.shot.glyphs.png"},
    };
    for (const Case &c : cases) {
        const SnapshotFiles files = snapshotFiles(c.path);
        EXPECT_EQ(files.light, c.light) << c.path.toStdString();
        EXPECT_EQ(files.dark, c.dark) << c.path.toStdString();
        EXPECT_EQ(files.glyphs, c.glyphs) << c.path.toStdString();
    }
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value) : m_name(name) { qputenv(name, value); }
    ~ScopedEnvironment() { qunsetenv(m_name); }

private:
    const char *m_name;
};

TEST(Snapshot, WritesThreeImagesAndLogsEvenWithoutTheDirectory)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    blockedWithSubagents(rig);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    renderSnapshot(rig.controller(), path);
    const SnapshotFiles files = snapshotFiles(path);
    const QImage light(files.light), dark(files.dark), glyphs(files.glyphs);
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    ASSERT_FALSE(glyphs.isNull());
    EXPECT_EQ(light.width(), 680);
    EXPECT_EQ(dark.size(), light.size());
    // The glyph sheet is white around the eyes.
    EXPECT_EQ(glyphs.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_TRUE(rig.rig.logged("snapshot written next to " + path.toStdString()));

    const QString missing = dir.filePath("no/such/dir/p.png");
    renderSnapshot(rig.controller(), missing);
    EXPECT_FALSE(QFileInfo::exists(snapshotFiles(missing).light));
    EXPECT_TRUE(rig.rig.logged("snapshot written next to " + missing.toStdString()));
}

TEST(Snapshot, DrawerAndExpandSwitches)
{
    PanelRig rig(true);
    ASSERT_TRUE(rig.connected());
    blockedWithSubagents(rig);
    rig.report("B2", "", ProgramState::working, "api");
    QTemporaryDir dir;
    PanelNavigation plain;
    const int listHeight = renderPanelImage(rig.controller(), plain).height();

    {
        // Present but empty still counts, for both switches; the empty prefix picks the first row.
        ScopedEnvironment drawer("TAMB_SNAPSHOT_DRAWER", "");
        ScopedEnvironment expand("TAMB_SNAPSHOT_EXPAND", "");
        renderSnapshot(rig.controller(), dir.filePath("both.png"));
        EXPECT_GT(QImage(dir.filePath("both.light.png")).height(), listHeight);
        QImage(dir.filePath("both.light.png")).save(test::uiImagePath("08-snapshot-drawer-and-expand"));
    }
    {
        ScopedEnvironment expand("TAMB_SNAPSHOT_EXPAND", "nobody");
        renderSnapshot(rig.controller(), dir.filePath("none.png"));
        EXPECT_EQ(QImage(dir.filePath("none.light.png")).height(), listHeight * 1);
    }
    EXPECT_FALSE(plain.selected());
}

} // namespace
} // namespace tamb
