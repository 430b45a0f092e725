/*
 * Draws the switch by blending the two rest looks from inkSwitchLook by m_position, from 0 (off)
 * to 1 (on). The toggled signal calls follow, which either animates m_position towards the new end
 * with a QVariantAnimation whose every step repaints, or jumps there when rendering statically or
 * while hidden. An accessibility factory, installed once by the first switch built, shows each
 * switch as one checkable element whose value is "On" or "Off". Return and Enter flip it through
 * clickOnReturn, as Space does.
 */
#include "ui/widgets/InkSwitch.h"

#include "ui/look/RendersStatically.h"
#include "ui/look/Theme.h"
#include "ui/widgets/HoverButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace tamb {

using namespace Theme::Metrics;

InkSwitchLook inkSwitchLook(bool on)
{
    // The knob is the track's height less the inset at top and bottom; with a height of 15 and an
    // inset of 2.5 it is 10 across and, on a width of 26, sits at x 13.5 when on or 2.5 when off.
    const double knobSize = switchHeight - 2 * switchKnobInset;
    const double knobX = on ? switchWidth - switchKnobInset - knobSize : switchKnobInset;
    return {on ? 0.85 : 0.14, on ? Theme::black(0.85) : Theme::white(0.7),
            QRectF(knobX, switchKnobInset, knobSize, knobSize)};
}

namespace {

QColor mix(const QColor &from, const QColor &to, double t)
{
    // Each channel, alpha included, moves in a straight line: t 0 gives `from`, t 1 gives `to`.
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// One element for assistive technology: the switch's name, its state, and "On" / "Off" as value.
class InkSwitchAccessible : public QAccessibleWidget {
public:
    explicit InkSwitchAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the value is overridden; the name and other texts come from the widget as usual.
        if (kind == QAccessible::Value)
            return button()->isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State result = QAccessibleWidget::state();
        result.checkable = true;
        result.checked = button()->isChecked();
        return result;
    }

    // With no children, assistive technology reads the switch as a single element.
    int childCount() const override { return 0; }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString &name) override
    {
        // Both actions go through click, so toggled fires and the knob glides exactly as for a
        // mouse click.
        if (name == pressAction() || name == toggleAction())
            button()->click();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // The match is on the meta-object's qualified class name; any other class gets null, leaving
    // it to Qt's other factories.
    if (className == QLatin1String("tamb::InkSwitch") && object && object->isWidgetType())
        return new InkSwitchAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

InkSwitch::InkSwitch(QWidget *parent) : QAbstractButton(parent)
{
    // A function-local static is initialised once, so the factory is installed only by the first
    // switch constructed.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab reaches it and Space or Return flips it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Fixed to its hint so a layout never stretches it; paintEvent still centres it if given more
    // room.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Stay awake when closed"));
    m_animation.setDuration(switchAnimationMs);
    m_animation.setEasingCurve(Theme::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        update();
    });
    // Hooked to toggled rather than to clicks, so a setChecked from code moves the knob too.
    connect(this, &QAbstractButton::toggled, this, &InkSwitch::follow);
}

QSize InkSwitch::sizeHint() const
{
    return {int(switchWidth), int(switchHeight)};
}

void InkSwitch::follow(bool on)
{
    const double target = on ? 1.0 : 0.0;
    // Stopping first and starting from m_position means a flip mid-glide reverses from where the
    // knob is drawn now.
    m_animation.stop();
    if (rendersStatically(this) || !isVisible()) {
        m_position = target;
        update();
        return;
    }
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(target);
    m_animation.start();
}

void InkSwitch::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void InkSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const InkSwitchLook off = inkSwitchLook(false);
    const InkSwitchLook on = inkSwitchLook(true);
    const double t = m_position;
    // Centred if the caller gives the switch more room than it needs.
    painter.translate((width() - switchWidth) / 2, (height() - switchHeight) / 2);
    painter.setPen(Qt::NoPen);
    // The track's opacity moves linearly between the two rests: at t 0.5 it is 0.14 + (0.85 −
    // 0.14) × 0.5 = 0.495.
    painter.setBrush(Theme::white(off.trackOpacity + (on.trackOpacity - off.trackOpacity) * t));
    painter.drawRoundedRect(QRectF(0, 0, switchWidth, switchHeight), switchHeight / 2, switchHeight / 2);
    QRectF knob = off.knob;
    // Only the knob's left edge moves; its top and size are the same in both looks.
    knob.moveLeft(off.knob.left() + (on.knob.left() - off.knob.left()) * t);
    painter.setBrush(mix(off.knobColour, on.knobColour, t));
    painter.drawEllipse(knob);
}

} // namespace tamb
