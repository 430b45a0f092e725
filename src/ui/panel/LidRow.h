#pragma once

#include "ui/panel/LidRowStatus.h"

#include <QWidget>

namespace tamb {

class BaselineRow;
class Controller;
class InkSwitch;
class LinkButton;
class PanelNavigation;
class SymbolView;

// The panel's one-line control for staying awake with the lid closed: a laptop, the title, what
// the mode does right now in the tone's colours, and at the right either the mode's switch (once
// the one-time setup is installed) or a "Set up" link that starts the administrator setup and
// reads "Waiting…" until that setup ends.
//
// It follows the controller's closed-lid properties; `installing` starts false with every new row.
//
// Usage:
//     auto *lid = new LidRow(controller, navigation, panel);
class LidRow : public QWidget {
    Q_OBJECT

public:
    LidRow(Controller &controller, PanelNavigation &navigation, QWidget *parent = nullptr);

    // What was shown at the last render.
    const LidRowStatus &status() const { return m_status; }
    bool installing() const { return m_installing; }
    QColor iconColour() const;
    QColor statusColour() const;

    InkSwitch *lidSwitch() const { return m_switch; }
    LinkButton *setupButton() const { return m_setup; }

public Q_SLOTS:
    void refresh();

private:
    void setUp();

    Controller &m_controller;
    SymbolView *m_icon = nullptr;
    BaselineRow *m_statusLine = nullptr;
    InkSwitch *m_switch = nullptr;
    LinkButton *m_setup = nullptr;
    LidRowStatus m_status;
    bool m_installing = false;
};

} // namespace tamb
