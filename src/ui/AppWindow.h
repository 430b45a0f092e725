#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace tamb {

// A small dark window around content built on demand: titled, closable, not resizable, centred.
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

    // Builds the window on first use (or after a close), then brings it to the front.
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
