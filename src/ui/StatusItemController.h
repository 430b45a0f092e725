#pragma once

#include "EyeGlyph.h"
#include "PanelNavigation.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tamb {

class AppWindow;
class Controller;
class SizeReportingHost;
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
class StatusItemController : public QObject
{
    Q_OBJECT

public:
    // Builds the panel's content for an opening; the status item owns what it returns.
    using PanelContent = std::function<QWidget *(Controller &, PanelNavigation &)>;
    using SettingsContent = std::function<QWidget *(Controller &)>;

    // The panel of agents and the settings window.
    explicit StatusItemController(Controller &controller, QObject *parent = nullptr);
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

    // The icon's label for a mood, also its tooltip.
    static QString accessibilityLabel(EyeGlyph::Mood mood);

Q_SIGNALS:
    // The icon was redrawn for a new mood.
    void iconShown(EyeGlyph::Mood mood);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleTrack();
    void trackIcon();
    void activated(QSystemTrayIcon::ActivationReason reason);
    void outsideClick(QPointF point);

    Controller &m_controller;
    PanelNavigation m_navigation;
    PanelContent m_panelContent;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TambPanel> m_panel;
    SizeReportingHost *m_host = nullptr;
    std::unique_ptr<AppWindow> m_settings;
    std::optional<EyeGlyph::Mood> m_shownMood;
    bool m_trackPending = false;
    bool m_open = false;
    bool m_trayAvailable = false;
    std::optional<QPointF> m_clickPointer;
    // When the panel's grab took a click on the icon and handled it as the icon's own: the tray
    // may still report that very click afterwards, and it must not open the panel again.
    QElapsedTimer m_iconClickHandled;
};

} // namespace tamb
