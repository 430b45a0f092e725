#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tamb {

// The ring around the control that has the keyboard's focus, drawn just outside its rectangle so
// that no control gives up room for it. As in Qt's own styles it shows once the focus has moved by
// keyboard (Tab, Shift+Tab), not after a click. It lies over `scope`, so that no parent between
// the two clips it, and follows the focus among the controls inside it that Tab reaches; once
// given some with `keepTo`, among those alone (where a style rings its standard controls itself,
// ours goes around the drawn ones).
//
// Usage:
//     new FocusRing(panelView, Theme::Metrics::focusRingRadius); // owned by the view, follows the focus by itself
//     auto *ring = new FocusRing(content, Theme::Metrics::settingsFocusRingRadius);
//     ring->keepTo(openLink);
class FocusRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 3;
    static constexpr double lineWidth = 2;
    static constexpr int waitForSlideMs = 40;

    // `radius` rounds the ring's corners, at most to half its height.
    FocusRing(QWidget *scope, double radius);

    // Adds `control` to the only ones the ring goes around.
    void keepTo(QWidget *control);

    // The control the ring is drawn around, or none while it is hidden.
    QWidget *target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool surrounds(QWidget *focus) const;
    void follow(QWidget *focus);
    void watch(bool on);
    void place();

    QWidget *m_scope;
    double m_radius;
    QList<QPointer<QWidget>> m_only;
    QPointer<QWidget> m_target;
};

} // namespace tamb
