/*
 * Draws the attention eye in an 80 by 16 frame and checks that its ink is centred, that
 * heightForWidth keeps the eye's proportion, and that the pupil keeps its amber instead of taking
 * the white foreground.
 */
#include "ui/widgets/EyeGlyphView.h"

#include "ui/Pixels.h"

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
    const QRect ink = test::inkBounds(image);
    // Ink from 30 to 49 is 20 pixels wide, which leaves 30 free on each side of the 80-pixel
    // frame.
    EXPECT_EQ(ink.left(), 30);
    EXPECT_EQ(ink.right(), 49);
    EXPECT_EQ(view.heightForWidth(40), 32);
    const QColor pupil = image.pixelColor(40, 10);
    EXPECT_GT(pupil.red(), 240);
    EXPECT_LT(pupil.blue(), 60); // amber, not the white foreground
}

} // namespace
} // namespace tamb
