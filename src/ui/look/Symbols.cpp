/*
 * Draws the interface's pictograms from a table that maps each name to a builder function. A
 * builder makes a Shape in em units for a given stroke width. Both size and draw turn the font
 * weight into a stroke width with lineWidth, run the builder, and pad its box by one stroke width.
 * draw then maps em units to pixels by translating and scaling the painter. Symbols that have both
 * lines and areas are merged into one filled path by ink, which caches that path per name and
 * weight. pixmap runs draw on a transparent image of the size that size reports.
 */
#include "ui/look/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <functional>
#include <map>

namespace tamb::Symbols {

namespace {

// A symbol in em units (1 = the font size), origin top left, y down: lines to stroke, areas to fill,
// and the box the coordinates span before the stroke's half width is added around it.
struct Shape {
    QPainterPath stroke;
    QPainterPath fill;
    QSizeF box;
};

using Builder = std::function<Shape(double lineWidth)>;

// Each call starts a new subpath, so separate strokes are never joined to each other.
void line(QPainterPath &path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
}

// The first point starts a subpath and each later point extends it; an empty list leaves the path
// as it was.
void polyline(QPainterPath &path, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
}

// (x, y) is the top-left corner of a w by h letter: the top bar, the diagonal down to the bottom
// left, then the bottom bar, all as one stroke.
void letterZ(QPainterPath &path, double x, double y, double w, double h)
{
    polyline(path, {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}});
}

void dot(QPainterPath &path, QPointF centre, double radius)
{
    path.addEllipse(centre, radius, radius);
}

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// arcMoveTo places the start on the circle first, so the arc is a subpath of its own and no line
// is drawn to it from an earlier point. Angles are Qt's: degrees counter-clockwise from three
// o'clock.
QPainterPath arc(QPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    QPainterPath path;
    const QRectF bounds(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(bounds, startDegrees);
    path.arcTo(bounds, startDegrees, sweepDegrees);
    return path;
}

// Qt flattens curves for boolean operations at a fixed tolerance in path units, which at em scale
// turns circles into polygons; combining at a hundred times the size keeps them round.
QPainterPath combined(const QPainterPath &a, const QPainterPath &b, bool unite)
{
    // The paths are scaled up by 100, combined, and the result is scaled back by 0.01 into em
    // units.
    const QTransform up = QTransform::fromScale(100, 100);
    const QPainterPath big = unite ? up.map(a).united(up.map(b)) : up.map(a).subtracted(up.map(b));
    return QTransform::fromScale(0.01, 0.01).map(big);
}

const std::map<QString, Builder> &builders()
{
    // The table is built once, on first use. Because std::map keeps its keys sorted, names() lists
    // the symbols alphabetically.
    static const std::map<QString, Builder> table = {
        {QStringLiteral("checkmark"),
         [](double) {
             Shape s;
             // The points span 0.02 to 0.70 across and 0.02 to 0.68 down; the 0.72 by 0.70 box
             // leaves a 0.02 margin on every side.
             polyline(s.stroke, {{0.02, 0.40}, {0.27, 0.68}, {0.70, 0.02}});
             s.box = {0.72, 0.70};
             return s;
         }},
        {QStringLiteral("xmark"),
         [](double) {
             Shape s;
             line(s.stroke, {0, 0}, {0.56, 0.56});
             line(s.stroke, {0.56, 0}, {0, 0.56});
             s.box = {0.56, 0.56};
             return s;
         }},
        {QStringLiteral("diamond.fill"),
         [](double) {
             Shape s;
             QPainterPath diamond;
             polyline(diamond, {{0.36, 0}, {0.72, 0.40}, {0.36, 0.80}, {0, 0.40}});
             diamond.closeSubpath();
             // The same outline is both stroked and filled, so draw merges it through ink and the
             // round joins soften the diamond's corners.
             s.stroke = diamond;
             s.fill = diamond;
             s.box = {0.72, 0.80};
             return s;
         }},
        {QStringLiteral("chevron.left"),
         [](double) {
             Shape s;
             polyline(s.stroke, {{0.32, 0}, {0, 0.36}, {0.32, 0.72}});
             s.box = {0.32, 0.72};
             return s;
         }},
        {QStringLiteral("ellipsis"),
         [](double lw) {
             Shape s;
             // The dots grow with the line width so they look heavier at bolder weights. The extra
             // 0.4·lw always stays inside the half line width that size and draw add around the
             // box. At weight 400, lw is 0.07875 and r is 0.0915.
             const double r = 0.06 + lw * 0.4;
             for (double x : {0.0, 0.36, 0.72})
                 dot(s.fill, {x + 0.06, 0.06}, r);
             s.box = {0.84, 0.12};
             return s;
         }},
        {QStringLiteral("eye"),
         [](double) {
             Shape s;
             // The outline is stroked and the pupil is filled, so draw merges the two through ink.
             s.stroke.moveTo(0, 0.36);
             s.stroke.quadTo(0.54, -0.18, 1.08, 0.36);
             s.stroke.quadTo(0.54, 0.90, 0, 0.36);
             s.stroke.closeSubpath();
             dot(s.fill, {0.54, 0.36}, 0.17);
             s.box = {1.08, 0.72};
             return s;
         }},
        {QStringLiteral("zzz"),
         [](double) {
             Shape s;
             // Three Zs that get smaller as they step up and to the right, each one starting at
             // the top-left corner given.
             letterZ(s.stroke, 0, 0.42, 0.40, 0.42);
             letterZ(s.stroke, 0.48, 0.16, 0.28, 0.30);
             letterZ(s.stroke, 0.82, 0, 0.18, 0.20);
             s.box = {1.0, 0.84};
             return s;
         }},
        {QStringLiteral("moon.zzz"),
         [](double) {
             Shape s;
             QPainterPath disc;
             disc.addEllipse(QPointF(0.42, 0.52), 0.40, 0.40);
             QPainterPath bite;
             bite.addEllipse(QPointF(0.70, 0.30), 0.34, 0.34);
             // Subtracting the bite from the disc leaves a crescent, and that crescent's outline
             // is stroked; the two Zs are added to the same stroke path.
             s.stroke = combined(disc, bite, false);
             letterZ(s.stroke, 0.66, 0.22, 0.22, 0.20);
             letterZ(s.stroke, 0.92, 0.0, 0.16, 0.15);
             s.box = {1.08, 0.92};
             return s;
         }},
        {QStringLiteral("doc.on.doc"),
         [](double lw) {
             Shape s;
             const QRectF front(0, 0.26, 0.58, 0.70);
             const QRectF back(0.26, 0, 0.58, 0.70);
             s.stroke = roundedRect(front, 0.1);
             // Only the parts of the back sheet that the front one does not cover, with a gap.
             // Sampled along its outline, so the rounded corner survives the cut.
             const QRectF gap = front.adjusted(-lw * 1.5, -lw * 1.5, lw * 1.5, lw * 1.5);
             const QPainterPath backOutline = roundedRect(back, 0.1);
             QPainterPath part;
             bool drawing = false;
             // The outline is walked in 160 equal steps. A sample inside the gap ends the current
             // piece, and the next sample outside it starts a new one with moveTo, so the cuts
             // fall at this sampling resolution.
             const int steps = 160;
             for (int i = 0; i <= steps; ++i) {
                 const QPointF point = backOutline.pointAtPercent(double(i) / steps);
                 if (gap.contains(point)) {
                     drawing = false;
                 } else if (drawing) {
                     part.lineTo(point);
                 } else {
                     part.moveTo(point);
                     drawing = true;
                 }
             }
             s.stroke.addPath(part);
             s.box = {0.84, 0.96};
             return s;
         }},
        {QStringLiteral("dot.radiowaves.left.and.right"),
         [](double lw) {
             Shape s;
             const QPointF centre(0.62, 0.40);
             // The centre dot grows with the line width, like the ellipsis dots.
             dot(s.fill, centre, 0.08 + lw * 0.3);
             for (double radius : {0.24, 0.42}) {
                 s.stroke.addPath(arc(centre, radius, 140, 80));
                 s.stroke.addPath(arc(centre, radius, -40, 80));
             }
             // The outer arcs reach x 0.62 ± 0.42 and y 0.40 ± 0.27.
             s.box = {1.24, 0.80};
             return s;
         }},
        {QStringLiteral("arrow.up.forward.app"),
         [](double) {
             Shape s;
             s.stroke = roundedRect(QRectF(0, 0, 0.86, 0.86), 0.2);
             // The diagonal and the open corner drawn next form an arrow that points up and to the
             // right inside the rounded square.
             line(s.stroke, {0.27, 0.59}, {0.58, 0.28});
             polyline(s.stroke, {{0.32, 0.28}, {0.58, 0.28}, {0.58, 0.54}});
             s.box = {0.86, 0.86};
             return s;
         }},
        {QStringLiteral("gearshape"),
         [](double) {
             Shape s;
             const QPointF c(0.48, 0.48);
             const int teeth = 8;
             const double outer = 0.48, inner = 0.37;
             QPainterPath gear;
             // The 8 teeth give 32 points, 11.25° apart. Positions 0 and 1 of every four lie on
             // the outer radius, and 2 and 3 on the inner one. The half-step offset places the
             // first tooth's top at -5.625° and 5.625°, centred on three o'clock.
             for (int i = 0; i < teeth * 4; ++i) {
                 // Each tooth: rise, top, fall, valley, as quarter steps around the circle.
                 const double angle = (i - 0.5) * M_PI * 2 / (teeth * 4);
                 const double radius = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
                 const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
                 if (i == 0)
                     gear.moveTo(point);
                 else
                     gear.lineTo(point);
             }
             gear.closeSubpath();
             s.stroke = gear;
             // The axle hole is a separate subpath in the stroke, so it is outlined like the gear.
             s.stroke.addEllipse(c, 0.14, 0.14);
             s.box = {0.96, 0.96};
             return s;
         }},
        {QStringLiteral("laptopcomputer"),
         [](double) {
             Shape s;
             // The screen starts at 0.14 and ends at 1.10, leaving 0.14 of the 1.24-wide base line
             // showing on each side.
             s.stroke = roundedRect(QRectF(0.14, 0, 0.96, 0.62), 0.06);
             line(s.stroke, {0, 0.80}, {1.24, 0.80});
             s.box = {1.24, 0.80};
             return s;
         }},
        {QStringLiteral("powerplug.portrait"),
         [](double) {
             Shape s;
             line(s.stroke, {0.16, 0}, {0.16, 0.2});
             line(s.stroke, {0.44, 0}, {0.44, 0.2});
             QPainterPath body;
             // The body has straight sides down to 0.44 and a bottom rounded by two quadratic
             // curves that meet at the centre, where the cord starts.
             body.moveTo(0, 0.22);
             body.lineTo(0.60, 0.22);
             body.lineTo(0.60, 0.44);
             body.quadTo(0.60, 0.66, 0.30, 0.66);
             body.quadTo(0, 0.66, 0, 0.44);
             body.closeSubpath();
             s.stroke.addPath(body);
             line(s.stroke, {0.30, 0.66}, {0.30, 0.94});
             s.box = {0.60, 0.94};
             return s;
         }},
        {QStringLiteral("battery.75percent"),
         [](double lw) {
             Shape s;
             const QRectF body(0, 0, 1.02, 0.52);
             s.stroke = roundedRect(body, 0.14);
             line(s.stroke, {1.16, 0.18}, {1.16, 0.34});
             // The inset is half the line width plus 0.06, so the charge bar clears the stroke's
             // inner edge by 0.06 em; the bar then covers 75 % of the inner width.
             const double inset = lw / 2 + 0.06;
             const QRectF charge = body.adjusted(inset, inset, -inset, -inset);
             s.fill = roundedRect(QRectF(charge.topLeft(), QSizeF(charge.width() * 0.75, charge.height())), 0.06);
             s.box = {1.16, 0.52};
             return s;
         }},
        {QStringLiteral("terminal"),
         [](double) {
             Shape s;
             s.stroke = roundedRect(QRectF(0, 0, 1.08, 0.84), 0.16);
             polyline(s.stroke, {{0.22, 0.26}, {0.40, 0.42}, {0.22, 0.58}});
             line(s.stroke, {0.50, 0.60}, {0.76, 0.60});
             s.box = {1.08, 0.84};
             return s;
         }},
        {QStringLiteral("thermometer.medium"),
         [](double lw) {
             Shape s;
             const QPointF bulb(0.22, 0.76);
             QPainterPath tube;
             tube.addRoundedRect(QRectF(0.10, 0, 0.24, 0.72), 0.12, 0.12);
             QPainterPath round;
             round.addEllipse(bulb, 0.22, 0.22);
             // Uniting the tube with the bulb gives one outline, with no stroke where the two
             // overlap.
             s.stroke = combined(tube, round, true);
             dot(s.fill, bulb, 0.09 + lw * 0.2);
             line(s.stroke, {0.22, 0.36}, {0.22, 0.74});
             s.box = {0.44, 0.98};
             return s;
         }},
        {QStringLiteral("exclamationmark.circle"),
         [](double lw) {
             Shape s;
             s.stroke.addEllipse(QPointF(0.46, 0.46), 0.46, 0.46);
             line(s.stroke, {0.46, 0.22}, {0.46, 0.52});
             // The dot's radius grows with the line width, so it matches the stroke's weight.
             dot(s.fill, {0.46, 0.70}, 0.04 + lw * 0.5);
             s.box = {0.92, 0.92};
             return s;
         }},
    };
    return table;
}

// The stroke width in em for a weight, like the stems of a text face: thin for light, heavy for bold.
double lineWidth(QFont::Weight weight)
{
    // Qt's weights run from 100 to 900, which gives widths from 0.045 to 0.135 em. For example,
    // Normal 400 gives 0.07875 em, about 0.79 px at 10 px, and Bold 700 gives 0.1125 em.
    const double w = double(weight); // 100 … 900
    return 0.045 + (w - 100) / 800 * 0.09;
}

const Builder *builder(const QString &name)
{
    const auto &table = builders();
    const auto found = table.find(name);
    // The pointer points into the static table, which is never changed after it is built, so it
    // stays valid for the rest of the program.
    return found == table.end() ? nullptr : &found->second;
}

// The lines and areas of a symbol as one area, made once per symbol and weight.
QPainterPath ink(const QString &name, QFont::Weight weight, const Shape &shape, const QPen &pen)
{
    // The key is the name and the weight only. The path is in em units and its pen width depends
    // only on the weight, while the colour is applied at fill time, so one entry serves every
    // pixel size and colour.
    static std::map<std::pair<QString, int>, QPainterPath> cache;
    const auto key = std::make_pair(name, int(weight));
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    QPainterPathStroker stroker(pen);
    const QPainterPath lines = stroker.createStroke(shape.stroke);
    // The stroke's outline and the filled areas become a single area, so no pixel is covered
    // twice.
    QPainterPath area = combined(lines, shape.fill, true);
    area.setFillRule(Qt::WindingFill);
    cache.emplace(key, area);
    return area;
}

} // namespace

const QStringList &names()
{
    // The list is built once from the table's keys, in their sorted order.
    static const QStringList list = [] {
        QStringList result;
        for (const auto &entry : builders())
            result << entry.first;
        return result;
    }();
    return list;
}

bool exists(const QString &name)
{
    return builder(name) != nullptr;
}

QSizeF size(const QString &name, double pixelSize, QFont::Weight weight)
{
    const Builder *build = builder(name);
    if (!build)
        return {};
    const double lw = lineWidth(weight);
    const Shape shape = (*build)(lw);
    // One line width is added in each dimension, which is half a line width on each side. For
    // example, checkmark at 9 px Bold: (0.72 + 0.1125) × 9 by (0.70 + 0.1125) × 9 = 7.49 by 7.31.
    return (shape.box + QSizeF(lw, lw)) * pixelSize;
}

void draw(QPainter &painter, const QRectF &rect, const QString &name, double pixelSize, QFont::Weight weight,
          const QColor &colour)
{
    const Builder *build = builder(name);
    if (!build || pixelSize <= 0)
        return;
    const double lw = lineWidth(weight);
    const Shape shape = (*build)(lw);
    const QSizeF outer = (shape.box + QSizeF(lw, lw)) * pixelSize;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // This translation happens before scaling, so it is in pixels. It centres the padded box in
    // rect, then moves the em origin half a line width in, so strokes on the box's edge stay
    // inside.
    painter.translate(rect.center().x() - outer.width() / 2 + lw / 2 * pixelSize,
                      rect.center().y() - outer.height() / 2 + lw / 2 * pixelSize);
    painter.scale(pixelSize, pixelSize);
    // The painter is already scaled, so the pen width lw is in em units.
    const QPen pen(colour, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // If only fill or only stroke is present, it is painted directly and no ink path is built or
    // cached.
    if (!shape.fill.isEmpty() && !shape.stroke.isEmpty()) {
        // Where lines and areas overlap, a translucent colour must not be laid on twice.
        painter.fillPath(ink(name, weight, shape, pen), colour);
    } else if (!shape.fill.isEmpty()) {
        painter.fillPath(shape.fill, colour);
    } else {
        painter.strokePath(shape.stroke, pen);
    }
    painter.restore();
}

QPixmap pixmap(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour,
               qreal devicePixelRatio)
{
    const QSizeF logical = size(name, pixelSize, weight);
    // The device size is rounded up so the whole symbol fits. expandedTo keeps the image at least
    // 1×1 for unknown names, whose size is empty. For example, checkmark at 9 px Bold with a ratio
    // of 2 is 14.99 by 14.63, which becomes 15 by 15.
    const QSize device(int(std::ceil(logical.width() * devicePixelRatio)),
                       int(std::ceil(logical.height() * devicePixelRatio)));
    QPixmap result(device.expandedTo(QSize(1, 1)));
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The rect is the logical size, so draw centres the symbol in the image exactly.
    draw(painter, QRectF(QPointF(0, 0), logical), name, pixelSize, weight, colour);
    return result;
}

} // namespace tamb::Symbols
