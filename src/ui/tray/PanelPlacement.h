#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tamb {

// Where the floating panel goes, in Qt's screen coordinates (y down).
//
// The panel hangs 6 px under the tray icon with its left edge at the icon's left edge, kept 8 px
// inside the available area on the right; the left margin wins when both cannot hold. A tray at
// the bottom of the screen would push the panel off the area, so there it sits 6 px above the
// icon instead. Trays that report no icon geometry (StatusNotifierItem hosts) get a small
// rectangle around the pointer at the click in its place.
//
// Whatever stands for the icon, the panel lies wholly inside the available area (the screen less
// the bars that reserve space): an icon inside a bar hangs it 6 px from the bar's edge, an anchor
// with no room on either side puts it as near as fits, and a panel taller than the area is cut
// to the area less 6 px at either edge.
struct PanelPlacementInput {
    QSizeF panelSize;           // the content's fitting size
    std::optional<QRectF> icon; // the tray icon's geometry, when the tray reports one
    QPointF pointer;            // the pointer at the click
    QRectF available;           // the screen's available area; empty when there is no screen
};

// The rectangle that stands for the icon: its geometry, or the pointer's small rectangle.
QRectF iconRectangle(const std::optional<QRectF> &icon, QPointF pointer);

// The area a panel may take on a screen: the screen's available area as Qt reports it, narrowed to
// the desktop's work area as the window manager publishes it (the screen less every bar that
// reserves space, one rectangle for the whole desktop). Qt takes that work area in only after a
// screen change for screens made from RandR monitors, so until then it reports the whole screen.
// A work area that misses the screen altogether is no guide and is left out.
QRectF screenWorkArea(const QRectF &available, const std::optional<QRectF> &desktopWorkArea);

// The panel's frame, or none when the content has no height (a closed panel's empty content). Its
// height is less than the content's when the area is too low for it.
std::optional<QRectF> panelFrame(const PanelPlacementInput &input);

// True when the point lies in the icon's rectangle grown by 2 px on every side; the left and top
// edges belong to it, the right and bottom ones do not.
bool iconFrameContains(const QRectF &icon, QPointF point);

// "(x, y)" and "(x, y, width, height)" with every number in its shortest exact decimal form with at
// least one fractional digit (512 is "512.0", 12.5 stays "12.5"), for the panel's log lines.
QString pointText(QPointF point);
QString rectText(const QRectF &rect);

} // namespace tamb
