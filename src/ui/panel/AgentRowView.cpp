/*
 * Builds one agent's row: a state mark beside a column holding the name line, the status line and
 * an optional subagent line, all filled from an AgentRow by setRow. The constructor ends by
 * calling setRow too, so a new view and one updated in place get their content by the same path.
 * Hover is a single flag that changes only through setHovering. Enter, leave, move and hide
 * events, and the list that owns the row, all go through it. The wash is painted only while that
 * flag is set, and a left release inside the row or Return, Enter or Space emits open().
 */
#include "ui/panel/AgentRowView.h"

#include "ui/look/Theme.h"
#include "ui/panel/PanelTexts.h"
#include "ui/widgets/RemoteMark.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/StatusMark.h"
#include "ui/widgets/TextLine.h"
#include "ui/widgets/TimeTag.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tamb {

namespace {

constexpr double nameSize = 13;
constexpr double childrenSize = 10.5;
constexpr double cornerRadius = 7;
// The mark's centre sits this far above the name's baseline.
constexpr double markAboveBaseline = 4;

} // namespace

AgentRowView::AgentRowView(const AgentRow &row, Date now, QWidget *parent) : QWidget(parent), m_row(row), m_now(now)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Focus comes by Tab only, so clicking a row opens it without taking keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // A pointer moving over the row lights it even when its entry went to a page that has gone.
    setMouseTracking(true);

    m_mark = new StatusMark(this);
    m_name = new TextLine(Theme::font(nameSize, QFont::Medium), Theme::primary(), this);
    m_remote = new RemoteMark(this);
    m_time = new TimeTag(this);
    m_status = new StatusLine(this);
    m_children = new TextLine(Theme::font(childrenSize), Theme::tertiary(), this);

    auto *nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(6);
    // The name takes the spare width (stretch 1) and pushes the remote mark and the time tag to
    // the right edge; bottom alignment lines up the name and the time on one bottom edge.
    nameLine->addWidget(m_name, 1, Qt::AlignBottom);
    nameLine->addWidget(m_remote, 0, Qt::AlignVCenter);
    nameLine->addSpacing(6);
    nameLine->addWidget(m_time, 0, Qt::AlignBottom);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addLayout(nameLine);
    texts->addWidget(m_status);
    texts->addWidget(m_children);

    // The mark is placed against the name's baseline rather than centred on the whole row.
    const int markTop =
        static_cast<int>(std::lround(m_name->baseline() - markAboveBaseline - Theme::Metrics::statusMarkBox / 2));
    auto *markColumn = new QVBoxLayout;
    // Clamped at zero so a small name font can't give a negative margin; with a baseline of 12 and
    // a 10-pixel mark box, 12 - 4 - 5 gives a 3-pixel top margin.
    markColumn->setContentsMargins(0, std::max(0, markTop), 0, 0);
    markColumn->addWidget(m_mark);
    // The stretch holds the mark at the top when the status and subagent lines make the row
    // taller, instead of letting it centre in the whole height.
    markColumn->addStretch(1);

    auto *stack = new QHBoxLayout(this);
    stack->setContentsMargins(10, 7, 10, 7);
    stack->setSpacing(10);
    stack->addLayout(markColumn);
    stack->addLayout(texts, 1);

    // Gives every child its first content; m_row and m_now are set again here with the same
    // values.
    setRow(row, now);
}

void AgentRowView::setRow(const AgentRow &row, Date now)
{
    m_row = row;
    m_now = now;
    // A held row shows its name in the primary level and others in the secondary one; the mark is
    // told about the hold as well.
    const bool holding = row.holdUntil.has_value();
    m_mark->setMark(row.state, holding, row.progress);
    m_name->setText(QString::fromStdString(row.name));
    // Follows the name on every update, so an in-place change also renames the row for assistive
    // tools.
    setAccessibleName(m_name->text());
    m_name->setColour(holding ? Theme::primary() : Theme::secondary());
    m_remote->setVisible(row.isRemote);
    m_time->setContent(row, now);
    m_status->setRow(row);
    const std::optional<std::string> children = childrenLine(row);
    // Without subagents the line is emptied and hidden, so it takes no height.
    m_children->setText(QString::fromStdString(children.value_or(std::string())));
    m_children->setVisible(children.has_value());
}

void AgentRowView::setHovering(bool hovering)
{
    // Repeats return early, so hoveringChanged fires only on a real change; the list's handler,
    // which unlights the other rows, therefore can't bounce between rows.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
    Q_EMIT hoveringChanged(hovering);
}

void AgentRowView::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void AgentRowView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void AgentRowView::mouseMoveEvent(QMouseEvent *event)
{
    // With mouse tracking on, every move rechecks the rectangle, so a row under a pointer that
    // never produced an enter event lights on its first move.
    setHovering(rect().contains(event->position().toPoint()));
}

void AgentRowView::hideEvent(QHideEvent *)
{
    // A hidden row drops its wash, so it doesn't come back lit when shown again.
    setHovering(false);
}

void AgentRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the row: pressing, dragging out and releasing opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT open();
}

void AgentRowView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Auto-repeat is ignored, so holding the key emits open() once.
        if (!event->isAutoRepeat())
            Q_EMIT open();
        break;
    // Other keys go to QWidget so they can reach the parent, Tab included.
    default: QWidget::keyPressEvent(event);
    }
}

void AgentRowView::paintEvent(QPaintEvent *)
{
    // When not hovering nothing is drawn and the row stays transparent over the list.
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::washHover());
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace tamb
