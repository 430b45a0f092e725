/*
 * Checks Symbols against the symbol names the interface's views draw. Every name must exist,
 * report a plausible size at 20 px, and draw all of its ink inside that size. Bolder weights must
 * draw more ink, unknown names must report an empty size and draw nothing, and a pixmap must take
 * the colour asked for. One test also writes a sheet of every symbol at six sizes to
 * TAMB_UI_IMAGES_DIR for people to look at, then scans each cell of it for where the ink lies and
 * what colour it is.
 */
#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include "ui/Pixels.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace tamb {
namespace {

// The names the interface's views draw.
const char *const usedNames[] = {"arrow.up.forward.app",
                                 "battery.75percent",
                                 "checkmark",
                                 "chevron.left",
                                 "diamond.fill",
                                 "doc.on.doc",
                                 "dot.radiowaves.left.and.right",
                                 "ellipsis",
                                 "exclamationmark.circle",
                                 "eye",
                                 "gearshape",
                                 "laptopcomputer",
                                 "moon.zzz",
                                 "powerplug.portrait",
                                 "terminal",
                                 "thermometer.medium",
                                 "xmark",
                                 "zzz"};

using test::inkedPixels;

TEST(SymbolsTest, EveryUsedNameDrawsInsideItsSize)
{
    // Ties this list to the full set Symbols knows: adding or removing a symbol without updating
    // usedNames changes the count and fails here.
    EXPECT_EQ(Symbols::names().size(), std::size(usedNames));
    for (const char *name : usedNames) {
        const QString symbol = QString::fromLatin1(name);
        ASSERT_TRUE(Symbols::exists(symbol)) << name;
        // At 20 px each symbol must be wider than 4 and between 2 and 24 high, which catches a
        // missing glyph and one scaled far from the text size.
        const QSizeF size = Symbols::size(symbol, 20, QFont::Normal);
        EXPECT_GT(size.width(), 4) << name;
        EXPECT_GT(size.height(), 2) << name;
        EXPECT_LT(size.height(), 24) << name;

        // Drawn centred in a larger canvas, nothing falls outside the reported size.
        QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        Symbols::draw(painter, QRectF(0, 0, 60, 60), symbol, 20, QFont::Normal, Qt::white);
        painter.end();
        // The crop is a rectangle of the reported size centred on the canvas centre (30, 30). A 16
        // by 12 size, for example, gives (22, 24) to (38, 36), rounded outward by toAlignedRect.
        // Equal ink counts in the canvas and in the crop then mean no drawn pixel lies outside it.
        const QImage inside =
            canvas.copy(QRectF(QPointF(30, 30) - QPointF(size.width(), size.height()) / 2, size).toAlignedRect());
        // More than 20 inked pixels keeps the equality below from passing when nothing was drawn
        // at all.
        EXPECT_GT(inkedPixels(canvas), 20) << name;
        EXPECT_EQ(inkedPixels(canvas), inkedPixels(inside)) << name;
    }
}

TEST(SymbolsTest, HeavierWeightsDrawMoreInkAndUnknownNamesNothing)
{
    const QImage regular = Symbols::pixmap(QStringLiteral("xmark"), 20, QFont::Normal, Qt::white).toImage();
    const QImage bold = Symbols::pixmap(QStringLiteral("xmark"), 20, QFont::Bold, Qt::white).toImage();
    EXPECT_GT(inkedPixels(bold), inkedPixels(regular));
    // An unknown name reports an empty size, and drawing it into a canvas leaves every pixel
    // transparent.
    EXPECT_TRUE(Symbols::size(QStringLiteral("no.such.symbol"), 20).isEmpty());
    QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Symbols::draw(painter, QRectF(0, 0, 20, 20), QStringLiteral("no.such.symbol"), 20, QFont::Normal, Qt::white);
    painter.end();
    EXPECT_EQ(inkedPixels(canvas), 0);
}

TEST(SymbolsTest, ColourIsTheGivenOne)
{
    // A filled diamond covers its centre pixel fully, so the exact colour can be compared, alpha
    // included.
    const QImage image = Symbols::pixmap(QStringLiteral("diamond.fill"), 20, QFont::Bold, Theme::amber()).toImage();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(centre.rgba(), Theme::amber().rgba());
}

TEST(SymbolsTest, WritesTheSymbolSheetForPeople)
{
    QDir().mkpath(QStringLiteral(TAMB_UI_IMAGES_DIR));
    const double sizes[] = {8, 9, 11.5, 13, 24, 48};
    const qreal scale = 2;
    const int rowHeight = 64, labelWidth = 200;
    // Sheet size: a 200-wide label column plus six 70-wide cells, and one 64-high row per name,
    // all doubled in pixels. The device pixel ratio of 2 lets the painter keep working in logical
    // units.
    QImage sheet(QSize(labelWidth + 6 * 70, rowHeight * int(std::size(usedNames))) * scale,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(Theme::panelBackground());
    QPainter painter(&sheet);
    painter.setFont(Theme::font(11));
    for (int i = 0; i < int(std::size(usedNames)); ++i) {
        const QString name = QString::fromLatin1(usedNames[i]);
        const int top = i * rowHeight;
        painter.setPen(Theme::secondary());
        painter.drawText(QRectF(6, top, labelWidth, rowHeight), Qt::AlignVCenter, name);
        for (int s = 0; s < 6; ++s) {
            const QRectF cell(labelWidth + s * 70, top, 70, rowHeight);
            // Odd columns (9, 13 and 48 px) are drawn DemiBold and even ones Normal; the last
            // column, at 48 px, is drawn in amber.
            const QFont::Weight weight = s % 2 ? QFont::DemiBold : QFont::Normal;
            Symbols::draw(painter, cell, name, sizes[s], weight, s == 5 ? Theme::amber() : Theme::primary());
        }
        // A text of the same size beside the 13 px symbol shows whether they match.
        painter.setFont(Theme::font(13));
        painter.setPen(Theme::tertiary());
        // The text starts 48 px into the 13 px column, which is why the scan below stops that
        // column's cell at 48.
        painter.drawText(QRectF(labelWidth + 3 * 70 + 48, top, 22, rowHeight), Qt::AlignVCenter, QStringLiteral("Hx"));
        // The label font is restored for the next row's name.
        painter.setFont(Theme::font(11));
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(TAMB_UI_IMAGES_DIR "/symbols.png")));

    // Every cell shows its symbol centred in the size the symbol reports, in the colour asked for:
    // white, amber in the last column.
    for (int i = 0; i < int(std::size(usedNames)); ++i)
        for (int s = 0; s < 6; ++s) {
            const QString name = QString::fromLatin1(usedNames[i]);
            SCOPED_TRACE(testing::Message() << usedNames[i] << " at " << sizes[s]);
            const QFont::Weight weight = s % 2 ? QFont::DemiBold : QFont::Normal;
            const QRectF cell(labelWidth + s * 70, i * rowHeight, 70, rowHeight);
            // The cell in the sheet's pixels; the text beside the 13 px symbol is left out.
            const QRect pixels(QPoint(cell.x(), cell.y()) * scale, QSize(s == 3 ? 48 : 70, rowHeight) * scale);
            QRect ink;
            QColor strongest = Theme::panelBackground();
            // Every pixel that differs from the background joins the ink's bounding box, and the
            // lightest of them is kept as the cell's strongest colour.
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const QColor pixel = sheet.pixelColor(x, y);
                    if (pixel.rgba() == Theme::panelBackground().rgba())
                        continue;
                    ink |= QRect(x, y, 1, 1);
                    if (pixel.lightness() > strongest.lightness())
                        strongest = pixel;
                }
            const QSizeF size = Symbols::size(name, sizes[s], weight) * scale;
            // The allowed area is the reported size in device pixels, centred on the cell's centre
            // and grown by one pixel on each side. For row 0 and column 0 the centre is (235, 32)
            // in logical units, (470, 64) in pixels.
            const QRect expected = QRectF(cell.center() * scale - QPointF(size.width(), size.height()) / 2, size)
                                       .toAlignedRect()
                                       .adjusted(-1, -1, 1, 1);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_TRUE(expected.contains(ink));
            const bool amberCell = s == 5;
            // Only in the amber column may the lightest ink share amber's hue, by test::sameHue
            // with a tolerance of 12; elsewhere it must not.
            EXPECT_EQ(test::sameHue(strongest, Theme::amber(), 12), amberCell) << strongest.name().toStdString();
        }
}

} // namespace
} // namespace tamb
