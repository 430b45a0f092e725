#include "ui/look/EyeGlyph.h"
#include "ui/look/IconMood.h"
#include "ui/look/Theme.h"

#include "ui/Pixels.h"

#include "core/AgentRow.h"
#include "core/Policy.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace tamb {
namespace {

using Mood = EyeGlyph::Mood;

AgentRow row(ProgramState state, std::optional<Date> holdUntil, std::string id = "row")
{
    AgentRow result;
    result.id = std::move(id);
    result.state = state;
    result.holdUntil = holdUntil;
    return result;
}

Decision holding(bool isHolding)
{
    Decision decision;
    decision.isHolding = isHolding;
    return decision;
}

TEST(IconMoodTest, FollowsTheDecisionAndTheFirstBlockedRowWithADeadline)
{
    const Date later(2'000'000'000);
    AgentRow manual = row(ProgramState::working, Date::distantFuture(), "manual");
    manual.origin = AgentRow::Origin::manual();
    struct Case {
        const char *name;
        bool isHolding;
        std::vector<AgentRow> rows;
        Mood mood;
        bool holdRefused = false;
    };
    const Case cases[] = {
        {"nothingHolds", false, {}, Mood::resting},
        {"blockedButNotHolding", false, {row(ProgramState::blocked, later)}, Mood::resting},
        {"blockedWithDeadline",
         true,
         {row(ProgramState::working, later), row(ProgramState::blocked, later)},
         Mood::attention},
        {"blockedWithoutDeadline",
         true,
         {row(ProgramState::blocked, std::nullopt), row(ProgramState::working, later)},
         Mood::awake},
        {"onlyTheManualHold", true, {manual}, Mood::awake},
        {"noRows", true, {}, Mood::awake},
        // Every service refused the hold: nothing keeps the computer awake, whatever the rows.
        {"workingButRefused", true, {row(ProgramState::working, later)}, Mood::resting, true},
        {"blockedButRefused", true, {row(ProgramState::blocked, later)}, Mood::resting, true},
        {"refusedButNothingWanted", false, {row(ProgramState::working, std::nullopt)}, Mood::resting, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mood(holding(c.isHolding), c.rows, c.holdRefused), c.mood) << c.name;
}

QImage render(Mood mood, QSize size, const QColor &foreground = Theme::primary())
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EyeGlyph::draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), mood, 1.5, foreground);
    return image;
}

bool isAmber(QColor colour)
{
    const QColor amber = EyeGlyph::attentionColor();
    return colour.alpha() == 255 && std::abs(colour.red() - amber.red()) <= 2
        && std::abs(colour.green() - amber.green()) <= 2 && std::abs(colour.blue() - amber.blue()) <= 2;
}

TEST(EyeGlyphTest, PupilIsAmberForAttentionForegroundWhenAwakeAndAbsentWhenResting)
{
    const QSize size(80, 64); // scale 4: the pupil's centre (10, 10) lands on (40, 40)
    const QPoint pupilCentre(40, 40);
    const QColor foreground(Qt::white);

    EXPECT_TRUE(isAmber(render(Mood::attention, size, foreground).pixelColor(pupilCentre)));
    EXPECT_EQ(render(Mood::awake, size, foreground).pixelColor(pupilCentre), foreground);
    // The closed eye's lid passes y 11 at the centre; above it, where the pupil would be, is empty.
    const QImage resting = render(Mood::resting, size, foreground);
    EXPECT_EQ(resting.pixelColor(pupilCentre).alpha(), 0);
    EXPECT_GT(resting.pixelColor(40, 44).alpha(), 0);
    EXPECT_TRUE(EyeGlyph::pupil(Mood::resting).isEmpty());
}

TEST(EyeGlyphTest, FitsTheBoxByTheSmallerScaleAndCentres)
{
    // 80 x 16: the height limits (scale 1), so the eye is 20 wide in the middle of the frame.
    const QImage image = render(Mood::awake, QSize(80, 16));
    // The outline spans x 1.5 … 18.5 plus half the 1.5 line: 0.75 … 19.25 from the eye's left, 30.
    const QRect ink = test::inkBounds(image);
    EXPECT_EQ(ink.left(), 30);
    EXPECT_EQ(ink.right(), 49);
}

TEST(EyeGlyphTest, TrayImageIsLightAtAnyScale)
{
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = EyeGlyph::menuBarImage(Mood::awake, QSizeF(20, 16), dpr);
        EXPECT_EQ(image.size(), QSize(int(20 * dpr), int(16 * dpr)));
        const QColor centre = image.pixelColor(int(10 * dpr), int(10 * dpr));
        EXPECT_EQ(centre.alpha(), 255);
        EXPECT_GT(centre.lightness(), 200);
    }
    const QPixmap pixmap = EyeGlyph::menuBarIcon(Mood::attention, false).pixmap(QSize(40, 32));
    EXPECT_TRUE(isAmber(pixmap.toImage().pixelColor(20, 20)));
}

TEST(EyeGlyphTest, TrayImageReadsOnLightAndDarkBars)
{
    // Pixels shown as they are: the eye must stand out from a light bar and from a dark one.
    for (const QColor bar : {QColor(0xF6, 0xF5, 0xF4), QColor(0x24, 0x24, 0x24)}) {
        QImage shown(44, 32, QImage::Format_ARGB32_Premultiplied);
        shown.fill(bar);
        QPainter painter(&shown);
        painter.drawImage(QRectF(2, 0, 40, 32), EyeGlyph::menuBarImage(Mood::resting, QSizeF(20, 16), 2));
        painter.end();
        int contrasting = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                contrasting += std::abs(shown.pixelColor(x, y).lightness() - bar.lightness()) > 100;
        EXPECT_GT(contrasting, 40) << bar.name().toStdString();
    }
}

