/*
 * Builds the dark palettes for the settings window's standard controls and applies them together
 * with the Fusion style. Theme colours such as wash and white(0.12) are translucent, so over()
 * flattens each one onto the opaque panel background, and the palette then holds opaque colours.
 * settingsMenuPalette starts from settingsPalette and changes only the ground and the highlight.
 * useSettingsLook applies the shared style, the palette and the font to one control.
 */
#include "ui/look/SettingsLook.h"

#include "ui/look/Theme.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tamb {

namespace {

// `top` laid over the opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom)
{
    // This is a per-channel source-over blend with an opaque result. For example, white(0.05) over
    // a 0.11 grey gives 1·0.05 + 0.11·0.95 = 0.1545 in each channel.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace

QPalette settingsPalette()
{
    const QColor background = Theme::panelBackground();
    QPalette palette;
    // Active and Inactive get the same colours, so the window looks the same whether or not it has
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, over(Theme::wash(), background));
        palette.setColor(group, QPalette::AlternateBase, over(Theme::washHover(), background));
        palette.setColor(group, QPalette::Button, over(Theme::white(0.12), background));
        palette.setColor(group, QPalette::Light, over(Theme::white(0.2), background));
        palette.setColor(group, QPalette::Midlight, over(Theme::white(0.16), background));
        palette.setColor(group, QPalette::Mid, over(Theme::white(0.06), background));
        palette.setColor(group, QPalette::Dark, over(Theme::black(0.5), background));
        // Shadow, BrightText and HighlightedText are set directly rather than blended over the
        // background; Shadow therefore keeps its alpha.
        palette.setColor(group, QPalette::Shadow, Theme::black(0.6));
        palette.setColor(group, QPalette::WindowText, over(Theme::primary(), background));
        palette.setColor(group, QPalette::Text, over(Theme::primary(), background));
        palette.setColor(group, QPalette::ButtonText, over(Theme::primary(), background));
        palette.setColor(group, QPalette::BrightText, Theme::white(1));
        // Fusion draws its focus rings from the highlight, a little darker.
        palette.setColor(group, QPalette::Highlight, settingsFocusColour());
        palette.setColor(group, QPalette::HighlightedText, Theme::white(1));
        palette.setColor(group, QPalette::ToolTipBase, background);
        palette.setColor(group, QPalette::ToolTipText, over(Theme::primary(), background));
        palette.setColor(group, QPalette::PlaceholderText, over(Theme::tertiary(), background));
    }
    // Only these roles are set for Disabled. Every other disabled role keeps the colour of the
    // default-constructed QPalette.
    palette.setColor(QPalette::Disabled, QPalette::Window, background);
    palette.setColor(QPalette::Disabled, QPalette::Base, over(Theme::wash(), background));
    palette.setColor(QPalette::Disabled, QPalette::Button, over(Theme::white(0.06), background));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, over(Theme::tertiary(), background));
    palette.setColor(QPalette::Disabled, QPalette::Text, over(Theme::tertiary(), background));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, over(Theme::tertiary(), background));
    palette.setColor(QPalette::Disabled, QPalette::Light, background);
    return palette;
}

QColor settingsFocusColour()
{
    return over(Theme::focusRing(), Theme::panelBackground());
}

QPalette settingsMenuPalette()
{
    QPalette palette = settingsPalette();
    const QColor ground = over(Theme::washHover(), Theme::panelBackground());
    // Disabled is included here so that greyed-out menu entries sit on the same lighter ground as
    // the rest.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, ground);
        palette.setColor(group, QPalette::Base, ground);
        // The entry under the keyboard or the pointer: a quiet grey behind white text.
        palette.setColor(group, QPalette::Highlight, over(Theme::white(0.22), Theme::panelBackground()));
    }
    return palette;
}

void useSettingsLook(QWidget *control)
{
    // One style object for every control, alive as long as the application.
    static QStyle *const fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (fusion)
        control->setStyle(fusion);
    control->setPalette(settingsPalette());
    // Theme::font turns this fractional pixel size into a point size, so the half pixel is kept.
    control->setFont(Theme::font(11.5));
}

} // namespace tamb
