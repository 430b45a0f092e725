#include "ui/widgets/TimeTag.h"

#include "ui/look/Symbols.h"
#include "ui/look/TabularDigits.h"
#include "ui/look/Theme.h"

#include "app/TimeText.h"
#include "core/AgentRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

namespace {

const QString zzz = QStringLiteral("zzz");
const QString endless = QStringLiteral("∞");

// "∞" drawn as a figure of two loops rather than from the font: at 11 px most families make it a
// faint, small glyph beside the digits. It is as tall as most of a capital and stroked like them.
constexpr double endlessLine = 1.3;

QSizeF endlessSize(const QFont &font)
{
    const double height = QFontMetricsF(font).capHeight() * 0.75;
    return {height * 2 + endlessLine, height + endlessLine};
}

void drawEndless(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &colour)
{
    const QFontMetricsF metrics(font);
    const QSizeF size = endlessSize(font);
    // Centred on the digits' middle, as the text it stands for would be.
    const double baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    const QPointF centre(rect.left() + size.width() / 2, baseline - metrics.capHeight() / 2);
    const double a = (size.width() - endlessLine) / 2;  // half the width
    const double b = (size.height() - endlessLine) / 2 * 4 / 3; // reaches half the height at the loops' middle
    QPainterPath path(centre);
    for (const double side : {1.0, -1.0}) {
        path.cubicTo(centre + QPointF(side * a * 0.5, -b), centre + QPointF(side * a, -b), centre + QPointF(side * a, 0));
        path.cubicTo(centre + QPointF(side * a, b), centre + QPointF(side * a * 0.5, b), centre);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, endlessLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

TimeTagContent timeTagContent(const AgentRow &row, Date now)
{
    if (row.isHoldingForWork())
        return {false, Theme::duration(row.since, now), {}};
    if (!row.holdUntil)
        return {};
    if (Theme::endsNever(*row.holdUntil, now))
        return {false, QStringLiteral("∞"), {}};
    const QString sleepsAt = QStringLiteral("Lets the computer sleep at ");
    return {true, Theme::duration(now, *row.holdUntil),
            sleepsAt + QString::fromStdString(TimeText::shortTime(*row.holdUntil))};
}

TimeTag::TimeTag(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Theme::font(timeTagFont));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TimeTag::setContent(const AgentRow &row, Date now)
{
    TimeTagContent content = timeTagContent(row, now);
    if (content == m_content)
        return;
    m_content = std::move(content);
    setToolTip(m_content.toolTip);
    updateGeometry();
    update();
}

QSize TimeTag::sizeHint() const
{
    if (m_content.text.isEmpty())
        return {0, 0};
    if (m_content.text == endless)
        return {int(std::ceil(endlessSize(font()).width())), int(std::ceil(QFontMetricsF(font()).height()))};
    double width = TabularDigits::width(font(), m_content.text);
    if (m_content.sleeps)
        width += Symbols::size(zzz, timeTagSymbol, QFont::DemiBold).width() + timeTagSpacing;
    return {int(std::ceil(width)), int(std::ceil(QFontMetricsF(font()).height()))};
}

void TimeTag::paintEvent(QPaintEvent *)
{
    if (m_content.text.isEmpty())
        return;
    QPainter painter(this);
    const QColor colour = Theme::tertiary();
    if (m_content.text == endless)
        return drawEndless(painter, QRectF(rect()), font(), colour);
    double x = 0;
    if (m_content.sleeps) {
        const QSizeF symbol = Symbols::size(zzz, timeTagSymbol, QFont::DemiBold);
        Symbols::draw(painter, QRectF(QPointF(0, (height() - symbol.height()) / 2), symbol), zzz, timeTagSymbol,
                      QFont::DemiBold, colour);
        x = symbol.width() + timeTagSpacing;
    }
    painter.setPen(colour);
    TabularDigits::draw(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                        m_content.text, font());
}

} // namespace tamb
