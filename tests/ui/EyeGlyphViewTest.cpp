/*
 * Checks the eye widget's painting: the attention eye fitted and centred in its frame, a height
 * for a width that keeps the eye's proportions, and an amber pupil.
 */
#include "ui/EyeGlyphView.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tamb {
namespace {

TEST(EyeGlyphViewTest, DrawsTheEyeFittedAndCentredInItsFrame)
{
    EyeGlyphView view(EyeGlyph::Mood::attention, 1.5);
    view.setForeground(Qt::white);
    view.resize(80, 16);
    const QImage image = view.grab().toImage();
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Ink 20 pixels wide, centred across 80, starts at (80 − 20) / 2 = 30 and ends at 49.
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 49);
    EXPECT_EQ(view.heightForWidth(40), 32);
    const QColor pupil = image.pixelColor(40, 10);
    EXPECT_GT(pupil.red(), 240);
    EXPECT_LT(pupil.blue(), 60); // amber, not the white foreground
}

} // namespace
} // namespace tamb
