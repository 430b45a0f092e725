/*
 * Shows the glyphs that `systemGlyphs` derives from four controller readings, laid out on one
 * line, each with its tooltip. `refresh` recomputes the list on any of the four change signals and
 * asks for a new size and a repaint only when the list differs. `place` lays the glyphs out again
 * from the font metrics each time it is called, so `sizeHint`, tooltip hit-testing and painting
 * all use the same rectangles; `tooltipAt` and `paintEvent` shift them down by the same offset to
 * centre the line in a taller widget.
 */
#include "ui/panel/SystemGlyphs.h"

#include "app/Controller.h"
#include "ui/look/Symbols.h"
#include "ui/look/TabularDigits.h"
#include "ui/look/Theme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tamb {

namespace {

constexpr double glyphSize = 11;
constexpr double spacing = 9;
constexpr double textSpacing = 2;

QFont glyphFont()
{
    return Theme::font(glyphSize, QFont::Medium);
}

QColor tintColour(SystemGlyph::Tint tint)
{
    switch (tint) {
    case SystemGlyph::Tint::amber: return Theme::amber();
    case SystemGlyph::Tint::red: return Theme::red();
    case SystemGlyph::Tint::secondary: break;
    }
    return Theme::secondary();
}

} // namespace

SystemGlyphs::SystemGlyphs(const Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The four signals go into one list of member pointers, so they must share one signal type.
    for (auto changed : {&Controller::thermalChanged, &Controller::onACChanged, &Controller::batteryPercentChanged,
                         &Controller::vekConnectedChanged})
        connect(&controller, changed, this, &SystemGlyphs::refresh);
    // Filled at construction so the first size hint and paint already show the current readings.
    refresh();
}

void SystemGlyphs::refresh()
{
    std::vector<SystemGlyph> glyphs = systemGlyphs(m_controller.thermal(), m_controller.onAC(),
                                                   m_controller.batteryPercent(), m_controller.vekConnected());
    if (glyphs == m_glyphs)
        return;
    m_glyphs = std::move(glyphs);
    // Width depends on how many glyphs there are and on their texts, so the layout must ask for a
    // new size.
    updateGeometry();
    update();
}

std::vector<SystemGlyphs::Placed> SystemGlyphs::place() const
{
    const QFontMetricsF metrics(glyphFont());
    const double lineHeight = metrics.height();
    std::vector<Placed> placed;
    double x = 0;
    for (const SystemGlyph &glyph : m_glyphs) {
        // Spacing goes only between glyphs: a first glyph with symbol 10 wide and text 12 wide
        // spans 0 to 24 (text from 12), and the next symbol starts at 33.
        if (!placed.empty())
            x += spacing;
        const QSizeF symbolSize = Symbols::size(QString::fromStdString(glyph.symbol), glyphSize, QFont::Medium);
        Placed p;
        // Each symbol is centred vertically within the font's line height.
        p.symbol = QRectF(x, (lineHeight - symbolSize.height()) / 2, symbolSize.width(), symbolSize.height());
        x += symbolSize.width();
        if (glyph.hasText) {
            x += textSpacing;
            const double textWidth = TabularDigits::width(glyphFont(), QString::fromStdString(glyph.text));
            p.text = QRectF(x, 0, textWidth, lineHeight);
            x += textWidth;
        }
        p.whole = QRectF(p.symbol.left(), 0, x - p.symbol.left(), lineHeight);
        placed.push_back(p);
    }
    return placed;
}

QSize SystemGlyphs::sizeHint() const
{
    const std::vector<Placed> placed = place();
    // Width is the right edge of the last glyph, or 0 when there are none.
    const double width = placed.empty() ? 0 : placed.back().whole.right();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(QFontMetricsF(glyphFont()).height()))};
}

QString SystemGlyphs::tooltipAt(QPointF point) const
{
    const std::vector<Placed> placed = place();
    const double top = (height() - sizeHint().height()) / 2.0;
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (placed[i].whole.translated(0, top).adjusted(-spacing / 2, -4, spacing / 2, 4).contains(point))
            return QString::fromStdString(m_glyphs[i].tooltip);
    return {};
}

bool SystemGlyphs::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tooltipAt(help->pos());
        // An empty result hides any tooltip shown, and returning true keeps the base class from
        // showing one of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void SystemGlyphs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(0, (height() - sizeHint().height()) / 2.0);
    const std::vector<Placed> placed = place();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const SystemGlyph &glyph = m_glyphs[i];
        QColor colour = tintColour(glyph.tint);
        // The glyph's opacity scales the tint's own alpha: a tint at alpha 1 with opacity 0.5
        // paints at 0.5.
        colour.setAlphaF(colour.alphaF() * glyph.opacity);
        Symbols::draw(painter, placed[i].symbol, QString::fromStdString(glyph.symbol), glyphSize, QFont::Medium,
                      colour);
        if (glyph.hasText) {
            // The text is drawn in the same faded tint as its symbol.
            painter.setPen(colour);
            TabularDigits::draw(painter, placed[i].text, Qt::AlignLeft | Qt::AlignVCenter,
                                QString::fromStdString(glyph.text), glyphFont());
        }
    }
}

} // namespace tamb
