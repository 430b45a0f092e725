#include "ui/tray/SizeReportingHost.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tamb {

SizeReportingHost::SizeReportingHost(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

SizeReportingHost::~SizeReportingHost()
{
    // Contents replaced just before the host goes must not outlive what they were built on.
    for (const QPointer<QWidget> &retired : std::as_const(m_retired))
        delete retired.data();
}

void SizeReportingHost::setContent(QWidget *content)
{
    if (m_content) {
        m_content->removeEventFilter(this);
        // The content may be replaced from inside one of its own handlers (the footer's gear), so
        // it goes once the event that got here has finished: hidden at once, deleted right after.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        // Several may wait at once: a content replaced twice before the event loop runs again.
        m_retired.removeIf([](const QPointer<QWidget> &retired) { return retired.isNull(); });
        m_retired.append(m_content);
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        content->installEventFilter(this);
        content->show();
    }
    scheduleCheck();
}

QSize SizeReportingHost::fittingSize() const
{
    if (!m_content)
        return {0, 0};
    // Within the content's own limits: a content of fixed size may leave its hint unset.
    return m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
}

bool SizeReportingHost::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        scheduleCheck();
    return handled;
}

bool SizeReportingHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        scheduleCheck();
    return QWidget::eventFilter(watched, event);
}

void SizeReportingHost::scheduleCheck()
{
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, &SizeReportingHost::reportIfChanged);
}

void SizeReportingHost::reportIfChanged()
{
    m_checkPending = false;
    const QSize size = fittingSize();
    if (size == m_lastSize)
        return;
    m_lastSize = size;
    if (m_onFittingSizeChange)
        m_onFittingSizeChange();
}

} // namespace tamb
