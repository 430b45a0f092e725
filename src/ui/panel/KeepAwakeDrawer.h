#pragma once

#include "ui/panel/KeepAwakeRules.h"

#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tamb {

class BaselineRow;
class Controller;
class PanelNavigation;
class StepSlider;

// The card in which the user picks how long to keep the computer awake and starts that manual
// hold: a heading with the chosen duration and when it would end, the step slider over the offered
// durations, "Cancel" and "Start". The chosen position lives in the user default "manualHoldStop"
// (read clamped, written as the slider reports it), so the drawer keeps no choice of its own.
// "Cancel" and "Start" close it by clearing PanelNavigation::keepAwakeOpen.
//
// It follows the power source (the number of durations) and re-renders on each tick of the
// panel's 15 s timeline (`refresh()`).
//
// Usage:
//     auto *drawer = new KeepAwakeDrawer(controller, navigation, panel);
//     drawer->setVisible(!controller.manualHold() && navigation.keepAwakeOpen());
class KeepAwakeDrawer : public QWidget {
    Q_OBJECT

public:
    KeepAwakeDrawer(Controller &controller, PanelNavigation &navigation, QWidget *parent = nullptr);

    // The raw stored position, and what was shown at the last render.
    int storedIndex() const;
    int shownIndex() const;
    KeepAwake::DrawerHeading heading() const;

    StepSlider *slider() const { return m_slider; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *startButton() const { return m_start; }

public Q_SLOTS:
    // Renders afresh from the stored position, the power source and the controller's clock.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return or Enter on the slider starts the hold, as "Start" does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void store(int index);
    void start();
    void close();

    Controller &m_controller;
    PanelNavigation &m_navigation;
    BaselineRow *m_heading = nullptr;
    int m_duration = 0;
    int m_end = 0;
    StepSlider *m_slider = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_start = nullptr;
    std::optional<Duration> m_shownStop;
};

} // namespace tamb
