#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace tamb {

// A text set in lines of one width: the one layout a block takes its height from and paints, so
// the two never differ. A line ends where the text allows a break (after a blank, between CJK
// letters) or at a line feed. A word wider than the line breaks inside itself: after the last "/",
// "-", "_" or "." that fits, else after the last letter that fits. No character is left out,
// except that with a limit of lines the last one ends in "…".
//
// Usage:
//     const WrappedLines lines(text, {Theme::font(12)}, width);
//     setFixedHeight(lines.pixelHeight());   // and in paintEvent:
//     lines.draw(painter, QPointF(0, 0));
class WrappedLines {
public:
    struct Style {
        QFont font;
        // Extra space between two lines.
        double lineSpacing = 0;
        // At most this many lines; 0 sets no limit.
        int maxLines = 0;
        // Fonts of parts of the text (code runs), over the text as given.
        QList<QTextLayout::FormatRange> formats = {};
    };

    WrappedLines(const QString &text, const Style &style, double width);
    WrappedLines(WrappedLines &&) noexcept;
    WrappedLines &operator=(WrappedLines &&) noexcept;
    ~WrappedLines();

    // What is shown: the text, or with a limit of lines its start and "…".
    const QString &text() const { return m_text; }
    int count() const { return int(m_lines.size()); }
    // A line's part of the shown text, without the line feed that may end it.
    int start(int line) const { return m_lines[line].start; }
    int length(int line) const { return m_lines[line].length; }
    QString line(int line) const { return m_text.mid(start(line), length(line)); }
    // Where a line paints, from the block's top left: its text's own width, the line's height.
    QRectF rect(int line) const;
    double height() const { return m_height; }
    // The height a widget gives the lines: whole pixels, never less than they paint.
    int pixelHeight() const;
    // The widest line.
    double naturalWidth() const;

    // The position in the shown text nearest to a point.
    int positionAt(QPointF point) const;
    // Paints the lines at `origin`, with `selections` (over the shown text) drawn in their formats.
    void draw(QPainter &painter, QPointF origin, const QList<QTextLayout::FormatRange> &selections = {}) const;

private:
    struct Line {
        int start = 0;
        int length = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        std::unique_ptr<QTextLayout> layout;
    };

    // Sets the lines of text[paragraph, end); false when the limit of lines leaves some out.
    bool addParagraph(int paragraph, int end, const Style &style, double width);
    void cut(const Style &style, double width);
    void addLine(int start, int length, const Style &style);

    QString m_text;
    std::vector<Line> m_lines;
    double m_height = 0;
};

} // namespace tamb
