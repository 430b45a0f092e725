// The panel window's own painting and shape: its fill reaches every device pixel the window has,
// and without a compositor its four corners are cut alike.

#include "ui/tray/TambPanel.h"
#include "ui/look/Theme.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace tamb {
namespace {

// The panel as a window of that scale factor shows it: Qt rounds the logical size times the
// factor to the window's device pixels.
QImage renderedAt(TambPanel &panel, double ratio)
{
    QImage image(int(std::round(panel.width() * ratio)), int(std::round(panel.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

TEST(TambPanel, AtFractionalScalesTheLastRowAndColumnAreTheFill)
{
    const QColor fill = Theme::panelWindowFill(false);
    struct Case {
        bool opaque; // without a compositor: opaque, shaped by its mask
        double ratio;
    };
    for (const Case c : {Case{false, 1}, Case{false, 1.25}, Case{false, 1.5}, Case{false, 2}, Case{true, 1},
                         Case{true, 1.25}, Case{true, 1.5}, Case{true, 2}}) {
        const int inset = int(std::ceil(Theme::panelCornerRadius * c.ratio)) + 1; // past the corners' curve
        for (int height = 300; height <= 480; height += 1) {
            TambPanel panel;
            panel.resize(int(Theme::panelWidth), height);
            if (c.opaque)
                panel.setMask(roundedRegion(panel.size(), Theme::panelCornerRadius));
            const QImage image = renderedAt(panel, c.ratio);
            const int last = image.height() - 1;
            const int right = image.width() - 1;
            int wrong = 0;
            for (int x = inset; x < image.width() - inset; ++x)
                wrong += image.pixelColor(x, last).rgba() != fill.rgba() ? 1 : 0;
            for (int y = inset; y < image.height() - inset; ++y)
                wrong += image.pixelColor(right, y).rgba() != fill.rgba() ? 1 : 0;
            ASSERT_EQ(wrong, 0) << (c.opaque ? "opaque" : "translucent") << " at scale " << c.ratio << ", height "
                                << height << ": last row "
                                << image.pixelColor(image.width() / 2, last).name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(TambPanel, TheFourCornersOfTheShapeAreCutAlike)
{
    for (const QSize size : {QSize(340, 400), QSize(340, 401), QSize(341, 57), QSize(20, 20)}) {
        const QRegion shape = roundedRegion(size, Theme::panelCornerRadius);
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const bool in = shape.contains(QPoint(x, y));
                differing += in != shape.contains(QPoint(size.width() - 1 - x, y)) ? 1 : 0;
                differing += in != shape.contains(QPoint(x, size.height() - 1 - y)) ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << size.width() << " x " << size.height();
        // Cut, but no deeper than the corner's curve: the middle of every edge is kept.
        EXPECT_FALSE(shape.contains(QPoint(0, 0)));
        EXPECT_FALSE(shape.contains(QPoint(1, 1)));
        EXPECT_TRUE(shape.contains(QPoint(size.width() / 2, 0)));
        EXPECT_TRUE(shape.contains(QPoint(0, size.height() / 2)));
        EXPECT_TRUE(shape.contains(QPoint(size.width() / 2, size.height() - 1)));
        EXPECT_TRUE(shape.contains(QPoint(size.width() - 1, size.height() / 2)));
    }
}

} // namespace
} // namespace tamb
