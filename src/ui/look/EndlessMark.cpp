#include "ui/look/EndlessMark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tamb::EndlessMark {

namespace {

// The stroke as a part of the capital's height: 1.3 px in the time tag's 11-pixel text, whose
// capitals are 8 px high.
constexpr double linePerCapital = 1.3 / 8;

double line(const QFont &font)
{
    const double scaled = QFontMetricsF(font).capHeight() * linePerCapital;
    return font.weight() >= QFont::DemiBold ? scaled * 1.25 : scaled;
}

} // namespace

bool is(const QString &text)
{
    return text == QStringLiteral("∞");
}

QSizeF size(const QFont &font)
{
    const double height = QFontMetricsF(font).capHeight() * 0.75;
    return {height * 2 + line(font), height + line(font)};
}

void draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QFont &font, const QColor &colour)
{
    const QFontMetricsF metrics(font);
    const QSizeF extent = size(font);
    const double stroke = line(font);
    double left = rect.left();
    if (alignment & Qt::AlignRight)
        left = rect.right() - extent.width();
    else if (alignment & Qt::AlignHCenter)
        left = rect.center().x() - extent.width() / 2;
    double top = rect.top();
    if (alignment & Qt::AlignBottom)
        top = rect.bottom() - metrics.height();
    else if (alignment & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - metrics.height()) / 2;
    // Centred on the digits' middle, as the text it stands for would be.
    const QPointF centre(left + extent.width() / 2, top + metrics.ascent() - metrics.capHeight() / 2);
    const double a = (extent.width() - stroke) / 2;          // half the width
    const double b = (extent.height() - stroke) / 2 * 4 / 3; // reaches half the height at the loops' middle
    QPainterPath path(centre);
    for (const double side : {1.0, -1.0}) {
        path.cubicTo(centre + QPointF(side * a * 0.5, -b), centre + QPointF(side * a, -b),
                     centre + QPointF(side * a, 0));
        path.cubicTo(centre + QPointF(side * a, b), centre + QPointF(side * a * 0.5, b), centre);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace tamb::EndlessMark
