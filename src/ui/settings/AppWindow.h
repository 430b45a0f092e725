#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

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

// A small dark window around content built on demand: titled, closable, not resizable by the user,
// centred in the screen's available area. A content that scrolls gives up height where the area is
// smaller than it wants, so the whole window, title bar included, stays on the screen; it follows
// the area when a bar comes, goes or the screen changes.
// Closing it drops the window and its content; the next show() builds both afresh, so the content's
// own state starts over. Closing it never quits tamb.
//
// Usage:
//     AppWindow settings(QStringLiteral("tamb Settings"), [&] { return new SettingsView(...); });
//     settings.show();
class AppWindow : public QObject
{
    Q_OBJECT

public:
    AppWindow(QString title, std::function<QWidget *()> makeContent, QObject *parent = nullptr);
    ~AppWindow() override;

    // Builds the window on first use (or after a close), then brings it to the front: a minimised
    // one is restored, raised and activated.
    void show();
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
