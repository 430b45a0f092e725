#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tamb {

// The settings window is dark whatever the desktop's theme: its standard controls (the pickers,
// the push buttons, the scroll bars, the panel's too) are drawn by Qt's Fusion style from a
// palette made of the Theme's colours.

QPalette settingsPalette();

// The pop-up menus of the pickers: the window's palette on a ground a step lighter, so that a
// menu stands out from the window it opens over.
QPalette settingsMenuPalette();

// The ring around the control the keyboard is on: light enough to stand out at least 3:1 from the
// window's ground (the style's own rings are drawn from the palette's highlight, this colour too).
QColor settingsFocusColour();

// Gives a standard control the settings window's look: the Fusion style, the small control font.
void useSettingsLook(QWidget *control);

} // namespace tamb
