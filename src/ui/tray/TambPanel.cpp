#include "ui/tray/TambPanel.h"

#include "ui/look/Theme.h"

#include <QGuiApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <xcb/xcb.h>

#include <memory>

namespace tamb {

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Platforms with no window system (images, tests): nothing to grab, raise or shape there.
bool headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QPainterPath roundedOutline(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, Theme::panelCornerRadius, Theme::panelCornerRadius);
    return path;
}

} // namespace

bool compositorRuns()
{
    if (onWayland())
        return true;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    static const char name[] = "_NET_WM_CM_S0";
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, sizeof name - 1, name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

TambPanel::TambPanel(QWidget *parent)
    : QWidget(parent)
    // A Wayland client cannot grab or place a popup of its own; there the panel is a tool window
    // that closes when it loses the focus. Without a window system there is no grab either.
    , m_popup(!onWayland() && !headless())
{
    if (m_popup)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    else if (headless())
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint); // shown without a raise, which it can't do
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("tamb"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(static_cast<int>(Theme::panelWidth), 400);
}

void TambPanel::prepareToShow()
{
    setTranslucent(compositorRuns());
}

void TambPanel::setTranslucent(bool translucent)
{
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    // The visual (with or without alpha) is chosen when the native window is made.
    if (testAttribute(Qt::WA_WState_Created) && !isVisible())
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    update();
}

void TambPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_translucent)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(roundedOutline(rect()), Theme::panelWindowFill(m_translucent));
}

void TambPanel::mousePressEvent(QMouseEvent *event)
{
    // Under the popup's grab a press anywhere on the screen arrives here; inside the panel it is
    // one that no child took.
    event->accept();
    // Left and right presses close it, as any click elsewhere on the desktop would; the other
    // buttons are not clicks on anything.
    const bool closingButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (closingButton && !rect().contains(event->position().toPoint()))
        Q_EMIT pressedOutside(event->globalPosition(), event->button(), event->timestamp());
}

void TambPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content paints square; the mask keeps its corners inside the rounded outline.
    if (!headless())
        setMask(QRegion(roundedOutline(QRectF(rect()).adjusted(0, 0, 0.5, 0.5)).toFillPolygon().toPolygon()));
}

void TambPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}

void TambPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_popup && event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        Q_EMIT pressedOutside(QCursor::pos(), Qt::NoButton, 0);
}

} // namespace tamb
