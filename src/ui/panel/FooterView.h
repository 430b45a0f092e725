#pragma once

#include "ui/panel/FooterMenu.h"

#include <QWidget>

class QAbstractButton;
class QMenu;

namespace tamb {

class Controller;
class FooterButton;
class PanelNavigation;
class UrlOpener;

// The panel's bottom row: "Keep awake…" (only while no manual hold runs; it opens and closes the
// drawer), the gear that opens the settings, and a menu behind an ellipsis with the event log, a
// copy of the state, the version and "Quit tamb". There is no update check on Linux, so the menu
// never offers one.
//
// It follows the controller's records and decisions (a manual hold that starts or ends) and the
// navigation's drawer flag.
//
// Usage:
//     auto *footer = new FooterView(controller, navigation, panel);
class FooterView : public QWidget {
    Q_OBJECT

public:
    FooterView(Controller &controller, PanelNavigation &navigation, QWidget *parent = nullptr);

    FooterButton *keepAwakeButton() const { return m_keepAwake; }
    FooterButton *settingsButton() const { return m_settings; }
    QAbstractButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }

    // Hands the event log to `opener` from now on; without one, or when it fails, the log's path is
    // shown.
    void setOpener(UrlOpener &opener) { m_opener = &opener; }

    // What choosing a menu item does; "Quit tamb" ends the event loop, so the application stops
    // the controller on its way out and exits with status 0.
    void perform(FooterMenuItem::Kind kind);

public Q_SLOTS:
    void refresh();

private:
    Controller &m_controller;
    PanelNavigation &m_navigation;
    FooterButton *m_keepAwake = nullptr;
    FooterButton *m_settings = nullptr;
    QAbstractButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    UrlOpener *m_opener = nullptr;
};

} // namespace tamb
