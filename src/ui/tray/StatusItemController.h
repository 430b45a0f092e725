#pragma once

#include "ui/look/EyeGlyph.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/tray/TrayHost.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QScreen;
class QScrollArea;

namespace tamb {

class AppWindow;
class Controller;
class SizeReportingHost;
struct SettingsPorts;
class TambPanel;

// The eye in the tray and the panel that drops from it. Made once, after the engine's first
// evaluation, and kept for the whole process.
//
// The icon shows the controller's mood and is redrawn (and relabelled, the label doubling as the
// tooltip) only when the mood changes. A click on the icon toggles the panel; a click outside the
// panel or Escape closes it. Every opening builds a new panel content, every closing deletes it,
// and while the panel is open it follows its content's size.
//
// Usage:
//     StatusItemController statusItem(controller);         // the tray icon appears
//     statusItem.openPanel();                               // as a click on the icon would
class StatusItemController : public QObject {
    Q_OBJECT

public:
    // Builds the panel's content for an opening; the status item owns what it returns.
    using PanelContent = std::function<QWidget *(Controller &, PanelNavigation &)>;
    using SettingsContent = std::function<QWidget *(Controller &)>;

    // The panel of agents and the settings window, on the desktop's ports.
    StatusItemController(Controller &controller, SettingsPorts ports, QObject *parent = nullptr);
    // Other contents, for tests.
    StatusItemController(Controller &controller, PanelContent panelContent, SettingsContent settingsContent,
                         QObject *parent = nullptr);
    ~StatusItemController() override;

    // The icon's action: logs the click, then closes the open panel or opens the closed one.
    void togglePanel();
    void openPanel();
    void closePanel();
    // Sizes the panel to its content and places it at the icon.
    void fitPanel();

    PanelNavigation &navigation() { return m_navigation; }
    TambPanel &panel() const { return *m_panel; }
    QWidget *panelContent() const;
    QSystemTrayIcon &trayIcon() const { return *m_tray; }
    AppWindow &settings() const { return *m_settings; }
    bool panelOpen() const { return m_open; }

    std::optional<EyeGlyph::Mood> shownMood() const { return m_shownMood; }
    // The icon's rectangle in screen coordinates: the tray's geometry of the icon, or a small
    // rectangle around the pointer at the last click when the tray gives none; none without a tray.
    std::optional<QRectF> iconFrame() const;
    bool iconFrameContains(QPointF point) const;

    // The icon's label for a mood, also its tooltip; with `holdRefused` (see IconMood.h), says that
    // the system refused to stay awake and where to look.
    static QString accessibilityLabel(EyeGlyph::Mood mood, bool holdRefused = false);

Q_SIGNALS:
    // The icon was redrawn for a new mood.
    void iconShown(EyeGlyph::Mood mood);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    // The X11 platform's news that a tray's selection changed hands (connected by name: only that
    // platform has the signal).
    void trayChanged();

private:
    void scheduleTrack();
    void watchScreen(QScreen *screen);
    // Places the open panel again inside the work area after a screen changed, came or went, or
    // closes it where no screen would show it.
    void screensChanged();
    void trackIcon();
    void activated(QSystemTrayIcon::ActivationReason reason);
    void outsideClick(QPointF point, Qt::MouseButton button, quint64 timestamp);
    // Shows the icon where a tray can host it, and follows a tray that comes or goes later.
    void showTray();
    // The icon's menu at a point, from tamb itself: for a right click the panel's grab took.
    void popUpMenu(QPoint at);

    Controller &m_controller;
    PanelNavigation m_navigation;
    PanelContent m_panelContent;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    TrayHostProbe m_hostProbe;
    std::unique_ptr<QMenu> m_menu;    // the tray's
    std::unique_ptr<QMenu> m_ownMenu; // the same actions, shown by tamb
    std::unique_ptr<TambPanel> m_panel;
    QScrollArea *m_scroll = nullptr;
    SizeReportingHost *m_host = nullptr;
    std::unique_ptr<AppWindow> m_settings;
    std::optional<EyeGlyph::Mood> m_shownMood;
    bool m_shownRefused = false;
    bool m_trackPending = false;
    bool m_screenRefitPending = false;
    bool m_panelHeldFocus = false; // since it last opened
    bool m_reshownSinceOpening = false;
    QElapsedTimer m_sinceOpening;
    bool m_open = false;
    bool m_trayAvailable = false;
    std::optional<QPointF> m_clickPointer;
    // The window system's time stamp of the press being delivered right now, when it is one of
    // tamb's own windows' (the XEmbed tray icon is one): a tray report made by that press carries
    // it. None for reports from elsewhere (a StatusNotifierItem host's call over D-Bus).
    std::optional<quint64> m_pressInDelivery;
    // The time stamp of the last press taken as a click on the icon. A report carrying it again is
    // that same click (Qt's replay of a press the panel's grab took, the double-click report of
    // the press that just toggled), never a new one; a new click always has a later time stamp.
    std::optional<quint64> m_lastIconPress;
};

} // namespace tamb
