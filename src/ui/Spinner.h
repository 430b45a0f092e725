#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace tamb {

// The working agent's spinner: 70 % of a 9 x 9 circle turning once every 1.1 s. It repaints only
// itself, about 30 times a second, and only while it is visible; under rendersStatically it is a
// still arc.
//
// Usage:
//     auto *spinner = new Spinner(parent);   // usually made by StatusMark
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);

    bool isAnimating() const { return m_frames.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_frames;
    QElapsedTimer m_clock;
};

} // namespace tamb
