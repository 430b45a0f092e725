#include "ui/widgets/FocusRing.h"

#include "ui/look/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace tamb {

FocusRing::FocusRing(QWidget *scope, double radius) : QWidget(scope), m_scope(scope), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusRing::keepTo(QWidget *control)
{
    m_only.append(control);
}

bool FocusRing::surrounds(QWidget *focus) const
{
    if (!focus || focus == m_scope || !m_scope->isAncestorOf(focus) || !(focus->focusPolicy() & Qt::TabFocus))
        return false;
    return m_only.isEmpty() || std::find(m_only.cbegin(), m_only.cend(), focus) != m_only.cend();
}

void FocusRing::follow(QWidget *focus)
{
    const bool ours = surrounds(focus) && focus->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    QWidget *target = ours ? focus : nullptr;
    if (target == m_target)
        return place();
    watch(false);
    m_target = target;
    watch(true);
    place();
}

// The ring moves with its control and with every parent between it and the scope (a list that
// scrolls moves the rows' parent, not the rows).
void FocusRing::watch(bool on)
{
    for (QWidget *widget = m_target; widget && widget != m_scope; widget = widget->parentWidget()) {
        if (on)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

void FocusRing::place()
{
    if (!m_target || !m_target->isVisible() || !m_target->hasFocus()) {
        hide();
        return;
    }
    QRect frame(m_target->mapTo(m_scope, QPoint(0, 0)), m_target->size());
    frame.adjust(-margin, -margin, margin, margin);
    // Inside a scrolling list the ring ends where the list's window does.
    for (QWidget *widget = m_target->parentWidget(); widget && widget != m_scope; widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(widget->parentWidget()))
            frame &= QRect(widget->mapTo(m_scope, QPoint(0, 0)), widget->size());
    }
    if (frame.isEmpty()) {
        hide();
        return;
    }
    setGeometry(frame);
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::FocusOut: place(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    // While its page slides in, the control itself is unseen under an effect and only a picture of
    // it moves: the ring waits for it to arrive.
    for (QWidget *widget = m_target; widget && widget != m_scope; widget = widget->parentWidget()) {
        if (widget->graphicsEffect()) {
            QTimer::singleShot(waitForSlideMs, this, [this] { update(); });
            return;
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring's outline sits in the margin, clear of the control it surrounds.
    const QRectF outline =
        QRectF(m_target->mapTo(m_scope, QPoint(0, 0)) - pos(), m_target->size())
            .adjusted(-margin + lineWidth / 2, -margin + lineWidth / 2, margin - lineWidth / 2, margin - lineWidth / 2);
    const double radius = std::min(outline.height() / 2, m_radius);
    painter.setPen(QPen(Theme::focusRing(), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, radius, radius);
}

} // namespace tamb
