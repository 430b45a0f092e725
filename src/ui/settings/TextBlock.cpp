#include "ui/settings/TextBlock.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tamb {

TextBlock::TextBlock(const QString &text, const QFont &font, const QColor &colour, double lineSpacing, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_colour(colour), m_lineSpacing(lineSpacing)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setRuns(const std::vector<TextRun> &runs)
{
    m_text.clear();
    m_code.clear();
    for (const TextRun &run : runs) {
        const QString part = QString::fromStdString(run.text);
        if (run.code)
            m_code.emplace_back(int(m_text.size()), int(part.size()));
        m_text += part;
    }
    updateGeometry();
    update();
}

void TextBlock::setText(const QString &text)
{
    if (text == m_text && m_code.empty())
        return;
    m_text = text;
    m_code.clear();
    updateGeometry();
    update();
}

QStringList TextBlock::codeRuns() const
{
    QStringList runs;
    for (const auto &[start, length] : m_code)
        runs << m_text.mid(start, length);
    return runs;
}

void TextBlock::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void TextBlock::prepare(QTextLayout &layout) const
{
    layout.setText(m_text);
    layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    if (m_code.empty())
        return;
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A monospaced face runs large beside a proportional one: a little smaller reads as the same size.
    code.setPointSizeF(m_font.pointSizeF() * 0.92);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, length] : m_code) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFont(code);
        formats << range;
    }
    layout.setFormats(formats);
}

double TextBlock::layout(QTextLayout &layout, double width) const
{
    prepare(layout);
    const QFontMetricsF metrics(m_font);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (y > 0)
            y += m_lineSpacing;
        line.setPosition(QPointF(0, y));
        y += std::max(line.height(), metrics.height());
    }
    layout.endLayout();
    return y;
}

int TextBlock::firstLineHeight() const
{
    return int(std::ceil(QFontMetricsF(m_font).height()));
}

QSize TextBlock::sizeHint() const
{
    // The natural width is the text on one line.
    QTextLayout one;
    const double height = layout(one, 1e6);
    return {int(std::ceil(one.lineCount() ? one.lineAt(0).naturalTextWidth() : 0)), int(std::ceil(height))};
}

QSize TextBlock::minimumSizeHint() const
{
    return {0, firstLineHeight()};
}

int TextBlock::heightForWidth(int width) const
{
    QTextLayout lines;
    return int(std::ceil(layout(lines, std::max(width, 1))));
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QTextLayout lines;
    layout(lines, width());
    QPainter painter(this);
    painter.setPen(m_colour);
    lines.draw(&painter, QPointF(0, 0));
}

} // namespace tamb
