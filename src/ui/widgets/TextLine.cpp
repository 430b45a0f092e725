/*
 * A single-line label. setText asks for new geometry and a repaint only when the text changes, and
 * setColour asks only for a repaint. sizeHint is the whole text's advance by the font height,
 * rounded up. paintEvent elides to whatever width the layout grants.
 */
#include "ui/widgets/TextLine.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

TextLine::TextLine(const QFont &font, const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TextLine::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

int TextLine::baseline() const
{
    // Rounds the ascent up to a whole pixel. paintEvent draws at this same baseline, so callers
    // aligning by it match the drawn text.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).ascent()));
}

QSize TextLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize TextLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_colour);
    const QFontMetricsF metrics(font());
    // The text is cut at its tail with an ellipsis whenever the granted width is short of the
    // text's advance.
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(QPointF(0, baseline()), shown);
}

} // namespace tamb
