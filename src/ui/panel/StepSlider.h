#pragma once

#include <QWidget>

namespace tamb {

// The keep-awake drawer's slider: `count` positions on a thin track, a white knob on the selected
// one, 16 px high. It shows the index it is given and reports the index the user picks through
// indexWritten; the owner stores it and sets it back, so the slider never holds a choice of its own.
// A press or drag anywhere on its rectangle snaps to the nearest position; the arrow keys and the
// accessibility increase and decrease actions step by one.
//
// Usage:
//     auto *slider = new StepSlider(parent);
//     slider->setCount(int(stops.size()));
//     slider->setIndex(clampedIndex);
//     connect(slider, &StepSlider::indexWritten, this, &Drawer::store);
class StepSlider : public QWidget {
    Q_OBJECT

public:
    explicit StepSlider(QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    int index() const { return m_index; }
    void setIndex(int index);

    // Where the knob's centre is drawn, in the slider's own coordinates.
    double knobCentre() const;

    // One position up or down, stopping at the ends; the result is written even when it equals
    // the current index.
    void increment();
    void decrement();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void indexWritten(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pointerAt(double x);

    int m_count = 0;
    int m_index = 0;
};

} // namespace tamb
