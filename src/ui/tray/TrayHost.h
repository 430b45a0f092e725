#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

namespace tamb {

// Whether the program that shows the tray's items (given by its path or name) draws a symbolic
// icon in its bar's text colour: xfce4-panel (also its plugin wrapper), GNOME Shell's extension,
// KDE's Plasma and the watcher it keeps in kded. Others, such as MATE's notification area, show the
// icon's grey as it is, which is faint on a light bar.
bool hostTintsSymbolicIcons(const QString &program);

// The program behind the session's StatusNotifierWatcher, asked for without waiting and asked again
// whenever another program takes the watcher over. Until the first answer, and with no watcher (an
// XEmbed tray), the host is not known to tint.
//
// Usage:
//     connect(&probe, &TrayHostProbe::changed, this, [&] { icon.setIcon(menuBarIcon(mood, probe.tints())); });
class TrayHostProbe : public QObject {
    Q_OBJECT

public:
    explicit TrayHostProbe(QObject *parent = nullptr);

    bool tints() const { return m_tints; }

Q_SIGNALS:
    void changed();

private:
    void ask();
    void set(bool tints);

    QDBusServiceWatcher m_watcher;
    quint64 m_question = 0;
    bool m_tints = false;
};

} // namespace tamb
