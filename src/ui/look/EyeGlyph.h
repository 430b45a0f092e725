#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The eye that stands in the tray, the panel header, the settings window and the snapshots. It is
// designed in a box 20 wide and 16 high (origin top left, y down) and drawn from these paths at
// any size, so every place shares one drawing.
//
// Usage:
//     EyeGlyph::draw(painter, rect, mood(controller), 1.5, Theme::primary());
//     trayIcon->setIcon(EyeGlyph::menuBarIcon(mood(controller), hostProbe.tints()));
namespace tamb::EyeGlyph {

// Resting: nothing keeps the computer awake. Attention: it is kept awake and some agent waits for
// its user. Awake: it is kept awake and no agent waits.
enum class Mood { awake = 0, attention = 1, resting = 2 };

inline constexpr double boxWidth = 20;
inline constexpr double boxHeight = 16;
inline constexpr double menuBarLineWidth = 1.5;

// The amber of the attention pupil (Theme::amber is this colour).
QColor attentionColor();

// The lids and lashes, to be stroked; open for awake and attention, closed for resting.
QPainterPath outline(Mood mood);
// The pupil, to be filled; empty for the closed eye.
QPainterPath pupil(Mood mood);

// The eye fitted into frame (scaled by the smaller of width / 20 and height / 16) and centred:
// the outline stroked in foreground, lineWidth in box units, round caps and joins; the pupil filled
// in the attention colour for attention, else in foreground.
void draw(QPainter &painter, const QRectF &frame, Mood mood, double lineWidth, const QColor &foreground);

// The tray's colour for the eye where the host shows the icon's pixels as they are: light, with a
// dark rim (trayHalo) so that it reads on dark and light bars alike; the attention pupil stays amber.
QColor trayForeground();
QColor trayHalo();
// The tray image at a logical size and device pixel ratio (20 x 16 for the design's own size).
QImage menuBarImage(Mood mood, QSizeF size = QSizeF(boxWidth, boxHeight), qreal devicePixelRatio = 1);
// An icon that draws the eye from its paths at whatever size the tray asks for. For a host that
// tints icons to its bar's text colour it names its symbolic icon (symbolicIconName), when that
// icon is installed in the session's data directories; else it has no name and the host shows the
// pixels, which read on light and dark bars alike.
QIcon menuBarIcon(Mood mood, bool hostTints);

// "tamb-awake-symbolic", "tamb-attention-symbolic", "tamb-resting-symbolic": the icon theme names
// of the eye (installed into the hicolor theme's scalable/status directory).
QString symbolicIconName(Mood mood);
// That icon's SVG: the outline as a filled shape (hosts tint fills, not strokes) in a neutral grey
// that a host replaces with its text colour; the attention pupil is an ellipse of its own amber,
// which tinting leaves as it is.
QString symbolicSvg(Mood mood);

} // namespace tamb::EyeGlyph
