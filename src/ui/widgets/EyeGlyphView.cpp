/*
 * Wraps EyeGlyph::draw in a widget. Each setter stores its value and repaints only when the value
 * changed. paintEvent draws the eye fitted into the whole widget rectangle.
 */
#include "ui/widgets/EyeGlyphView.h"

#include "ui/look/Theme.h"

#include <QPainter>

#include <cmath>

namespace tamb {

EyeGlyphView::EyeGlyphView(EyeGlyph::Mood mood, double lineWidth, QWidget *parent)
    : QWidget(parent), m_mood(mood), m_lineWidth(lineWidth), m_foreground(Theme::primary())
{
    // No background is filled, so only the eye's strokes cover what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EyeGlyphView::setMood(EyeGlyph::Mood mood)
{
    if (mood == m_mood)
        return;
    m_mood = mood;
    update();
}

void EyeGlyphView::setLineWidth(double lineWidth)
{
    if (lineWidth == m_lineWidth)
        return;
    m_lineWidth = lineWidth;
    update();
}

void EyeGlyphView::setForeground(const QColor &colour)
{
    if (colour == m_foreground)
        return;
    m_foreground = colour;
    update();
}

QSize EyeGlyphView::sizeHint() const
{
    return {int(EyeGlyph::boxWidth), int(EyeGlyph::boxHeight)};
}

int EyeGlyphView::heightForWidth(int width) const
{
    // The height follows the box's aspect and is rounded to the nearest pixel. With the 20 : 16
    // box, a width of 30 gives 24.
    return int(std::lround(width * EyeGlyph::boxHeight / EyeGlyph::boxWidth));
}

void EyeGlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    EyeGlyph::draw(painter, QRectF(rect()), m_mood, m_lineWidth, m_foreground);
}

} // namespace tamb
