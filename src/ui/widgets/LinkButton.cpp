/*
 * Paints a text button as an optional symbol followed by the title, both coloured by contentColour
 * from the enabled and hover state. sizeHint measures the same parts that paintEvent lays out,
 * with no padding, so the button is just as large as its content.
 */
#include "ui/widgets/LinkButton.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

LinkButton::LinkButton(const QString &title, const QString &symbol, QWidget *parent)
    : HoverButton(parent), m_symbol(symbol)
{
    setText(title);
    setFont(Theme::font(linkButtonFont, QFont::Medium));
}

QColor LinkButton::contentColour() const
{
    // A disabled button stays tertiary even under the pointer.
    if (!isEnabled())
        return Theme::tertiary();
    return hovering() ? Theme::primary() : Theme::secondary();
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text());
    double height = metrics.height();
    // With a symbol the height is the larger of text and symbol, so neither is clipped.
    if (!m_symbol.isEmpty()) {
        const QSizeF symbol = Symbols::size(m_symbol, linkButtonSymbol, QFont::Medium);
        width += symbol.width() + linkButtonSpacing;
        height = std::max(height, symbol.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor colour = contentColour();
    double x = 0;
    if (!m_symbol.isEmpty()) {
        const QSizeF symbol = Symbols::size(m_symbol, linkButtonSymbol, QFont::Medium);
        Symbols::draw(painter, QRectF(QPointF(0, (height() - symbol.height()) / 2), symbol), m_symbol, linkButtonSymbol,
                      QFont::Medium, colour);
        // Without a symbol the title starts at x 0.
        x = symbol.width() + linkButtonSpacing;
    }
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace tamb
