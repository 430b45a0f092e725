#pragma once

#include "ui/panel/KeepAwakeRules.h"

#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tamb {

class BaselineRow;
class Controller;

// Takes the drawer's place while a manual hold runs: when it ends, the time left, "+30m" (for a
// hold with an end) and "Stop", over a thin bar that empties as the hold runs out. With no hold it
// shows nothing and takes no room.
//
// It follows the controller's records and decisions (a hold that starts, moves, ends or expires)
// and re-renders on each tick of the panel's 15 s timeline (`refresh()`).
//
// Usage:
//     auto *strip = new ActiveHoldStrip(controller, panel);
//     strip->setVisible(controller.manualHold().has_value());
class ActiveHoldStrip : public QWidget {
    Q_OBJECT

public:
    explicit ActiveHoldStrip(Controller &controller, QWidget *parent = nullptr);

    // What was shown at the last render; none while no hold runs.
    const std::optional<KeepAwake::StripContent> &content() const { return m_content; }

    QAbstractButton *extendButton() const { return m_extend; }
    QAbstractButton *stopButton() const { return m_stop; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRow();

    Controller &m_controller;
    BaselineRow *m_row = nullptr;
    int m_title = 0;
    int m_timeLeft = 0;
    int m_extendItem = 0;
    QAbstractButton *m_extend = nullptr;
    QAbstractButton *m_stop = nullptr;
    std::optional<KeepAwake::StripContent> m_content;
};

} // namespace tamb
