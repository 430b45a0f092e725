/*
 * Sets text so that every ASCII digit takes a fixed cell as wide as the font's widest digit, while
 * other characters keep their natural advance. layOut walks the string once. It hands each run of
 * non-digits and each single digit to a callback along with its x position, and it returns the
 * total width. width runs it with a callback that does nothing. draw runs it again to paint each
 * piece, centring each digit in its cell.
 */
#include "ui/look/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tamb::TabularDigits {

namespace {

double digitCell(const QFontMetricsF &metrics)
{
    double widest = 0;
    // Only '0' to '9' are measured, matching the ASCII-only digit test in layOut.
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

// Calls place(start, piece, cellWidth) for each run of non-digits (cellWidth 0) and each digit.
template<typename Place>
double layOut(const QFontMetricsF &metrics, const QString &text, Place place)
{
    const double cell = digitCell(metrics);
    double x = 0;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart) {
            const QString run = text.mid(runStart, end - runStart);
            place(x, run, 0.0);
            x += metrics.horizontalAdvance(run);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // QChar::isDigit also accepts digits from other scripts; the unicode() < 128 test limits
        // the fixed cells to ASCII digits.
        if (text[i].isDigit() && text[i].unicode() < 128) {
            flushRun(i);
            place(x, QString(text[i]), cell);
            x += cell;
            // The next non-digit run starts after this digit; a run between two adjacent digits is
            // empty and is skipped by flushRun.
            runStart = i + 1;
        }
    }
    flushRun(text.size());
    return x;
}

} // namespace

double width(const QFont &font, const QString &text)
{
    return layOut(QFontMetricsF(font), text, [](double, const QString &, double) {});
}

void draw(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font, painter.device());
    const double total = width(font, text);
    double left = rect.left();
    // Left is the default; right takes precedence over centre when both are set.
    if (alignment & Qt::AlignRight)
        left = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        left = rect.left() + (rect.width() - total) / 2;
    // Top is the default; the baseline sits one ascent below the top.
    double baseline = rect.top() + metrics.ascent();
    if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - metrics.descent();
    else if (alignment & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    painter.save();
    painter.setFont(font);
    layOut(metrics, text, [&](double x, const QString &piece, double cell) {
        // A digit is centred in its cell. For example, with a 7 px cell, a '1' that advances 5 px
        // is drawn 1 px in. Non-digit runs get no offset.
        const double offset = cell > 0 ? (cell - metrics.horizontalAdvance(piece)) / 2 : 0;
        painter.drawText(QPointF(left + x + offset, baseline), piece);
    });
    painter.restore();
}

} // namespace tamb::TabularDigits
