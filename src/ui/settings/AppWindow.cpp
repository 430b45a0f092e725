#include "ui/settings/AppWindow.h"

#include "ui/look/SettingsLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScreen>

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
        frame->setSizeConstraint(QLayout::SetFixedSize); // the content's size, never resized
        frame->addWidget(m_makeContent());
        window->adjustSize();
        if (const QScreen *screen = window->screen())
            window->move(windowPosition(window->frameGeometry().size(), screen->availableGeometry()));
        connect(window, &QObject::destroyed, this, &AppWindow::release);
        m_window = window;
    }
    // show() alone leaves a window the user minimised minimised, out of sight.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppWindow::release()
{
    m_window = nullptr;
}

} // namespace tamb
