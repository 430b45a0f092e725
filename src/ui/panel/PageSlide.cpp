/*
 * An overlay widget that plays a short transition over a section. The constructor takes a picture
 * of the arriving page and hides the live one behind a zero-opacity effect. It then drives a
 * progress value from 0 to 1, which paintEvent turns into offsets and opacities. When the
 * animation finishes, the effect is removed, finished is emitted and the overlay deletes itself.
 */
#include "ui/panel/PageSlide.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace tamb {

QPixmap PageSlide::picture(QWidget *page)
{
    if (!page)
        return {};
    // Only what the page draws itself: the panel's shade shows through around it, as it does live.
    const qreal ratio = page->devicePixelRatioF();
    // Sized in device pixels and filled transparent first, so the picture stays sharp on
    // high-density screens and whatever the page leaves unpainted is see-through.
    QPixmap picture(page->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

PageSlide::PageSlide(QWidget *section, const QPixmap &from, QPoint fromAt, QWidget *to, Direction direction)
    : QWidget(section), m_from(from), m_fromAt(fromAt), m_to(picture(to)), m_toAt(to->pos()), m_direction(direction)
{
    // Clicks pass through to the live widgets beneath while the slide plays.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(section->rect());

    // The live page stays in place but unseen until its picture has arrived.
    auto *hidden = new QGraphicsOpacityEffect(to);
    hidden->setOpacity(0);
    to->setGraphicsEffect(hidden);
    // The page may be deleted during the slide; the guarded pointer keeps the finish handler from
    // touching it then.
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
        Q_EMIT finished();
        deleteLater();
    });
    raise();
    show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageSlide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double away = 1 - m_progress;
    if (m_direction == Direction::rise) {
        painter.setOpacity(m_progress);
        // A short way only: the rows below stay readable while it comes.
        constexpr double riseBy = 16;
        painter.drawPixmap(QPointF(m_toAt.x(), m_toAt.y() + away * riseBy), m_to);
        return;
    }
    const double width = this->width();
    // Forward at progress 0.5 on a section 320 wide: the old picture sits 160 px left of its place
    // and the new one 160 px right of its place, both at half opacity.
    const double sign = m_direction == Direction::forward ? -1 : 1;
    painter.setOpacity(away);
    painter.drawPixmap(QPointF(m_fromAt.x() + sign * m_progress * width, m_fromAt.y()), m_from);
    painter.setOpacity(m_progress);
    painter.drawPixmap(QPointF(m_toAt.x() - sign * away * width, m_toAt.y()), m_to);
}

} // namespace tamb
