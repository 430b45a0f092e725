/*
 * Runs a callback on a timer that the view's Show and Hide events start and stop, with an
 * immediate tick on each Show.
 */
#include "Timeline.h"

#include "Theme.h"

#include <QEvent>
#include <QWidget>

namespace tamb {

Timeline::Timeline(QWidget *view, std::function<void()> tick)
    : QObject(view), m_tick(std::move(tick))
{
    m_timer.setInterval(Theme::Metrics::timelineMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_tick(); });
    view->installEventFilter(this);
    if (view->isVisible())
        m_timer.start();
}

bool Timeline::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        m_tick();
        m_timer.start();
    } else if (event->type() == QEvent::Hide) {
        m_timer.stop();
    }
    // Returning false lets the view still handle Show and Hide itself.
    return false;
}

} // namespace tamb
