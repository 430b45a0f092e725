/*
 * Draws a rounded ring around whichever watched button took the focus from the keyboard. The ring
 * is one child widget of the canvas. It watches the canvas for resizes, and each watched button
 * for key presses, focus changes, hiding, moves and resizes. When any of these happens it updates
 * m_target and calls follow, which places the ring over the target in canvas coordinates.
 * Construct it with the canvas first, then pass controls to watch or pressOnReturn.
 */
#include "ui/settings/SettingsFocusRing.h"

#include "ui/look/SettingsLook.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace tamb {

namespace {

// The ring widget is the control's rectangle grown by this on every side; an 80×24 button gives an
// 86×30 ring widget.
constexpr int ringOutset = 3; // between the control and the ring's outer edge
constexpr double ringWidth = 2;
constexpr double ringRadius = 5;

} // namespace

SettingsFocusRing::SettingsFocusRing(QWidget *canvas) : QWidget(canvas)
{
    // Clicks fall through to the control underneath, so the ring never steals the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Filtering the canvas lets follow run again when the content is laid out anew.
    canvas->installEventFilter(this);
}

void SettingsFocusRing::watch(QAbstractButton *control)
{
    // Tab, not a click: a click on a link leaves the focus where it was, as before.
    control->setFocusPolicy(Qt::TabFocus);
    // The one filter installed here serves both jobs: Return presses the button, and focus events
    // move the ring.
    pressOnReturn(control);
}

void SettingsFocusRing::pressOnReturn(QAbstractButton *button)
{
    button->installEventFilter(this);
}

bool SettingsFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    // The canvas is this widget's parent from the constructor. Returning false lets the canvas
    // still handle its own events.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            follow(); // the content laid out again: the control may have moved with its section
        return false;
    }
    auto *control = qobject_cast<QAbstractButton *>(watched);
    if (!control)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Only an enabled control is clicked, and the event is consumed. Space is not caught here
        // and keeps its normal behaviour.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && control->isEnabled()) {
            control->click();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // Only controls with exactly Qt::TabFocus get the ring, and only when the window records a
        // keyboard focus change. A button passed only to pressOnReturn keeps its own policy and so
        // gets no ring here unless that policy is TabFocus.
        if (control->focusPolicy() == Qt::TabFocus && control->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            m_target = control;
            follow();
        }
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Focus leaving some other control leaves the ring where it is.
        if (control == m_target) {
            m_target = nullptr;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (control == m_target)
            follow();
        break;
    default:
        break;
    }
    return false;
}

void SettingsFocusRing::follow()
{
    auto *canvas = parentWidget();
    // The QPointer becomes null if the target is destroyed, so a deleted control hides the ring
    // instead of being dereferenced.
    if (!m_target || !m_target->isVisible() || !canvas) {
        hide();
        return;
    }
    // mapTo walks up through nested parents, so a control deep inside a section still lands at the
    // right place on the canvas.
    const QRect around(m_target->mapTo(canvas, QPoint()), m_target->size());
    setGeometry(around.adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset));
    // Raising keeps the ring above sibling widgets created after it.
    raise();
    show();
    update();
}

void SettingsFocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(settingsFocusColour(), ringWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width keeps the whole 2 px stroke
    // inside the widget. In an 86×30 widget the rect runs from 1,1 to 85,29.
    const double inset = ringWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
}

} // namespace tamb
