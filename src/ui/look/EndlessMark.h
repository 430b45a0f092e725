#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// "∞", the text of a hold until stopped, drawn as a figure of two loops rather than from the font:
// at the panel's small sizes most families make it a faint glyph half the height of the digits
// beside it. The figure is as tall as most of a capital of the font and stroked like its letters,
// heavier in a heavier font.
//
// Usage:
//     if (EndlessMark::is(text))
//         EndlessMark::draw(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, font, colour);
namespace tamb::EndlessMark {

// Whether a text is the mark alone.
bool is(const QString &text);

QSizeF size(const QFont &font);

// Draws the mark where the text "∞" of `font` would stand in rect, placed by the alignment's
// horizontal and vertical parts, centred on the height of the digits' middle.
void draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QFont &font, const QColor &colour);

} // namespace tamb::EndlessMark
