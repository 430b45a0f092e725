/*
 * Paints a footer button as a symbol followed by an optional title, with a rounded wash behind it
 * only while active. The active flag from setActive and the inherited hover flag both feed
 * contentColour, which colours the symbol and title alike. sizeHint measures the same symbol,
 * spacing, title and padding that paintEvent lays out, so a change to one must be matched in the
 * other.
 */
#include "ui/widgets/FooterButton.h"

#include "ui/look/Symbols.h"
#include "ui/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

FooterButton::FooterButton(const QString &symbol, const QString &title, QWidget *parent)
    : HoverButton(parent), m_symbol(symbol)
{
    setText(title);
    setFont(Theme::font(footerButtonFont));
}

void FooterButton::setActive(bool active)
{
    // Setting the state it already has returns early and spares a repaint.
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QColor FooterButton::contentColour() const
{
    return m_active || hovering() ? Theme::primary() : Theme::secondary();
}

QColor FooterButton::backgroundColour() const
{
    return m_active ? Theme::washHover() : QColor(Qt::transparent);
}

QSize FooterButton::sizeHint() const
{
    double width = Symbols::size(m_symbol, footerButtonFont, QFont::Medium).width();
    // An empty title adds neither the spacing nor its width, so a symbol-only button is the symbol
    // plus padding on both sides.
    if (!text().isEmpty())
        width += footerButtonSpacing + QFontMetricsF(font()).horizontalAdvance(text());
    // The width is rounded up, so a fractional text advance never clips the title's last pixel.
    return {int(std::ceil(width + 2 * footerButtonPaddingX)), int(footerButtonHeight)};
}

void FooterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Only an active button fills a background; otherwise the translucent widget shows what lies
    // beneath it.
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundColour());
        painter.drawRoundedRect(box, footerButtonRadius, footerButtonRadius);
    }
    const QColor colour = contentColour();
    const QSizeF symbol = Symbols::size(m_symbol, footerButtonFont, QFont::Medium);
    double x = footerButtonPaddingX;
    Symbols::draw(painter, QRectF(QPointF(x, (box.height() - symbol.height()) / 2), symbol), m_symbol, footerButtonFont,
                  QFont::Medium, colour);
    if (text().isEmpty())
        return;
    // The title starts after the symbol and the spacing and takes the rest of the width,
    // vertically centred like the symbol.
    x += symbol.width() + footerButtonSpacing;
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace tamb
