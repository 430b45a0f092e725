#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace tamb {

// The periodic re-render of a view that shows times: every 15 s while the view is shown, once more
// when it is shown again, and no timer at all while it is hidden.
//
// Usage:
//     m_timeline = new Timeline(this, [this] { refresh(); });
class Timeline : public QObject {
    Q_OBJECT

public:
    Timeline(QWidget *view, std::function<void()> tick);

    bool isRunning() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_tick;
    QTimer m_timer;
};

} // namespace tamb
