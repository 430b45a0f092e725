#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace tamb {

// Where a new window of `frame` size goes in the screen's `available` area: centred, and wholly
// inside it. A window larger than the area keeps its top left corner in the area's, so its title
// bar stays within reach and the rest runs off the bottom or the right.
QPoint windowPosition(QSize frame, QRect available);

// The size of a window around content that wants `wanted` and can give up height down to `least`
// (a scrolling content; a fixed one wants its least), in the `available` area of a screen whose
// window manager adds `frame` around it: the width wanted, and the height wanted as far as the area
// leaves room for the window with its frame.
QSize windowSize(QSize wanted, int least, QRect available, QMargins frame);

// A screen as a new window's placement sees it: its whole geometry and the available area as Qt
// reports them, in whole logical pixels, and the window manager's work area in exact logical
// pixels where it publishes one.
struct ScreenAreas {
    QRect geometry;
    QRect available;
    std::optional<QRectF> workArea;
};

// The area a window may take on a screen, in whole logical pixels inside its work area. Qt rounds
// the window system's device pixels to logical ones: at a scale factor of 2, a work area of 737
// device pixels under a 31-pixel bar reads as 369 logical pixels from 16 on, past the screen's
// 384; the exact work area, where the window manager publishes one, narrows it to 368.
QRect usableArea(const ScreenAreas &screen);

// The screen a new window opens on, of screens given by their geometries: the one holding `near`
// (the open panel, the pointer), else the nearest to it; -1 where there is none.
int openingScreen(const std::vector<QRect> &screens, QPoint near);

// A small dark window around content built on demand: titled, closable, not resizable by the user,
// centred in the available area of the screen the user is at. A content that scrolls gives up
// height where the area is smaller than it wants, so the whole window, title bar included, stays on
// the screen; it follows the area when a bar comes, goes or the screen changes.
// Closing it drops the window and its content; the next show() builds both afresh, so the content's
// own state starts over. Closing it never quits tamb.
//
// Usage:
//     AppWindow settings(QStringLiteral("tamb Settings"), [&] { return new SettingsView(...); });
//     settings.show();
class AppWindow : public QObject {
    Q_OBJECT

public:
    AppWindow(QString title, std::function<QWidget *()> makeContent, QObject *parent = nullptr);
    ~AppWindow() override;

    // Builds the window on first use (or after a close), on the screen holding `near` (the primary
    // screen without one), then brings it to the front: a minimised one is restored, raised and
    // activated. A window already open stays on its screen.
    void show(std::optional<QPoint> near = std::nullopt);
    // The open window, none before the first show() and after a close.
    QWidget *window() const { return m_window; }
    QString title() const { return m_title; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();
    // Sizes the window to its content and the work area; places it again when a change of the
    // area or of the window manager's frame leaves it reaching out of the area.
    void fit();
    void followScreen();

    QString m_title;
    std::function<QWidget *()> m_makeContent;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    QPointer<QScreen> m_screen; // whose work area the window follows
    QRect m_placedIn;           // the area and the frame of the last placement
    QMargins m_placedWith;
};

} // namespace tamb
