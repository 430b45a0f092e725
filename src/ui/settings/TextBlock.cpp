/*
 * Lays out and paints wrapping text, some spans of it in the system monospaced font, and reports
 * sizes that follow the wrapping. setRuns and setText store plain text plus start/length pairs for
 * the code spans; lines() builds one WrappedLines from both at a given width, and the size hints
 * and painting all go through it, so measured and drawn lines agree.
 */
#include "ui/settings/TextBlock.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tamb {

TextBlock::TextBlock(const QString &text, const QFont &font, const QColor &colour, double lineSpacing, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_colour(colour), m_lineSpacing(lineSpacing)
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows the width, so a layout asks heightForWidth once it has chosen a width.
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
    // Equal text returns early only when no code spans exist; otherwise setting the same text
    // still drops them.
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

WrappedLines TextBlock::lines(double width) const
{
    WrappedLines::Style style{m_font, m_lineSpacing, 0, {}};
    if (!m_code.empty()) {
        QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A monospaced face runs large beside a proportional one: a little smaller reads as the same size.
        code.setPointSizeF(m_font.pointSizeF() * 0.92);
        for (const auto &[start, length] : m_code) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            range.format.setFont(code);
            style.formats << range;
        }
    }
    return WrappedLines(m_text, style, width);
}

int TextBlock::firstLineHeight() const
{
    return int(std::ceil(QFontMetricsF(m_font).height()));
}

QSize TextBlock::sizeHint() const
{
    // The natural width is the text on one line.
    const WrappedLines one = lines(1e6);
    return {int(std::ceil(one.naturalWidth())), one.pixelHeight()};
}

QSize TextBlock::minimumSizeHint() const
{
    // Zero width lets layouts narrow it freely, while one line's height keeps it visible.
    return {0, firstLineHeight()};
}

int TextBlock::heightForWidth(int width) const
{
    return lines(width).pixelHeight();
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    lines(width()).draw(painter, QPointF(0, 0));
}

} // namespace tamb
