#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text whose digits all take the same advance, so times and percentages that tick do not make the
// text beside them jitter. Qt 6.4 cannot ask the font for tabular figures, so every digit is set in
// a cell as wide as the font's widest digit.
//
// Usage:
//     const double w = TabularDigits::width(font, QStringLiteral("1h30"));
//     TabularDigits::draw(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, text, font);
namespace tamb::TabularDigits {

double width(const QFont &font, const QString &text);

// Draws text in the painter's current pen, placed in rect by the alignment's horizontal and
// vertical parts.
void draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text, const QFont &font);

} // namespace tamb::TabularDigits
