#include "ui/widgets/WrappedLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tamb {

namespace {

bool isLineFeed(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

bool isBreakInsideWord(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// The ranges that fall in [start, start + length), moved so that `start` is 0.
QList<QTextLayout::FormatRange> within(const QList<QTextLayout::FormatRange> &ranges, int start, int length)
{
    QList<QTextLayout::FormatRange> result;
    for (const QTextLayout::FormatRange &range : ranges) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, start + length);
        if (to > from)
            result.append({from - start, to - from, range.format});
    }
    return result;
}

// How many characters from `start` (before `end`) fit on a line of `width`, trailing blanks
// aside, as Qt sets them when it may break anywhere: whole letters, at least one. The text is
// taken a piece at a time, so a long text is not set whole for each of its lines.
int fitting(const QString &text, int start, int end, const WrappedLines::Style &style, double width)
{
    int piece = std::min(end - start, 128);
    for (;;) {
        QTextLayout probe(text.mid(start, piece), style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        probe.setTextOption(option);
        probe.setFormats(within(style.formats, start, piece));
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(width);
        const int fits = line.textLength();
        probe.endLayout();
        if (fits < piece || piece == end - start)
            return std::max(fits, 1);
        piece = std::min(end - start, piece * 2);
    }
}

} // namespace

WrappedLines::WrappedLines(const QString &text, const Style &style, double width) : m_text(text)
{
    width = std::max(width, 1.0);
    int paragraph = 0;
    for (;;) {
        int end = paragraph;
        while (end < m_text.size() && !isLineFeed(m_text.at(end)))
            ++end;
        if (!addParagraph(paragraph, end, style, width)) {
            cut(style, width);
            return;
        }
        if (end == m_text.size())
            return;
        paragraph = end + 1;
        if (m_text.at(end) == QLatin1Char('\r') && paragraph < m_text.size()
            && m_text.at(paragraph) == QLatin1Char('\n'))
            ++paragraph;
        // A line feed at the very end opens no line of its own.
        if (paragraph == m_text.size())
            return;
    }
}

bool WrappedLines::addParagraph(int paragraph, int end, const Style &style, double width)
{
    const bool full = style.maxLines > 0 && count() == style.maxLines;
    if (paragraph == end) {
        if (full)
            return false;
        addLine(paragraph, 0, style);
        return true;
    }
    // Where the text allows a line to end.
    std::vector<int> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, m_text.constData() + paragraph, end - paragraph);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        breaks.push_back(paragraph + int(at));
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, m_text);

    for (int start = paragraph; start < end;) {
        if (style.maxLines > 0 && count() == style.maxLines)
            return false;
        const int fits = start + fitting(m_text, start, end, style, width);
        int blanks = fits;
        while (blanks < end && m_text.at(blanks).isSpace())
            ++blanks;
        int stop = end;
        if (blanks < end) {
            const auto after = std::upper_bound(breaks.begin(), breaks.end(), blanks);
            if (after != breaks.begin() && *std::prev(after) > start) {
                stop = *std::prev(after);
            } else {
                // A word wider than the line breaks inside itself: where a path or a name breaks
                // best, or else after the last letter that fits.
                stop = fits;
                while (stop > start && !isBreakInsideWord(m_text.at(stop - 1)))
                    --stop;
                if (stop == start) {
                    letters.setPosition(fits);
                    if (!letters.isAtBoundary() && letters.toPreviousBoundary() <= start)
                        letters.toNextBoundary();
                    stop = int(letters.position());
                }
            }
        }
        addLine(start, stop - start, style);
        start = stop;
    }
    return true;
}

void WrappedLines::cut(const Style &style, double width)
{
    // The last line takes the rest of the text, on one line, ending in "…".
    const int last = m_lines.back().start;
    m_lines.pop_back();
    m_height = m_lines.empty() ? 0 : m_lines.back().y + m_lines.back().height;
    QString rest = m_text.mid(last);
    for (QChar &c : rest)
        if (isLineFeed(c))
            c = QLatin1Char(' ');
    m_text = m_text.left(last) + QFontMetricsF(style.font).elidedText(rest, Qt::ElideRight, width);
    Style plain = style;
    plain.formats.clear();
    addLine(last, int(m_text.size()) - last, plain);
}

WrappedLines::WrappedLines(WrappedLines &&) noexcept = default;
WrappedLines &WrappedLines::operator=(WrappedLines &&) noexcept = default;
WrappedLines::~WrappedLines() = default;

void WrappedLines::addLine(int start, int length, const Style &style)
{
    Line line;
    line.start = start;
    line.length = length;
    line.layout = std::make_unique<QTextLayout>(m_text.mid(start, length), style.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    line.layout->setTextOption(option);
    line.layout->setFormats(within(style.formats, start, length));
    line.layout->beginLayout();
    QTextLine text = line.layout->createLine();
    text.setLineWidth(1e6);
    text.setPosition(QPointF(0, 0));
    line.layout->endLayout();
    // The blanks a line ends in hang past the width and paint nothing.
    int ink = length;
    while (ink > 0 && m_text.at(start + ink - 1).isSpace())
        --ink;
    line.width = ink == length ? text.naturalTextWidth() : text.cursorToX(ink);
    // Lines keep the font's pitch even when a fallback font or a code run sets some shorter.
    line.height = std::max(text.height(), QFontMetricsF(style.font).height());
    line.y = m_lines.empty() ? 0 : m_height + style.lineSpacing;
    m_height = line.y + line.height;
    m_lines.push_back(std::move(line));
}

QRectF WrappedLines::rect(int line) const
{
    const Line &shown = m_lines[line];
    return {0, shown.y, shown.width, shown.height};
}

int WrappedLines::pixelHeight() const
{
    return int(std::ceil(m_height));
}

double WrappedLines::naturalWidth() const
{
    double widest = 0;
    for (const Line &line : m_lines)
        widest = std::max(widest, line.width);
    return widest;
}

int WrappedLines::positionAt(QPointF point) const
{
    if (m_lines.empty())
        return 0;
    auto line = std::find_if(m_lines.begin(), m_lines.end(),
                             [&](const Line &each) { return point.y() < each.y + each.height; });
    if (line == m_lines.end())
        --line;
    const int inside = line->layout->lineAt(0).xToCursor(point.x());
    return line->start + std::clamp(inside, 0, line->length);
}

void WrappedLines::draw(QPainter &painter, QPointF origin, const QList<QTextLayout::FormatRange> &selections) const
{
    for (const Line &line : m_lines)
        line.layout->draw(&painter, origin + QPointF(0, line.y), within(selections, line.start, line.length));
}

} // namespace tamb