TEST(EyeGlyphTest, SymbolicIconsAreTheEyesPathsAndAreInstalledAsMade)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    for (const Mood mood : {Mood::awake, Mood::attention, Mood::resting}) {
        const QString name = EyeGlyph::symbolicIconName(mood);
        EXPECT_TRUE(name.startsWith(QStringLiteral("tamb-")) && name.endsWith(QStringLiteral("-symbolic")));
        const QString svg = EyeGlyph::symbolicSvg(mood);
        // The SVG as made, for a person to look at and to install when the drawing changes.
        QFile made(QStringLiteral(TAMB_UI_IMAGES_DIR "/") + name + QStringLiteral(".svg"));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(svg.toUtf8());
        made.close();
        QFile installed(QStringLiteral(TAMB_TESTS_DIR "/../data/icons/hicolor/scalable/status/") + name
                        + QStringLiteral(".svg"));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(installed.readAll()), svg) << "copy " << made.fileName().toStdString();

        // Hosts tint fills: no stroke is left, and only attention brings a colour of its own.
        EXPECT_FALSE(svg.contains(QStringLiteral("stroke")));
        EXPECT_EQ(svg.contains(QStringLiteral("<ellipse fill=\"#ffb021\"")), mood == Mood::attention);
    }
}

TEST(EyeGlyphTest, TheIconNamesItsSymbolicIconOnlyForAHostThatTintsItWhereItIsInstalled)
{
    const QByteArray before = qgetenv("XDG_DATA_DIRS");
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", TAMB_TESTS_DIR "/../no-such-data");
    qputenv("XDG_DATA_DIRS", TAMB_TESTS_DIR "/../data");
    for (const Mood mood : {Mood::awake, Mood::attention, Mood::resting}) {
        EXPECT_EQ(EyeGlyph::menuBarIcon(mood, true).name(), EyeGlyph::symbolicIconName(mood));
        // A host that shows the symbolic grey as it is gets the pixels, which read on its bar.
        EXPECT_EQ(EyeGlyph::menuBarIcon(mood, false).name(), QString());
    }
    // Not installed: a name the host can't find would show as a missing icon.
    qputenv("XDG_DATA_DIRS", TAMB_TESTS_DIR "/../no-such-data");
    EXPECT_EQ(EyeGlyph::menuBarIcon(Mood::awake, true).name(), QString());
    qputenv("XDG_DATA_DIRS", before);
    qputenv("XDG_DATA_HOME", home);
}

TEST(EyeGlyphTest, WritesTheEyeInItsMoodsForPeople)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    const int heights[] = {16, 32, 64, 128};
    QImage sheet(3 * 170, 4 * 140, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Theme::panelBackground());
    QPainter painter(&sheet);
    const Mood moods[] = {Mood::awake, Mood::attention, Mood::resting};
    for (int m = 0; m < 3; ++m)
        for (int h = 0; h < 4; ++h)
            EyeGlyph::draw(painter, QRectF(m * 170 + 5, h * 140 + 5, heights[h] * 1.25, heights[h]), moods[m], 1.5,
                           Theme::primary());
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/eye-moods.png")));

    // Each eye fills its box at every size, with the pupil its mood gives it: sampled just above the
    // pupil's centre (10, 10) of the 20 x 16 design, clear of the closed eye's lid.
    QImage foreground(1, 1, QImage::Format_ARGB32_Premultiplied);
    foreground.fill(Theme::panelBackground());
    QPainter(&foreground).fillRect(foreground.rect(), Theme::primary());
    const QColor pupils[] = {foreground.pixelColor(0, 0), Theme::amber(), Theme::panelBackground()};
    for (int m = 0; m < 3; ++m)
        for (int h = 0; h < 4; ++h) {
            SCOPED_TRACE(testing::Message() << "mood " << m << ", " << heights[h] << " px");
            const QRect box(m * 170 + 5, h * 140 + 5, heights[h] * 5 / 4, heights[h]);
            QRect ink;
            for (int y = h * 140; y < (h + 1) * 140; ++y)
                for (int x = m * 170; x < (m + 1) * 170; ++x)
                    if (sheet.pixel(x, y) != Theme::panelBackground().rgba())
                        ink |= QRect(x, y, 1, 1);
            EXPECT_TRUE(box.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
            EXPECT_GE(ink.width(), box.width() * 9 / 10);
            const double scale = heights[h] / 16.0;
            const QColor pupil = sheet.pixelColor(box.x() + int(10 * scale), box.y() + int(9 * scale));
            EXPECT_TRUE(test::sameHue(pupil, pupils[m], 3)) << pupil.name().toStdString();
        }

    for (int m = 0; m < 3; ++m) {
        const QImage tray = EyeGlyph::menuBarImage(moods[m], QSizeF(20, 16), 4);
        EXPECT_EQ(tray.size(), QSize(80, 64));
        EXPECT_TRUE(tray.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/eye-tray-%1.png").arg(m)));
    }
}

} // namespace
} // namespace tamb
