/*
 * A selectable label that wraps its text: it keeps one WrappedLines for the last width asked, and
 * uses those lines for its height, painting, hit testing and the selected text. The selection is
 * two positions in the shown text, anchor and cursor. A press sets both, a drag moves the cursor,
 * and a double click or Select All sets both. A click elsewhere or a new line limit clears them.
 * paintEvent turns an unequal pair into one highlight range.
 */
#include "ui/widgets/WrappingText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tamb {

WrappingText::WrappingText(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_text(text), m_colour(colour)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::ClickFocus);
}

// A new limit can change the shown text (where "…" goes), so the cached lines are dropped and the
// old positions, which could lie past the new end, are cleared.
void WrappingText::setMaxLines(int lines)
{
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    m_lines.reset();
    m_linesWidth = -1;
    select(0, 0);
    updateGeometry();
}

// The cache holds lines for one width only. A layout asking heightForWidth at another width
// replaces them, and the next paint at width() builds them again.
const WrappedLines &WrappingText::linesAt(int width) const
{
    if (!m_lines || width != m_linesWidth) {
        m_lines.emplace(m_text, WrappedLines::Style{font(), 0, m_maxLines, {}}, width);
        m_linesWidth = width;
    }
    return *m_lines;
}

QString WrappingText::selectedText() const
{
    // The anchor can lie after the cursor when dragging backwards. For example, anchor 8 and
    // cursor 3 give mid(3, 5).
    const int from = std::min(m_anchor, m_cursor);
    return lines().text().mid(from, std::max(m_anchor, m_cursor) - from);
}

QSize WrappingText::sizeHint() const
{
    // It takes the width it is given: its natural width would only make a layout reckon heights
    // for a wider column than it gives. Not yet given one, it is a line for each line feed.
    return {0, heightForWidth(width() > 0 ? width() : QWIDGETSIZE_MAX)};
}

QSize WrappingText::minimumSizeHint() const
{
    return sizeHint();
}

int WrappingText::heightForWidth(int width) const
{
    return linesAt(width).pixelHeight();
}

void WrappingText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    QList<QTextLayout::FormatRange> selections;
    // Equal positions mean nothing is selected, so no range is passed and the lines paint plainly.
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange selection;
        selection.start = std::min(m_anchor, m_cursor);
        selection.length = std::abs(m_anchor - m_cursor);
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections << selection;
    }
    lines().draw(painter, QPointF(0, 0), selections);
}

void WrappingText::select(int anchor, int cursor)
{
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    update();
}

void WrappingText::copy() const
{
    if (m_anchor != m_cursor)
        QGuiApplication::clipboard()->setText(selectedText());
}

void WrappingText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both ends are set at the press, so the press point stays the anchor while a drag moves only
    // the cursor.
    const int at = lines().positionAt(event->position());
    select(at, at);
}

void WrappingText::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        select(m_anchor, lines().positionAt(event->position()));
}

void WrappingText::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the system has a primary selection (as on X11), the finished selection is put there as
    // well as being kept for copy.
    if (event->button() == Qt::LeftButton && m_anchor != m_cursor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void WrappingText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QString &shown = lines().text();
    const int at = lines().positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(at);
    // If the click already starts a word, that is the start. Otherwise the start moves back to the
    // previous boundary. In "hello world", a click at 7 gives start 6 and end 11, so "world" is
    // selected.
    const int start = words.boundaryReasons() & QTextBoundaryFinder::StartOfItem ? at : int(words.toPreviousBoundary());
    words.setPosition(at);
    const int end = int(words.toNextBoundary());
    // The finder returns -1 when there is no boundary; -1 becomes 0 at the start and the text's
    // length at the end.
    select(std::max(start, 0), end < 0 ? int(shown.size()) : end);
}

void WrappingText::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        select(0, int(lines().text().size()));
    else
        QWidget::keyPressEvent(event);
}

void WrappingText::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu deletes itself when closed, and popup returns at once, so nothing here waits for it
    // or frees it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("&Copy"), this, &WrappingText::copy)->setEnabled(m_anchor != m_cursor);
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, [this] { select(0, int(lines().text().size())); });
    menu->popup(event->globalPos());
}

void WrappingText::focusOutEvent(QFocusEvent *event)
{
    // As a selectable label does: a click elsewhere ends the selection, a menu or another window does not.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        select(0, 0);
    QWidget::focusOutEvent(event);
}

} // namespace tamb
