#pragma once

#include <QAbstractButton>

namespace tamb {

// The plain buttons' common ground: no bezel, the whole rectangle takes clicks, and a hover flag
// that the look reads, false whenever the button is shown afresh. Tab reaches it (a click does not
// take the focus), and Space, Return and Enter press it.
//
// Usage: derive, paint from hovering(), and connect clicked as for any button.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget *parent = nullptr);

    bool hovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
};

// Return and Enter click a focused button, as Space does; true when the key was one of them.
bool clickOnReturn(QAbstractButton &button, QKeyEvent *event);
// The same for a standard push button, which Qt presses with Return only in a dialog.
void pressOnReturn(QAbstractButton *button);

} // namespace tamb
