#include "ui/look/EyeGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace tamb::EyeGlyph {

QColor attentionColor()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.69f, 0.13f, 1.0f);
    return colour;
}

namespace {

void lash(QPainterPath &path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
}

} // namespace

QPainterPath outline(Mood mood)
{
    QPainterPath path;
    if (mood == Mood::resting) {
        path.moveTo(1.5, 7);
        path.quadTo(10, 15, 18.5, 7);
        lash(path, {10, 11.6}, {10, 14.4});
        lash(path, {5.9, 10.7}, {4.7, 13.1});
        lash(path, {14.1, 10.7}, {15.3, 13.1});
    } else {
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
    if (mood != Mood::resting)
        path.addEllipse(QRectF(7, 7, 6, 6));
    path.setFillRule(Qt::WindingFill);
    return path;
}

namespace {

// Saves the painter and maps the design box onto the frame, fitted and centred; false (nothing
// saved) for a frame with no room.
bool enterBox(QPainter &painter, const QRectF &frame)
{
    const double s = std::min(frame.width() / boxWidth, frame.height() / boxHeight);
    if (s <= 0)
        return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.left() + (frame.width() - boxWidth * s) / 2,
                      frame.top() + (frame.height() - boxHeight * s) / 2);
    painter.scale(s, s);
    return true;
}

} // namespace

void draw(QPainter &painter, const QRectF &frame, Mood mood, double lineWidth, const QColor &foreground)
{
    if (!enterBox(painter, frame))
        return;
    QPen pen(foreground, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(mood));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mood == Mood::attention ? attentionColor() : foreground);
    painter.drawPath(pupil(mood));
    painter.restore();
}

QColor trayForeground()
{
    return QColor::fromRgbF(0.93f, 0.93f, 0.93f, 1.0f);
}

QColor trayHalo()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.9f);
}

namespace {

// Half the rim's width around every line and the pupil, in box units (about a pixel at tray sizes).
constexpr double haloWidth = 0.9;

// The light eye over its dark rim, fitted into the frame.
void drawTrayEye(QPainter &painter, const QRectF &frame, Mood mood)
{
    if (!enterBox(painter, frame))
        return;
    QPen rim(trayHalo(), menuBarLineWidth + 2 * haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(rim);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline(mood));
    painter.setPen(QPen(trayHalo(), 2 * haloWidth));
    painter.setBrush(trayHalo());
    painter.drawPath(pupil(mood));
    painter.restore();
    // The eye itself goes over the rim without blending into it.
    draw(painter, frame, mood, menuBarLineWidth, trayForeground());
}

} // namespace

QImage menuBarImage(Mood mood, QSizeF size, qreal devicePixelRatio)
{
    QImage image((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The line width scales with the eye, as the design's 1.5 does at 20 x 16.
    drawTrayEye(painter, QRectF(QPointF(0, 0), size), mood);
    return image;
}

QString symbolicIconName(Mood mood)
{
    switch (mood) {
    case Mood::awake: return QStringLiteral("tamb-awake-symbolic");
    case Mood::attention: return QStringLiteral("tamb-attention-symbolic");
    case Mood::resting: break;
    }
    return QStringLiteral("tamb-resting-symbolic");
}

namespace {

QString number(double value)
{
    // Four decimals are far below a pixel at any icon size; no exponent, no trailing zeros.
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString svgPathData(const QPainterPath &path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString point = number(e.x) + QLatin1Char(' ') + number(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement: parts << QStringLiteral("M") + point; break;
        case QPainterPath::LineToElement: parts << QStringLiteral("L") + point; break;
        case QPainterPath::CurveToElement: parts << QStringLiteral("C") + point; break;
        case QPainterPath::CurveToDataElement: parts << point; break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString symbolicSvg(Mood mood)
{
    QPainterPathStroker stroker;
    stroker.setWidth(menuBarLineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath lids = stroker.createStroke(outline(mood)).simplified();
    QString svg =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- The eye of tamb as a symbolic icon, made from the same paths the tray draws. -->\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 -2 20 20\">\n"
                       "  <style>.ColorScheme-Text { color:#bebebe; }</style>\n");
    svg +=
        QStringLiteral("  <path class=\"ColorScheme-Text\" fill=\"currentColor\" d=\"%1\"/>\n").arg(svgPathData(lids));
    const QRectF pupilBox = pupil(mood).boundingRect();
    if (mood == Mood::attention) {
        svg += QStringLiteral("  <ellipse fill=\"%1\" cx=\"%2\" cy=\"%3\" rx=\"%4\" ry=\"%4\"/>\n")
                   .arg(attentionColor().name(), number(pupilBox.center().x()), number(pupilBox.center().y()),
                        number(pupilBox.width() / 2));
    } else if (mood == Mood::awake) {
        svg += QStringLiteral(
                   "  <circle class=\"ColorScheme-Text\" fill=\"currentColor\" cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                   .arg(number(pupilBox.center().x()), number(pupilBox.center().y()), number(pupilBox.width() / 2));
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

namespace {

// Draws the eye for whatever size and scale the tray asks, instead of scaling one bitmap.
// A host looks the name up in the icon themes of the session's data directories, and a name it
// can't find shows as a missing icon: the name is given only where the icon is installed.
QString installedSymbolicName(Mood mood)
{
    const QString name = symbolicIconName(mood);
    const QString file = QStringLiteral("icons/hicolor/scalable/status/") + name + QStringLiteral(".svg");
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, file).isEmpty() ? QString() : name;
}

class EyeIconEngine : public QIconEngine {
public:
    EyeIconEngine(Mood mood, QString name) : m_mood(mood), m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        drawTrayEye(*painter, rect, m_mood);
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

    QIconEngine *clone() const override { return new EyeIconEngine(m_mood, m_name); }
    QString key() const override { return QStringLiteral("tamb-eye"); }
    // What a StatusNotifierItem host gets as the icon's name, beside the pixels.
    QString iconName() override { return m_name; }

private:
    Mood m_mood;
    QString m_name;
};

} // namespace

QIcon menuBarIcon(Mood mood, bool hostTints)
{
    // A host that shows the symbolic grey as it is would make the eye faint on a light bar.
    return QIcon(new EyeIconEngine(mood, hostTints ? installedSymbolicName(mood) : QString()));
}

} // namespace tamb::EyeGlyph
