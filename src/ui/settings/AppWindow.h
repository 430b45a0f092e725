#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace tamb {

// Where a new window of `frame` size goes in the screen's `available` area: centred, and wholly
// inside it. A window larger than the area keeps its top left corner in the area's, so its title
// bar stays within reach and the rest runs off the bottom or the right.
QPoint windowPosition(QSize frame, QRect available);

// A small dark window around content built on demand: titled, closable, not resizable, centred in
// the screen's available area.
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

private:
    void release();

    QString m_title;
    std::function<QWidget *()> m_makeContent;
    QPointer<QWidget> m_window;
};

} // namespace tamb
