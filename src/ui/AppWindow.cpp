/*
 * Keeps at most one window open for each AppWindow. show() builds that window from the content
 * factory when none is open. The window deletes itself when closed, and its destroyed signal
 * clears m_window, so the next show() builds a new one.
 */
#include "AppWindow.h"

#include "SettingsLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QScreen>

namespace tamb {

AppWindow::AppWindow(QString title, std::function<QWidget *()> makeContent, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_makeContent(std::move(makeContent))
{
}

AppWindow::~AppWindow()
{
    // The window has no parent, so it is deleted here; after a close the pointer is null, and
    // deleting null does nothing.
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
        // Centring uses the frame geometry, decorations included, after adjustSize has fixed the
        // content's size.
        if (const QScreen *screen = window->screen()) {
            QRect frameRect = window->frameGeometry();
            frameRect.moveCenter(screen->availableGeometry().center());
            window->move(frameRect.topLeft());
        }
        connect(window, &QObject::destroyed, this, &AppWindow::release);
        m_window = window;
    }
    // For a window that is already open, only these three steps run, bringing it to the front
    // again.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppWindow::release()
{
    m_window = nullptr;
}

} // namespace tamb
