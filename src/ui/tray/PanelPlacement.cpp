#include "ui/tray/PanelPlacement.h"

#include <algorithm>
#include <charconv>

namespace tamb {

namespace {

constexpr double edgeMargin = 8;
constexpr double iconGap = 6;
constexpr double pointerHalfSize = 8;
constexpr double iconSlack = 2;

QString numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) // "nan" and "inf" stay as they are
        text += ".0";
    return QString::fromStdString(text);
}

} // namespace

QRectF iconRectangle(const std::optional<QRectF> &icon, QPointF pointer)
{
    if (icon && !icon->isEmpty())
        return *icon;
    return {pointer.x() - pointerHalfSize, pointer.y() - pointerHalfSize, 2 * pointerHalfSize, 2 * pointerHalfSize};
}

QRectF screenWorkArea(const QRectF &available, const std::optional<QRectF> &desktopWorkArea)
{
    if (!desktopWorkArea)
        return available;
    const QRectF narrowed = available & *desktopWorkArea;
    return narrowed.isEmpty() ? available : narrowed;
}

std::optional<QRectF> panelFrame(const PanelPlacementInput &input)
{
    const double w = input.panelSize.width();
    double h = input.panelSize.height();
    if (h <= 0)
        return std::nullopt;
    const QRectF icon = iconRectangle(input.icon, input.pointer);
    const QRectF &area = input.available;

    double x = std::min(icon.left(), area.right() - w - edgeMargin);
    if (x <= area.left() + edgeMargin)
        x = area.left() + edgeMargin;

    // With no screen known, below the icon is all we have.
    if (area.isEmpty())
        return QRectF(x, icon.bottom() + iconGap, w, h);

    // A panel taller than the area is cut to it (its content scrolls), 6 px from either edge.
    const double top = area.top() + iconGap;
    const double bottom = area.bottom() - iconGap;
    h = std::min(h, std::max(bottom - top, 1.0));
    // An icon inside a bar that reserves space hangs the panel from the bar's edge, not from the
    // icon: the panel never covers the bar.
    const double anchorTop = std::clamp(icon.top(), area.top(), area.bottom());
    const double anchorBottom = std::clamp(icon.bottom(), area.top(), area.bottom());
    double y = anchorBottom + iconGap;
    if (y + h > area.bottom()) {
        // A tray at the bottom of the screen: above the icon, when there is room.
        const double above = anchorTop - iconGap - h;
        y = above >= area.top() ? above : std::clamp(y, top, bottom - h);
    }
    return QRectF(x, y, w, h);
}

bool iconFrameContains(const QRectF &icon, QPointF point)
{
    const QRectF grown = icon.adjusted(-iconSlack, -iconSlack, iconSlack, iconSlack);
    return point.x() >= grown.left() && point.x() < grown.right() && point.y() >= grown.top()
        && point.y() < grown.bottom();
}

QString pointText(QPointF point)
{
    return QStringLiteral("(%1, %2)").arg(numberText(point.x()), numberText(point.y()));
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(numberText(rect.x()), numberText(rect.y()), numberText(rect.width()), numberText(rect.height()));
}

} // namespace tamb
