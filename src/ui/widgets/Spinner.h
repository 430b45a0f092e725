#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace tamb {

// The working agent's spinner: 70 % of a 9 x 9 circle turning once every 1.1 s, only while it is
// visible; under rendersStatically it is a still arc.
//
// A frame repaints the spinner's own pixels and nothing else: it lays a copy of what lies beneath
// it (taken once, and again after anything beneath was drawn anew) as an opaque patch and draws the
// arc over it, so no view under it (the row, the panel, the window's rounded fill) is drawn per
// frame. It turns in eight steps, one frame each (about 7 a second): finer steps are lost on a
// 12 px mark and would only cost a wakeup each.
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
    void moveEvent(QMoveEvent *event) override;

private:
    void frame();
    // The step of the turn shown now.
    int step() const;
    // Copies what the window draws under the spinner, without the spinner.
    bool takeBackground();

    QTimer m_frames;
    QElapsedTimer m_clock;
    QImage m_background; // what lies beneath, at the device's pixel ratio
    bool m_backgroundValid = false;
    bool m_ownFrame = false; // painting a frame over the patch
    bool m_taking = false;   // drawing the window beneath for the patch
    int m_shownStep = -1;
};

} // namespace tamb
