/*
 * Lays out one line of mixed items on a shared baseline and paints the text and symbol items
 * itself. Items are appended and addressed by their index, and every change of content or
 * visibility runs changed(). That call moves the child widgets and repaints. extent() gives each
 * item's width, ascent and descent. baseline() and descent() take the largest over the visible
 * items. widths() and positions() turn a row width into item widths and left edges, which
 * paintEvent and changed() both use.
 */
#include "ui/widgets/BaselineRow.h"

#include "ui/look/EndlessMark.h"
#include "ui/look/Symbols.h"
#include "ui/look/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tamb {

BaselineRow::BaselineRow(double spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    // The height is fixed at the hint, which is the tallest ascent plus the deepest descent.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int BaselineRow::addText(const QFont &font, const QColor &colour, bool tabularDigits)
{
    Item item;
    item.kind = Kind::text;
    item.font = font;
    item.colour = colour;
    item.tabularDigits = tabularDigits;
    m_items.push_back(item);
    changed();
    // No method removes items, so an index returned here stays valid. The setters do not check
    // indexes, so an index must come from this row.
    return int(m_items.size()) - 1;
}

int BaselineRow::addSymbol(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour)
{
    Item item;
    item.kind = Kind::symbol;
    item.text = name;
    item.symbolSize = pixelSize;
    item.weight = weight;
    item.colour = colour;
    m_items.push_back(item);
    changed();
    return int(m_items.size()) - 1;
}

int BaselineRow::addWidget(QWidget *widget)
{
    Item item;
    item.kind = Kind::widget;
    item.widget = widget;
    // The row becomes the widget's parent and places it in changed(). setParent leaves a widget
    // hidden, which is why show() follows.
    widget->setParent(this);
    widget->show();
    m_items.push_back(item);
    changed();
    return int(m_items.size()) - 1;
}

void BaselineRow::addStretch()
{
    Item item;
    item.kind = Kind::stretch;
    m_items.push_back(item);
    changed();
}

void BaselineRow::setText(int item, const QString &text)
{
    // An unchanged text skips the relayout, which would otherwise measure every item again.
    if (m_items[item].text == text)
        return;
    m_items[item].text = text;
    changed();
}

QString BaselineRow::text(int item) const
{
    return m_items[item].text;
}

void BaselineRow::setColour(int item, const QColor &colour)
{
    if (m_items[item].colour == colour)
        return;
    m_items[item].colour = colour;
    // A colour moves nothing, so a repaint is enough.
    update();
}

void BaselineRow::setItemVisible(int item, bool visible)
{
    Item &it = m_items[item];
    if (it.visible == visible)
        return;
    it.visible = visible;
    // Widget items are shown or hidden too. Texts and symbols simply stop being measured and
    // painted.
    if (it.widget)
        it.widget->setVisible(visible);
    changed();
}

BaselineRow::Extent BaselineRow::extent(const Item &item) const
{
    switch (item.kind) {
    case Kind::text: {
        const QFontMetricsF metrics(item.font);
        double width =
            item.tabularDigits ? TabularDigits::width(item.font, item.text) : metrics.horizontalAdvance(item.text);
        // For the endless mark, its own drawing's width replaces the width measured for the
        // digits.
        if (item.tabularDigits && EndlessMark::is(item.text))
            width = EndlessMark::size(item.font).width();
        return {width, metrics.ascent(), metrics.descent()};
    }
    case Kind::symbol: {
        const QSizeF size = Symbols::size(item.text, item.symbolSize, item.weight);
        // A symbol has no descent, because all its height lies above the baseline.
        return {size.width(), size.height(), 0};
    }
    case Kind::widget: {
        // The small buttons centre their one line of text vertically.
        const QSize hint = item.widget->sizeHint();
        const QFontMetricsF metrics(item.widget->font());
        // Example: a hint 24 high with a font 16 high and an ascent of 12 puts the baseline 4 + 12
        // = 16 below the widget's top, leaving a descent of 8.
        const double ascent = (hint.height() - metrics.height()) / 2 + metrics.ascent();
        return {double(hint.width()), ascent, hint.height() - ascent};
    }
    // A stretch has no extent of its own; positions() hands it the spare width.
    case Kind::stretch: break;
    }
    return {};
}

double BaselineRow::baseline() const
{
    double ascent = 0;
    for (const Item &item : m_items) {
        if (item.visible)
            ascent = std::max(ascent, extent(item).ascent);
    }
    return ascent;
}

double BaselineRow::descent() const
{
    double descent = 0;
    for (const Item &item : m_items) {
        if (item.visible)
            descent = std::max(descent, extent(item).descent);
    }
    return descent;
}

double BaselineRow::naturalWidth() const
{
    double width = 0;
    int shown = 0;
    for (const Item &item : m_items) {
        if (!item.visible)
            continue;
        width += extent(item).width;
        ++shown;
    }
    // A visible stretch counts as a shown item, so it takes spacing on both sides. Example: items
    // 40, 30 and 20 wide with spacing 7 give 90 + 14 = 104.
    return width + std::max(shown - 1, 0) * m_spacing;
}

std::vector<double> BaselineRow::widths(double width) const
{
    // Hidden items and stretches keep a width of 0. Only plain texts, not tabular ones, may
    // shrink.
    std::vector<double> result(m_items.size(), 0);
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (!item.visible || item.kind == Kind::stretch)
            continue;
        result[i] = extent(item).width;
        if (item.kind == Kind::text && !item.tabularDigits)
            texts.push_back(i);
    }
    // This is positive by as many pixels as the content overflows the row.
    double missing = naturalWidth() - width;
    // The widest text gives way first, down to the next widest, and so on.
    std::sort(texts.begin(), texts.end(), [&](std::size_t a, std::size_t b) { return result[a] > result[b]; });
    // Example: texts of 100, 60 and 60 with 70 missing. The first pass lowers the 100 to 60
    // (min(40, 70)), leaving 30. The second pass lowers all three by 10, to 50. If every text
    // reaches 0 with width still missing, the loop stops and the items overflow.
    while (missing > 0 && !texts.empty() && result[texts.front()] > 0) {
        std::size_t wide = 1;
        while (wide < texts.size() && result[texts[wide]] == result[texts.front()])
            ++wide;
        const double next = wide < texts.size() ? result[texts[wide]] : 0;
        // Taking the smaller of the gap to the next widest text and an even share of what is
        // missing keeps the tied group from dropping below the next text.
        const double each = std::min(result[texts.front()] - next, missing / double(wide));
        for (std::size_t k = 0; k < wide; ++k)
            result[texts[k]] -= each;
        missing -= each * double(wide);
    }
    return result;
}

