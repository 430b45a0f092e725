/*
 * Draws the keep-awake slider from `m_count` and `m_index` and turns presses, drags, arrow keys
 * and accessibility actions into `indexWritten` signals, leaving the stored index to the owner.
 * Every position, step and hit test comes from the `StepSliderGeometry` functions, so painting and
 * pointer handling agree on where each stop lies. An accessibility factory, installed once when
 * the first slider is built, presents the widget as a single slider with increase and decrease
 * actions.
 */
#include "ui/panel/StepSlider.h"

#include "ui/look/Theme.h"
#include "ui/panel/KeepAwakeRules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace tamb {

using namespace StepSliderGeometry;

namespace {

// The slider's own look: white at these opacities on the dark panel.
constexpr double trackOpacity = 0.12;
constexpr double filledOpacity = 0.75;
constexpr double tickOnOpacity = 0.75;
constexpr double tickOffOpacity = 0.22;
constexpr double trackHeight = 2;
constexpr double tickWidth = 1;
constexpr double tickHeight = 6;
constexpr double shadowOpacity = 0.4;
constexpr double shadowRadius = 2;
constexpr double shadowOffsetY = 1;

// To accessibility the slider is one adjustable element with no value of its own.
class StepSliderAccessible : public QAccessibleWidget {
public:
    explicit StepSliderAccessible(StepSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider, QStringLiteral("Keep awake duration"))
    {
    }

    // The name is always the fixed label; every other text comes from the base class.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Keep awake duration");
        return QAccessibleWidget::text(t);
    }
    // No children: the stops are not separate accessible elements.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString &name) override
    {
        // The cast holds because the factory below creates this interface only for
        // `tamb::StepSlider` objects.
        auto *slider = static_cast<StepSlider *>(widget());
        if (name == increaseAction())
            slider->increment();
        else if (name == decreaseAction())
            slider->decrement();
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // The class name must match the meta-object's name including its namespace; any other object
    // gets nullptr, so Qt goes on to its other factories.
    if (className == QLatin1String("tamb::StepSlider") && object && object->isWidgetType())
        return new StepSliderAccessible(static_cast<StepSlider *>(object));
    return nullptr;
}

} // namespace

StepSlider::StepSlider(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs its initialiser once per process, so the factory is installed a
    // single time however many sliders are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Keep awake duration"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(StepSliderGeometry::height));
}

void StepSlider::setCount(int count)
{
    // Stored as given, with no clamping here; only a real change schedules a repaint.
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void StepSlider::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    update();
}

double StepSlider::knobCentre() const
{
    return StepSliderGeometry::knobCentre(width(), m_count, m_index);
}

void StepSlider::increment()
{
    Q_EMIT indexWritten(StepSliderGeometry::increment(m_index, m_count));
}

void StepSlider::decrement()
{
    // Takes no count, since the lower stop does not depend on it.
    Q_EMIT indexWritten(StepSliderGeometry::decrement(m_index));
}

QSize StepSlider::sizeHint() const
{
    return {200, int(StepSliderGeometry::height)};
}

QSize StepSlider::minimumSizeHint() const
{
    // The narrowest the slider may get is one knob, so the knob always fits.
    return {int(knobDiameter), int(StepSliderGeometry::height)};
}

void StepSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = width();
    const double mid = StepSliderGeometry::height / 2;
    const double s = step(w, m_count);
    const double x = knobCentre();

    auto capsule = [&](const QRectF &rect, const QColor &colour) {
        painter.setBrush(colour);
        // Half the shorter side rounds the ends fully: the 2 px track gets radius 1, a 1 by 6 tick
        // gets radius 0.5.
        const double radius = std::min(rect.width(), rect.height()) / 2;
        painter.drawRoundedRect(rect, radius, radius);
    };

    // The track runs from `inset` to `inset` short of the right edge; the max keeps a very narrow
    // widget from giving a negative width.
    capsule(QRectF(inset, mid - trackHeight / 2, std::max(w - 2 * inset, 0.0), trackHeight),
            Theme::white(trackOpacity));
    // The filled part ends at the knob's centre, so it grows with the index.
    capsule(QRectF(inset, mid - trackHeight / 2, std::max(x - inset, 0.0), trackHeight), Theme::white(filledOpacity));
    for (int i = 0; i < m_count; ++i) {
        // Ticks up to and including the selected one are bright: with count 3 and index 1, ticks 0
        // and 1 use 0.75 and tick 2 uses 0.22.
        capsule(QRectF(inset + i * s - tickWidth / 2, mid - tickHeight / 2, tickWidth, tickHeight),
                Theme::white(i <= m_index ? tickOnOpacity : tickOffOpacity));
    }

    // The knob's soft shadow: a blur of `shadowRadius` around a circle one pixel lower.
    const double r = knobDiameter / 2;
    const QPointF shadowCentre(x, mid + shadowOffsetY);
    QRadialGradient shadow(shadowCentre, r + shadowRadius);
    shadow.setColorAt(0, Theme::black(shadowOpacity));
    // The shadow is solid out to r − 1 and fades to transparent at r + 2, the blur straddling the
    // circle's edge.
    shadow.setColorAt((r - shadowRadius / 2) / (r + shadowRadius), Theme::black(shadowOpacity));
    shadow.setColorAt(1, Theme::black(0));
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, r + shadowRadius, r + shadowRadius);

    painter.setBrush(Theme::white(1));
    painter.drawEllipse(QPointF(x, mid), r, r);
}

void StepSlider::pointerAt(double x)
{
    // Unlike the keys, a pointer writes nothing when it lands on the current stop or when
    // `positionAt` gives no position.
    const std::optional<int> position = positionAt(x, width(), m_count);
    if (position && *position != m_index)
        Q_EMIT indexWritten(*position);
}

void StepSlider::mousePressEvent(QMouseEvent *event)
{
    // Only the left button picks a position; other buttons go to the base class.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pointerAt(event->position().x());
}

void StepSlider::mouseMoveEvent(QMouseEvent *event)
{
    // `buttons()` holds the buttons down during the move, so a drag counts only while the left one
    // stays pressed.
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    pointerAt(event->position().x());
}

void StepSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up: increment(); break;
    case Qt::Key_Left:
    case Qt::Key_Down: decrement(); break;
    // Other keys, Tab among them, go to the base class so focus moves as usual.
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace tamb
