/*
 * Builds and paints an agent's time tag. timeTagContent picks one of four results: elapsed working
 * time, time left before the hold ends, "∞" for a hold that never ends, or nothing. setContent
 * stores the result only when it differs, updating the tooltip, geometry and repaint. sizeHint and
 * paintEvent handle the same three shapes: empty, the endless mark, or tabular digits optionally
 * led by the "zzz" symbol and spacing.
 */
#include "ui/widgets/TimeTag.h"

#include "ui/look/EndlessMark.h"
#include "ui/look/Symbols.h"
#include "ui/look/TabularDigits.h"
#include "ui/look/Theme.h"

#include "app/TimeText.h"
#include "core/AgentRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

namespace {

const QString zzz = QStringLiteral("zzz");

} // namespace

TimeTagContent timeTagContent(const AgentRow &row, Date now)
{
    // Checked before holdUntil, so an agent holding for work shows the time from row.since to now.
    if (row.isHoldingForWork())
        return {false, Theme::duration(row.since, now), {}};
    // With no hold end, the content is empty, so the tag has zero size and paints nothing.
    if (!row.holdUntil)
        return {};
    // Only the countdown below sets sleeps and a tooltip; "∞" carries neither.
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
    // Empty text takes no room in a layout.
    if (m_content.text.isEmpty())
        return {0, 0};
    if (EndlessMark::is(m_content.text))
        return {int(std::ceil(EndlessMark::size(font()).width())), int(std::ceil(QFontMetricsF(font()).height()))};
    double width = TabularDigits::width(font(), m_content.text);
    // Adds the symbol's width plus the spacing, matching the x offset paintEvent uses before the
    // digits.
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
    if (EndlessMark::is(m_content.text))
        return EndlessMark::draw(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, font(), colour);
    double x = 0;
    if (m_content.sleeps) {
        const QSizeF symbol = Symbols::size(zzz, timeTagSymbol, QFont::DemiBold);
        // The symbol sits at the left edge, centred vertically.
        Symbols::draw(painter, QRectF(QPointF(0, (height() - symbol.height()) / 2), symbol), zzz, timeTagSymbol,
                      QFont::DemiBold, colour);
        x = symbol.width() + timeTagSpacing;
    }
    painter.setPen(colour);
    // The digits fill the width left after the symbol, or the whole width when there is none.
    TabularDigits::draw(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_content.text,
                        font());
}

} // namespace tamb
