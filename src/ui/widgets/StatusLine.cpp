/*
 * Turns an agent row into a status text and paints it as one elided line. statusText chooses the
 * label, its colour and the message. setRow stores the result only when it differs, then asks for
 * new geometry and a repaint. sizeHint measures the whole text, while minimumSizeHint keeps the
 * height but allows zero width. paintEvent elides to the current width and draws the surviving
 * label prefix in its own colour before the rest.
 */
#include "ui/widgets/StatusLine.h"

#include "ui/look/Theme.h"

#include "core/AgentRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

QString StatusText::text() const
{
    // When both parts are empty, this returns the empty message.
    if (label.isEmpty())
        return message;
    if (message.isEmpty())
        return label;
    return label + QStringLiteral("  ") + message;
}

StatusText statusText(const AgentRow &row)
{
    const QString message = row.message ? QString::fromStdString(*row.message) : QString();
    const QString label = stateLabel(row.state, row.kind);
    std::optional<QColor> colour;
    if (row.state == ProgramState::error)
        colour = Theme::red();
    else if (row.state == ProgramState::blocked)
        colour = Theme::amber();
    // Without a message the label stands alone and is coloured only for blocked. An error with no
    // message gives {label, nullopt, {}}, so its label takes the line's secondary colour.
    if (message.isEmpty())
        return {label, row.state == ProgramState::blocked ? colour : std::nullopt, {}};
    // With a message, only error and blocked keep the label in front. Every other state shows the
    // bare message.
    if (colour)
        return {label, colour, message};
    return {{}, std::nullopt, message};
}

StatusLine::StatusLine(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Theme::font(Theme::Metrics::statusLineFont));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusLine::setRow(const AgentRow &row)
{
    StatusText status = statusText(row);
    if (status == m_status)
        return;
    m_status = std::move(status);
    updateGeometry();
    update();
}

QSize StatusLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_status.text()))), int(std::ceil(metrics.height()))};
}

QSize StatusLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void StatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetricsF metrics(font(), this);
    const QString shown = metrics.elidedText(m_status.text(), Qt::ElideRight, width());
    // Centres the font's height vertically, then steps down by the ascent to reach the baseline.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    // The label is the text's start; only as much of it as survived the cut is coloured.
    const qsizetype labelLength =
        std::min(m_status.label.size(), shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size());
    double x = 0;
    // For example, label "Error" with shown text "Err…" gives min(5, 4 - 1) = 3. "Err" takes the
    // label colour and "…" the secondary colour.
    if (labelLength > 0) {
        const QString labelPart = shown.left(labelLength);
        painter.setPen(m_status.labelColour.value_or(Theme::secondary()));
        painter.drawText(QPointF(x, baseline), labelPart);
        x += metrics.horizontalAdvance(labelPart);
    }
    painter.setPen(Theme::secondary());
    painter.drawText(QPointF(x, baseline), shown.mid(labelLength));
}

} // namespace tamb
