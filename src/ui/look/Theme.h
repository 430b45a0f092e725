#pragma once

#include "core/Date.h"
#include "core/ProgramState.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QString>

#include <optional>
#include <string>

// The interface's one set of style constants: every colour, opacity, font and spacing that the
// views draw with lives here, so a view never writes a literal colour or size.
//
// Usage:
//     painter.setPen(Theme::level(Theme::Level::secondary));
//     label->setFont(Theme::font(11.5, QFont::Medium));
//     tag->setText(Theme::duration(row.since, now));
//
// Sizes are logical pixels ("points" of the design), fractional sizes kept. The panel and the
// settings window are always dark, so the three text levels are white at fixed opacities whatever
// the desktop's theme.
namespace tamb::Theme {

// Named colours.
QColor amber();     // agents that need their user; the eye's attention pupil
QColor red();       // errors, heat
QColor hairline();  // 1 px separators
QColor wash();      // quiet panel backgrounds
QColor washHover(); // hovered rows, the active footer button
QColor focusRing(); // around the control the keyboard's focus is on

// The foreground levels of the dark scheme: full, dimmer, dimmest.
enum class Level { primary, secondary, tertiary };
inline constexpr double primaryOpacity = 0.85;
inline constexpr double secondaryOpacity = 0.55;
inline constexpr double tertiaryOpacity = 0.25;
QColor level(Level level);
inline QColor primary()
{
    return level(Level::primary);
}
inline QColor secondary()
{
    return level(Level::secondary);
}
inline QColor tertiary()
{
    return level(Level::tertiary);
}

// White or black at an opacity, for the fills the views name that way.
QColor white(double opacity);
QColor black(double opacity);

// The panel's surfaces: the opaque dark grey behind snapshots and behind the panel where no
// compositor runs, and the black shade the panel's stack lays over it.
QColor panelBackground();
QColor panelShade();
// The panel window's own fill under its content: see-through where a compositor blends it.
QColor panelWindowFill(bool translucent);
inline constexpr double panelCornerRadius = 12;
inline constexpr double panelWidth = 340;

// The desktop's general interface font (or the family the application set, as the tests and the
// snapshot renderer do) at a pixel size and weight.
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);

// The ease-out curve of the interface's animations (the standard cubic 0, 0, 0.58, 1).
QEasingCurve easeOut();

// The small views' measures.
namespace Metrics {
inline constexpr double statusMarkBox = 12;     // every state glyph is centred in this square
inline constexpr double statusRingDiameter = 8; // the idle / quiet working ring
inline constexpr double statusRingLine = 1.2;
inline constexpr double progressRingBox = 9; // the progress ring and the spinner
inline constexpr double progressRingLine = 1.5;
inline constexpr double spinnerStrokeEnd = 0.7; // the spinner draws the first 70 % of its circle
inline constexpr int spinnerPeriodMs = 1100;    // one full turn
inline constexpr int spinnerSteps = 8;          // a turn in eight 45° steps: as fine as a 12 px mark needs
inline constexpr int spinnerFrameMs = spinnerPeriodMs / spinnerSteps; // about 7 frames a second
inline constexpr int progressAnimationMs = 300;
inline constexpr double statusLineFont = 11.5;
inline constexpr double remoteMarkSymbol = 9;
inline constexpr double timeTagFont = 11;
inline constexpr double timeTagSymbol = 8;
inline constexpr double timeTagSpacing = 3;
inline constexpr double linkButtonFont = 11.5;
inline constexpr double linkButtonSymbol = 10;
inline constexpr double linkButtonSpacing = 4;
inline constexpr double solidButtonFont = 11.5;
inline constexpr double solidButtonPaddingX = 12;
inline constexpr double solidButtonPaddingY = 4;
inline constexpr double solidButtonOpacity = 0.88;
inline constexpr double solidButtonHoverOpacity = 1.0;
inline constexpr double footerButtonFont = 11.5;
inline constexpr double footerButtonSpacing = 5;
inline constexpr double footerButtonPaddingX = 7;
inline constexpr double footerButtonHeight = 22;
inline constexpr double footerButtonRadius = 6;
inline constexpr double switchWidth = 26;
inline constexpr double switchHeight = 15;
inline constexpr double switchKnobInset = 2.5;
inline constexpr int switchAnimationMs = 180;
inline constexpr double focusRingRadius = 9;         // the panel's
inline constexpr double settingsFocusRingRadius = 5; // the settings window's, nearer its controls' small corners
} // namespace Metrics

// Further ahead than anyone waits: a hold that ends later than this reads as one until stopped.
inline constexpr Duration horizon = 365.0 * 24 * 3600;
// Whether an end is, for the reader, never: the distant future itself or past the horizon from now.
bool endsNever(Date end, Date now);

// Elapsed and remaining times: "0s" … "59s", "1m" … "59m", then "1h00", "25h00".
QString duration(Date from, Date to);
// Chosen hold lengths: "15m", "1h", "1h 30m"; no length, or one past the horizon, is a hold until
// stopped, "∞".
QString longDuration(std::optional<Duration> seconds);

} // namespace tamb::Theme

namespace tamb {

// An agent's state in words: "Working", "Needs approval", "Needs you"…
QString stateLabel(ProgramState state, const std::optional<std::string> &kind);

} // namespace tamb
