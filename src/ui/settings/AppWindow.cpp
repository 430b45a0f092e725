#include "ui/settings/AppWindow.h"

#include "ui/look/SettingsLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tamb {

QPoint windowPosition(QSize frame, QRect available)
{
    QRect placed(QPoint(), frame);
    placed.moveCenter(available.center());
    // Right and bottom first, so that the top left corner wins when the window is the larger.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    return placed.topLeft();
}

QSize windowSize(QSize wanted, int least, QRect available, QMargins frame)
{
    const int room = available.height() - frame.top() - frame.bottom();
    return {wanted.width(), std::max(least, std::min(wanted.height(), room))};
}

AppWindow::AppWindow(QString title, std::function<QWidget *()> makeContent, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_makeContent(std::move(makeContent))
{
}

AppWindow::~AppWindow()
{
    delete m_window.data();
}

void AppWindow::show()
{
    // tamb lives in the tray: its last window closing is no reason to quit.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!m_window) {
        auto *window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(m_title);
        window->setPalette(settingsPalette());
        window->setAutoFillBackground(true);
        auto *frame = new QVBoxLayout(window);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->setSizeConstraint(QLayout::SetNoConstraint); // fit() alone sizes the window
        m_content = m_makeContent();
        frame->addWidget(m_content);
        connect(window, &QObject::destroyed, this, &AppWindow::release);
        m_window = window;
        m_placedIn = QRect();
        fit();
        window->installEventFilter(this);
    }
    // show() alone leaves a window the user minimised minimised, out of sight.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (QWindow *handle = m_window->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &AppWindow::followScreen, Qt::UniqueConnection);
    followScreen();
}

bool AppWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::LayoutRequest: // the content's wanted size changed
        case QEvent::Show:
        case QEvent::Move: // among others, the window manager framed the window
            fit();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppWindow::followScreen()
{
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, &AppWindow::fit);
    fit();
}

void AppWindow::fit()
{
    if (!m_window || !m_content)
        return;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Known once the window manager has framed the window; none before the first showing.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QSize wanted =
        m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    const QSize size = windowSize(wanted, m_content->minimumHeight(), available, frame);
    if (m_window->size() != size || m_window->minimumSize() != m_window->maximumSize())
        m_window->setFixedSize(size);
    if (available == m_placedIn && frame == m_placedWith)
        return;
    // Placed on building, and again only when a changed area or frame leaves the window reaching
    // out of the area: a window the user moved, or took to another screen, stays where it is.
    const bool first = m_placedIn.isNull();
    m_placedIn = available;
    m_placedWith = frame;
    const QSize framed = size.grownBy(frame);
    if (first || !available.contains(QRect(m_window->frameGeometry().topLeft(), framed)))
        m_window->move(windowPosition(framed, available));
}

void AppWindow::release()
{
    m_window = nullptr;
}

} // namespace tamb
