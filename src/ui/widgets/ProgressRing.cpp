/*
 * Draws a progress ring whose arc shows m_shown, the fraction drawn now, which follows m_progress
 * through an animation. setProgress updates the tooltip and either animates m_shown from its
 * present value or sets it outright when rendering statically or while hidden. paintEvent draws
 * the dim track, then the arc.
 */
#include "ui/widgets/ProgressRing.h"

#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tamb {

using namespace Theme::Metrics;

// m_shown starts at the clamped fraction, so a new ring shows its value at once without animating.
ProgressRing::ProgressRing(int progress, QWidget *parent)
    : QWidget(parent), m_progress(progress), m_shown(fraction(progress))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setToolTip(QString::number(progress) + QLatin1Char('%'));
    m_animation.setDuration(progressAnimationMs);
    m_animation.setEasingCurve(Theme::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
}

double ProgressRing::fraction(int progress)
{
    // 42 gives 0.42, −5 gives 0 and 130 gives 1; m_progress keeps the raw number, which the
    // tooltip shows.
    return std::clamp(progress / 100.0, 0.0, 1.0);
}

void ProgressRing::setProgress(int progress)
{
    // The same value returns early, so a glide in flight is not restarted.
    if (progress == m_progress)
        return;
    m_progress = progress;
    setToolTip(QString::number(progress) + QLatin1Char('%'));
    // Starting from m_shown lets a change mid-glide continue from the drawn point.
    m_animation.stop();
    if (rendersStatically(this) || !isVisible()) {
        m_shown = fraction(progress);
        update();
        return;
    }
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(fraction(progress));
    m_animation.start();
}

QSize ProgressRing::sizeHint() const
{
    // One pixel more than the ring, so that the ring sits centred in a 12 x 12 mark at a whole-pixel
    // position.
    return {int(progressRingBox) + 1, int(progressRingBox) + 1};
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = progressRingLine / 2;
    QRectF box(0, 0, progressRingBox, progressRingBox);
    box.moveCenter(QRectF(rect()).center());
    // Inset by half the line width, so the stroke stays inside the box.
    const QRectF circle = box.adjusted(half, half, -half, -half);
    painter.setPen(QPen(Theme::tertiary(), progressRingLine, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // At zero only the track is drawn.
    if (m_shown <= 0)
        return;
    // Qt counts in sixteenths of a degree: 90 × 16 is twelve o'clock and a negative span runs
    // clockwise, so 0.42 gives a span of −2419.
    painter.setPen(QPen(Theme::primary(), progressRingLine, Qt::SolidLine, Qt::RoundCap));
    // From twelve o'clock, clockwise.
    painter.drawArc(circle, 90 * 16, -int(std::lround(360 * 16 * m_shown)));
}

} // namespace tamb