std::vector<double> BaselineRow::positions(double width) const
{
    // When the content overflows, the spare width is 0 and the texts shrink in widths() instead.
    const double spare = std::max(width - naturalWidth(), 0.0);
    const std::vector<double> shown = widths(width);
    std::vector<double> left(m_items.size(), 0);
    double x = 0;
    bool first = true;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (!item.visible)
            continue;
        if (!first)
            x += m_spacing;
        first = false;
        left[i] = x;
        // A stretch advances by the whole spare width; any other item advances by its possibly
        // shrunk width.
        x += item.kind == Kind::stretch ? spare : shown[i];
    }
    return left;
}

QSize BaselineRow::sizeHint() const
{
    // Rounding up keeps the last fractional pixel of the widest line and the tallest item from
    // being cut.
    return {int(std::ceil(naturalWidth())), int(std::ceil(baseline() + descent()))};
}

QSize BaselineRow::minimumSizeHint() const
{
    // The plain texts can give way entirely.
    double texts = 0;
    for (const Item &item : m_items)
        if (item.visible && item.kind == Kind::text && !item.tabularDigits)
            texts += extent(item).width;
    // Example: a natural width of 200 that holds plain texts of 120 gives a minimum of 80, which
    // is left for buttons, symbols, tabular texts and spacing.
    return {int(std::ceil(naturalWidth() - texts)), sizeHint().height()};
}

void BaselineRow::changed()
{
    updateGeometry();
    // This uses the current width, and resizeEvent calls it again once the real width is known.
    const std::vector<double> left = positions(width());
    const double base = baseline();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.kind != Kind::widget || !item.visible)
            continue;
        const Extent e = extent(item);
        // Each button's top sits its ascent above the shared baseline. Its width is its extent
        // rounded up, and its height is its hint's height.
        item.widget->setGeometry(int(std::round(left[i])), int(std::round(base - e.ascent)), int(std::ceil(e.width)),
                                 item.widget->sizeHint().height());
    }
    update();
}

void BaselineRow::resizeEvent(QResizeEvent *)
{
    changed();
}

void BaselineRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> left = positions(width());
    const std::vector<double> shown = widths(width());
    const double base = baseline();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (!item.visible)
            continue;
        if (item.kind == Kind::text) {
            painter.setFont(item.font);
            painter.setPen(item.colour);
            if (item.tabularDigits) {
                const QFontMetricsF metrics(item.font);
                // Tabular texts never shrink. Their line starts one ascent above the baseline and
                // spans their full extent.
                const QRectF line(left[i], base - metrics.ascent(), extent(item).width, metrics.height());
                if (EndlessMark::is(item.text))
                    EndlessMark::draw(painter, line, Qt::AlignLeft | Qt::AlignTop, item.font, item.colour);
                else
                    TabularDigits::draw(painter, line, Qt::AlignLeft | Qt::AlignTop, item.text, item.font);
            } else if (shown[i] < extent(item).width) {
                // A text that widths() shrank is cut to its given width and ends in an ellipsis.
                const QString elided = QFontMetricsF(item.font).elidedText(item.text, Qt::ElideRight, shown[i]);
                painter.drawText(QPointF(left[i], base), elided);
            } else {
                painter.drawText(QPointF(left[i], base), item.text);
            }
        } else if (item.kind == Kind::symbol) {
            const QSizeF size = Symbols::size(item.text, item.symbolSize, item.weight);
            // The symbol's box has its bottom on the baseline, which matches the zero descent
            // given in extent().
            Symbols::draw(painter, QRectF(QPointF(left[i], base - size.height()), size), item.text, item.symbolSize,
                          item.weight, item.colour);
        }
    }
}

} // namespace tamb
