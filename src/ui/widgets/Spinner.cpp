#include "ui/widgets/Spinner.h"

#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"

#include <QGraphicsEffect>
#include <QPainter>

namespace tamb {

using namespace Theme::Metrics;

namespace {

// Under a graphics effect (a page fading in) the spinner is drawn through the effect's picture,
// which a patch of its own would bypass.
bool underEffect(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget())
        if (widget->graphicsEffect())
            return true;
    return false;
}

} // namespace

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_frames.setInterval(spinnerFrameMs);
    // Even steps: a coarse timer's slack would show one step twice and skip the next.
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &Spinner::frame);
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
    m_backgroundValid = false;
    m_frames.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_frames.stop();
    m_backgroundValid = false;
}

void Spinner::moveEvent(QMoveEvent *)
{
    m_backgroundValid = false;
}

bool Spinner::takeBackground()
{
    QWidget *window = this->window();
    const qreal ratio = devicePixelRatioF();
    QImage background(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    background.setDevicePixelRatio(ratio);
    background.fill(Qt::transparent);
    m_taking = true;
    window->render(&background, QPoint(), QRegion(QRect(mapTo(window, QPoint()), size())),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    m_taking = false;
    m_background = background;
    return !m_background.isNull();
}

int Spinner::step() const
{
    if (rendersStatically(this) || !m_clock.isValid())
        return 0;
    return int(m_clock.elapsed() % spinnerPeriodMs * spinnerSteps / spinnerPeriodMs);
}

void Spinner::frame()
{
    if (!isVisible() || step() == m_shownStep)
        return;
    if (underEffect(this)) {
        m_backgroundValid = false;
        update();
        return;
    }
    if (!m_backgroundValid)
        m_backgroundValid = takeBackground();
    if (!m_backgroundValid) {
        update();
        return;
    }
    // Opaque for this one repaint only: the views beneath are left as they are, yet whatever
    // repaints them later repaints the spinner too, which tells it the patch may be out of date.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_ownFrame = true;
    repaint();
    m_ownFrame = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Spinner::paintEvent(QPaintEvent *)
{
    if (m_taking)
        return;
    QPainter painter(this);
    if (m_ownFrame) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(rect()), m_background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Drawn over what lies beneath (a row lit, a page moved): that may have changed.
        m_backgroundValid = false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(0, 0, progressRingBox, progressRingBox);
    box.moveCenter(QRectF(rect()).center());
    const QRectF circle =
        box.adjusted(progressRingLine / 2, progressRingLine / 2, -progressRingLine / 2, -progressRingLine / 2);
    m_shownStep = step();
    if (m_shownStep > 0) {
        // One clockwise turn per period, step by step.
        painter.translate(box.center());
        painter.rotate(360.0 * m_shownStep / spinnerSteps);
        painter.translate(-box.center());
    }
    painter.setPen(QPen(Theme::primary(), progressRingLine, Qt::SolidLine, Qt::RoundCap));
    // From three o'clock, clockwise (Qt counts angles anticlockwise in sixteenths of a degree).
    painter.drawArc(circle, 0, -int(360 * 16 * spinnerStrokeEnd));
}

} // namespace tamb
