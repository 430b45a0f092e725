/*
 * Draws the tamb eye as vector paths in a box of boxWidth by boxHeight units. outline gives the
 * strokes for a mood and pupil the filled part, and draw scales both to fit a frame. menuBarImage
 * renders the eye into a transparent image at a device pixel ratio. The icon engine calls it for
 * each size and scale the tray asks, so the icon is drawn at its real size each time.
 */
#include "EyeGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tamb::EyeGlyph {

QColor attentionColor()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.69f, 0.13f, 1.0f);
    return colour;
}

namespace {

// moveTo starts a separate subpath, so each lash is its own stroke and is not joined to the curve
// before it.
void lash(QPainterPath &path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
}

} // namespace

QPainterPath outline(Mood mood)
{
    QPainterPath path;
    // Closed eye: y grows downward, so a control point at y 15 below the ends at y 7 makes the lid
    // sag, with lashes pointing down.
    if (mood == Mood::resting) {
        path.moveTo(1.5, 7);
        path.quadTo(10, 15, 18.5, 7);
        lash(path, {10, 11.6}, {10, 14.4});
        lash(path, {5.9, 10.7}, {4.7, 13.1});
        lash(path, {14.1, 10.7}, {15.3, 13.1});
    } else {
        // Open eye: two curves between the corners at y 10, bulging up to a control point at y 2
        // and down to one at y 18, with lashes pointing up.
        path.moveTo(1.5, 10);
        path.quadTo(10, 2, 18.5, 10);
        path.quadTo(10, 18, 1.5, 10);
        lash(path, {10, 4.4}, {10, 1.6});
        lash(path, {5.9, 5.3}, {4.7, 2.9});
        lash(path, {14.1, 5.3}, {15.3, 2.9});
    }
    return path;
}

QPainterPath pupil(Mood mood)
{
    QPainterPath path;
    // A resting eye has no pupil: the path stays empty and drawPath paints nothing.
    if (mood != Mood::resting)
        path.addEllipse(QRectF(7, 7, 6, 6));
    path.setFillRule(Qt::WindingFill);
    return path;
}

void draw(QPainter &painter, const QRectF &frame, Mood mood, double lineWidth, const QColor &foreground)
{
    // The smaller ratio keeps the proportions. For a 20 by 16 box, a 40 x 16 frame gives s =
    // min(2, 1) = 1, and the eye is centred with 10 units on either side.
    const double s = std::min(frame.width() / boxWidth, frame.height() / boxHeight);
    // An empty frame draws nothing and leaves the painter as it was.
    if (s <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.left() + (frame.width() - boxWidth * s) / 2,
                      frame.top() + (frame.height() - boxHeight * s) / 2);
    painter.scale(s, s);
    // Set after the scale, so lineWidth is in box units and the stroke grows with the eye.
    QPen pen(foreground, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(mood));
    painter.setPen(Qt::NoPen);
    // The pupil is filled with no outline, amber for attention and the foreground colour
    // otherwise.
    painter.setBrush(mood == Mood::attention ? attentionColor() : foreground);
    painter.drawPath(pupil(mood));
    painter.restore();
}

QColor trayForeground()
{
    return QColor::fromRgbF(0.93f, 0.93f, 0.93f, 1.0f);
}

QImage menuBarImage(Mood mood, QSizeF size, qreal devicePixelRatio)
{
    // The size is in device pixels: 20 x 16 at a ratio of 2 gives 40 x 32 pixels, while painting
    // stays in logical units.
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels, so it is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The line width scales with the eye, as the design's 1.5 does at 20 x 16.
    draw(painter, QRectF(QPointF(0, 0), size), mood, menuBarLineWidth, trayForeground());
    return image;
}

namespace {

// Draws the eye for whatever size and scale the tray asks, instead of scaling one bitmap.
class EyeIconEngine : public QIconEngine {
public:
    explicit EyeIconEngine(Mood mood) : m_mood(mood) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        draw(*painter, rect, m_mood, menuBarLineWidth, trayForeground());
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        QPixmap pixmap = QPixmap::fromImage(menuBarImage(m_mood, QSizeF(size), scale));
        return pixmap;
    }

    QIconEngine *clone() const override { return new EyeIconEngine(m_mood); }
    QString key() const override { return QStringLiteral("tamb-eye"); }

private:
    Mood m_mood;
};

} // namespace

QIcon menuBarIcon(Mood mood)
{
    // QIcon takes ownership of the engine.
    return QIcon(new EyeIconEngine(mood));
}

} // namespace tamb::EyeGlyph
