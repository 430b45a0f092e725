/*
 * Gives the plain buttons a hover flag kept up to date by enter, leave and hide events, and makes
 * Return and Enter click them as Space does. clickOnReturn holds that key rule.
 * HoverButton::keyPressEvent uses it directly, and the ReturnPress filter, which pressOnReturn
 * installs, routes other buttons' key presses through it.
 */
#include "ui/widgets/HoverButton.h"

#include <QKeyEvent>

namespace tamb {

namespace {

class ReturnPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Returning true consumes the key, so the watched button's own key handling never sees
        // Return or Enter.
        return button && event->type() == QEvent::KeyPress && clickOnReturn(*button, static_cast<QKeyEvent *>(event));
    }
};

} // namespace

HoverButton::HoverButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void HoverButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void HoverButton::hideEvent(QHideEvent *event)
{
    // Clearing the flag on hide means a button shown again never starts out lit.
    QAbstractButton::hideEvent(event);
    setHovering(false);
}

void HoverButton::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

bool clickOnReturn(QAbstractButton &button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // An auto-repeated key is still accepted and reported as handled but does not click again, so
    // holding Return clicks once.
    if (!event->isAutoRepeat())
        button.click();
    event->accept();
    return true;
}

void pressOnReturn(QAbstractButton *button)
{
    // The filter is parented to the button and is deleted with it.
    button->installEventFilter(new ReturnPress(button));
}

void HoverButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

} // namespace tamb
