/*
 * Paints a capsule button whose fill opacity follows the hover and enabled state, with the title
 * centred in black on it. sizeHint is the title's size plus padding on each side.
 */
#include "ui/widgets/SolidButton.h"

#include "ui/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

SolidButton::SolidButton(const QString &title, QWidget *parent) : HoverButton(parent)
{
    setText(title);
    setFont(Theme::font(solidButtonFont, QFont::DemiBold));
}

double SolidButton::fillOpacity() const
{
    return hovering() ? solidButtonHoverOpacity : solidButtonOpacity;
}

QSize SolidButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * solidButtonPaddingX)),
            int(std::ceil(metrics.height() + 2 * solidButtonPaddingY))};
}

void SolidButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // A radius of half the height makes the ends full semicircles at any height.
    const double radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    // A disabled button takes the tertiary opacity regardless of hover.
    painter.setBrush(Theme::white(isEnabled() ? fillOpacity() : Theme::tertiaryOpacity));
    painter.drawRoundedRect(box, radius, radius);
    painter.setFont(font());
    painter.setPen(Theme::black(1.0));
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace tamb
