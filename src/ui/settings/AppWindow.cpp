#include "ui/settings/AppWindow.h"

#include "ui/look/SettingsLook.h"
#include "ui/tray/PanelPlacement.h"
#include "ui/tray/TambPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamb {

namespace {

// An edge in whole pixels on the inner side of an exact one; a hair of floating-point error off a
// whole number is no pixel.
int innerStart(double edge)
{
    return int(std::ceil(edge - 1e-6));
}

int innerEnd(double edge)
{
    return int(std::floor(edge + 1e-6));
}

ScreenAreas areasOf(const QScreen &screen)
{
    return {screen.geometry(), screen.availableGeometry(), desktopWorkArea(screen)};
}

} // namespace

QRect usableArea(const ScreenAreas &screen)
{
    const QRectF exact = screenWorkArea(QRectF(screen.available), screen.workArea) & QRectF(screen.geometry);
    if (exact.isEmpty())
        return screen.available;
    const int left = innerStart(exact.left());
    const int top = innerStart(exact.top());
    return {left, top, innerEnd(exact.right()) - left, innerEnd(exact.bottom()) - top};
}

int openingScreen(const std::vector<QRect> &screens, QPoint near)
{
    int nearest = -1;
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < int(screens.size()); ++i) {
        const QRect &screen = screens[std::size_t(i)];
        if (screen.contains(near))
            return i;
        const qint64 dx = near.x() - std::clamp(near.x(), screen.left(), screen.right());
        const qint64 dy = near.y() - std::clamp(near.y(), screen.top(), screen.bottom());
        if (dx * dx + dy * dy < shortest) {
            shortest = dx * dx + dy * dy;
            nearest = i;
        }
    }
    return nearest;
}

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

void AppWindow::show(std::optional<QPoint> near)
{
    // tamb lives in the tray: its last window closing is no reason to quit.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!m_window) {
        auto *window = new QWidget(
            nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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
        // Qt puts a new window on the primary screen, which may be another monitor than the one
        // the user clicked on.
        const QList<QScreen *> screens = QGuiApplication::screens();
        std::vector<QRect> geometries;
        for (const QScreen *screen : screens)
            geometries.push_back(screen->geometry());
        const QScreen *primary = QGuiApplication::primaryScreen();
        const int at = openingScreen(geometries, near.value_or(primary ? primary->geometry().center() : QPoint()));
        if (at >= 0)
            window->setScreen(screens[at]);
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
        default: break;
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
    const QRect available = usableArea(areasOf(*screen));
    // Known once the window manager has framed the window; none before the first showing.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QSize wanted = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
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
