#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The small pictograms of the interface ("checkmark", "zzz", "gearshape"…), drawn by tamb itself as
// vector paths, so they look the same on every desktop and scale with the text they sit beside.
// A symbol "at 10 px medium" is as tall as the capitals of a 10 px font and is stroked the heavier
// the heavier the weight, as a glyph of that font would be.
//
// Usage:
//     Symbols::draw(painter, rect, QStringLiteral("zzz"), 8, QFont::DemiBold, Theme::tertiary());
//     const QSizeF size = Symbols::size(QStringLiteral("checkmark"), 9, QFont::Bold);
namespace tamb::Symbols {

// Every name that can be drawn.
const QStringList &names();
bool exists(const QString &name);

// The symbol's bounding size at a font size (logical pixels) and weight; empty for unknown names.
QSizeF size(const QString &name, double pixelSize, QFont::Weight weight = QFont::Normal);

// Draws the symbol centred in rect. Unknown names draw nothing.
void draw(QPainter &painter, const QRectF &rect, const QString &name, double pixelSize, QFont::Weight weight,
          const QColor &colour);

// The symbol alone on a transparent image of its own size, for icons and labels.
QPixmap pixmap(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour,
               qreal devicePixelRatio = 1);

} // namespace tamb::Symbols
