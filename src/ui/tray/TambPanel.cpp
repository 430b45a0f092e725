#include "ui/tray/TambPanel.h"

#include "ui/look/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template<typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&free)>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Up to `count` 32-bit values of a CARDINAL property of the root window.
std::vector<quint32> rootCardinals(xcb_connection_t *connection, xcb_window_t root, const char *name,
                                   std::uint32_t count)
{
    const xcb_atom_t property = atom(connection, name);
    if (property == XCB_ATOM_NONE)
        return {};
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_CARDINAL, 0, count),
                               nullptr),
        &free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

QRectF coveredRect(QSize size, double ratio)
{
    if (ratio <= 0)
        return QRectF(QPointF(), QSizeF(size));
    return {0, 0, std::round(size.width() * ratio) / ratio, std::round(size.height() * ratio) / ratio};
}

QRegion roundedRegion(QSize size, double radius)
{
    const int w = size.width();
    const int h = size.height();
    radius = std::min({radius, w / 2.0, h / 2.0});
    QRegion region;
    int spanStart = -1;
    int spanInset = 0;
    // Rows with the same inset make one rectangle; a row's inset is measured at its pixels'
    // centres, the same from the top and from the bottom edge.
    for (int y = 0; y <= h; ++y) {
        int inset = -1;
        if (y < h) {
            const double centre = y + 0.5;
            const double dy = std::max({0.0, radius - centre, centre - (h - radius)});
            inset = int(std::ceil(radius - std::sqrt(radius * radius - dy * dy) - 0.5));
        }
        if (spanStart >= 0 && inset == spanInset)
            continue;
        if (spanStart >= 0 && spanInset * 2 < w)
            region += QRect(spanInset, spanStart, w - 2 * spanInset, y - spanStart);
        spanStart = y;
        spanInset = inset;
    }
    return region;
}

bool compositorRuns()
{
    if (onWayland())
        return true;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const xcb_atom_t selection = atom(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    const XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

std::optional<QRectF> desktopWorkArea(const QScreen &screen)
{
    xcb_connection_t *connection = onWayland() ? nullptr : x11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_screen_t *x = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!x)
        return std::nullopt;
    const std::vector<quint32> current = rootCardinals(connection, x->root, "_NET_CURRENT_DESKTOP", 1);
    // Four values (x, y, width, height) for each desktop; the first desktop's where the current
    // one has none.
    constexpr std::uint32_t desktopsRead = 64;
    const std::vector<quint32> areas = rootCardinals(connection, x->root, "_NET_WORKAREA", 4 * desktopsRead);
    if (areas.size() < 4)
        return std::nullopt;
    std::size_t at = current.empty() ? 0 : 4 * std::size_t(current.front());
    if (at + 4 > areas.size())
        at = 0;
    const quint32 *area = areas.data() + at;
    // The window system counts device pixels; Qt scales them about the screen's top left corner.
    const QPointF origin = screen.geometry().topLeft();
    const double ratio = screen.devicePixelRatio();
    const QRectF native(area[0], area[1], area[2], area[3]);
    return QRectF(origin + (native.topLeft() - origin) / ratio, native.size() / ratio);
}

TambPanel::TambPanel(QWidget *parent)
    : QWidget(parent)
      // A Wayland client cannot grab or place a popup of its own; there the panel is a tool window
      // that closes when it loses the focus. Without a window system there is no grab either.
      ,
      m_popup(!onWayland() && !headless())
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
    // The painter's own scale: the window's device pixels, or an image's the panel is rendered to.
    const QRectF covered = coveredRect(size(), painter.deviceTransform().m22());
    if (!m_translucent && !mask().isEmpty()) {
        // Opaque, the mask alone cuts the corners: a smooth edge drawn here would blend with the
        // window's light background in the corner pixels the mask keeps.
        painter.fillRect(covered, Theme::panelWindowFill(false));
        return;
    }
    painter.fillPath(roundedOutline(covered), Theme::panelWindowFill(m_translucent));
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
        setMask(roundedRegion(size(), Theme::panelCornerRadius));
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
