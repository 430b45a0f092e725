#pragma once

#include <QAbstractButton>

namespace tamb {

// The plain buttons' common ground: no bezel, the whole rectangle takes clicks, and a hover flag
// that the look reads, false whenever the button is shown afresh.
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

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
};

} // namespace tamb
