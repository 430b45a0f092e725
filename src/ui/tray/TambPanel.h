#pragma once

#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <optional>

class QScreen;

namespace tamb {

// The floating window that drops from the tray icon: frameless, rounded, dark. Where a compositor
// runs it is translucent with a dark fill; where none does it is opaque (an ARGB window without a
// compositor shows black corners). On X11 it is a popup: the pointer and keyboard grab give it
// every click, so a click outside it reaches it first and nothing else sees that press.
//
// Usage:
//     auto *panel = new TambPanel;
//     panel->prepareToShow();  // picks the fill for the compositor of the moment
//     panel->setGeometry(frame);
//     panel->show();
class TambPanel : public QWidget {
    Q_OBJECT

public:
    explicit TambPanel(QWidget *parent = nullptr);

    // Translucent when a compositor runs right now; rebuilds the native window when that changed.
    void prepareToShow();
    bool translucent() const { return m_translucent; }

Q_SIGNALS:
    // A left or right press outside the panel's rectangle, in screen coordinates, with the window
    // system's time stamp of the press (X server milliseconds; 0 where there is none).
    void pressedOutside(QPointF globalPosition, Qt::MouseButton button = Qt::LeftButton, quint64 timestamp = 0);
    // The panel went away, also when the window system or Qt took it away.
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setTranslucent(bool translucent);

    bool m_popup = true;
    bool m_translucent = false;
};

// The rectangle the panel's fill takes on a window of `size` logical pixels whose device pixels
// are `ratio` times as many. Qt rounds the window's size times a fractional ratio to whole
// device pixels, up to half a pixel past the logical size: the outline reaches the last row and
// column the window has, which would otherwise show half covered.
QRectF coveredRect(QSize size, double ratio);

// The panel's shape where no compositor blends its corners: whole pixels inside a rounded
// rectangle of `size` with corners of `radius`, each pixel taken when its centre lies inside, so
// that the four corners are cut alike.
QRegion roundedRegion(QSize size, double radius);

// True when a compositing manager runs on the display (Wayland always composites).
bool compositorRuns();

// The window manager's work area of the current desktop (the desktop less every bar that reserves
// space), in the screen's own coordinates; none where the window manager publishes none or the
// display is not X11.
std::optional<QRectF> desktopWorkArea(const QScreen &screen);

} // namespace tamb
