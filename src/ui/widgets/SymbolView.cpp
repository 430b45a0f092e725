/*
 * Paints a single named symbol through Symbols, centred in the widget at a fixed size, weight and
 * colour. Only the colour can change after construction. sizeHint is the symbol's measured size
 * rounded up, which the fixed size policy then holds.
 */
#include "ui/widgets/SymbolView.h"

#include "ui/look/Symbols.h"

#include <QPainter>

#include <cmath>

namespace tamb {

SymbolView::SymbolView(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour,
                       QWidget *parent)
    : QWidget(parent), m_name(name), m_pixelSize(pixelSize), m_weight(weight), m_colour(colour)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setColour(const QColor &colour)
{
    // A colour change never alters the size, so only a repaint is asked for.
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QSize SymbolView::sizeHint() const
{
    const QSizeF size = Symbols::size(m_name, m_pixelSize, m_weight);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbols::draw(painter, QRectF(rect()), m_name, m_pixelSize, m_weight, m_colour);
}

} // namespace tamb
