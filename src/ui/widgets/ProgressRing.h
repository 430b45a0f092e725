#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tamb {

// A 9 x 9 ring that fills clockwise from the top with an agent's progress in percent (clamped to
// an empty or a full circle), over a dim track. Changes glide with an ease-out over 0.3 s, except
// under rendersStatically or while hidden. The tooltip is the percentage ("42%").
//
// Usage:
//     auto *ring = new ProgressRing(42, parent);   // usually made by StatusMark
//     ring->setProgress(60);
class ProgressRing : public QWidget {
    Q_OBJECT

public:
    explicit ProgressRing(int progress = 0, QWidget *parent = nullptr);

    int progress() const { return m_progress; }
    void setProgress(int progress);
    // The drawn share of the circle, 0 … 1, mid-animation included.
    double shownFraction() const { return m_shown; }

    QSize sizeHint() const override;

    // The share of the circle a progress fills.
    static double fraction(int progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_progress;
    double m_shown;
    QVariantAnimation m_animation;
};

} // namespace tamb
