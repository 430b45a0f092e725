#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace tamb {

// What a standard control has from its style, given to the settings window's own drawn controls
// (the link buttons and the switches): a place in the Tab chain, Return as well as Space to press
// it, and a ring around it while the keyboard is on it. The ring is one widget over `canvas`, the
// widget that holds every control, so that no control's own parent clips it; like the style's
// rings, it shows only after a focus change made with the keyboard.
//
// Usage:
//     auto *ring = new SettingsFocusRing(content);
//     ring->watch(openButton);
//     ring->pressOnReturn(restoreDefaultsButton);
class SettingsFocusRing : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsFocusRing(QWidget *canvas);

    // Makes `control` reachable with Tab and Shift+Tab and pressable with Return; the ring follows
    // it while it has the keyboard's focus.
    void watch(QAbstractButton *control);
    // Return presses a standard push button too (Qt's do so only in dialogs); its style draws its
    // own ring.
    void pressOnReturn(QAbstractButton *button);

    // The control the ring is around, none while it is hidden.
    QAbstractButton *target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QAbstractButton> m_target;
};

} // namespace tamb
