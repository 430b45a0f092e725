#include "Spinner.h"

#include "RendersStatically.h"
#include "Theme.h"

#include <QPainter>

namespace tamb {

using namespace Theme::Metrics;

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_frames.setInterval(spinnerFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize Spinner::sizeHint() const
{
    // One pixel more than the ring, so that the ring sits centred in a 12 x 12 mark at a whole-pixel
    // position.
    return {int(progressRingBox) + 1, int(progressRingBox) + 1};
}

void Spinner::showEvent(QShowEvent *)
{
    if (rendersStatically(this))
        return;
    if (!m_clock.isValid())
        m_clock.start();
    m_frames.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_frames.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(0, 0, progressRingBox, progressRingBox);
    box.moveCenter(QRectF(rect()).center());
    const QRectF circle = box.adjusted(progressRingLine / 2, progressRingLine / 2, -progressRingLine / 2,
                                       -progressRingLine / 2);
    if (!rendersStatically(this) && m_clock.isValid()) {
        // One clockwise turn per period, at constant speed.
        const double turn = double(m_clock.elapsed() % spinnerPeriodMs) / spinnerPeriodMs;
        painter.translate(box.center());
        painter.rotate(360.0 * turn);
        painter.translate(-box.center());
    }
    painter.setPen(QPen(Theme::primary(), progressRingLine, Qt::SolidLine, Qt::RoundCap));
    // From three o'clock, clockwise (Qt counts angles anticlockwise in sixteenths of a degree).
    painter.drawArc(circle, 0, -int(360 * 16 * spinnerStrokeEnd));
}

} // namespace tamb
