/*
 * Animates a page change inside a section. An overlay widget slides a picture of the old page out
 * and a picture of the new page in, fading one into the other. Meanwhile the live new page sits in
 * place behind a zero opacity effect. When the animation finishes, the effect is removed and the
 * overlay deletes itself. The old page's picture and position come from the caller, taken before
 * the switch.
 */
#include "PageSlide.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace tamb {

QPixmap PageSlide::picture(QWidget *page)
{
    // No page gives a null pixmap, which draws nothing.
    return page ? page->grab() : QPixmap();
}

PageSlide::PageSlide(QWidget *section, const QPixmap &from, QPoint fromAt, QWidget *to, Direction direction)
    : QWidget(section)
    , m_from(from)
    , m_fromAt(fromAt)
    , m_to(picture(to))
    , m_toAt(to->pos())
    , m_direction(direction)
{
    // Clicks pass through to the live widgets under the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(section->rect());

    // The live page stays in place but unseen until its picture has arrived.
    auto *hidden = new QGraphicsOpacityEffect(to);
    hidden->setOpacity(0);
    to->setGraphicsEffect(hidden);
    // Guarded, because the page may be deleted before the animation ends.
    const QPointer<QWidget> page(to);

    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, page] {
        if (page)
            page->setGraphicsEffect(nullptr);
        deleteLater();
    });
    // Raised above the section's other children, so the overlay covers the live page.
    raise();
    show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageSlide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double width = this->width();
    // Going forward with progress 0.5 and width 300, the old picture sits 150 left of fromAt and
    // the new one 150 right of toAt: the old page leaves to the left and the new one comes in from
    // the right.
    const double sign = m_direction == Direction::forward ? -1 : 1;
    painter.setOpacity(1 - m_progress);
    painter.drawPixmap(QPointF(m_fromAt.x() + sign * m_progress * width, m_fromAt.y()), m_from);
    painter.setOpacity(m_progress);
    painter.drawPixmap(QPointF(m_toAt.x() - sign * (1 - m_progress) * width, m_toAt.y()), m_to);
}

} // namespace tamb
