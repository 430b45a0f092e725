#pragma once

#include <QPointer>
#include <QWidget>

namespace tamb {

// The ring around the control that has the keyboard's focus, drawn just outside its rectangle so
// that no control gives up room for it. As in Qt's own styles it shows once the focus has moved by
// keyboard (Tab, Shift+Tab), not after a click. It lies over `scope` and follows the focus among
// the controls inside it that Tab reaches.
//
// Usage:
//     new FocusRing(panelView); // owned by the view, follows the focus by itself
class FocusRing : public QWidget
{
    Q_OBJECT

public:
    static constexpr int margin = 3;
    static constexpr double lineWidth = 2;
    static constexpr int waitForSlideMs = 40;

    explicit FocusRing(QWidget *scope);

    // The control the ring is drawn around, or none while it is hidden.
    QWidget *target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focus);
    void watch(bool on);
    void place();

    QWidget *m_scope;
    QPointer<QWidget> m_target;
};

} // namespace tamb
