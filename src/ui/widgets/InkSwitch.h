#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace tamb {

// The panel's switch at rest: a 26 x 15 capsule, white at 0.85 when on and 0.14 when off, and a
// 10 px knob 2.5 px in from the trailing end (black at 0.85) when on or the leading end (white at
// 0.7) when off.
struct InkSwitchLook {
    double trackOpacity = 0;
    QColor knobColour;
    QRectF knob; // in the switch's own 26 x 15 box

    friend bool operator==(const InkSwitchLook &, const InkSwitchLook &) = default;
};

InkSwitchLook inkSwitchLook(bool on);

// The switch itself: a checkable button that one click flips, its knob and colours gliding over
// 0.18 s (at once under rendersStatically). It draws only the capsule and knob, no title; to
// accessibility it is one element named "Stay awake when closed" (unless the caller names it
// otherwise) whose value is "On" or "Off".
//
// Usage:
//     auto *lidSwitch = new InkSwitch(parent);
//     lidSwitch->setChecked(controller.lidModeEnabled());
//     connect(lidSwitch, &QAbstractButton::toggled, this, &LidRow::setEnabledByUser);
class InkSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit InkSwitch(QWidget *parent = nullptr);

    // How far the knob is towards on, 0 … 1, mid-animation included.
    double position() const { return m_position; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow(bool on);

    double m_position = 0;
    QVariantAnimation m_animation;
};

} // namespace tamb
